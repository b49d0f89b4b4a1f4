// The RTF form of a document.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/code_page.h"
#include "platform/richtext/rich_text_document.h"

namespace vexo::richtext {

namespace {

// An inch is 914400 EMU or 1440 twips, so a twip is 635 EMU. Line widths leave the writer in EMU:
// a line of 20 twips is written as 12700.
constexpr int32_t kEmuPerTwip = 635;

// Nothing is put after the digits, so what follows must end the number by itself: a control word,
// a brace, a space or a newline. A digit written straight after it would be read as part of the
// value.
void AppendNumber(std::string& out, const char* word, int64_t value) {
  out += word;
  out += std::to_string(value);
}

// RTF numbers are 32-bit: a sum or product beyond them is written as their end.
int64_t InRtfRange(int64_t value) { return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX); }

}  // namespace

// Makes the body before the header, because the font and color tables are filled by use: Font and
// Color hand out a number at the first request, and the tables are then built from what was asked
// for. The members carry state from section to section, such as the numbers given out and the
// bookmarks already written, so one writer serves for one text.
class RtfWriter {
 public:
  // The document is held by reference and must outlive the writer. It must not change during Write
  // either, since narrowed_ finds cells by their address.
  explicit RtfWriter(const Document& document) : document_(document) {}

  std::string Write() {
    std::string body;
    const auto& sections = document_.sections_;
    for (size_t i = 0; i < sections.size(); ++i) {
      // The break stands between sections, so three sections get two of them.
      if (i > 0) body += "\\sect";
      WriteSection(body, *sections[i]);
    }
    // The style sheet asks for fonts and colors too, so it is made before FontTable and ColorTable
    // run, though it is placed after them. Made later, a font that only a style uses would have a
    // number but no entry in the table.
    std::string styles = StyleSheet();
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0";
    AppendNumber(out, "\\deflang", document_.language_);
    AppendNumber(out, "\\deftab", document_.default_tab_);
    out += FontTable();
    out += ColorTable();
    out += styles;
    out += Information();
    // There must be at least one section. The page of the first one serves as the document's
    // default; WriteSection writes the page again with the section's own control words.
    const PageSetup& first = sections.front()->setup;
    AppendPage(out, first, "\\paperw", "\\paperh", "\\margl", "\\margr", "\\margt", "\\margb");
    out += "\n";
    out += body;
    out += "}\n";
    return out;
  }

 private:
  // Numbers run from 0 in the order of first use, as the map's size before the insertion is the
  // next free one. An empty name counts as Arial, so both share a number when the charset is the
  // same. The same name with another charset is a font of its own.
  int32_t Font(const std::string& name, int32_t charset) {
    const auto key = std::make_pair(name.empty() ? std::string("Arial") : name, charset);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    const int32_t id = static_cast<int32_t>(fonts_.size());
    fonts_.emplace(key, id);
    return id;
  }

  int32_t Color(int32_t rgb) {
    auto found = colors_.find(rgb);
    if (found != colors_.end()) return found->second;
    // Numbers start at 1 because entry 0 of the table is the empty one that ColorTable writes
    // first. The first color asked for is 1, the second 2.
    const int32_t id = static_cast<int32_t>(colors_.size()) + 1;
    colors_.emplace(rgb, id);
    return id;
  }

  std::string FontTable() {
    std::vector<std::pair<int32_t, std::pair<std::string, int32_t>>> ordered;
    // The header names font 0 as the default, so the table needs that entry even when neither text
    // nor styles asked for a font.
    if (fonts_.empty()) Font("Arial", 0);
    // The map is ordered by name, so the entries are put in the order of their numbers.
    for (const auto& [key, id] : fonts_) ordered.push_back({id, key});
    std::sort(ordered.begin(), ordered.end());
    std::string out = "{\\fonttbl";
    for (const auto& [id, key] : ordered) {
      out += "{";
      AppendNumber(out, "\\f", id);
      AppendNumber(out, "\\fnil\\fcharset", key.second);
      out += " ";
      EscapeUtf8(out, key.first);
      out += ";}";
    }
    out += "}";
    return out;
  }

