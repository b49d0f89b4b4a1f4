#include "platform/host/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/host/document_file.h"
#include "platform/host/document_list.h"
#include "platform/os/code_page.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::host {
namespace {

std::u16string U(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

class Recorder : public CObserver {
 public:
  Recorder() : CObserver(nullptr) {}
  void Update(MessageID change, CSubject*, ProtocolID, void*) override { messages.push_back(change.value()); }
  std::vector<uint32_t> messages;
};

struct DocumentFixture : ::testing::Test {
  CHostDocument document{"test"};
  UID story = kInvalidUID;
  UID frame = kInvalidUID;
  void SetUp() override {
    document.BeginSequence("setup");
    story = document.CreateStory();
    frame = document.CreateFrame({36, 36, 300, 400}, story);
    document.EndSequence();
    document.ClearHistory();
  }
  [[nodiscard]] std::u16string Text() const { return document.Story(story)->text.Str(); }
  // Where the row-th paragraph of the story starts.
  [[nodiscard]] int32_t ParagraphStartOf(int32_t row) const {
    const std::u16string text = document.Story(story)->text.Str();
    size_t at = 0;
    for (int32_t i = 0; i < row; ++i) at = text.find(kParagraphEnd, at) + 1;
    return static_cast<int32_t>(at);
  }
};

TEST_F(DocumentFixture, UndoAndRedoOfEverySequenceRestoreTheDumpExactly) {
  const std::string empty = WriteDocumentXml(document);
  document.BeginSequence("edit");
  document.InsertText(story, 0, U("Hello wide world\r second"));
  document.ApplyCharacterAttributes(story, 0, 5, {{"kTextAttrFontStyleBoss", std::string("Bold")}});
  document.ApplyParagraphAttributes(story, 0, 0, {{"kTextAttrSpaceBeforeBoss", 6.0}});
  const UID element = document.TagRange(story, 6, 10, "Field");
  document.SetElementAttribute(element, "ElementID", "1.2");
  const UID table = document.InsertTable(story, document.Story(story)->text.size() - 1, 2, 2);
  document.InsertRow(table, 2);
  document.InsertInlineFrame(story, 0, 20, 10);
  document.AddSwatch({"C=0 M=100 Y=0 K=0", 0, 100, 0, 0});
  document.EndSequence();
  const std::string edited = WriteDocumentXml(document);

  document.BeginSequence("second");
  document.DeleteText(story, 2, 3);
  document.Untag(element);
  document.EndSequence();
  const std::string second = WriteDocumentXml(document);

  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), edited);
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), empty);
  EXPECT_EQ(document.LastState(), CommandState::kUndone);
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), edited);
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), second);
  EXPECT_EQ(document.LastState(), CommandState::kRedone);
}

TEST_F(DocumentFixture, AnAbortedInnerSequenceTakesBackItsEditsAndLeavesTheOuterOne) {
  document.BeginSequence("outer");
  document.InsertText(story, 0, U("keep "));
  const UID element = document.TagRange(story, 0, 4, "Price");
  const std::string tagged = WriteDocumentXml(document);
  document.BeginSequence("inner");
  ASSERT_TRUE(document.DeleteElement(element));
  document.InsertText(story, 0, U("new"));
  document.AbortSequence();
  EXPECT_EQ(WriteDocumentXml(document), tagged);
  document.EndSequence();
  // One undo takes back the outer sequence, with nothing of the inner one.
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(Text(), U("\r"));
  EXPECT_FALSE(document.CanUndo());
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(WriteDocumentXml(document), tagged);
}

