// A flat work paper of rows of five fields, each row a stone, shown in the
// panel of a host with the plug-in and tagged into one layout document.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "convert/tag/tag_convert_worker.h"
#include "foundation/xml_document.h"
#include "indesign/document/convert/plug_in_convert.h"
#include "indesign/document/tagged_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "platform/host/host_root.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"

// Sets up a complete host session in which a generated work paper and a generated layout document
// describe the same rows. FlatMarkup writes the tagged text and FlatWorkPaper the matching tree of
// stones, and both take their names from RowID and FieldID, which is what ties an element in the
// document to its entry in the work paper. TaggedSession loads the work paper first, then converts
// the markup into a document. After that, ElementOf finds an element by its ID and TypeInto edits
// it.
extern "C" vexo::host::CHostPlugIn* GetPlugIn();

namespace vexo::bench {

// Row 7 is "Row/7" and its third field "Field2/7"; a change of form here reaches the markup, the
// work paper and every lookup by ID.
inline std::string RowID(int row) { return "Row/" + std::to_string(row); }
inline std::string FieldID(int row, int field) { return "Field" + std::to_string(field) + "/" + std::to_string(row); }

inline std::string FlatMarkup(int rows) {
  std::string markup = "<textframe name=\"a\" left=10 top=10 width=180 height=270>";
  for (int row = 0; row < rows; ++row) {
    // The row's start and end marks carry the same name and enclose its five fields, so rows never
    // overlap.
    markup += "<field name=\"" + RowID(row) + "\" type=stone start>";
    for (int field = 0; field < 5; ++field) markup += "<field name=\"" + FieldID(row, field) + "\" type=field><tab>";
    markup += "<p><field name=\"" + RowID(row) + "\" type=stone end>";
  }
  return markup + "</textframe>";
}

inline std::string FlatWorkPaper(vexo::CAddOnManager& registry, int rows) {
  vexo::CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
  std::string data;
  // One token for each row, "#Row/0##Row/1#" for two rows; the stone made for a row below names
  // exactly that token as the one to replace.
  for (int row = 0; row < rows; ++row) data += "#" + RowID(row) + "#";
  paper->SetData(data);
  paper->SetName("Paper");
  paper->SetTagProperty("T");
  for (int row = 0; row < rows; ++row) {
    vexo::CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    std::string fields;
    for (int field = 0; field < 5; ++field) {
      vexo::CWorkPaperTextCopy text;
      text.Name = "#" + FieldID(row, field) + "#";
      // The tag has no hash signs, unlike the token in Name, because it has to equal the field
      // name in the markup.
      text.TagPropertyResult = FieldID(row, field);
      text.ContentTextResult = "v";
      stone->AddText(&text);
      fields += text.Name + "\t";
    }
    stone->SetData(fields);
    stone->SetCopyType(0);
    stone->SetTokenToReplace("#" + RowID(row) + "#");
    stone->SetTagProperty(RowID(row));
    paper->AddChildWorker(stone);
  }
  std::string text;
  paper->SaveToString(text);
  registry.ReleaseFormatWorker(paper);
  return text;
}

// The host with the plug-in, its panel showing the work paper, and the
// document that holds it.
struct TaggedSession {
  explicit TaggedSession(int rows) : root(out) {
    vexo::XmlLocalCodePage = 65001;
    root.AddPlugIn(GetPlugIn());
    root.OpenWorkspace("");
    root.ShowPanel(vexo::ids::kPanelWidget);
    holder = root.GetWorkspace()->FindAs<vexo::CWorkPaperHolder>(vexo::ids::kWorkPaperHolderInterface);
    holder->GetAllWorkPapers()->AddDocument(FlatWorkPaper(*holder->GetAddOnManager(), rows));
    holder->ActivateFirstDocument();
    if (vexo::CPanelController* controller = vexo::FindPanelController()) controller->RebuildTree();
    vexo::CPlugInConvert worker;
    worker.CreateDocument(210, 297, root.GetDocuments());
    vexo::CTagConvertWorker reader(nullptr);
    reader.Connect(&worker);
    document = worker.GetDocument();
    // One structure command: the observers walk the document once, at its end.
    document->BeginBulkChange("Insert");
    {
      // Lives to the end of the inner block, so it is destroyed after FinishDocument but before
      // EndBulkChange.
      const vexo::CElementStatusBatch batch;
      reader.Convert(FlatMarkup(rows), "", 6);
      reader.Disconnect();
      worker.FinishDocument();
    }
    document->EndBulkChange();
  }

  // Walks the elements until one matches, so the cost grows with the document; look an ID up once
  // and keep the result. Without a match it returns kInvalidUID, which must not be passed to
  // TypeInto.
  vexo::host::UID ElementOf(const std::string& id) const {
    for (const auto& [uid, element] : document->Elements()) {
      if (document->ElementAttribute(uid, "ElementID") == id) return uid;
    }
    return vexo::host::kInvalidUID;
  }

  // Types one key at the end of the element's text, as the host's shell does.
  void TypeInto(vexo::host::UID element) {
    const vexo::host::CElementData* data = document->Element(element);
    // Taken before the insertion, as the end may move with it: with an end of 40 the key goes in
    // at 40 and the caret stands at 41.
    const int32_t at = data->end();
    document->BeginSequence("Typing");
    document->InsertText(data->story, at, u"k");
    document->Select({vexo::host::CSelection::Kind::kText, data->story, at + 1, at + 1, vexo::host::kInvalidUID});
    document->EndSequence();
  }

  // Declared ahead of root, which is constructed with it; members are destroyed in reverse, so the
  // stream outlives the host.
  std::ostringstream out;
  vexo::host::CHostRoot root;
  vexo::CWorkPaperHolder* holder = nullptr;
  vexo::host::CHostDocument* document = nullptr;
};

}  // namespace vexo::bench