  std::string ColorTable() {
    std::vector<std::pair<int32_t, int32_t>> ordered;
    for (const auto& [rgb, id] : colors_) ordered.push_back({id, rgb});
    // A color entry carries no number: a reader counts the semicolons. The entries must therefore
    // stand in the order of their numbers, without a gap, or text would take on another color.
    std::sort(ordered.begin(), ordered.end());
    std::string out = "{\\colortbl;";
    for (const auto& [id, rgb] : ordered) {
      // Red is the lowest byte: 0x0000FF gives red 255, green 0 and blue 0.
      AppendNumber(out, "\\red", rgb & 0xFF);
      AppendNumber(out, "\\green", (rgb >> 8) & 0xFF);
      AppendNumber(out, "\\blue", (rgb >> 16) & 0xFF);
      out += ";";
    }
    out += "}";
    return out;
  }

  // Normal first, then the styles that other styles name as their next
  // style, then the rest: some readers resolve a next style only when it
  // stands before the style that names it.
  std::vector<size_t> StyleOrder() const {
    const auto& styles = document_.styles_;
    std::vector<bool> named(styles.size(), false);
    for (const Style& style : styles) {
      // A next style of 0 needs no mark, because style 0 goes first anyway. Numbers outside the
      // list are passed over.
      if (style.next > 0 && static_cast<size_t>(style.next) < styles.size()) {
        named[static_cast<size_t>(style.next)] = true;
      }
    }
    std::vector<size_t> order;
    order.reserve(styles.size());
    if (!styles.empty()) order.push_back(0);
    // The first pass takes the named styles, the second the others, both by rising index. With
    // four styles where style 1 names style 3 as its next, the order is 0, 3, 1, 2.
    for (bool pass : {true, false}) {
      for (size_t i = 1; i < styles.size(); ++i) {
        if (named[i] == pass) order.push_back(i);
      }
    }
    return order;
  }

  std::string StyleSheet() {
    std::string out = "{\\stylesheet";
    const auto& styles = document_.styles_;
    for (size_t i : StyleOrder()) {
      const Style& style = styles[i];
      out += "{";
      if (style.paragraph) {
        // The number is the style's index in the document and not its place in the sheet, so the
        // paragraphs' style numbers hold whatever StyleOrder returns.
        AppendNumber(out, "\\s", static_cast<int64_t>(i));
        WriteParagraphProperties(out, style.para);
        if (i > 0) out += "\\sbasedon0";
        // A negative next style means that the style is followed by itself.
        AppendNumber(out, "\\snext", style.next >= 0 ? style.next : static_cast<int32_t>(i));
      } else {
        // A character style opens a second group here, which is why its entry ends with two
        // closing braces below.
        AppendNumber(out, "{\\*\\cs", static_cast<int64_t>(i));
        out += "\\additive";
      }
      // Written without a character style, since this is the definition of a style and not a use
      // of one.
      WriteCharacterProperties(out, style.chars, false);
      out += " ";
      EscapeUtf8(out, style.name);
      out += style.paragraph ? ";}" : ";}}";
    }
    out += "}";
    return out;
  }

  std::string Information() {
    static constexpr const char* kWords[] = {"title",    "subject",  "author",   "manager", "company",
                                             "operator", "category", "keywords", "comment", "doccomm"};
    std::string out = "{\\info";
    for (const auto& [id, text] : document_.information_) {
      // The id is the index into kWords, so ids outside 0 to 9 have no word and are left out. Id 2
      // is written as the author.
      if (id < 0 || id > 9) continue;
      out += "{\\";
      out += kWords[id];
      out += " ";
      EscapeUtf8(out, text);
      out += "}";
    }
    out += "}";
    return out;
  }

  // The caller passes the control words, so one method serves the document's page and the
  // sections' pages. Width and height are held as for portrait and change places for landscape:
  // 12240 by 15840 is written as 15840 by 12240. The margins, in the order left, right, top,
  // bottom, are not turned.
  static void AppendPage(std::string& out, const PageSetup& setup, const char* w, const char* h, const char* l,
                         const char* r, const char* t, const char* b) {
    AppendNumber(out, w, setup.landscape ? setup.height : setup.width);
    AppendNumber(out, h, setup.landscape ? setup.width : setup.height);
    AppendNumber(out, l, setup.margins[0]);
    AppendNumber(out, r, setup.margins[1]);
    AppendNumber(out, t, setup.margins[2]);
    AppendNumber(out, b, setup.margins[3]);
  }

