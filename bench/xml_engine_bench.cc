// The first query of the XML-files engine over 100,000 products with 3
// variants each (52 MB), beside xmllint --noout of the file plus the
// sqlite3 tool's .import of the same rows; and the same at a tenth of the size.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/xml/xml_server.h"

// Times a database engine's first select over an XML catalogue against two command-line tools that
// check the same XML and import the same rows. CatalogOf writes one folder per product count on
// first use, with XML and CSV made in one loop so that both sides get equal data. FirstQuery opens
// that folder with the model text, and Reference runs the tools over it through RunProgram.
extern char** environ;

namespace {

// Both nodes read the same file by different paths, and the relation PV is named on the parent's
// side and on the child's. Field names match what CatalogOf writes: Id and Color are attributes
// there, the other fields child elements.
const char* const kModel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-ER><ER-Model><Properties/><Nodes>"
    "<Node Name=\"Product\" XMLFile=\"catalog.xml\" XMLPath=\"/Catalog/Product\"><Fields>"
    "<Field Name=\"Id\" Type=\"3\"/><Field Name=\"Name\" Type=\"200\"/><Field Name=\"Description\" Type=\"200\"/>"
    "<Field Name=\"Price\" Type=\"5\"/></Fields>"
    "<HierarchiesToChild><Relation Name=\"PV\" ParentTable=\"Product\" ChildTable=\"Variant\"/></HierarchiesToChild>"
    "<NodeUI/></Node>"
    "<Node Name=\"Variant\" XMLFile=\"catalog.xml\" XMLPath=\"/Catalog/Product/Variant\"><Fields>"
    "<Field Name=\"Sku\" Type=\"200\"/><Field Name=\"Color\" Type=\"200\"/><Field Name=\"Stock\" Type=\"3\"/>"
    "</Fields><Hierarchies><Relation Name=\"PV\" ParentTable=\"Product\" ChildTable=\"Variant\"/></Hierarchies>"
    "<NodeUI/></Node></Nodes></ER-Model></Vexo-Layout-ER>\r\n";

// One colour per variant: the loop in CatalogOf indexes this with v from 0 to 2, so its bound and
// this list change together.
const char* const kColors[] = {"rot", "grün", "blau"};

struct Catalog {
  std::filesystem::path folder;
};

// The folder with catalog.xml and the two CSV files of its rows.
const Catalog& CatalogOf(int products) {
  // Keeps the folder of each count, so its files are written once. Adding a count may move the
  // elements, so a returned reference holds only until a call with another new count.
  static std::vector<std::pair<int, Catalog>> made;
  for (const auto& [count, catalog] : made) {
    if (count == products) return catalog;
  }
  Catalog catalog{std::filesystem::temp_directory_path() / ("vexo_xml_engine_bench_" + std::to_string(products))};
  std::filesystem::create_directories(catalog.folder);
  // The streams are flushed and closed as the function returns, before the caller can open the
  // files.
  std::ofstream xml(catalog.folder / "catalog.xml", std::ios::binary);
  std::ofstream product_csv(catalog.folder / "product.csv", std::ios::binary);
  std::ofstream variant_csv(catalog.folder / "variant.csv", std::ios::binary);
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalog>\n";
  const std::string description(180, 'd');
  for (int i = 1; i <= products; ++i) {
    const std::string id = std::to_string(i);
    xml << "<Product Id=\"" << id << "\"><Name>Stuhl Nr. " << id << " für Kinder</Name><Description>" << description
        << "</Description><Price>" << (i % 100) << ".5</Price>\n";
    // The last column is the product's number, which its variant rows repeat in place of the
    // nesting in the XML. Product 7 costs 7.5 and ends in 7; its variants have stock 7, 8 and 9
    // and also end in 7.
    product_csv << id << ",Stuhl Nr. " << id << " für Kinder," << description << "," << (i % 100) << ".5," << i << "\n";
    for (int v = 0; v < 3; ++v) {
      xml << "  <Variant Color=\"" << kColors[v] << "\"><Sku>SKU-" << id << "-" << v << "</Sku><Stock>" << (i + v) % 50
          << "</Stock></Variant>\n";
      variant_csv << "SKU-" << id << "-" << v << "," << kColors[v] << "," << (i + v) % 50 << "," << i << "\n";
    }
    xml << "</Product>\n";
  }
  xml << "</Catalog>\n";
  made.emplace_back(products, catalog);
  return made.back().second;
}

int RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void FirstQuery(benchmark::State& state, int products) {
  const Catalog& catalog = CatalogOf(products);
  for (auto _ : state) {
    // A new server in each iteration makes every query a first one, so opening the database is
    // part of the time.
    std::unique_ptr<vexo::CDBServer> server(vexo::CreateDBServerXML(true, ""));
    vexo::CDBDatabase* database = server->OpenDatabase(catalog.folder.string(), kModel);
    if (!database->Open()) state.SkipWithError("open");
    vexo::CDBCursor* cursor = database->CreateCursor();
    cursor->SetStatement("select * from Product");
    if (!cursor->Open()) state.SkipWithError(cursor->GetError().GetText().c_str());
    if (cursor->GetRowCount() != products) state.SkipWithError("rows");
    benchmark::DoNotOptimize(cursor->GetRowCount());
  }
}

void Reference(benchmark::State& state, int products) {
  const Catalog& catalog = CatalogOf(products);
  const std::string db = (catalog.folder / "reference.db").string();
  for (auto _ : state) {
    // A database left from the iteration before would make the create table statements fail.
    std::filesystem::remove(db);
    if (RunProgram({"xmllint", "--noout", (catalog.folder / "catalog.xml").string()}) != 0) {
      state.SkipWithError("xmllint");
    }
    const std::string script =
        "create table Product(Id NUMERIC, Name TEXT, Description TEXT, Price NUMERIC, NodeID_Parent NUMERIC);"
        "create table Variant(Sku TEXT, Color TEXT, Stock NUMERIC, NodeID_Child NUMERIC);";
    // The commands run in order: without the tables, .import would take the first data row as
    // column names, and csv mode must be set before it to split at commas.
    if (RunProgram({"sqlite3", db, script, ".mode csv",
                    ".import " + (catalog.folder / "product.csv").string() + " Product",
                    ".import " + (catalog.folder / "variant.csv").string() + " Variant"}) != 0) {
      state.SkipWithError("sqlite3");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("XmlEngineFirstQuery100k/vexo", FirstQuery, 100000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("XmlEngineFirstQuery100k/reference", Reference, 100000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("XmlEngineFirstQuery/small", FirstQuery, 10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("XmlEngineFirstQuery/large", FirstQuery, 100000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Lists the counts registered above; a count missing here would leave its folder behind.
  for (const int products : {10000, 100000}) std::filesystem::remove_all(CatalogOf(products).folder);
  return 0;
}