TEST_F(DocumentFixture, TaggingBracketsTheRangeAndAdoptsTheElementsInside) {
  document.InsertText(story, 0, U("abcdef"));
  const UID inner = document.TagRange(story, 2, 4, "Field");
  ASSERT_NE(inner, kInvalidUID);
  EXPECT_EQ(Text(), U("ab\uFEFFcd\uFEFFef\r"));
  const UID outer = document.TagRange(story, 1, 7, "Stone");
  ASSERT_NE(outer, kInvalidUID);
  EXPECT_EQ(Text(), U("a\uFEFFb\uFEFFcd\uFEFFe\uFEFFf\r"));
  EXPECT_EQ(document.Element(outer)->children, CGapVector<UID>{inner});
  EXPECT_EQ(document.Element(inner)->parent, outer);
  EXPECT_EQ(document.Element(document.RootElement())->children, CGapVector<UID>{outer});
  EXPECT_EQ(document.Element(inner)->start(), 3);
  EXPECT_EQ(document.Element(inner)->end(), 6);
  EXPECT_EQ(document.ElementAt(story, 4), inner);
  // Typing at an element's start goes before it, at its end marker inside it.
  document.InsertText(story, 3, U("x"));
  EXPECT_EQ(document.Element(inner)->start(), 4);
  document.InsertText(story, 7, U("y"));
  EXPECT_EQ(document.Element(inner)->end(), 8);
  // A range that cuts an element apart is refused.
  EXPECT_EQ(document.TagRange(story, 5, 10, "Field"), kInvalidUID);
  EXPECT_FALSE(document.DeleteText(story, 0, 4));
  EXPECT_TRUE(document.DeleteElement(inner));
  EXPECT_TRUE(document.Element(outer)->children.empty());
  EXPECT_EQ(Text(), U("a\uFEFFbx\uFEFFe\uFEFFf\r").substr(0, 0) + U("a\uFEFFbxe\uFEFFf\r"));
  EXPECT_FALSE(CHostDocument::IsValidTagName("1a"));
  EXPECT_FALSE(CHostDocument::IsValidTagName("xmlTag"));
  EXPECT_TRUE(CHostDocument::IsValidTagName("Column1Tag"));
}

TEST_F(DocumentFixture, AttributesOnAnEmptyRangeFormatTheNextInsertionThere) {
  document.InsertText(story, 0, U("ab"));
  document.ApplyCharacterAttributes(story, 2, 0, {{"kTextAttrFontStyleBoss", std::string("Bold Italic")}});
  document.InsertText(story, 2, U("cd"));
  document.InsertText(story, 4, U("e"));
  const auto& runs = document.Story(story)->characters.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].length, 2);
  EXPECT_EQ(runs[1].length, 3);
  EXPECT_TRUE(runs[2].attributes.empty());  // the paragraph end keeps its own
  EXPECT_EQ(std::get<std::string>(runs[1].attributes.at("kTextAttrFontStyleBoss")), "Bold Italic");
}

TEST_F(DocumentFixture, ALockedStoryRefusesEditsOfItsTextAndAttributes) {
  document.InsertText(story, 0, U("abc"));
  document.Story(story)->locked = true;
  EXPECT_FALSE(document.InsertText(story, 1, U("x")));
  EXPECT_FALSE(document.DeleteText(story, 0, 1));
  EXPECT_FALSE(document.ApplyCharacterAttributes(story, 0, 1, {{"kTextAttrUnderlineBoss", true}}));
  EXPECT_FALSE(document.ApplyCharacterAttributes(story, 1, 0, {{"kTextAttrUnderlineBoss", true}}));
  EXPECT_FALSE(document.ApplyParagraphAttributes(story, 0, 1, {{"kTextAttrAlignmentBoss", int64_t{2}}}));
  EXPECT_EQ(Text(), U("abc\r"));
  EXPECT_TRUE(document.Story(story)->characters.At(0).empty());
  document.Story(story)->locked = false;
  EXPECT_TRUE(document.InsertText(story, 1, U("x")));
  EXPECT_EQ(Text(), U("axbc\r"));
}

TEST_F(DocumentFixture, TableCellsLieInTheStoryBetweenTwoMarkers) {
  document.InsertText(story, 0, U("before"));
  const UID table = document.InsertTable(story, 6, 2, 2);
  ASSERT_NE(table, kInvalidUID);
  EXPECT_EQ(Text(), U("before\uFFFE\r\r\r\r\uFFFE\r"));
  EXPECT_EQ(document.CellStart(table, 1, 1), 10);
  document.InsertText(story, document.CellStart(table, 0, 1), U("B1"));
  document.InsertText(story, document.CellStart(table, 1, 0), U("A2"));
  ASSERT_TRUE(document.InsertRow(table, 2));
  document.InsertText(story, document.CellStart(table, 2, 0), U("A3"));
  EXPECT_EQ(Text(), U("before\uFFFE\rB1\rA2\r\rA3\r\r\uFFFE\r"));
  EXPECT_EQ(document.Table(table)->rows, 3);
  EXPECT_EQ(document.TableAt(story, 9), table);
  EXPECT_EQ(document.TableAt(story, 2), kInvalidUID);
  // Deleting half a table is refused; the whole table goes with its markers.
  EXPECT_FALSE(document.DeleteText(story, 0, 8));
  EXPECT_TRUE(document.DeleteText(story, 6, 14));
  EXPECT_EQ(document.Table(table), nullptr);
}

