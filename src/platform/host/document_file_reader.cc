#include <expat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/host/document_file.h"
#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo::host {

namespace {

// Builds the contents from the elements of the file, in one pass.
class CDocumentReader {
 public:
  explicit CDocumentReader(CHostDocument::Contents& contents) : contents_(contents) {}

  void Start(const std::string& name, const std::map<std::string, std::string>& attributes) {
    attributes_ = &attributes;
    path_.push_back(name);
    if (name == "page") {
      contents_.page = {0, 0, Real("width"), Real("height")};
    } else if (name == "margins") {
      contents_.margins = {Real("left"), Real("top"), Real("right"), Real("bottom")};
    } else if (name == "font") {
      contents_.fonts.push_back(Text("name"));
    } else if (name == "swatch") {
      contents_.swatches.push_back({Text("name"), Real("c"), Real("m"), Real("y"), Real("k")});
    } else if (name == "style") {
      auto& list = Parent(1) == "paragraph-styles" ? contents_.paragraph_styles : contents_.character_styles;
      list.push_back({Text("name"), Text("based-on"), {}});
      attribute_target_ = &list.back().attributes;
    } else if (name == "tag") {
      if (Text("listed") != "false") contents_.tags.push_back(Text("name"));
      if (attributes.count("style") != 0) contents_.tag_styles[Text("name")] = Text("style");
    } else if (name == "story") {
      story_ = &contents_.stories[Uid("uid")];
      story_->uid = Uid("uid");
      story_->text.clear();
    } else if (name == "text") {
      in_text_ = true;
    } else if (name == "u" && in_text_ && story_ != nullptr) {
      uint32_t code = 0;
      const std::string hex = Text("c");
      std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
      std::u16string unit;
      AppendUtf16(unit, code);
      story_->text += unit;
    } else if ((name == "run" || name == "paragraph") && story_ != nullptr) {
      CRunList& runs = name == "run" ? story_->characters : story_->paragraphs;
      // The run is added when its attributes have been read.
      run_length_ = static_cast<int32_t>(Int("length"));
      run_list_ = &runs;
      run_attributes_.clear();
      attribute_target_ = &run_attributes_;
    } else if (name == "attr" && attribute_target_ != nullptr) {
      AttributeValue value = Text("text");
      if (attributes.count("bool") != 0) value = Text("bool") == "true";
      if (attributes.count("int") != 0) value = Int("int");
      if (attributes.count("real") != 0) value = Real("real");
      (*attribute_target_)[Text("name")] = value;
    } else if (name == "table" && story_ != nullptr) {
      table_ = &contents_.tables[Uid("uid")];
      table_->uid = Uid("uid");
      table_->rows = static_cast<int32_t>(Int("rows"));
      table_->columns = static_cast<int32_t>(Int("columns"));
      table_->header_rows = static_cast<int32_t>(Int("header-rows"));
      story_->tables.push_back(table_->uid);
    } else if (name == "column" && table_ != nullptr) {
      table_->column_widths.push_back(Real("width"));
    } else if (name == "row" && table_ != nullptr) {
      table_->row_heights.push_back(Real("height"));
    } else if (name == "cell" && table_ != nullptr) {
      CTableData::Cell cell;
      cell.fill = Text("fill");
      static constexpr const char* kSides[4] = {"left", "top", "right", "bottom"};
      static constexpr const char* kTints[4] = {"left-tint", "top-tint", "right-tint", "bottom-tint"};
      for (int side = 0; side < 4; ++side) {
        const std::string stroke = Text(kSides[side]);
        const auto blank = stroke.find(' ');
        cell.stroke_weight[side] = ParseReal(stroke.substr(0, blank));
        if (blank != std::string::npos) cell.stroke_color[side] = stroke.substr(blank + 1);
        // A tint is written only where it is not the full colour.
        const std::string tint = Text(kTints[side]);
        if (!tint.empty()) {
          const double percent = ParseReal(tint);
          cell.stroke_tint[side] = percent >= 0 && percent <= 100 ? percent : 100;
        }
      }
      table_->cells.push_back(cell);
    } else if (name == "anchor" && story_ != nullptr) {
      story_->inline_frames.push_back(Uid("frame"));
    } else if (name == "frame") {
      CFrameData& frame = contents_.frames[Uid("uid")];
      frame.uid = Uid("uid");
      frame.bounds = {Real("left"), Real("top"), Real("right"), Real("bottom")};
      frame.columns = static_cast<int32_t>(Int("columns"));
      frame.gutter = Real("gutter");
      frame.justification = static_cast<int32_t>(Int("justification"));
      frame.wrap = static_cast<int32_t>(Int("wrap"));
      frame.stroke_weight = Real("stroke-weight");
      frame.stroke_color = Text("stroke-color");
      frame.fill = Text("fill");
      frame.story = Uid("story");
      frame.next = Uid("next");
      frame.previous = Uid("previous");
      frame.anchor_story = Uid("anchor-story");
      frame.picture = Text("picture");
      frame.picture_width = Real("picture-width");
      frame.picture_height = Real("picture-height");
      frame.picture_x = Real("picture-x");
      frame.picture_y = Real("picture-y");
      frame.picture_scale = attributes.count("picture-scale") != 0 ? Real("picture-scale") : 1;
    } else if (name == "element") {
      CElementData& element = contents_.elements[Uid("uid")];
      element.uid = Uid("uid");
      element.kind = static_cast<CElementData::Kind>(Int("kind"));
      element.tag = Text("tag");
      element.story = Uid("story");
      element.markers = CElementMarkers(attributes.count("start") != 0 ? static_cast<int32_t>(Int("start")) : -1,
                                        attributes.count("end") != 0 ? static_cast<int32_t>(Int("end")) : -1);
      if (element.kind == CElementData::Kind::kTable || element.kind == CElementData::Kind::kCell) {
        element.table = Uid("table");
        if (element.kind == CElementData::Kind::kCell && attributes.count("cell") != 0) {
          element.cell = static_cast<int32_t>(Int("cell"));
        }
      }
      if (elements_.empty()) {
        contents_.root = element.uid;
      } else {
        element.parent = elements_.back();
        contents_.elements[element.parent].children.push_back(element.uid);
      }
      if (element.kind == CElementData::Kind::kStory && contents_.stories.count(element.story) != 0) {
        contents_.stories[element.story].element = element.uid;
      }
      elements_.push_back(element.uid);
    } else if (name == "attribute" && !elements_.empty()) {
      contents_.elements[elements_.back()].attributes.emplace_back(Text("name"), Text("value"));
    }
  }

