#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/host/document_file.h"
#include "platform/os/code_page.h"
#include "platform/os/replace_file.h"

namespace vexo::host {

namespace {

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escape(value) + "\"";
}
std::string Attr(const char* name, double value) { return Attr(name, Number(value)); }
std::string Attr(const char* name, int64_t value) { return Attr(name, std::to_string(value)); }
std::string Attr(const char* name, int32_t value) { return Attr(name, std::to_string(value)); }
std::string Attr(const char* name, uint32_t value) { return Attr(name, std::to_string(value)); }

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void WriteText(std::ostringstream& out, std::u16string_view text) {
  std::string pending;
  auto flush = [&] {
    out << Escape(pending);
    pending.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (!IsXmlChar(c)) {
      flush();
      char hex[16];
      const auto result = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(c), 16);
      out << "<u c=\"" << std::string(hex, result.ptr) << "\"/>";
      continue;
    }
    AppendUtf8(pending, c);
  }
  flush();
}

void WriteAttributes(std::ostringstream& out, const AttributeMap& attributes, const char* indent) {
  for (const auto& [key, value] : attributes) {
    out << indent << "<attr" << Attr("name", key);
    if (const bool* flag = std::get_if<bool>(&value)) out << Attr("bool", std::string(*flag ? "true" : "false"));
    if (const int64_t* count = std::get_if<int64_t>(&value)) out << Attr("int", *count);
    if (const double* length = std::get_if<double>(&value)) out << Attr("real", *length);
    if (const std::string* text = std::get_if<std::string>(&value)) out << Attr("text", *text);
    out << "/>\n";
  }
}

void WriteRuns(std::ostringstream& out, const char* element, const CRunList& runs) {
  for (const CRunList::Run& run : runs.Runs()) {
    out << "      <" << element << Attr("length", run.length);
    if (run.attributes.empty()) {
      out << "/>\n";
      continue;
    }
    out << ">\n";
    WriteAttributes(out, run.attributes, "        ");
    out << "      </" << element << ">\n";
  }
}

void WriteRect(std::ostringstream& out, const CRect& rect) {
  out << Attr("left", rect.left) << Attr("top", rect.top) << Attr("right", rect.right) << Attr("bottom", rect.bottom);
}

void WriteElement(std::ostringstream& out, const CHostDocument& document, const CElementData& element, int depth) {
  const std::string indent(static_cast<size_t>(2 * depth + 4), ' ');
  out << indent << "<element" << Attr("uid", element.uid) << Attr("kind", static_cast<int32_t>(element.kind))
      << Attr("tag", element.tag);
  if (element.story != kInvalidUID) out << Attr("story", element.story);
  if (element.start() >= 0) out << Attr("start", element.start()) << Attr("end", element.end());
  if (element.kind == CElementData::Kind::kTable || element.kind == CElementData::Kind::kCell) {
    if (element.table != kInvalidUID) out << Attr("table", element.table);
    if (element.kind == CElementData::Kind::kCell && element.cell >= 0) out << Attr("cell", element.cell);
  }
  if (element.attributes.empty() && element.children.empty()) {
    out << "/>\n";
    return;
  }
  out << ">\n";
  for (const auto& [key, value] : element.attributes) {
    out << indent << "  <attribute" << Attr("name", key) << Attr("value", value) << "/>\n";
  }
  for (UID child : element.children) {
    if (const CElementData* data = document.Element(child)) WriteElement(out, document, *data, depth + 1);
  }
  out << indent << "</element>\n";
}

}  // namespace