  void WriteSection(std::string& out, const Section& section) {
    const PageSetup& setup = section.setup;
    // Resets the section's properties; without it a section would take over columns or other
    // settings from the one before.
    out += "\\sectd";
    AppendPage(out, setup, "\\pgwsxn", "\\pghsxn", "\\marglsxn", "\\margrsxn", "\\margtsxn", "\\margbsxn");
    if (setup.landscape) out += "\\lndscpsxn";
    AppendNumber(out, "\\headery", setup.header_distance);
    AppendNumber(out, "\\footery", setup.footer_distance);
    if (setup.columns > 1) {
      AppendNumber(out, "\\cols", setup.columns);
      AppendNumber(out, "\\colsx", setup.column_gap);
    }
    if (setup.first_page > 0) {
      AppendNumber(out, "\\pgnstarts", setup.first_page);
      out += "\\pgnrestart";
    }
    out += "\n";
    WriteArea(out, "{\\header ", section.header, section.header_from_before, header_shown_);
    WriteArea(out, "{\\footer ", section.footer, section.footer_from_before, footer_shown_);
    // Headers and footers are written before the map is filled, so their tables keep their own
    // widths. The body's widths must be known before WriteStory runs, because the row definitions
    // look them up through WidthOf.
    narrowed_.clear();
    if (setup.columns > 1) {
      // The room of one column is the text width less the gaps, divided by the columns. A page of
      // 12240 with margins of 1440 leaves 9360; two columns with a gap of 720 get (9360 - 720) / 2
      // = 4320 each. The lower bounds keep the room positive when margins or gaps use up the page.
      const int64_t width = std::max<int64_t>(
          1440, int64_t{setup.landscape ? setup.height : setup.width} - setup.margins[0] - setup.margins[1]);
      NarrowTables(section.body,
                   std::max<int64_t>(1, (width - int64_t{setup.columns - 1} * setup.column_gap) / setup.columns));
    }
    WriteStory(out, section.body, 0, true);
    narrowed_.clear();
  }

  // A body set in columns holds its tables in a column, as in PDF: a row
  // wider than its column is narrowed to it, its cells in proportion to
  // their widths, and the tables in a narrowed cell to that cell, at any
  // depth. Readers would otherwise leave out what passes the column.
  void NarrowTables(const Story& story, int64_t room) {
    for (const Block& block : story.blocks) {
      if (!block.table) continue;
      for (const Row& row : block.table->rows) {
        int64_t width = 0;
        // A width below 1 counts as 1, as in WidthOf, so the total is never 0 where it divides.
        for (const Cell& cell : row.cells) width += std::max(cell.width, 1);
        if (width <= room) continue;
        int64_t sum = 0;
        int64_t edge = 0;
        for (const Cell& cell : row.cells) {
          sum += std::max(cell.width, 1);
          // Scaling the running sum and not each width keeps rounding from adding up. Cells of
          // 3000 and 6000 in a room of 4320 get edges at 1440 and 4320, so widths of 1440 and
          // 2880. Taking at least edge + 1 leaves no cell without width.
          const int64_t next = std::max(edge + 1, sum * room / width);
          narrowed_[&cell] = static_cast<int32_t>(next - edge);
          edge = next;
          NarrowTables(*cell.story, narrowed_[&cell]);
        }
      }
    }
  }

  // The width that a cell is written with.
  int32_t WidthOf(const Cell& cell) const {
    // Outside sections with columns the map is empty and the lookup is skipped. The result is at
    // least 1, so the right edges of a row's cells rise from cell to cell.
    if (!narrowed_.empty()) {
      if (const auto found = narrowed_.find(&cell); found != narrowed_.end()) return found->second;
    }
    return std::max(cell.width, 1);
  }

  // A reader shows the header or footer of the section before in a section
  // that names none, so a section whose own is empty names an empty one
  // when the one before showed text.
  void WriteArea(std::string& out, const char* group, const Story& story, bool from_before, bool& shown) {
    // With from_before nothing is written and shown stays as it is, since the reader carries on
    // with what it has. If section 1 has header text and sections 2 and 3 have empty headers of
    // their own, section 2 writes an empty group and section 3 needs none.
    if (from_before) return;
    if (HasContent(story)) {
      out += group;
      WriteStory(out, story, 0, false);
      out += "}\n";
      shown = true;
    } else if (shown) {
      out += group;
      out += "}\n";
      shown = false;
    }
  }

  // A table counts even if its cells are empty, and a paragraph counts as soon as it has an item
  // of whatever kind.
  static bool HasContent(const Story& story) {
    return std::any_of(story.blocks.begin(), story.blocks.end(),
                       [](const Block& block) { return block.table || !block.paragraph->items.empty(); });
  }

