/*
 * Tests the collection of work papers: storing and loading it, activating one document as a tree
 * of wrappers, and reading or changing the tree's elements by their IDs. Most tests make a paper's
 * text with WorkPaperText, add it and activate it, since look-ups by ID need an active template.
 * Others build a tree by hand from property stones made with PropStone, without any document. All
 * workers come from one registry that the fixture shares with its collection.
 */
#include "workpaper/wrappers/all_work_papers.h"

#include <gtest/gtest.h>

#include "repository/prop_stone.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {
namespace {

// Loads the registry without converter factories, as these tests need format workers only. It must
// be loaded before a helper asks it for a worker.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.LoadAddOns();
    papers_.SetAddOnManager(&registry_);
  }

  // A free-properties stone with the given properties.
  std::unique_ptr<CFormatWorkerWrapper_Stone> PropStone(
      CFormatWorkerWrapper* parent, const std::vector<std::pair<std::string, std::string>>& values) {
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, parent);
    CFormatWorker* worker = registry_.CreateFormatWorker(5, 0);
    CPropStone* data = worker->GetPropertyData();
    data->SetType(0, false);
    for (const auto& [name, value] : values) {
      // A property has to be added under its name before its value can be set by that name.
      CPropStoneProperty property(0);
      property.InternalName = name;
      data->AddProperty(&property);
      data->SetPropertyValue(CStringEx(name), CTypedValue(std::string_view(value)));
    }
    stone->Bind(worker);
    return stone;
  }

  // A work paper with two keys "key-a" and "key-b" and a stone "stone-1"
  // (or `stone_id`) holding a text field "text-1".
  std::string WorkPaperText(const std::string& root_id, const std::string& stone_id = "stone-1") {
    CFormatWorker* stone = registry_.CreateFormatWorker(3, 1);
    stone->SetData("stone");
    stone->SetTagProperty(stone_id);
    CWorkPaperTextCopy text;
    text.Name = "T";
    text.TagPropertyResult = "text-1";
    text.ContentTextResult = "generated";
    stone->AddText(&text);
    CFormatWorker* paper = registry_.CreateFormatWorker(3, 2);
    paper->SetData("template");
    paper->SetName("Paper " + root_id);
    paper->SetTagProperty(root_id);
    // Name and tag property are the same here; the latter is what comes back as the element's ID.
    for (const char* id : {"key-a", "key-b"}) {
      CWorkPaperKeyCopy key;
      key.Name = id;
      key.TagPropertyResult = id;
      paper->AddKey(&key);
    }
    EXPECT_TRUE(paper->AddChildWorker(stone));
    std::string saved;
    EXPECT_TRUE(paper->SaveToString(saved));
    // The registry made both workers, so both go back to it. Only the saved text leaves this
    // helper, and a test can call it as often as it likes.
    registry_.ReleaseFormatWorker(stone);
    registry_.ReleaseFormatWorker(paper);
    return saved;
  }

  // Declared before the collection and so destroyed after it, because the collection keeps this
  // registry's address.
  CAddOnManager registry_;
  CAllWorkPapers papers_;
};