std::string WriteDocumentXml(const CHostDocument& document) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document" << Attr("version", int32_t{1}) << ">\n";
  out << "  <page" << Attr("width", document.page.right - document.page.left)
      << Attr("height", document.page.bottom - document.page.top) << ">\n    <margins";
  WriteRect(out, document.margins);
  out << "/>\n  </page>\n  <fonts>\n";
  for (const std::string& font : document.Fonts()) out << "    <font" << Attr("name", font) << "/>\n";
  out << "  </fonts>\n  <swatches>\n";
  for (const CSwatchData& swatch : document.Swatches()) {
    out << "    <swatch" << Attr("name", swatch.name) << Attr("c", swatch.cyan) << Attr("m", swatch.magenta)
        << Attr("y", swatch.yellow) << Attr("k", swatch.black) << "/>\n";
  }
  out << "  </swatches>\n";
  for (const bool paragraph : {true, false}) {
    const char* kind = paragraph ? "paragraph-styles" : "character-styles";
    out << "  <" << kind << ">\n";
    for (const CStyleData& style : paragraph ? document.ParagraphStyles() : document.CharacterStyles()) {
      out << "    <style" << Attr("name", style.name);
      if (!style.based_on.empty()) out << Attr("based-on", style.based_on);
      out << ">\n";
      WriteAttributes(out, style.attributes, "      ");
      out << "    </style>\n";
    }
    out << "  </" << kind << ">\n";
  }
  out << "  <tags>\n";
  for (const std::string& tag : document.Tags()) {
    out << "    <tag" << Attr("name", tag);
    const auto style = document.TagStyles().find(tag);
    if (style != document.TagStyles().end()) out << Attr("style", style->second);
    out << "/>\n";
  }
  for (const auto& [tag, style] : document.TagStyles()) {
    if (std::find(document.Tags().begin(), document.Tags().end(), tag) == document.Tags().end()) {
      out << "    <tag" << Attr("name", tag) << Attr("style", style) << Attr("listed", std::string("false")) << "/>\n";
    }
  }
  out << "  </tags>\n  <stories>\n";
  for (const auto& [uid, story] : document.Stories()) {
    out << "    <story" << Attr("uid", uid) << Attr("placed", std::string(document.IsPlaced(uid) ? "true" : "false"))
        << ">\n      <text>";
    WriteText(out, story.text.View());
    out << "</text>\n";
    WriteRuns(out, "run", story.characters);
    WriteRuns(out, "paragraph", story.paragraphs);
    for (UID table_uid : story.tables) {
      const CTableData* table = document.Table(table_uid);
      if (table == nullptr) continue;
      out << "      <table" << Attr("uid", table_uid) << Attr("rows", table->rows) << Attr("columns", table->columns)
          << Attr("header-rows", table->header_rows) << ">\n";
      for (double width : table->column_widths) out << "        <column" << Attr("width", width) << "/>\n";
      for (double height : table->row_heights) out << "        <row" << Attr("height", height) << "/>\n";
      for (const CTableData::Cell& cell : table->cells) {
        out << "        <cell" << Attr("fill", cell.fill);
        static constexpr const char* kSides[4] = {"left", "top", "right", "bottom"};
        static constexpr const char* kTints[4] = {"left-tint", "top-tint", "right-tint", "bottom-tint"};
        for (int side = 0; side < 4; ++side) {
          out << " " << kSides[side] << "=\"" << Number(cell.stroke_weight[side]) << " "
              << Escape(cell.stroke_color[side]) << "\"";
          if (cell.stroke_tint[side] != 100) out << Attr(kTints[side], cell.stroke_tint[side]);
        }
        out << "/>\n";
      }
      out << "      </table>\n";
    }
    for (UID frame : story.inline_frames) out << "      <anchor" << Attr("frame", frame) << "/>\n";
    out << "    </story>\n";
  }
  out << "  </stories>\n  <spread>\n";
  for (const auto& [uid, frame] : document.Frames()) {
    out << "    <frame" << Attr("uid", uid);
    WriteRect(out, frame.bounds);
    out << Attr("columns", frame.columns) << Attr("gutter", frame.gutter) << Attr("justification", frame.justification)
        << Attr("wrap", frame.wrap) << Attr("stroke-weight", frame.stroke_weight)
        << Attr("stroke-color", frame.stroke_color) << Attr("fill", frame.fill);
    if (frame.story != kInvalidUID) out << Attr("story", frame.story);
    if (frame.next != kInvalidUID) out << Attr("next", frame.next);
    if (frame.previous != kInvalidUID) out << Attr("previous", frame.previous);
    if (frame.anchor_story != kInvalidUID) out << Attr("anchor-story", frame.anchor_story);
    if (!frame.picture.empty()) {
      out << Attr("picture", frame.picture) << Attr("picture-width", frame.picture_width)
          << Attr("picture-height", frame.picture_height) << Attr("picture-x", frame.picture_x)
          << Attr("picture-y", frame.picture_y) << Attr("picture-scale", frame.picture_scale);
    }
    out << "/>\n";
  }
  out << "  </spread>\n  <structure>\n";
  if (const CElementData* root = document.Element(document.RootElement())) WriteElement(out, document, *root, 0);
  out << "  </structure>\n</document>\n";
  return out.str();
}

bool SaveDocument(CHostDocument& document, const std::string& path) {
  if (!ReplaceFile(path, WriteDocumentXml(document))) return false;
  document.path = path;
  document.ClearModified();
  return true;
}

}  // namespace vexo::host
