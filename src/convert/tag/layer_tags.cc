// Optional-content layers, attached template files and passwords.
#include "convert/tag/tag_convert_worker.h"

namespace vexo {

namespace {

// Opens and closes layers, attaches template files and sets passwords, reading option words by a
// case-blind search within the attribute values. A layer holds its own style scope from its
// opening tag to kind 51, as a frame does. Here a visibility word becomes 1 for never, 2 for
// always and 0 for neither.
int32_t Visibility(const CTagAttributes& tag, const char* name) {
  const std::string value = tag.Whole(name);
  int32_t kind = 0;
  if (ContainsNoCase(value, "nevervisible")) kind = 1;
  if (ContainsNoCase(value, "alwaysvisible")) kind = 2;
  return kind;
}

struct Permission {
  const char* word;
  int32_t bits;
};

// The bits are combined with OR, and printhigh already contains the printlow bit: "copy,
// printhigh" gives 0x04 | 0x81 = 0x85.
constexpr Permission kPermissions[] = {
    {"printlow", 0x01}, {"modify", 0x02},  {"copy", 0x04},     {"annotation", 0x08},
    {"form", 0x10},     {"extract", 0x20}, {"assemble", 0x40}, {"printhigh", 0x81},
};

}  // namespace

bool CTagConvertWorker::OnLayer(const CTagAttributes& tag, const CTagRecord& record) {
  // Noted in the first reading, ahead of the Output() test, and just for opening tags at depth 0.
  if (state_ == ReadingState::kFirstReading && depth_ == 0 && record.kind != 51)
    reach_back_.NoteLayer(tag.Whole("name="));
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  if (record.kind == 51) {
    // Returns the scope and selection taken by the opening tag before the layer itself ends.
    CloseScope();
    return out->EndLayer();
  }
  CVexoStyleManager& styles = style_manager();
  // Dereferenced without a test, so a Normal style must exist by the time a layer opens. The scope
  // stays pushed even if CreateLayer fails, which keeps the closing tag balanced.
  styles.stack().PushScope(*styles.FindNormalStyle());
  // Without the matching words a layer is not a reference, is switched on and is unlocked.
  const bool ok = out->CreateLayer(tag.Whole("name="), tag.Whole("group="), tag.Whole("parent="),
                                   ContainsNoCase(tag.Whole("intent="), "Reference") ? 1 : 0,
                                   ContainsNoCase(tag.Whole("defstate="), "off") ? 0 : 1,
                                   ContainsNoCase(tag.Whole("locked="), "on") ? 1 : 0, Visibility(tag, "visible="),
                                   Visibility(tag, "print="), Visibility(tag, "export="));
  SaveSelection();
  styles.SelectStyle("Normal");
  ApplyStyle(StyleEvent::kParagraphStyle, Current());
  return ok;
}

bool CTagConvertWorker::OnTemplate(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  std::string path;
  if (tag.Has("name=")) {
    const std::string name = DecodeValueEntities(tag.Whole("name="));
    path = ResolveFileName(name, true);
    if (path.empty()) {
      // A named file that cannot be resolved adds a message and sets refused, which outlasts this
      // tag. A tag without name= goes on with an empty path.
      messages.push_back(name + ": no such file");
      refused = true;
      return false;
    }
  }
  int32_t mode = 0;
  if (tag.Has("mode=")) {
    const std::string value = tag.Part("mode=");
    if (ContainsNoCase(value, "append")) {
      mode = 0;
    } else if (ContainsNoCase(value, "repeat")) {
      mode = -1;
    } else if (ContainsNoCase(value, "overlay")) {
      mode = -2;
    } else {
      mode = ParseInteger(value);
      // Of the numbers, 0 and -1 are kept and the rest become 0: "5" gives 0. The value -2 is
      // reached through the word overlay.
      if (mode != 0 && mode != -1) mode = 0;
    }
  }
  return output()->UseTemplate(path, tag.Part("layer="), tag.Whole("openpwd="), mode);
}

bool CTagConvertWorker::OnPassword(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  // Without permission= no bit is set, and the passwords are passed on with 0.
  int32_t permissions = 0;
  if (tag.Has("permission=")) {
    const std::string value = tag.Whole("permission=");
    for (const Permission& permission : kPermissions) {
      if (ContainsNoCase(value, permission.word)) permissions |= permission.bits;
    }
  }
  return output()->SetPassword(tag.Whole("master="), tag.Whole("user="), permissions);
}

}  // namespace vexo
