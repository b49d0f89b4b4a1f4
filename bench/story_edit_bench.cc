// Edits of one large story in the host's document: a key typed and taken back
// in the middle of 2,000 and of 20,000 rows, each row with a bold word and a
// paragraph attribute of its own (so the story has three character runs and
// one paragraph run for every row), or each row a table of one cell. Every
// run and table behind the edit moves with it, so the cost is the same in
// both sizes.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/host/document.h"

namespace {

using vexo::host::AttributeMap;
using vexo::host::CHostDocument;
using vexo::host::UID;

struct Story {
  CHostDocument document{"bench"};
  UID story = vexo::host::kInvalidUID;
  int32_t middle = 0;
};

void FillWithRuns(Story& story, int rows) {
  const AttributeMap bold{{"kTextAttrFontStyleBoss", std::string("Bold")}};
  std::u16string text;
  for (int row = 0; row < rows; ++row) text += u"Row with a bold word\r";
  story.document.InsertText(story.story, 0, text);
  for (int row = 0; row < rows; ++row) {
    const int32_t start = row * 21;
    story.document.ApplyCharacterAttributes(story.story, start + 11, 4, bold);
    story.document.ApplyParagraphAttributes(story.story, start, 1,
                                            {{"kTextAttrSpaceBeforeBoss", static_cast<double>(row % 2)}});
  }
  story.middle = (rows / 2) * 21 + 13;
}

void FillWithTables(Story& story, int rows) {
  for (int row = 0; row < rows; ++row) {
    const auto end = static_cast<int32_t>(story.document.Story(story.story)->text.size()) - 1;
    story.document.InsertText(story.story, end, u"Row\r");
    story.document.InsertTable(story.story, end + 4, 1, 1);
  }
  story.middle = (rows / 2) * 7 + 2;
}

// Each story is made once: the benchmark library calls a case more than once.
Story& StoryOf(int rows, bool tables) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Story>> made;
  auto& story = made[{rows, tables}];
  if (story != nullptr) return *story;
  story = std::make_unique<Story>();
  story->story = story->document.CreateStory();
  if (tables) {
    FillWithTables(*story, rows);
  } else {
    FillWithRuns(*story, rows);
  }
  story->document.ClearHistory();
  return *story;
}

void TypeKey(benchmark::State& state, int rows, bool tables) {
  Story& story = StoryOf(rows, tables);
  int64_t typed = 0;
  for (auto _ : state) {
    story.document.InsertText(story.story, story.middle, u"x");
    story.document.DeleteText(story.story, story.middle, 1);
    if (++typed % 4096 == 0) {
      state.PauseTiming();
      story.document.ClearHistory();
      state.ResumeTiming();
    }
  }
  const vexo::host::CStoryData* data = story.document.Story(story.story);
  state.counters["runs"] = static_cast<double>(data->characters.Runs().size() + data->paragraphs.Runs().size());
  state.counters["tables"] = static_cast<double>(data->tables.size());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("TypeKeyAmongRuns/small", TypeKey, 2000, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyAmongRuns/large", TypeKey, 20000, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyAmongTables/small", TypeKey, 2000, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("TypeKeyAmongTables/large", TypeKey, 20000, true)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