// Saves two papers, loads them into a second collection and compares, then feeds Load with odd
// input.
TEST_F(CollectionTest, DocumentsKeepTheirElementIdsOverSaveAndLoad) {
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root-1")));
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root-2")));
  papers_.SetXMLVersion("3");
  ASSERT_TRUE(papers_.ActivateSecondDocument(false));
  std::vector<CElementRecord> templates, stones, fields;
  papers_.CollectElementIDs(templates, stones, fields);
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_EQ(templates[0].ElementID, "root-2");
  ASSERT_EQ(stones.size(), 1u);
  // The keys of the paper come first and the stone's text follows: key-a, key-b, text-1.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].ElementID, "key-a");
  EXPECT_EQ(fields[2].ElementID, "text-1");
  EXPECT_EQ(fields[2].GeneratedText, "generated");

  std::string stored;
  // Saving with true also ends the activation, so the active template is null afterwards.
  ASSERT_TRUE(papers_.Save(stored, true));
  EXPECT_EQ(papers_.GetActiveTemplate(), nullptr);
  EXPECT_NE(stored.find("<AllWorkPapers XMLVersion=\"3\">"), std::string::npos);

  CAllWorkPapers again;
  again.SetAddOnManager(&registry_);
  ASSERT_TRUE(again.Load(stored));
  EXPECT_EQ(again.GetXMLVersion(), "3");
  ASSERT_EQ(again.GetDocumentCount(), 2u);
  EXPECT_EQ(again.GetDocument(1)->Name, "Paper root-2");
  EXPECT_EQ(again.GetDocument(1)->Index, 1);
  std::string restored;
  ASSERT_TRUE(again.Save(restored, false));
  // Saving the loaded collection must give the very same text, which shows that loading lost and
  // reordered nothing.
  EXPECT_EQ(restored, stored);
  ASSERT_TRUE(again.ActivateFirstDocument(false));
  std::vector<CElementRecord> t2, s2, f2;
  again.CollectElementIDs(t2, s2, f2);
  EXPECT_EQ(t2[0].ElementID, "root-1");
  EXPECT_EQ(f2.size(), 3u);
  EXPECT_EQ(again.GetActiveTemplate()->GUITreeStatus, 2);

  // Text that is not well-formed is refused. A well-formed text with another root is accepted but
  // adds no document.
  EXPECT_FALSE(again.Load("<broken"));
  ASSERT_TRUE(again.Load("<?xml version=\"1.0\" ?><Other><TopTemplate/></Other>"));
  ASSERT_TRUE(again.Load("<AllWorkPapers><TopTemplate Name=\"n\"></TopTemplate></AllWorkPapers>"));
  // Loading appends: the two documents from before are still there, and only the last text added
  // one.
  ASSERT_EQ(again.GetDocumentCount(), 3u);
  // The index is a stored value and not the position. This element has none, so it reads 0
  // although it stands third.
  EXPECT_EQ(again.GetDocument(2)->Index, 0);
  // A failed activation does not keep the earlier template: the first document was active until
  // here.
  EXPECT_FALSE(again.ActivateDocument(7, false));
  EXPECT_EQ(again.GetActiveTemplate(), nullptr);
}

TEST_F(CollectionTest, TheElementListGivesEachElementTheTextAndValueOfItsOwnFirstField) {
  // In the second paper the stone carries its field's ID: its record takes
  // the field's data from below it.
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root")));
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("shared-root", "text-1")));
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second);
    ASSERT_TRUE(second ? papers_.ActivateSecondDocument(false) : papers_.ActivateFirstDocument(false));
    // In the second paper this ID is found at the stone as well as at its field, and the value
    // must still reach the field.
    ASSERT_TRUE(papers_.SetValueByElementID("text-1", "typed"));
    ASSERT_TRUE(papers_.SetValueByElementID("key-b", "key value"));
    std::vector<CElementRecord> templates, stones, fields;
    papers_.CollectElementIDs(templates, stones, fields);
    ASSERT_EQ(templates.size(), 1u);
    // No field carries the root's ID, so the template's record has nothing to take text or value
    // from.
    EXPECT_EQ(templates[0].GeneratedText, "");
    EXPECT_EQ(templates[0].Value, "");
    ASSERT_EQ(stones.size(), 1u);
    EXPECT_EQ(stones[0].ElementID, second ? "text-1" : "stone-1");
    // The stone "stone-1" has no field with its own ID and stays empty. Under the shared ID it
    // shows the field's "generated" and "typed".
    EXPECT_EQ(stones[0].GeneratedText, second ? "generated" : "");
    EXPECT_EQ(stones[0].Value, second ? "typed" : "");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Value, "");
    EXPECT_EQ(fields[1].Value, "key value");
    EXPECT_EQ(fields[2].GeneratedText, "generated");
    EXPECT_EQ(fields[2].Value, "typed");
  }
}