// Where two long dumps part, with some context; empty when they agree.
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return {};
  const auto at = static_cast<size_t>(
      std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size())),
                    expected.begin())
          .first -
      got.begin());
  const size_t from = at > 200 ? at - 200 : 0;
  return "got ..." + got.substr(from, 400) + "\n--- expected ..." + expected.substr(from, 400);
}

// What the text says of a table: where its markers and cells lie.
struct ScannedTable {
  int32_t start = -1, end = -1;
  std::vector<int32_t> cells;
};
ScannedTable ScanTable(const std::u16string& text, size_t ordinal) {
  ScannedTable table;
  size_t at = 0;
  for (size_t seen = 0;; ++seen) {
    at = text.find(u'\uFFFE', at);
    if (at == std::u16string::npos) return table;
    if (seen == 2 * ordinal) break;
    ++at;
  }
  table.start = static_cast<int32_t>(at);
  table.cells.push_back(table.start + 1);
  for (++at; text[at] != u'\uFFFE'; ++at) {
    if (text[at] == u'\r') table.cells.push_back(static_cast<int32_t>(at) + 1);
  }
  table.cells.pop_back();
  table.end = static_cast<int32_t>(at);
  return table;
}

TEST_F(DocumentFixture, TablesAndCellsAreFoundWhereTheTextPutsThemThroughEditsUndoAndRedo) {
  document.InsertText(story, 0, U("intro"));
  const UID first = document.InsertTable(story, 5, 2, 3);
  const UID second = document.InsertTable(story, document.Story(story)->text.size() - 1, 1, 1);
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const std::u16string& text = Text();
    const auto& tables = document.Story(story)->tables;
    for (size_t ordinal = 0; ordinal < tables.size(); ++ordinal) {
      const UID table = tables[ordinal];
      const ScannedTable scanned = ScanTable(text, ordinal);
      const CTableData& grid = *document.Table(table);
      ASSERT_EQ(scanned.cells.size(), static_cast<size_t>(grid.rows * grid.columns));
      EXPECT_EQ(document.TableStart(table), scanned.start);
      EXPECT_EQ(document.TableEnd(table), scanned.end);
      EXPECT_EQ(document.StoryOfTable(table), story);
      for (int32_t cell = 0; cell < grid.rows * grid.columns; ++cell) {
        EXPECT_EQ(document.CellStart(table, cell / grid.columns, cell % grid.columns), scanned.cells[cell]) << cell;
      }
      EXPECT_EQ(document.TableAt(story, scanned.start), table);
      EXPECT_EQ(document.TableAt(story, scanned.end), table);
      EXPECT_NE(document.TableAt(story, scanned.end + 1), table);
      EXPECT_NE(document.TableAt(story, scanned.start - 1), table);
    }
  };
  check("made");
  document.BeginSequence("cells");
  document.InsertText(story, document.CellStart(first, 0, 0), U("a1"));
  document.InsertText(story, document.CellStart(first, 1, 2), U("c2 long"));
  document.InsertText(story, document.CellStart(second, 0, 0), U("x"));
  document.EndSequence();
  check("typed");
  const std::string typed = WriteDocumentXml(document);
  document.BeginSequence("rows");
  ASSERT_TRUE(document.InsertRow(first, 2));
  ASSERT_TRUE(document.InsertRow(first, 1));
  ASSERT_TRUE(document.InsertRow(first, 0));
  document.InsertText(story, document.CellStart(first, 2, 1), U("b-middle"));
  document.EndSequence();
  check("rows");
  EXPECT_EQ(document.Table(first)->rows, 5);
  document.BeginSequence("shrink");
  ASSERT_TRUE(document.DeleteText(story, document.CellStart(first, 3, 2), 3));   // "c2 " of "c2 long"
  EXPECT_FALSE(document.DeleteText(story, document.CellStart(first, 0, 0), 2));  // a cell's end goes with its row
  ASSERT_TRUE(document.DeleteText(story, 1, 2));
  ASSERT_TRUE(document.InsertText(story, 0, U("front\r")));
  document.EndSequence();
  check("shrunk");
  const std::string shrunk = WriteDocumentXml(document);
  const int32_t start = document.TableStart(second);
  ASSERT_TRUE(document.DeleteText(story, start, document.TableEnd(second) - start + 1));
  check("second table gone");
  ASSERT_TRUE(document.Undo());
  check("second table back");
  EXPECT_EQ(WriteDocumentXml(document), shrunk);
  // The table behind a deleted one moves back with the text.
  const int32_t first_start = document.TableStart(first);
  ASSERT_TRUE(document.DeleteText(story, first_start - 1, document.TableEnd(first) - first_start + 2));
  check("first table gone");
  ASSERT_TRUE(document.Undo());
  check("first table back");
  EXPECT_EQ(WriteDocumentXml(document), shrunk);
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Undo());
  check("rows undone");
  EXPECT_EQ(WriteDocumentXml(document), typed);
  ASSERT_TRUE(document.Redo());
  ASSERT_TRUE(document.Redo());
  check("redone");
  EXPECT_EQ(WriteDocumentXml(document), shrunk);
  // A reopened file finds its tables as well.
  std::string error;
  auto reopened = ReadDocumentXml(WriteDocumentXml(document), "again", error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(reopened->CellStart(first, 4, 2), document.CellStart(first, 4, 2));
  EXPECT_EQ(reopened->TableEnd(second), document.TableEnd(second));
}