  // A story at a table depth; the last paragraph of a cell ends the cell.
  void WriteStory(std::string& out, const Story& story, int32_t depth, bool top_level) {
    // Depth 0 is text outside tables, 1 a cell of an outer table, 2 and more a cell of a nested
    // one. WriteTable calls back with its own depth for the story of a cell, so the two methods
    // walk nested tables together.
    const size_t count = story.blocks.size();
    for (size_t i = 0; i < count; ++i) {
      const Block& block = story.blocks[i];
      if (block.table && flatten_tables_) {
        WriteTableAsParagraphs(out, *block.table);
        continue;
      }
      if (block.table) {
        WriteTable(out, *block.table, depth + 1);
        continue;
      }
      const bool last = i + 1 == count;
      const char* end = "\\par\n";
      if (last && depth > 0) end = depth == 1 ? "\\cell\n" : "\\nestcell\n";
      // The final paragraph of a top-level story needs no paragraph mark,
      // but one after a table does: readers drop it from a shape's text.
      const bool after_table = i > 0 && story.blocks[i - 1].table != nullptr;
      if (last && depth == 0 && !top_level && !after_table) end = "\n";
      // In a frame's text a reader joins the paragraphs of a cell that come
      // before a nested table to the nested table's first cell, unless each
      // stands in a group of its own.
      if (in_frame_text_ && depth > 0 && !last) {
        out += "{";
        WriteParagraph(out, *block.paragraph, depth, "\\par}\n");
        continue;
      }
      WriteParagraph(out, *block.paragraph, depth, end);
    }
  }

  // The cells' paragraphs one after another, in reading order.
  void WriteTableAsParagraphs(std::string& out, const Table& table) {
    for (const Row& row : table.rows) {
      for (const Cell& cell : row.cells) {
        for (const Block& block : cell.story->blocks) {
          // Nested tables are taken apart in the same way. Paragraphs are written at depth 0, so
          // none of them carries a table word or a cell mark.
          if (block.table) WriteTableAsParagraphs(out, *block.table);
          if (block.paragraph) WriteParagraph(out, *block.paragraph, 0, "\\par\n");
        }
      }
    }
  }

  // Shared by the style sheet and the paragraphs. Indents and spacing of 0 are left out because
  // they are what a paragraph has after its reset.
  void WriteParagraphProperties(std::string& out, const ParaFormat& format) {
    switch (format.alignment) {
      case Alignment::kCenter:
        out += "\\qc";
        break;
      case Alignment::kRight:
        out += "\\qr";
        break;
      case Alignment::kJustified:
        out += "\\qj";
        break;
      case Alignment::kLeft:
        out += "\\ql";
        break;
    }
    if (format.left != 0) AppendNumber(out, "\\li", format.left);
    if (format.right != 0) AppendNumber(out, "\\ri", format.right);
    if (format.first != 0) AppendNumber(out, "\\fi", format.first);
    if (format.before != 0) AppendNumber(out, "\\sb", format.before);
    if (format.after != 0) AppendNumber(out, "\\sa", format.after);
    if (format.line > 0) {
      AppendNumber(out, "\\sl", format.line);
      out += "\\slmult0";
    }
    if (format.keep_together) out += "\\keep";
    if (format.keep_next) out += "\\keepn";
    out += format.widow_control ? "\\widctlpar" : "\\nowidctlpar";
    if (format.page_break_before) out += "\\pagebb";
    // The word for the kind applies to the position that follows, so it must come first. A left
    // tab is the default and has no word.
    for (const TabStop& tab : format.tabs) {
      switch (tab.kind) {
        case TabKind::kRight:
          out += "\\tqr";
          break;
        case TabKind::kCenter:
          out += "\\tqc";
          break;
        case TabKind::kDecimal:
          out += "\\tqdec";
          break;
        case TabKind::kLeft:
          break;
      }
      AppendNumber(out, "\\tx", tab.position);
    }
  }