// Follows one paper through status, value and data changes, then tries IDs that are read-only.
TEST_F(CollectionTest, StatusesAggregateAndReadOnlyIdsRefuseValues) {
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root")));
  int32_t status = -1;
  EXPECT_FALSE(papers_.SetStatusByElementID("key-a", 3));  // nothing active
  ASSERT_TRUE(papers_.ActivateFirstDocument(false));
  EXPECT_TRUE(papers_.SetStatusByElementID("key-a", 1));
  EXPECT_TRUE(papers_.SetStatusByElementID("text-1", 4));
  // A parent takes the highest status below it. The stone gets 4 from its text, and the root gets
  // 4 from the stone rather than the 1 of key-a.
  papers_.UpdateStatus();
  ASSERT_TRUE(papers_.GetStatusByElementID("stone-1", status));
  EXPECT_EQ(status, 4);
  ASSERT_TRUE(papers_.GetStatusByElementID("root", status));
  EXPECT_EQ(status, 4);
  EXPECT_TRUE(papers_.SetStatusByElementID("text-1", 0));
  papers_.UpdateStatus();
  ASSERT_TRUE(papers_.GetStatusByElementID("root", status));
  // With the text back at 0, the 1 of key-a is the highest status left. The update computes anew,
  // so the root can fall as well as rise.
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(papers_.GetStatusByElementID("missing", status));
  EXPECT_TRUE(papers_.SetValueByElementID("text-1", "typed"));
  EXPECT_FALSE(papers_.SetValueByElementID("stone-1", "no"));  // a stone's own element takes no value
  EXPECT_FALSE(papers_.SetValueByElementID("missing", "no"));
  std::string generated, mask, value;
  ASSERT_TRUE(papers_.GetFieldInfoByElementID("text-1", generated, mask, value));
  EXPECT_EQ(value, "typed");
  EXPECT_TRUE(papers_.SetDataByElementID("text-1", 77));
  // Clears what was set from outside, here the typed value and the data 77. The generated text
  // belongs to the paper and is still there below.
  papers_.ClearElementValues();
  intptr_t data = -1;
  ASSERT_TRUE(papers_.GetDataByElementID("text-1", data));
  EXPECT_EQ(data, 0);
  ASSERT_TRUE(papers_.GetFieldInfoByElementID("text-1", generated, mask, value));
  EXPECT_EQ(value, "");
  // A stone's own element with the ID comes first; the text is the field's further on.
  papers_.GetActiveTemplate()->GetStone(0)->GetField(0)->ElementID = "stone-1";
  ASSERT_TRUE(papers_.GetFieldInfoByElementID("stone-1", generated, mask, value));
  EXPECT_EQ(generated, "generated");

  // Read-only IDs: the stored text wins for every case of the field.
  struct Case {
    const char* id;
    bool read_only;
  };
  // An ID is read-only when one whole part between slashes is "readonly" in any case of letters.
  // The part "readonlyX" does not count, and an ID of that single part does.
  for (const Case& c : {Case{"T1/readonly/F3", true}, Case{"T1/readonlyX/F3", false}, Case{"T1/ReadOnly/F3", true},
                        Case{"Readonly", true}}) {
    CFormatWorkerWrapper_Template* root = papers_.GetActiveTemplate();
    root->GetField(0)->ElementID = c.id;
    ASSERT_TRUE(papers_.ActivateFirstDocument(false));  // a fresh tree each time
    root = papers_.GetActiveTemplate();
    root->GetField(0)->ElementID = c.id;
    papers_.ClearElementValues();
    // The two setters answer differently for a read-only ID: setting a status returns true but
    // leaves it at 0, while setting a value returns false.
    EXPECT_TRUE(papers_.SetStatusByElementID(c.id, 5)) << c.id;
    ASSERT_TRUE(papers_.GetStatusByElementID(c.id, status));
    EXPECT_EQ(status, c.read_only ? 0 : 5) << c.id;
    EXPECT_EQ(papers_.SetValueByElementID(c.id, "v"), !c.read_only) << c.id;
    EXPECT_EQ(root->GetField(0)->GetElementValue(c.id), c.read_only ? "" : "v") << c.id;
  }
  papers_.Clear();
  // Once the collection is cleared no template is active, so an ID that was known before is no
  // longer found.
  EXPECT_FALSE(papers_.GetStatusByElementID("key-a", status));
  EXPECT_EQ(papers_.GetClientAddressByElementID("key-a"), "");
}