TEST_F(DocumentFixture, ALargeTaggedTableEditedAndUndoneGivesBackItsDump) {
  constexpr int32_t kRows = 2000;
  document.BeginSequence("build");
  const UID story_element = document.AddElement(document.RootElement(), CElementData::Kind::kStory, "Story", story);
  const UID table = document.InsertTable(story, 0, 1, 2);
  const UID table_element = document.AddElement(story_element, CElementData::Kind::kTable, "Table", story, table);
  document.AddElement(table_element, CElementData::Kind::kCell, "Cell", story, table, 0);
  document.AddElement(table_element, CElementData::Kind::kCell, "Cell", story, table, 1);
  for (int32_t row = 0; row < kRows; ++row) {
    if (row > 0) {
      ASSERT_TRUE(document.InsertRow(table, row));
    }
    const int32_t at = document.CellStart(table, row, 1);
    document.InsertText(story, at, U("value " + std::to_string(row)));
    ASSERT_NE(document.TagRange(story, at, at + 5, "Field"), kInvalidUID) << row;
  }
  document.EndSequence();
  ASSERT_EQ(document.Table(table)->rows, kRows);
  // A tagged table has an element for every cell, and each field sits in its own.
  EXPECT_EQ(document.Element(table_element)->children.size(), static_cast<size_t>(2 * kRows));
  const UID last_field = document.ElementAt(story, document.CellStart(table, kRows - 1, 1) + 2);
  const CElementData* last_cell = document.Element(document.Element(last_field)->parent);
  EXPECT_EQ(last_cell->kind, CElementData::Kind::kCell);
  EXPECT_EQ(last_cell->cell, 2 * kRows - 1);
  const std::string built = WriteDocumentXml(document);

  document.BeginSequence("edit");
  ASSERT_TRUE(document.InsertRow(table, kRows / 2));
  document.InsertText(story, document.CellStart(table, kRows / 2, 0), U("new"));
  ASSERT_TRUE(document.InsertRow(table, kRows + 1));
  CTableData::Cell looks;
  looks.fill = "Black";
  looks.stroke_weight[1] = 1;
  ASSERT_TRUE(document.SetTableCell(table, 7, looks));
  ASSERT_TRUE(document.SetRowHeight(table, 3, 30));
  ASSERT_TRUE(document.SetColumnWidth(table, 1, 200));
  ASSERT_TRUE(document.SetHeaderRows(table, 1));
  document.InsertText(story, 0, U("before the table\r"));
  // An empty element in an empty cell belongs to that cell, not to the next.
  const int32_t empty_cell = document.CellStart(table, 0, 0);
  const UID empty = document.TagRange(story, empty_cell, empty_cell, "Empty");
  document.EndSequence();
  ASSERT_NE(empty, kInvalidUID);
  EXPECT_EQ(document.Element(document.Element(empty)->parent)->cell, 0);
  // The cell behind the new middle row moved on by a row, with its field.
  const UID moved = document.ElementAt(story, document.CellStart(table, kRows / 2 + 1, 1) + 2);
  EXPECT_EQ(document.Element(document.Element(moved)->parent)->cell, 2 * (kRows / 2 + 1) + 1);
  EXPECT_EQ(document.Element(table_element)->children.size(), static_cast<size_t>(2 * (kRows + 2)));
  const std::string edited = WriteDocumentXml(document);

  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(Difference(WriteDocumentXml(document), built), "");
  ASSERT_TRUE(document.Redo());
  EXPECT_EQ(Difference(WriteDocumentXml(document), edited), "");
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(document.Story(story)->text.Str(), U("\r"));
  EXPECT_EQ(document.Elements().size(), 1u);
}

