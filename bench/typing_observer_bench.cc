// A key typed into a field of a tagged document while the panel shows its
// work paper: the document observers update that field and its row, so the
// cost is the same in a flat work paper of 2,000 and of 20,000 rows of five
// fields. Typed into the last row, and into the middle one.
#include <benchmark/benchmark.h>

#include "tagged_session.h"

namespace {

using vexo::bench::FieldID;
using vexo::bench::TaggedSession;

void TypeKey(benchmark::State& state, int rows, bool last_row) {
  TaggedSession session(rows);
  const vexo::host::UID field = session.ElementOf(FieldID(last_row ? rows - 1 : rows / 2, 2));
  const vexo::host::CElementData* data = session.document->Element(field);
  session.document->Select(
      {vexo::host::CSelection::Kind::kText, data->story, data->end(), data->end(), vexo::host::kInvalidUID});
  int32_t status = -1;
  for (auto _ : state) session.TypeInto(field);
  session.holder->GetAllWorkPapers()->GetStatusByElementID(FieldID(last_row ? rows - 1 : rows / 2, 2), status);
  if (status != 2) state.SkipWithError("the typed field does not read as changed");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("TypeKeyInLastRow/small", TypeKey, 2000, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyInLastRow/large", TypeKey, 20000, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyInMiddleRow/small", TypeKey, 2000, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyInMiddleRow/large", TypeKey, 20000, false)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