// The first place of an ID renamed in place: the tree is read again, and a
// later element with the ID answers.
TEST_F(CollectionTest, ALookupOfAnIdWhoseFirstPlaceWasRenamedReadsTheTreeAgain) {
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root")));
  ASSERT_TRUE(papers_.ActivateFirstDocument(false));
  int32_t status = -1;
  // Looks the ID up once at its first place, so that the changes below happen after that place is
  // known.
  ASSERT_TRUE(papers_.GetStatusByElementID("key-b", status));
  CFormatWorkerWrapper* key_b = papers_.GetActiveTemplate()->GetField(1);
  CFormatWorkerWrapper* text_1 = papers_.GetActiveTemplate()->GetStone(0)->GetField(0);
  // The IDs are changed directly in the elements, without a call that could tell the collection.
  // The status 6 marks the element that should answer next.
  text_1->ElementID = "key-b";
  text_1->status = 6;
  key_b->ElementID = "renamed";
  ASSERT_TRUE(papers_.GetStatusByElementID("key-b", status));
  EXPECT_EQ(status, 6);
  EXPECT_TRUE(papers_.SetStatusByElementID("key-b", 2));
  EXPECT_EQ(text_1->status, 2);
  // The renamed element must keep its 0: a write through the place found earlier would have
  // changed it.
  EXPECT_EQ(key_b->status, 0);
}

TEST_F(CollectionTest, AFailedLoadIsNeverWrittenBack) {
  CFormatWorkerWrapper_Document source(0, &papers_);
  source.Name = "broken";
  // The text is well-formed XML with the expected kind of root, but its content is not that of a
  // work paper, so the document cannot be read into a tree.
  source.SetWrapperText("<?xml version=\"1.0\" ?><WorkPaperWrapperContent><Other/></WorkPaperWrapperContent>");
  ASSERT_TRUE(papers_.SetMainDocument(&source));
  ASSERT_TRUE(papers_.ActivateFirstDocument(true));
  // Activation still succeeds and gives a template, so a caller cannot tell from the result that
  // the content was not read.
  ASSERT_NE(papers_.GetActiveTemplate(), nullptr);
  std::string stored;
  ASSERT_TRUE(papers_.Save(stored, true));
  // The stored text must equal the source's. Writing back the tree that was not filled would lose
  // the document's content.
  EXPECT_EQ(papers_.GetDocument(0)->GetWrapperText(), source.GetWrapperText());
  // The stones of a main document without action stones stay null.
  EXPECT_EQ(papers_.GetAllUsedRemoteStone(), nullptr);
  EXPECT_EQ(papers_.GetValueAndStatusStone(), nullptr);
}