TEST_F(DocumentFixture, DeletingTheLastFrameKeepsATaggedStoryUnplaced) {
  document.InsertText(story, 0, U("abc"));
  document.TagRange(story, 0, 3, "Stone");
  EXPECT_TRUE(document.IsPlaced(story));
  Recorder recorder;
  document.Subject().AttachObserver(&recorder, kDocumentProtocol);
  ASSERT_TRUE(document.DeleteFrame(frame));
  EXPECT_NE(document.Story(story), nullptr);
  EXPECT_FALSE(document.IsPlaced(story));
  EXPECT_EQ(recorder.messages, std::vector<uint32_t>{0xF03});
  // An untagged story goes with its last frame.
  const UID plain = document.CreateStory();
  const UID plain_frame = document.CreateFrame({0, 0, 10, 10}, plain);
  document.DeleteFrame(plain_frame);
  EXPECT_EQ(document.Story(plain), nullptr);
  document.Subject().DetachObserver(&recorder, kDocumentProtocol);
}

TEST_F(DocumentFixture, AnAnchorTypedAsTextAnchorsNoFrameAndDeletesAsText) {
  const std::string empty = WriteDocumentXml(document);
  ASSERT_TRUE(document.InsertText(story, 0,
                                  U("a\xEF\xBF\xBC"
                                    "b")));
  EXPECT_EQ(document.InlineFrameAt(story, 1), kInvalidUID);
  const std::string typed = WriteDocumentXml(document);
  ASSERT_TRUE(document.DeleteText(story, 0, 3));
  EXPECT_EQ(Text(), u"\r");
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), typed);
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), empty);
}

TEST_F(DocumentFixture, DeletionsBelowAStoryElementTakeWhatLiesInsideAndRefuseCuts) {
  document.AddElement(document.RootElement(), CElementData::Kind::kStory, "Story", story);
  document.InsertText(story, 0, U("aaaa bbbb cccc"));
  const UID first = document.TagRange(story, 0, 4, "Stone");
  const UID inner = document.TagRange(story, 2, 4, "Field");  // inside the first, which now ends at 7
  const UID second = document.TagRange(story, 9, 13, "Stone");
  const UID third = document.TagRange(story, 16, 20, "Stone");
  ASSERT_NE(third, kInvalidUID);
  ASSERT_EQ(document.Element(first)->end(), 7);
  ASSERT_EQ(document.Element(second)->start(), 9);
  const int32_t third_start = document.Element(third)->start();
  const std::string before = WriteDocumentXml(document);
  // A range that takes one marker of an element is refused, nested or not.
  for (const auto& [index, length] : std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {4, 5}, {10, 6}, {0, 10}}) {
    EXPECT_FALSE(document.DeleteText(story, index, length)) << index << "+" << length;
  }
  EXPECT_EQ(WriteDocumentXml(document), before);
  // Text inside an element goes alone; a whole element goes with its children.
  ASSERT_TRUE(document.DeleteText(story, 10, 2));
  EXPECT_NE(document.Element(second), nullptr);
  ASSERT_TRUE(document.DeleteText(story, 0, 8));
  EXPECT_EQ(document.Element(first), nullptr);
  EXPECT_EQ(document.Element(inner), nullptr);
  EXPECT_EQ(document.Element(second)->start(), 1);
  EXPECT_EQ(document.Element(third)->start(), third_start - 10);
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(WriteDocumentXml(document), before);
}