  void End(const std::string& name) {
    path_.pop_back();
    if (name == "text") {
      in_text_ = false;
      if (story_ != nullptr) story_->text += MultiByteToWide(text_, CodePage::kUtf8), text_.clear();
    } else if (name == "story") {
      story_ = nullptr;
    } else if (name == "table") {
      table_ = nullptr;
    } else if ((name == "run" || name == "paragraph") && run_list_ != nullptr) {
      run_list_->Append({run_length_, run_attributes_});
      run_list_ = nullptr;
      attribute_target_ = nullptr;
    } else if (name == "style") {
      attribute_target_ = nullptr;
    } else if (name == "element") {
      elements_.pop_back();
    }
  }

  void Characters(std::string_view text) {
    if (!in_text_ || story_ == nullptr) return;
    // Text and <u/> markers interleave: flush the pending text before a marker.
    text_ += text;
  }
  void FlushText() {
    if (story_ != nullptr && !text_.empty()) story_->text += MultiByteToWide(text_, CodePage::kUtf8);
    text_.clear();
  }

  // Checks what the document's operations rely on.
  [[nodiscard]] std::string Validate() const {
    if (contents_.root == kInvalidUID) return "the file has no structure root";
    for (const auto& [uid, story] : contents_.stories) {
      const auto length = static_cast<int32_t>(story.text.size());
      if (length == 0 || story.text.back() != kParagraphEnd) return "a story does not end in a paragraph end";
      if (story.characters.Length() != length || story.paragraphs.Length() != length) {
        return "the runs of a story do not cover its text";
      }
      size_t markers = 0, anchors = 0;
      for (char16_t c : story.text) markers += c == kTableMarker, anchors += c == kAnchorMarker;
      if (markers != 2 * story.tables.size() || anchors != story.inline_frames.size()) {
        return "the tables or inline frames of a story do not match its markers";
      }
      for (UID table : story.tables) {
        const auto found = contents_.tables.find(table);
        if (found == contents_.tables.end() || found->second.rows <= 0 || found->second.columns <= 0 ||
            found->second.cells.size() != static_cast<size_t>(found->second.rows * found->second.columns)) {
          return "a table's grid is broken";
        }
      }
      // Between its markers each table holds one paragraph end for each cell, the last unit included.
      size_t table = 0;
      for (size_t at = story.text.find(kTableMarker); at != std::u16string::npos && table < story.tables.size();
           ++table) {
        const size_t end = story.text.find(kTableMarker, at + 1);
        const CTableData& grid = contents_.tables.find(story.tables[table])->second;
        const auto ends = std::count(story.text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                     story.text.begin() + static_cast<std::ptrdiff_t>(end), kParagraphEnd);
        if (ends != grid.rows * grid.columns || story.text[end - 1] != kParagraphEnd) {
          return "a table's cells do not match its grid";
        }
        at = story.text.find(kTableMarker, end + 1);
      }
    }
    for (const auto& [uid, element] : contents_.elements) {
      if (element.kind == CElementData::Kind::kTable || element.kind == CElementData::Kind::kCell) {
        const auto table = contents_.tables.find(element.table);
        if (element.table != kInvalidUID &&
            (table == contents_.tables.end() ||
             element.cell >= static_cast<int32_t>(table->second.rows * table->second.columns))) {
          return "a table element names no table or cell of it";
        }
      }
      if (element.start() < 0) continue;
      const auto story = contents_.stories.find(element.story);
      if (story == contents_.stories.end() || element.end() <= element.start() ||
          element.end() >= static_cast<int32_t>(story->second.text.size()) ||
          story->second.text[static_cast<size_t>(element.start())] != kTagMarker ||
          story->second.text[static_cast<size_t>(element.end())] != kTagMarker) {
        return "an element's markers are not in its story";
      }
    }
    return {};
  }