TEST_F(CollectionTest, ProcessGivesTheContentOfAnElementWithoutMarkers) {
  ASSERT_TRUE(papers_.AddDocument(WorkPaperText("root")));
  ASSERT_TRUE(papers_.ActivateFirstDocument(false));
  std::string text = "unchanged";
  // A field gives its generated text alone, which replaces what the string held before.
  ASSERT_TRUE(papers_.GetElementOutput("text-1", "Field", true, text));
  EXPECT_EQ(text, "generated");
  ASSERT_TRUE(papers_.GetElementOutput("stone-1", "Stone", true, text));
  // The stone's output would otherwise carry marks around its field. They must be gone while the
  // stone's own data stays.
  EXPECT_EQ(text.find("\\<field"), std::string::npos) << text;
  EXPECT_NE(text.find("stone"), std::string::npos) << text;
  EXPECT_EQ(papers_.GetActiveTemplate()->GetStone(0)->worker()->TreeStartElementtyp, "Stone");
  text = "unchanged";
  EXPECT_FALSE(papers_.GetElementOutput("missing", "Field", true, text));
  // On an unknown ID the caller's string is not touched.
  EXPECT_EQ(text, "unchanged");
}

// A property stone can give its columns element IDs. Here column 1 shares the ID "shared" with a
// field in a later stone, to show which of the two each call reaches.
TEST_F(CollectionTest, ColumnsOfPropertyStonesCarryElements) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  root.ElementID = "T";
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "Fields"},
                                              {"ColumnCount", "2"},
                                              {"Column1", "first"},
                                              {"Column1ElementID", "shared"},
                                              {"Column2", "second"},
                                              {"Column2Width", "40"},
                                              {"Column0", "zero"}})));
  auto second = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
  auto field = std::make_unique<CFormatWorkerWrapper_Field>(&papers_, second.get());
  field->ElementID = "shared";
  CFormatWorkerWrapper_Field* field_ptr = field.get();
  ASSERT_TRUE(second->AddChild(std::move(field)));
  ASSERT_TRUE(root.AddChild(std::move(second)));

  CFormatWorkerWrapper_Stone* columns = root.GetStone(0);
  EXPECT_EQ(columns->GetPropStoneName(), "Fields");
  // The count is the stored property and not the number of columns given: Column0 can be read
  // although the count says 2.
  EXPECT_EQ(columns->GetColumnCount(), 2);
  EXPECT_EQ(columns->GetColumn(0), "zero");
  // A column without a width property is told apart from one that has a width, so callers should
  // ask this before they use the number.
  EXPECT_TRUE(columns->HasColumnWidth(2));
  EXPECT_FALSE(columns->HasColumnWidth(1));
  EXPECT_EQ(columns->GetColumnWidth(2), 40);
  EXPECT_TRUE(root.HasFields());
  EXPECT_EQ(root.GetFieldsColumn(1), "first");
  EXPECT_EQ(root.GetFieldsColumnWidth(2), 40);
  EXPECT_FALSE(root.HasFlatHeader());
  EXPECT_TRUE(root.GetShow());
  EXPECT_EQ(columns->GetColumnFieldMarker(1), FieldMarkerFor("shared"));
  EXPECT_EQ(columns->GetColumnFieldMarker(2), "");

  CFormatWorkerWrapper_Stone* found_stone = nullptr;
  // The two results differ on purpose: the returned wrapper is the field, while the stone reported
  // beside it is the earlier one whose column has the ID.
  EXPECT_EQ(root.FindByElementID("shared", &found_stone), field_ptr);
  EXPECT_EQ(found_stone, columns);
  EXPECT_TRUE(root.SetStatusByElementID("shared", 6));
  // A status goes to the column, which comes first, and the field with the same ID keeps 0.
  EXPECT_EQ(columns->GetColumnStatus("shared"), 6);
  EXPECT_EQ(field_ptr->status, 0);
  std::string generated, mask, value;
  ASSERT_TRUE(root.GetFieldInfoByElementID("shared", generated, mask, value));
  // The column's text serves as the generated text, again ahead of the field's.
  EXPECT_EQ(generated, "first");
  root.UpdateStatus();
  // The status of a column counts for the parent just as that of a field does, so the root takes
  // the 6.
  EXPECT_EQ(root.status, 6);
  root.ClearElementStatus();
  EXPECT_FALSE(root.DiffersFromStatus(0));
}