  void WriteCharacterProperties(std::string& out, const CharFormat& format, bool with_style) {
    AppendNumber(out, "\\f", Font(format.font, format.charset));
    // The font size goes out in half points: 12 is written as 24. The limits keep the written
    // value between 2 and 3276.
    AppendNumber(out, "\\fs", static_cast<int64_t>(std::clamp(format.size, 1, 1638)) * 2);
    if (format.bold) out += "\\b";
    if (format.italic) out += "\\i";
    if (format.double_underline) {
      out += "\\uldb";
    } else if (format.underline) {
      out += "\\ul";
    }
    if (format.strike) out += "\\strike";
    // A negative color means none and is left out, so it takes up no entry in the color table.
    if (format.color >= 0) AppendNumber(out, "\\cf", Color(format.color));
    // White is treated like no background at all.
    if (format.background >= 0 && format.background != 0xFFFFFF) {
      AppendNumber(out, "\\chcbpat", Color(format.background));
    }
    if (with_style && format.character_style > 0) AppendNumber(out, "\\cs", format.character_style);
  }

  void WriteParagraph(std::string& out, const Paragraph& paragraph, int32_t depth, const char* end) {
    // WriteShape reads this depth to decide whether the tables of a frame must be flattened, so it
    // is set before the items are written.
    paragraph_depth_ = depth;
    // Both words are needed: the first resets the paragraph's properties, the second those of the
    // characters. Without them the format of the paragraph before would carry on, since properties
    // with default values are not written.
    out += "\\pard\\plain";
    if (depth > 0) out += "\\intbl";
    // Being in a table already means depth 1, so the depth is written from 2 on.
    if (depth > 1) AppendNumber(out, "\\itap", depth);
    AppendNumber(out, "\\s", paragraph.format.style);
    WriteParagraphProperties(out, paragraph.format);
    for (const Item& item : paragraph.items) WriteItem(out, item);
    out += end;
  }

  void WriteItem(std::string& out, const Item& item) {
    switch (item.kind) {
      // Bookmarks and shapes return from this first switch, because they stand outside the group
      // that carries an item's character format.
      case ItemKind::kBookmark: {
        auto titles = document_.titles_.find(item.code);
        // The first mark of a name writes all its titles; the later ones have none left.
        if (titles == document_.titles_.end() || !written_marks_.insert(item.code).second) return;
        for (std::string name : titles->second) {
          std::replace(name.begin(), name.end(), ' ', '_');
          // Names are compared after the replacement, since a bookmark name must be unique in the
          // document. The titles "Part 1" and "Part_1" both become "Part_1", and the second is
          // passed over.
          if (!written_bookmarks_.insert(name).second) continue;
          out += "{\\*\\bkmkstart ";
          EscapeUtf8(out, name);
          out += "}{\\*\\bkmkend ";
          EscapeUtf8(out, name);
          out += "}";
        }
        return;
      }
      case ItemKind::kShape:
        WriteShape(out, *item.shape);
        return;
      default:
        break;
    }
    // The group confines the character format to this item; the next one starts again from the
    // paragraph's plain state.
    out += "{";
    WriteCharacterProperties(out, item.format, true);
    switch (item.kind) {
      case ItemKind::kText:
        // The space ends the last control word and is not shown. Without it a text of "5" after a
        // size of 24 would be read as size 245.
        out += " ";
        Escape16(out, item.text);
        break;
      case ItemKind::kTab:
        out += "\\tab ";
        break;
      case ItemKind::kLineBreak:
        out += "\\line ";
        break;
      case ItemKind::kPageBreak:
        out += "\\page ";
        break;
      case ItemKind::kColumnBreak:
        out += "\\column ";
        break;
      case ItemKind::kField:
        // A field holds its instruction and the result last known, which a reader can show without
        // working out the field.
        out += "{\\field{\\*\\fldinst ";
        EscapeUtf8(out, item.code);
        out += "}{\\fldrslt ";
        Escape16(out, item.text);
        out += "}}";
        break;
      case ItemKind::kPicture:
        WritePicture(out, *item.picture);
        break;
      default:
        break;
    }
    out += "}";
  }

  static void WritePicture(std::string& out, const Picture& picture) {
    out += picture.jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
    AppendNumber(out, "\\picw", picture.pixel_width);
    AppendNumber(out, "\\pich", picture.pixel_height);
    AppendNumber(out, "\\picwgoal", picture.width);
    AppendNumber(out, "\\pichgoal", picture.height);
    // The newline ends the number before it; otherwise the first hex digits of the data could be
    // read as part of the height.
    out += "\n";
    static constexpr char kHex[] = "0123456789abcdef";
    size_t column = 0;
    // A byte becomes two digits, the high half first: 0x4F is written as 4f. After 64 bytes, which
    // is 128 digits, a new line starts.
    for (unsigned char byte : picture.data) {
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
      if (++column == 64) {
        out.push_back('\n');
        column = 0;
      }
    }
    out += "}";
  }

