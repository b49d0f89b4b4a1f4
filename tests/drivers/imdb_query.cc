// imdb-query [--base NAME] [--file PATH]: runs one SQL statement a line from
// standard input and prints each result row, values separated by tabs and
// NULL as \N, then "ok" or "error CODE TEXT".
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "imdb/imdb.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/result.h"

namespace {

using vexo::imdb::ImdbValue;

std::string Show(vexo::imdb::CImdbInstance& db, const ImdbValue& v, int32_t type) {
  char buffer[64];
  switch (v.kind) {
    case ImdbValue::kNull:
      return "\\N";
    case ImdbValue::kInt:
      if (type == vexo::imdb::kTypeDate || type == vexo::imdb::kTypeTime || type == vexo::imdb::kTypeDateTime) {
        std::string out;
        vexo::imdb::CImdbDateTime dates;
        dates.Format(out,
                     type == vexo::imdb::kTypeDate   ? db.dateFormat
                     : type == vexo::imdb::kTypeTime ? db.timeFormat
                                                     : db.dateTimeFormat,
                     v.i);
        return out;
      }
      return std::to_string(v.i);
    case ImdbValue::kDouble: {
      std::snprintf(buffer, sizeof buffer, "%.15g", v.d);
      std::string out = buffer;
      if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
      return out;
    }
    case ImdbValue::kBlob: {
      static const char kHex[] = "0123456789ABCDEF";
      std::string out;
      for (unsigned char c : v.s) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
      return out;
    }
    default:
      return v.s;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* base = nullptr;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc) {
      base = argv[++i];
    } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
      file = argv[++i];
    } else {
      std::cerr << "usage: imdb-query [--base NAME] [--file PATH]\n";
      return 2;
    }
  }
  vexo::imdb::CImdb db;
  if (!db.Open(file, base)) {
    const uint32_t code = db.GetLastError();
    std::cout << "error " << code << ' ' << db.GetErrorText(code) << '\n';
    if (code == 812) std::cerr << "the repair dropped " << db.GetDroppedRows() << " rows\n";
    return 1;
  }
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    out.clear();
    const bool xquery = line.rfind("xql ", 0) == 0;
    if (!(xquery ? db.ExecXql(line.c_str() + 4) : db.ExecSql(line.c_str()))) {
      const uint32_t code = db.GetLastError();
      out += "error " + std::to_string(code) + ' ' + db.GetErrorText(code) + '\n';
      std::cout << out << std::flush;
      continue;
    }
    if (const vexo::imdb::CImdbResult* result = db.Result()) {
      for (size_t r = 0; r < result->RowCount(); ++r) {
        for (size_t c = 0; c < result->ColumnCount(); ++c) {
          if (c) out.push_back('\t');
          out += Show(db.Instance(), result->Value(r, c), result->ColumnType(c));
        }
        out.push_back('\n');
      }
      db.CloseCursor();
    }
    out += "ok\n";
    std::cout << out << std::flush;
  }
  return 0;
}
