// ER models of many tables: built, written into one model document and
// freed; and read back from that text and freed. Each at two sizes, the
// large one ten times the small, to show that the cost is linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "model/er/er_node.h"
#include "model/module_object.h"

namespace {

// Measures ER tables in two directions. BuildWriteFree times BuildTables, WriteTables and the
// freeing together; ReadFree calls the same two once, untimed, to get a text, and then times
// parsing it into new nodes. Nodes are constructed with a pointer to their module, so in both the
// module is declared first and outlives them.
constexpr int kFieldsPerTable = 30;
constexpr char kTemplate[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<ERModel></ERModel>\r\n";

std::vector<std::unique_ptr<vexo::CERNode>> BuildTables(vexo::CModuleObject& module, int tables) {
  std::vector<std::unique_ptr<vexo::CERNode>> nodes;
  nodes.reserve(static_cast<size_t>(tables));
  // One field and one relation object serve all the tables: they are given new values before each
  // Add call.
  vexo::CERField field(&module);
  vexo::CERRelation relation(true, &module);
  for (int t = 0; t < tables; ++t) {
    auto node = std::make_unique<vexo::CERNode>(&module);
    node->SetName("Table" + std::to_string(t));
    for (int f = 0; f < kFieldsPerTable; ++f) {
      field.SetName("Field" + std::to_string(f));
      field.SetType(f % 2 == 0 ? 3 : 200);
      node->AddField(&field);
    }
    relation.SetName("Rel" + std::to_string(t));
    relation.SetParentTable(node->GetName());
    // Each table's relation leads to the next table by name, Rel0 from Table0 to Table1. The last
    // one names a table beyond the list, Table200 of 200.
    relation.SetChildTable("Table" + std::to_string(t + 1));
    // The relation still holds the pairs of the table before, so they go before the new lists are
    // set.
    relation.ClearFieldPairs();
    relation.SetFieldLists("Field0@Field1", "Field2@Field3");
    node->AddRelationToChild(&relation);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::string WriteTables(const std::vector<std::unique_ptr<vexo::CERNode>>& nodes) {
  vexo::CXmlDocument document;
  document.SetDocument(kTemplate);
  // The document has to stand on ERModel before the nodes write themselves into it.
  document.FindElement("ERModel");
  for (const auto& node : nodes) node->WriteXML(document);
  return document.text();
}

void BuildWriteFree(benchmark::State& state, int tables) {
  for (auto _ : state) {
    vexo::CERModelModule module("SetGroupNameLater", vexo::ModuleType::kERModel);
    auto nodes = BuildTables(module, tables);
    benchmark::DoNotOptimize(WriteTables(nodes).size());
    nodes.clear();
  }
  // An item is a field: 200 tables count as 6,000 items per iteration.
  state.SetItemsProcessed(state.iterations() * tables * kFieldsPerTable);
}

void ReadFree(benchmark::State& state, int tables) {
  std::string text;
  {
    vexo::CERModelModule module("SetGroupNameLater", vexo::ModuleType::kERModel);
    // The nodes are a temporary that dies at the end of this statement, before the module does;
    // only the text leaves the block.
    text = WriteTables(BuildTables(module, tables));
  }
  for (auto _ : state) {
    vexo::CERModelModule module("SetGroupNameLater", vexo::ModuleType::kERModel);
    vexo::CXmlDocument document;
    document.SetDocument(text);
    document.FindElement("ERModel");
    document.EnterElement();
    // Declared after the module and the document, the nodes are freed first at the end of each
    // pass, and within the measured time.
    std::vector<std::unique_ptr<vexo::CERNode>> nodes;
    // Each call moves on to the next Node, so the loop ends after the last one.
    while (document.FindElement("Node")) {
      nodes.push_back(std::make_unique<vexo::CERNode>(&module));
      nodes.back()->ReadXML(document);
    }
    benchmark::DoNotOptimize(nodes.size());
  }
  state.SetItemsProcessed(state.iterations() * tables * kFieldsPerTable);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ERTablesBuildWriteFree/small", BuildWriteFree, 200)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ERTablesBuildWriteFree/large", BuildWriteFree, 2000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ERTablesReadFree/small", ReadFree, 200)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ERTablesReadFree/large", ReadFree, 2000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