TEST_F(CollectionTest, ActionStonesAreFoundByNumberAndByText) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "ExecuteActionRemote"}, {"ActionID", "7"}})));
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "executeactionremote"}, {"ActionID", "07"}})));
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "Show"}, {"Show", "false"}})));
  // As a number, "7" and "07" are equal and the first stone wins. As text, "07" matches only the
  // second.
  EXPECT_EQ(root.FindExecuteActionRemoteByNumber(7), root.GetStone(0));
  EXPECT_EQ(root.FindExecuteActionRemote("07"), root.GetStone(1));
  EXPECT_EQ(root.FindExecuteActionLocal("7"), nullptr);
  // The second stone's name is in small letters, so names are compared without regard to case.
  EXPECT_NE(root.GetStone(1)->GetExecuteActionRemote(), nullptr);
  EXPECT_EQ(root.GetStone(1)->GetExecuteActionLocal(), nullptr);
  // A stone named "Show" switches the root's own display off. The setting for its children is
  // separate and keeps its default, true.
  EXPECT_FALSE(root.GetShow());
  EXPECT_TRUE(root.GetShowChilds());
}

TEST_F(CollectionTest, SettingsFollowThePropertyStonesAsTheyAreAddedAndRemoved) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  // Makes a stone whose worker is not of the property kind, so it must never appear in the list of
  // property stones.
  auto tag_stone = [&] {
    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
    stone->Bind(registry_.CreateFormatWorker(3, 1));
    return stone;
  };
  ASSERT_TRUE(root.AddChild(tag_stone()));
  EXPECT_TRUE(root.GetShowChilds());
  EXPECT_FALSE(root.HasFields());
  EXPECT_TRUE(root.PropertyStones().empty());

  // Each change of the children is seen by the next look-up.
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "ShowChilds"}, {"ShowChilds", "false"}})));
  ASSERT_TRUE(root.AddChild(tag_stone()));
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "Fields"}, {"ColumnCount", "3"}})));
  EXPECT_FALSE(root.GetShowChilds());
  EXPECT_EQ(root.GetFieldsColumnCount(), 3);
  // The children are tag, ShowChilds, tag, Fields, so the list holds those at 1 and 3, in the
  // order of the tree.
  EXPECT_EQ(root.PropertyStones(), (std::vector<CFormatWorkerWrapper_Stone*>{root.GetStone(1), root.GetStone(3)}));

  // A new value of a listed stone is read from the stone itself.
  ASSERT_TRUE(root.GetStone(3)->worker()->GetPropertyData()->SetPropertyValue(CStringEx("ColumnCount"),
                                                                              CTypedValue(std::string_view("4"))));
  EXPECT_EQ(root.GetFieldsColumnCount(), 4);

  ASSERT_TRUE(root.RemovePropStones());
  // The two tag stones stay. The settings of the removed stones must go back to their defaults,
  // which the next lines check.
  EXPECT_EQ(root.GetStoneCount(), 2u);
  EXPECT_TRUE(root.PropertyStones().empty());
  EXPECT_TRUE(root.GetShowChilds());
  EXPECT_FALSE(root.HasFields());

  // A copy lists its own stones, not the original's.
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "Fields"}, {"ColumnCount", "2"}})));
  const CFormatWorkerWrapper_Template copy(root);
  // The new Fields stone stands behind the two tag stones and so has index 2 in both trees. A list
  // copied as bare pointers would still lead to the original's stone.
  ASSERT_EQ(copy.PropertyStones().size(), 1u);
  EXPECT_EQ(copy.PropertyStones()[0], copy.GetStone(2));
  EXPECT_NE(copy.GetStone(2), root.GetStone(2));
}

