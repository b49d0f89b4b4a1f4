// LOAD of XML files into an XML table, and SAVE of an XML table as an
// indented document.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xq_handlers.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/xml_files.h"
#include "imdb/storage/xml_table.h"
#include "imdb/storage/xml_writer.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"

namespace vexo::imdb::compiled {

namespace {

enum XmlFileError : uint32_t {
  kErrorExportOpen = 55,
  kErrorXmlFileMissing = 1001,
  kErrorNoXmlData = 1028,
  kErrorNotXmlTable = 1029,
};

std::string TextOf(const ImdbToken* value) {
  return value->text ? std::string(value->text, static_cast<size_t>(value->length)) : std::string();
}

// Loads every file of every name in the order written; the table's
// touched mark is off meanwhile.
int LoadNames(CImdbEngine& e, CImdbTable* table, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::vector<std::string> files;
    std::string nodePath;
    if (!ImdbResolveXmlFiles(name, &files, &nodePath, &e.error)) return 0;
    for (const std::string& file : files) {
      std::error_code ignored;
      if (!std::filesystem::exists(file, ignored)) {
        e.error = kErrorXmlFileMissing;
        return 0;
      }
      e.BeginXmlLoad(table, nodePath.c_str(), static_cast<uint32_t>(nodePath.size()));
      if (!e.LoadXmlFile(file.c_str())) return 0;
    }
  }
  return 1;
}

}  // namespace

int ImdbOpXmlLoad() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* target = e.Pop();
  if (!target || !target->table) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  // The names lie below the table, the last one written on top.
  std::vector<std::string> names;
  while (const ImdbToken* name = e.Pop()) {
    if (IsTextValue(name)) names.push_back(TextOf(name));
  }
  std::reverse(names.begin(), names.end());
  CImdbTable* table = target->table;
  for (ImdbCounterArray& array : e.counters) {
    if (array.entries) e.instance->FreeLocal(array.entries);
    array = {};
  }
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  const int ok = LoadNames(e, table, names);
  table->flags |= touched;
  e.BeginXmlLoad(table, nullptr, 0);
  return ok;
}

int ImdbOpXmlSave() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbToken* file = e.Pop();
  const ImdbToken* target = e.Pop();
  if (!file || !target || !IsTextValue(file) || !target->table) {
    if (!e.error) e.error = kErrorLimit;
    return 0;
  }
  CImdbTable* table = target->table;
  if (table->count == 0) {
    e.error = kErrorNoXmlData;
    return 0;
  }
  if (!(table->flags & kTableXml)) {
    e.error = kErrorNotXmlTable;
    return 0;
  }
  if (!e.GetTokenArray(table)) return 0;
  const CImdbXmlView view(*e.instance, table);
  // A node whose name the table does not know cannot be written: nothing
  // is saved rather than a document that no reader takes.
  for (size_t n = 0; n < view.size(); ++n) {
    if (view.Name(view[n].token).empty()) {
      e.error = kErrorNoXmlData;
      return 0;
    }
  }
  std::string content = ImdbWriteXmlDocument(view, e.instance->xmlMode == 2);
  const std::string stored = TextOf(file);
  if (file->integer != 0) {
    // Appending keeps what the file held; the whole is written anew.
    std::string old;
    if (FILE* f = std::fopen(NativePath(stored).c_str(), "rb")) {
      char buffer[65536];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) old.append(buffer, got);
      const bool failed = std::ferror(f) != 0;
      std::fclose(f);
      if (failed) {
        e.error = kErrorExportOpen;
        return 0;
      }
    }
    content = old + content;
  }
  // What killed saves of this file left beside it goes.
  RemoveDeadNeighbours(stored);
  if (!ReplaceFile(stored, content)) {
    e.error = kErrorExportOpen;
    return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
