// Outside bytes as a query and an XML file of a fixed two-table model: the
// first line is split as a statement, the rest is loaded as the file and the
// query runs on the mirror, reading every value of every row.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/sql_text.h"
#include "database/xml/select_splitter.h"
#include "database/xml/xml_server.h"
#include "repository/er_model_file.h"

namespace {

const char* const kModel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-ER><ER-Model><Properties/><Nodes>"
    "<Node Name=\"Product\" XMLFile=\"f.xml\" XMLPath=\"/Catalog/Product\"><Fields>"
    "<Field Name=\"Id\" Type=\"3\"/><Field Name=\"Name\" Type=\"200\"/><Field Name=\"Price\" Type=\"5\"/></Fields>"
    "<HierarchiesToChild><Relation Name=\"PV\" ParentTable=\"Product\" ChildTable=\"Variant\"/></HierarchiesToChild>"
    "<NodeUI/></Node>"
    "<Node Name=\"Variant\" XMLFile=\"f.xml\" XMLPath=\"/Catalog/Product/Variant\"><Fields>"
    "<Field Name=\"Color\" Type=\"200\"/><Field Name=\"Made\" Type=\"7\"/></Fields>"
    "<Hierarchies><Relation Name=\"PV\" ParentTable=\"Product\" ChildTable=\"Variant\"/></Hierarchies>"
    "<NodeUI/></Node></Nodes></ER-Model></Vexo-Layout-ER>\r\n";

void RemoveFolder();

// The folder of this process, removed when the run ends. The removal is
// registered once the path is made, so that it runs before the path goes.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("vexo_xml_tables_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  static const bool removed_at_exit = std::atexit(RemoveFolder) == 0;
  (void)removed_at_exit;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string statement = input.substr(0, line_end);
  const std::string file = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);

  static_cast<void>(vexo::SplitSqlSelect(statement));
  static_cast<void>(vexo::QuoteSqlName(statement));
  vexo::CERModelFile model("fuzz", false);
  model.SetXMLText(kModel);
  vexo::CSelectSplitter splitter;
  splitter.SetModel(&model);
  splitter.SplitSelectStatement(statement);

  std::ofstream(Folder() / "f.xml", std::ios::binary) << file;
  std::unique_ptr<vexo::CDBServer> server(vexo::CreateDBServerXML(true, ""));
  vexo::CDBDatabase* database = server->OpenDatabase(Folder().string(), kModel);
  if (!database->Open()) std::abort();
  vexo::CDBCursor* cursor = database->CreateCursor();
  if (cursor->SetStatement(statement) && cursor->Open()) {
    vexo::CTypedValue value;
    for (bool more = cursor->GetRowCount() > 0 && cursor->MoveFirst(); more; more = cursor->MoveNext()) {
      for (int32_t i = 0; i < cursor->GetFieldCount(); ++i) cursor->GetFieldValue(i, value);
    }
  }
  return 0;
}