TEST_F(CollectionTest, FlatHeaderOutputFillsTheColumnsThatTheTagStoneHas) {
  CFormatWorkerWrapper_Template root(&papers_, nullptr);
  CFormatWorker* paper = registry_.CreateFormatWorker(3, 2);
  // The paper's text holds the token that the tag stone's text replaces, so the row lands between
  // the brackets.
  paper->SetData("[#S#]");
  root.Bind(paper);
  root.ElementID = "T";
  auto tag = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, &root);
  CFormatWorker* row = registry_.CreateFormatWorker(3, 1);
  // The row ends in the token again, which leaves a place for a further row after it.
  row->SetData("<$$COLUMN01|$$COLUMN02>#S#");  // no $$COLUMN03 to $$COLUMN10
  row->SetCopyType(0);
  row->SetTokenToReplace("#S#");
  tag->Bind(row);
  ASSERT_TRUE(root.AddChild(std::move(tag)));
  ASSERT_TRUE(root.AddChild(PropStone(&root, {{"Name", "FlatHeader"}, {"ColumnCount", "2"}})));
  ASSERT_TRUE(root.AddChild(PropStone(
      &root,
      {{"Name", "Fields"}, {"ColumnCount", "2"}, {"Column1", "a"}, {"Column2", "b"}, {"Column2Picture", "pic"}})));
  ASSERT_TRUE(root.HasFlatHeader());
  std::string text;
  ASSERT_TRUE(root.GetElementOutput("T", "Template", true, true, text));
  // Column 1 gives "a". Column 2 has a picture, and that is put in place of its text "b".
  EXPECT_NE(text.find("<a|pic>"), std::string::npos) << text;
  EXPECT_EQ(root.GetStoneCount(), 3u);  // the tree itself is untouched
  // The placeholders must still be in the tag stone, so that a later output can fill them again.
  EXPECT_EQ(root.GetStone(0)->worker()->GetData(), "<$$COLUMN01|$$COLUMN02>#S#");

  // A stone under a stone has no template to take the tag stone from.
  root.GetStone(0)->ElementID = "S";
  auto inner = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, root.GetStone(0));
  inner->ElementID = "inner";
  ASSERT_TRUE(root.GetStone(0)->AddChild(std::move(inner)));
  text = "unchanged";
  // The call fails before it writes, so the caller's string keeps its old content.
  EXPECT_FALSE(root.GetElementOutput("inner", "Stone", true, true, text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(CollectionTest, MainAndSecondDocumentsAreTakenOver) {
  CAllWorkPapers host;
  host.SetAddOnManager(&registry_);
  ASSERT_TRUE(host.AddDocument(WorkPaperText("one")));
  ASSERT_TRUE(host.AddDocument(WorkPaperText("two")));
  ASSERT_TRUE(papers_.AppendDocument(host.GetDocument(1)));
  ASSERT_EQ(papers_.GetDocumentCount(), 1u);
  // The index comes along from the source collection: the document stands at position 0 but keeps
  // its 1.
  EXPECT_EQ(papers_.GetDocument(0)->Index, 1);
  // Taking a main document replaces what was there. Otherwise the count after the next append
  // would be 3 and not 2.
  ASSERT_TRUE(papers_.SetMainDocument(host.GetDocument(0)));
  ASSERT_TRUE(papers_.AppendDocument(host.GetDocument(1)));
  ASSERT_EQ(papers_.GetDocumentCount(), 2u);
  EXPECT_EQ(papers_.GetDocument(0)->Name, "Paper one");
  ASSERT_TRUE(papers_.ActivateSecondDocument(true));
  EXPECT_EQ(papers_.GetActiveTemplate()->GetElementID(), "two");
  ASSERT_TRUE(papers_.RemoveSecondaryDocuments());
  // The active template belonged to the second document, so it must be gone together with that
  // document.
  EXPECT_EQ(papers_.GetActiveTemplate(), nullptr);
  EXPECT_EQ(papers_.GetDocumentCount(), 1u);
  EXPECT_FALSE(papers_.ActivateSecondDocument(false));
}

}  // namespace
}  // namespace vexo