 private:
  [[nodiscard]] std::string Text(const char* key) const {
    const auto found = attributes_->find(key);
    return found == attributes_->end() ? std::string() : found->second;
  }
  static double ParseReal(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  [[nodiscard]] double Real(const char* key) const { return ParseReal(Text(key)); }
  [[nodiscard]] int64_t Int(const char* key) const {
    const std::string text = Text(key);
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  [[nodiscard]] UID Uid(const char* key) const { return static_cast<UID>(Int(key)); }
  [[nodiscard]] std::string Parent(size_t up) const {
    return path_.size() > up ? path_[path_.size() - 1 - up] : std::string();
  }

  CHostDocument::Contents& contents_;
  const std::map<std::string, std::string>* attributes_ = nullptr;
  std::vector<std::string> path_;
  CStoryData* story_ = nullptr;
  CTableData* table_ = nullptr;
  CRunList* run_list_ = nullptr;
  int32_t run_length_ = 0;
  AttributeMap run_attributes_;
  AttributeMap* attribute_target_ = nullptr;
  std::vector<UID> elements_;
  bool in_text_ = false;
  std::string text_;
};

}  // namespace

std::unique_ptr<CHostDocument> ReadDocumentXml(const std::string& xml, const std::string& name, std::string& error) {
  CHostDocument::Contents contents;
  CDocumentReader reader(contents);
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* element, const XML_Char** attributes) {
        std::map<std::string, std::string> map;
        for (size_t i = 0; attributes[i] != nullptr; i += 2) map[attributes[i]] = attributes[i + 1];
        auto* self = static_cast<CDocumentReader*>(data);
        if (std::string_view(element) == "u") self->FlushText();
        self->Start(element, map);
      },
      [](void* data, const XML_Char* element) { static_cast<CDocumentReader*>(data)->End(element); });
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
    static_cast<CDocumentReader*>(data)->Characters(std::string_view(text, static_cast<size_t>(length)));
  });
  if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
    error = std::string("the document file is not well-formed XML: ") +
            XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser.get()));
    return nullptr;
  }
  error = reader.Validate();
  if (!error.empty()) return nullptr;
  auto document = std::make_unique<CHostDocument>(name);
  document->Load(std::move(contents));
  return document;
}

std::unique_ptr<CHostDocument> OpenDocument(const std::string& path, std::string& error) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto document = ReadDocumentXml(text.str(), path.substr(path.find_last_of("/\\") + 1), error);
  if (document != nullptr) document->path = path;
  return document;
}

}  // namespace vexo::host