  // The name is written without escaping, so it must be a plain word.
  static void Property(std::string& out, const char* name, int64_t value) {
    out += "{\\sp{\\sn ";
    out += name;
    out += "}{\\sv ";
    out += std::to_string(value);
    out += "}}";
  }

  void WriteShape(std::string& out, const Shape& shape) {
    out += "{\\shp{\\*\\shpinst";
    // A line may run in either direction, but the box needs its left below its right and its top
    // above its bottom. A line from (100, 50) to (40, 90) gets a box from 40 to 100, and the
    // horizontal flip written below keeps its direction.
    AppendNumber(out, "\\shpleft", std::min(shape.left, shape.right));
    AppendNumber(out, "\\shptop", std::min(shape.top, shape.bottom));
    AppendNumber(out, "\\shpright", std::max(shape.left, shape.right));
    AppendNumber(out, "\\shpbottom", std::max(shape.top, shape.bottom));
    out += "\\shpbxmargin";
    out += shape.vertical_reference == 1   ? "\\shpbypage"
           : shape.vertical_reference == 2 ? "\\shpbypara"
                                           : "\\shpbymargin";
    out += shape.frame ? "\\shpwr2\\shpz1" : "\\shpwr3\\shpz0";
    Property(out, "shapeType", shape.frame ? 202 : 20);
    if (!shape.frame) {
      if (shape.right < shape.left) Property(out, "fFlipH", 1);
      if (shape.bottom < shape.top) Property(out, "fFlipV", 1);
    }
    Property(out, "fLine", shape.line_on ? 1 : 0);
    if (shape.line_on) {
      // The product is formed in 64 bits and then limited: a width of 4000000 twips would be
      // 2540000000 EMU, which is written as 2147483647.
      Property(out, "lineWidth", InRtfRange(static_cast<int64_t>(shape.line_width) * kEmuPerTwip));
      Property(out, "lineColor", shape.line_color < 0 ? 0 : shape.line_color);
    }
    if (shape.frame) {
      Property(out, "fFilled", shape.fill_color >= 0 ? 1 : 0);
      if (shape.fill_color >= 0) Property(out, "fillColor", shape.fill_color);
      // The angle is in degrees with 16 fraction bits, hence the shift: 90 is written as 5898240
      // and 270 as 17694720.
      if (shape.rotation != 0) Property(out, "rotation", static_cast<int64_t>(shape.rotation == 1 ? 90 : 270) << 16);
      if (shape.text) {
        // Readers lose the document over a table in a frame that stands in
        // a nested cell: there the frame's tables become their paragraphs.
        const bool flatten = flatten_tables_;
        // Writing the frame's text comes back through WriteParagraph and perhaps WriteShape, which
        // change these three members. They are put back afterwards, so that a second shape in the
        // same paragraph still sees that paragraph's depth.
        const bool in_frame_text = in_frame_text_;
        const int32_t depth = paragraph_depth_;
        // Once on, flattening stays on for frames inside this one, because flattened paragraphs
        // report depth 0 and would not ask for it themselves.
        flatten_tables_ = flatten || depth >= 2;
        in_frame_text_ = true;
        out += "{\\shptxt ";
        // A frame's text starts again at depth 0, so its tables are outer tables with row
        // definitions of their own.
        WriteStory(out, *shape.text, 0, false);
        out += "}";
        flatten_tables_ = flatten;
        in_frame_text_ = in_frame_text;
        paragraph_depth_ = depth;
      }
    }
    out += "}}";
  }