// Many elements, nested and side by side, through typing, deletions of text
// and of whole elements, inline frames, untagging and undo: every element's
// markers stay on its two tag markers, each anchor names its frame, and undo
// and redo give back each dump exactly.
TEST_F(DocumentFixture, RangesTaggedInAnyOrderAmongManySiblingsKeepTheChildrenInTextOrder) {
  std::u16string text;
  for (int row = 0; row < 64; ++row) text += U("row field\r");
  document.InsertText(story, 0, text);
  const UID story_element = document.AddElement(document.RootElement(), CElementData::Kind::kStory, "Story", story);
  std::vector<int32_t> rows(64);
  for (int32_t row = 0; row < 64; ++row) rows[static_cast<size_t>(row)] = row;
  std::mt19937 random(7);
  std::shuffle(rows.begin(), rows.end(), random);
  // Fields first, then rows around them, each set in a shuffled order and
  // then one behind the other, so that each search starts far from or near
  // the place it finds.
  std::sort(rows.begin() + 32, rows.end());
  const std::vector<int32_t>& order = rows;
  std::map<int32_t, UID> fields;
  for (const int32_t row : order) {
    const int32_t at = ParagraphStartOf(row);
    fields[row] = document.TagRange(story, at + 4, at + 9, "Field");
    ASSERT_NE(fields[row], kInvalidUID) << row;
  }
  std::reverse(rows.begin(), rows.end());
  for (const int32_t row : order) {
    const int32_t at = ParagraphStartOf(row);
    const UID made = document.TagRange(story, at, at + 11, "Row");
    ASSERT_NE(made, kInvalidUID) << row;
    EXPECT_EQ(document.Element(made)->children, CGapVector<UID>{fields[row]}) << row;
  }
  const auto& children = document.Element(story_element)->children;
  ASSERT_EQ(children.size(), 64U);
  for (size_t i = 0; i < children.size(); ++i) {
    const CElementData* row = document.Element(children[i]);
    EXPECT_EQ(row->tag, "Row");
    EXPECT_EQ(row->start(), ParagraphStartOf(static_cast<int32_t>(i))) << i;
  }
  // Deleting rows near and far from the last tagged one takes each from its place.
  std::vector<UID> kept(children.begin(), children.end());
  std::vector<UID> deleted;
  for (size_t i = 0; i < kept.size(); i += 3) deleted.push_back(kept[i]);
  std::shuffle(deleted.begin(), deleted.end(), random);
  for (const UID row : deleted) {
    ASSERT_TRUE(document.DeleteElement(row));
    kept.erase(std::find(kept.begin(), kept.end(), row));
    ASSERT_EQ(std::vector<UID>(children.begin(), children.end()), kept);
  }
}

