// Fields, form fields of attached files, bookmarks, links and anchors.
#include "convert/tag/tag_convert_worker.h"
#include "foundation/string_ex.h"

namespace vexo {

// Passes fields, links, anchors and bookmarks to the output, and fills, moves or tests the form
// fields of attached files. Handlers return early unless Output() is true. Form field tags work
// together through worker state: an overset= tag records in field_fit_states_ whether a text
// overflows, and later tags with valid= or novalid= consult that result before filling. OnFrame
// writes to the same map, so a field can also depend on whether a frame overflowed.
bool CTagConvertWorker::OnMergeField(const CTagAttributes& tag, const CTagRecord&) {
  return Output() ? output()->InsertMergeField(std::string(tag.text())) : true;
}

bool CTagConvertWorker::OnField(const CTagAttributes& tag, const CTagRecord&) {
  return Output() ? output()->InsertField(std::string(tag.text())) : true;
}

bool CTagConvertWorker::OnReference(const CTagAttributes& tag, const CTagRecord& record) {
  if (!Output()) return true;
  // Kind 49 makes the same call as the opening tag, with empty strings and zeros in place of the
  // target.
  if (record.kind == 49) return output()->AddLink(std::string(), std::string(), 0, 0);
  return output()->AddLink(DecodeValueEntities(tag.Whole("name=")), DecodeValueEntities(tag.Part("anchor=")),
                           ParseInteger(tag.Part("pagenbr=")), ParseInteger(tag.Part("zoom=")));
}

bool CTagConvertWorker::OnAnchor(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  const std::string name = tag.Part("name=");
  return name.empty() ? false : output()->SetAnchor(name);
}

bool CTagConvertWorker::OnBookmark(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  // True unless ignore= contains "False", in whatever case.
  const bool flag = !ContainsNoCase(tag.Part("ignore="), "False");
  const int32_t color = tag.Has("color=") ? ParseColor(tag.Whole("color=")).ToRGB() : 0;
  int32_t format = 0;
  const std::string style = tag.Part("format=");
  // The tests overwrite each other and the last match wins, so a value containing "both" gives 3
  // whatever else it names. With no match the format stays 0.
  if (ContainsNoCase(style, "bold")) format = 2;
  if (ContainsNoCase(style, "italic")) format = 1;
  if (ContainsNoCase(style, "both")) format = 3;
  return output()->AddBookmark(tag.Part("level="), DecodeValueEntities(tag.Whole("name=")), tag.Part("anchor="),
                               ParseInteger(tag.Part("zoom=")), flag, color, format);
}

bool CTagConvertWorker::OnFormField(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  const int32_t code_page = ParseInteger(tag.Part("codepage="));
  std::string field = tag.Part("name=");
  // Parentheses in a name ask for a running number. The first "qty()" becomes "qty1" and the next
  // "qty2". This comes ahead of all the branches below, so a tag that merely moves or tests the
  // field uses up a number too.
  if (field.find("()") != std::string::npos) {
    CStringEx stripped{field};
    stripped.ReplaceNoCase("()", "");
    const std::string base = stripped;
    auto counter = field_name_counters_.find(base);
    if (counter == field_name_counters_.end()) {
      field_name_counters_.emplace(base, std::string(1, '1'));
      field = base;
      field.push_back('1');
    } else {
      counter->second = std::to_string(static_cast<int64_t>(ParseInteger(counter->second)) + 1);
      field = base;
      field.append(counter->second);
    }
  }
  // A tag with position= moves the field and ends there; its value is not looked at. "10,20" is
  // split at the comma, and each part is read in the current unit.
  if (tag.Has("position=")) {
    const std::string position = tag.Whole("position=");
    return out->MoveFormField(field, ParseLength(CommaPart(position, 0), unit_),
                              ParseLength(CommaPart(position, 1), unit_));
  }
  const std::string raw = tag.Whole("value=");
  std::string value = DecodeValueEntities(raw);
  // For output kind 0 each line feed becomes a backslash and an n. It follows the decoding so that
  // line feeds produced by entities are covered as well.
  if (out->GetOutputKind() == 0) static_cast<CStringEx&>(value).Replace("\n", "\\n");
  if (tag.Has("overset=")) {
    // A test fills nothing. A later test under the same name replaces the result.
    field_fit_states_[tag.Part("overset=")] = CTypedValue(out->IsFormFieldOverset(field, value));
    return true;
  }
  if (tag.Has("novalid=")) {
    auto state = field_fit_states_.find(tag.Part("novalid="));
    if (state == field_fit_states_.end()) return false;
    // novalid= fills the field after a test that found overflow, valid= after one that found a
    // fit. If the test stored true, the novalid= tag goes on and the valid= tag stops here with
    // success. A name never tested gives false, and novalid= takes precedence when both are
    // present.
    if (state->second.MatchesBool(false)) return true;
  } else if (tag.Has("valid=")) {
    auto state = field_fit_states_.find(tag.Part("valid="));
    if (state == field_fit_states_.end()) return false;
    if (state->second.MatchesBool(true)) return true;
  }
  const std::string type = tag.Part("type=");
  const std::string mask = tag.Part("mask=");
  const std::string font = tag.Part("fontname=");
  const int32_t length = ParseInteger(tag.Part("length="));
  // A size of -1 marks a tag without fontsize=, as distinct from a size that was given.
  const int32_t font_size = tag.Has("fontsize=") ? ParseInteger(tag.Part("fontsize=")) : -1;
  // The full value is measured first. When it does not fit, it is kept in overset_texts_ under the
  // field's name and the alternate text is filled in its place.
  if (tag.Has("alternate=") && out->IsFormFieldOverset(field, value)) {
    // Kept as the markup wrote it, entities and all: it is run as markup
    // later, and database text must not become tags there.
    CStringEx kept{raw};
    kept.ReplaceNoCase("\\n", "<l>");
    overset_texts_[field] = kept;
    value = DecodeValueEntities(tag.Whole("alternate="));
  }
  // Tests are already done by now, so they may run without a field name; filling may not.
  if (field.empty()) return false;
  return out->FillFormField(field, value, ParseInteger(type), mask, length, font, font_size, code_page);
}

}  // namespace vexo