  void WriteRowProperties(std::string& out, const Row& row) {
    AppendNumber(out, "\\trowd\\trgaph", kRowGap);
    AppendNumber(out, "\\trleft", row.position);
    if (row.header) out += "\\trhdr";
    if (row.keep) out += "\\trkeep";
    if (row.height != 0) AppendNumber(out, "\\trrh", row.height);
    int64_t edge = 0;
    static constexpr const char* kSides[] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
    // The properties of a cell must stand before its right edge, as the edge closes the cell's
    // definition.
    for (const Cell& cell : row.cells) {
      if (cell.vertical == VerticalAlignment::kMiddle) out += "\\clvertalc";
      if (cell.vertical == VerticalAlignment::kBottom) out += "\\clvertalb";
      if (cell.color >= 0) AppendNumber(out, "\\clcbpat", Color(cell.color));
      for (int side = 0; side < 4; ++side) {
        // The sides are in the order left, top, right, bottom. A border without a positive width
        // is left out together with its color.
        if (cell.borders[side] <= 0) continue;
        out += kSides[side];
        AppendNumber(out, "\\brdrs\\brdrw", std::min(cell.borders[side], 255));
        if (cell.border_colors[side] >= 0) AppendNumber(out, "\\brdrcf", Color(cell.border_colors[side]));
      }
      if (cell.margin >= 0) {
        AppendNumber(out, "\\clpadl", cell.margin);
        out += "\\clpadfl3";
      }
      if (cell.rotation == 1) out += "\\cltxtbrl";
      if (cell.rotation == 2) out += "\\cltxbtlr";
      edge += WidthOf(cell);
      // The value is the right edge and not the width: cells of 1440 and 2880 are written as 1440
      // and 4320. The sum is kept in 64 bits and limited when written.
      AppendNumber(out, "\\cellx", InRtfRange(edge));
    }
  }

  // An outer row is defined before its cells, a nested one after them in a group of its own.
  // Readers that don't know nested tables skip that group and take the paragraph mark that follows
  // it instead.
  void WriteTable(std::string& out, const Table& table, int32_t depth) {
    for (const Row& row : table.rows) {
      if (row.cells.empty()) continue;
      if (depth == 1) {
        WriteRowProperties(out, row);
        ++row_definitions_;
      }
      // Taken after the row's own definition was counted, so a difference later means that a
      // cell's content defined further rows. Nested tables do not raise the counter.
      const int64_t definitions = row_definitions_;
      for (const Cell& cell : row.cells) {
        // An empty cell still needs its end mark, or the row would have fewer cells than its
        // definition and the later cells would move to the left.
        if (cell.story->blocks.empty()) {
          out += depth == 1 ? "\\pard\\intbl\\cell\n" : "\\pard\\intbl\\itap" + std::to_string(depth) + "\\nestcell\n";
        } else {
          WriteStory(out, *cell.story, depth, false);
        }
      }
      if (depth == 1) {
        // A table in a frame in one of the cells defined rows of its own:
        // readers take the last definition before the row's end.
        if (row_definitions_ != definitions) WriteRowProperties(out, row);
        out += "\\row\n";
      } else {
        out += "{\\*\\nesttableprops";
        WriteRowProperties(out, row);
        out += "\\nestrow}{\\nonesttables\\par}\n";
      }
    }
  }

  // Names, codes and information are held as UTF-8.
  static void EscapeUtf8(std::string& out, const std::string& text) {
    // Going through UTF-16 lets names and codes share the escaping of the text.
    Escape16(out, MultiByteToWide(text, CodePage::kUtf8));
  }

  static void Escape16(std::string& out, const std::u16string& text) {
    for (char16_t c : text) {
      if (c == u'\\' || c == u'{' || c == u'}') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x20) {
        continue;  // control characters have no place in text
      } else {
        // The number is a signed 16-bit one, so units above 0x7FFF turn negative: U+FF01 is
        // written as -255. A character beyond 16 bits is written as its two surrogates, one after
        // the other.
        AppendNumber(out, "\\u", static_cast<int16_t>(c));
        // The header promises one substitute character after such a number. Readers that know
        // Unicode skip it, others show it.
        out += "?";
      }
    }
  }

  const Document& document_;
  std::map<std::pair<std::string, int32_t>, int32_t> fonts_;
  std::map<int32_t, int32_t> colors_;
  // Holds the final names with underscores, while written_marks_ holds the codes of the marks
  // already handled.
  std::set<std::string> written_bookmarks_;
  std::unordered_set<std::string> written_marks_;
  // Whether the sections written so far leave a header (footer) with text shown.
  bool header_shown_ = false;
  bool footer_shown_ = false;
  int64_t row_definitions_ = 0;                        // of rows outside nested tables
  std::unordered_map<const Cell*, int32_t> narrowed_;  // of the section being written
  int32_t paragraph_depth_ = 0;                        // the table depth of the paragraph being written
  bool flatten_tables_ = false;
  bool in_frame_text_ = false;  // writing the text of a frame
};

// A new writer for each call, so the numbering of fonts and colors starts afresh.
std::string Document::WriteRtf() const { return RtfWriter(*this).Write(); }

}  // namespace vexo::richtext