TEST_F(DocumentFixture, MarkersOfManyElementsFollowEveryEditAndUndoRestoresEachDump) {
  std::u16string text;
  for (int row = 0; row < 60; ++row) text += U("row field " + std::to_string(row) + "\r");
  document.InsertText(story, 0, text);
  document.ClearHistory();
  std::vector<UID> elements;
  for (int32_t row = 59; row >= 0; --row) {
    const int32_t at = ParagraphStartOf(row);
    elements.push_back(document.TagRange(story, at + 4, at + 9, "Field"));  // "field"
    elements.push_back(document.TagRange(story, at, at + 13, "Row"));       // around the field
  }
  auto check_markers = [&] {
    const std::u16string now = document.Story(story)->text.Str();
    size_t marked = 0;
    for (const auto& [uid, element] : document.Elements()) {
      if (element.start() < 0) continue;
      ++marked;
      ASSERT_LT(element.start(), element.end());
      ASSERT_EQ(now[static_cast<size_t>(element.start())], kTagMarker) << uid;
      ASSERT_EQ(now[static_cast<size_t>(element.end())], kTagMarker) << uid;
      ASSERT_EQ(document.ElementAt(story, element.end()), uid);
    }
    ASSERT_EQ(2 * marked, static_cast<size_t>(std::count(now.begin(), now.end(), kTagMarker)));
    // Each anchor names the inline frame of its ordinal.
    const std::vector<UID>& frames = document.Story(story)->inline_frames;
    size_t ordinal = 0;
    for (size_t at = now.find(kAnchorMarker); at != std::u16string::npos; at = now.find(kAnchorMarker, at + 1)) {
      ASSERT_LT(ordinal, frames.size());
      ASSERT_EQ(document.InlineFrameAt(story, static_cast<int32_t>(at)), frames[ordinal++]);
    }
    ASSERT_EQ(ordinal, frames.size());
  };
  check_markers();
  std::vector<std::string> dumps{WriteDocumentXml(document)};
  std::mt19937 random(3);
  for (int step = 0; step < 60; ++step) {
    document.BeginSequence("edit");
    const auto length = static_cast<uint32_t>(document.Story(story)->text.size());
    const auto at = static_cast<int32_t>(random() % (length - 1));
    const UID element = elements[random() % elements.size()];
    switch (step % 5) {
      case 0:
        document.InsertText(story, at, U("typed"));
        break;
      case 1:
        document.DeleteText(story, at, 1 + static_cast<int32_t>(random() % 3));
        break;
      case 2:
        document.DeleteElement(element);
        break;
      case 3:
        document.InsertInlineFrame(story, at, 10, 10);
        break;
      default:
        document.Untag(element);
        break;
    }
    document.EndSequence();
    check_markers();
    dumps.push_back(WriteDocumentXml(document));
  }
  for (size_t i = dumps.size() - 1; i > 0; --i) {
    if (dumps[i] == dumps[i - 1]) continue;  // a refused edit recorded nothing
    ASSERT_TRUE(document.Undo());
    ASSERT_EQ(WriteDocumentXml(document), dumps[i - 1]) << "undo to " << i - 1;
    check_markers();
  }
  for (size_t i = 1; i < dumps.size(); ++i) {
    if (dumps[i] == dumps[i - 1]) continue;
    ASSERT_TRUE(document.Redo());
    ASSERT_EQ(WriteDocumentXml(document), dumps[i]) << "redo to " << i;
  }
  check_markers();
}

TEST_F(DocumentFixture, LinkedFramesShareOneStory) {
  const UID second_story = document.CreateStory();
  const UID second = document.CreateFrame({36, 420, 300, 800}, second_story);
  ASSERT_TRUE(document.LinkFrames(frame, second));
  EXPECT_EQ(document.Frame(second)->story, story);
  EXPECT_EQ(document.Story(second_story), nullptr);
  EXPECT_EQ(document.FramesOf(story), (std::vector<UID>{frame, second}));
  EXPECT_EQ(document.Stories().size(), 1u);
}

TEST_F(DocumentFixture, SelectionObserverHearsOnceWhenTheOutermostSequenceEnds) {
  Recorder recorder;
  document.SelectionSubject().AttachObserver(&recorder, kSelectionProtocol);
  document.BeginSequence("outer");
  document.BeginSequence("inner");
  document.Select({CSelection::Kind::kText, story, 0, 0, kInvalidUID});
  document.EndSequence();
  document.InsertText(story, 0, U("a"));
  document.Select({CSelection::Kind::kText, story, 1, 1, kInvalidUID});
  EXPECT_TRUE(recorder.messages.empty());
  document.EndSequence();
  EXPECT_EQ(recorder.messages, std::vector<uint32_t>{0x775});
  EXPECT_EQ(document.UndoName(), "outer");
  document.SelectionSubject().DetachObserver(&recorder, kSelectionProtocol);
}

TEST_F(DocumentFixture, SavedFileOpensToTheSameDocumentAndXmllintReadsIt) {
  document.InsertText(story, 0, U("a < b & c \xF0\x9F\x98\x80\r\tnext"));
  document.ApplyCharacterAttributes(story, 0, 1, {{"kTextAttrPointSizeBoss", 11.5}, {"kTextAttrUnderlineBoss", true}});
  // A formatted run behind a plain one keeps its own attributes.
  document.ApplyCharacterAttributes(story, 4, 1, {{"kTextAttrFontStyleBoss", std::string("Bold")}});
  const UID element = document.TagRange(story, 0, 5, "Field");
  document.SetElementAttribute(element, "ElementID", "\"1\"");
  const UID table = document.InsertTable(story, document.Story(story)->text.size() - 1, 1, 2);
  CTableData looks = *document.Table(table);
  looks.cells[0].fill = "Black";
  looks.cells[0].stroke_weight[1] = 0.5;
  looks.cells[0].stroke_color[1] = "Black";
  looks.cells[0].stroke_tint[1] = 70;
  document.SetTable(table, looks);
  document.InsertInlineFrame(story, 2, 30, 20);
  document.MapTagToStyle("Field", "Body");
  test::TempFolder folder;
  const std::string path = folder / "layout.xml";
  ASSERT_TRUE(SaveDocument(document, path));
  std::string error;
  auto reopened = OpenDocument(path, error);
  ASSERT_NE(reopened, nullptr) << error;
  EXPECT_EQ(WriteDocumentXml(*reopened), WriteDocumentXml(document));
  EXPECT_EQ(reopened->Story(story)->text.Str(), document.Story(story)->text.Str());
  EXPECT_TRUE(*reopened->Table(table) == *document.Table(table));

  const auto lint = test::RunTool("xmllint", {"--noout", path});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  const auto width = test::RunTool("xmllint", {"--xpath", "string(/document/spread/frame[1]/@right)", path});
  EXPECT_EQ(width.output, "300\n");
}

