// A flat work paper of rows of five fields, each row a stone, converted into
// a layout document: 2,000 and 20,000 rows, to show that the cost is linear.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/tag/tag_convert_worker.h"
#include "indesign/document/convert/plug_in_convert.h"

namespace {

std::string FlatWorkPaper(int rows) {
  std::string markup = "<textframe name=\"a\" left=10 top=10 width=180 height=270>";
  for (int row = 0; row < rows; ++row) {
    const std::string stone = "Row/" + std::to_string(row);
    markup += "<field name=\"" + stone + "\" type=stone start>";
    for (int field = 0; field < 5; ++field) {
      markup += "<field name=\"Field" + std::to_string(field) + "/" + std::to_string(row) + "\" type=field><tab>";
    }
    markup += "<p><field name=\"" + stone + "\" type=stone end>";
  }
  return markup + "</textframe>";
}

void InsertFlatWorkPaper(benchmark::State& state, int rows) {
  const std::string markup = FlatWorkPaper(rows);
  for (auto _ : state) {
    vexo::host::CSubject signals;
    vexo::host::CDocumentList documents(signals);
    vexo::CPlugInConvert worker;
    worker.CreateDocument(210, 297, documents);
    vexo::CTagConvertWorker reader(nullptr);
    reader.Connect(&worker);
    worker.GetDocument()->BeginSequence("Insert");
    reader.Convert(markup, "", 6);
    reader.Disconnect();
    worker.FinishDocument();
    worker.GetDocument()->EndSequence();
    benchmark::DoNotOptimize(worker.GetDocument()->Elements().size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/small", InsertFlatWorkPaper, 2000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("InsertFlatWorkPaper/large", InsertFlatWorkPaper, 20000)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