TEST(DocumentFile, BrokenFilesAreRefusedWithAReason) {
  const std::string good = WriteDocumentXml(CHostDocument("x"));
  CHostDocument with_table("t");
  const UID story = with_table.CreateStory();
  const UID table = with_table.InsertTable(story, 0, 1, 2);
  with_table.AddElement(with_table.RootElement(), CElementData::Kind::kTable, "Table", story, table);
  const std::string tabled = WriteDocumentXml(with_table);
  const std::string cells = "<u c=\"fffe\"/>&#13;&#13;<u c=\"fffe\"/>";
  ASSERT_NE(tabled.find(cells), std::string::npos);
  std::string cut_cell = tabled;
  cut_cell.replace(cut_cell.find(cells), cells.size(), "<u c=\"fffe\"/>x&#13;<u c=\"fffe\"/>");
  std::string no_table = tabled;
  const std::string named = "table=\"" + std::to_string(table) + "\"";
  ASSERT_NE(no_table.find(named), std::string::npos);
  no_table.replace(no_table.find(named), named.size(), "table=\"9999\"");
  const struct {
    std::string xml;
    std::string reason;
  } cases[] = {
      {"<document>", "not well-formed"},
      {"<document/>", "no structure root"},
      {good.substr(0, good.find("<structure>")) +
           "<structure><element uid=\"1\" kind=\"0\" tag=\"Root\"/></structure></document>"
           "",
       ""},
      {"<document><stories><story uid=\"5\"><text>ab</text></story></stories><structure><element uid=\"1\" kind=\"0\" "
       "tag=\"Root\"/></structure></document>",
       "paragraph end"},
      {"<document><stories><story uid=\"5\"><text>ab&#13;</text><run length=\"3\"/><paragraph length=\"3\"/></story>"
       "</stories><structure><element uid=\"1\" kind=\"0\" tag=\"Root\"><element uid=\"2\" kind=\"1\" tag=\"a\" "
       "story=\"5\" start=\"0\" end=\"1\"/></element></structure></document>",
       "markers"},
      {tabled, ""},
      {cut_cell, "cells do not match"},
      {no_table, "names no table"},
  };
  for (const auto& row : cases) {
    std::string error;
    auto document = ReadDocumentXml(row.xml, "x", error);
    if (row.reason.empty()) {
      EXPECT_NE(document, nullptr) << error;
    } else {
      EXPECT_EQ(document, nullptr);
      EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
  }
}

TEST(DocumentList, SignalsNewOpenCloseAndFront) {
  CSubject signals;
  Recorder recorder;
  signals.AttachObserver(&recorder, ids::kDocumentListProtocol);
  CDocumentList list(signals);
  CHostDocument* first = list.New();
  EXPECT_DOUBLE_EQ(first->margins.left, 29.7625);
  CHostDocument* second = list.New();
  EXPECT_EQ(list.Front(), second);
  list.BringToFront(first);
  list.Close(first);
  EXPECT_EQ(list.Front(), second);
  EXPECT_EQ(recorder.messages, (std::vector<uint32_t>{0xE0C, 0xE0A, 0xE0C, 0xE0A, 0xE0A, 0xE19, 0xE1A, 0xE0A}));
  signals.DetachObserver(&recorder, ids::kDocumentListProtocol);
}

}  // namespace
}  // namespace vexo::host
