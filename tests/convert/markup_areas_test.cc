// Generated markup of nested tables, text frames, positioned frames and
// boxes in cells, headers and footers, with random table operations: cells
// and rows added, cells, rows, columns and whole tables deleted. Every area
// has a fill of its own colour; each word that the output shows stands in
// the fill of its own area, and in none of the cells of the tables nested in
// it, on its page, and in our PDF of a body set in two columns, from the top
// or after its first tables, in its column, as pdftotext reads the PDF and
// qpdf its fills: our PDF, and the PDF that LibreOffice makes of our RTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "both_outputs.h"
#include "support/outside_tool.h"
#include "support/pdf_fills.h"
#include "support/pdf_words.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// A place that text is written to: the body, a header or footer, a cell, a
// frame or a box. Areas other than the first ones have a colour.
struct Area {
  int parent = -1;
  bool coloured = false;
  bool frame = false;
  bool deleted = false;
  bool widened = false;     // a cell of a table that had cells added
  bool narrowed = false;    // a cell of a nested table's row wider than its last row
  bool holds_wide = false;  // holds a table wider than itself: one that had cells added, or holds one
  bool stretched = false;   // a cell of a table whose cell holds one wider than itself
  bool past_room = false;   // a cell of a nested row that starts past its holder's room in the RTF, or too narrow
  int width = 0;            // in the RTF, in twips, as made; 0 where unknown
  std::vector<int> children;
};

struct Generated {
  std::string markup;
  std::vector<Area> areas;
  std::vector<int> word_areas;  // word n ("w<n>") is written to this area
  // The first word written after the columns were set, -1 without columns.
  int columns_from = -1;
};

// How the body is set: in one column, in two from its top, or in two set
// after the first pieces of its content, tables among them.
enum class Columns { kOne, kFromTop, kLate };

std::array<int, 3> ColourOf(int area) { return {20 + area / 200, 30 + area % 200, 211}; }

// A cell added comes in front of the one addressed and is current; a row
// whose cells are all deleted stays, without cells.
class AreaGenerator {
 public:
  // Without `frames_in_cells` frames stand only in the body's text; with
  // `widths`, the cells of tables in cells are given widths now and then;
  // with `columns`, the body is set in two columns. The place of late
  // columns is drawn apart, so that the rest of a seed is as from the top.
  explicit AreaGenerator(uint32_t seed, bool frames_in_cells = true, bool widths = false,
                         Columns columns = Columns::kOne)
      : random_(seed),
        widths_(seed),
        late_(seed),
        frames_in_cells_(frames_in_cells),
        set_widths_(widths),
        columns_(columns) {}

  Generated Make() {
    out_ = Generated();
    const int body = NewArea(-1, false);
    // The RTF's text width, or that of one of its two columns: its columns
    // hold the whole section, wherever they are set.
    out_.areas[static_cast<size_t>(body)].width = columns_ != Columns::kOne ? 4479 : 9637;
    if (Pick(2) == 0) Furniture("header", body);
    if (Pick(3) == 0) Furniture("footer", body);
    const int columns_at = columns_ == Columns::kFromTop ? 0
                           : columns_ == Columns::kLate  ? std::uniform_int_distribution<int>(1, 5)(late_)
                                                         : -1;
    for (int piece = 0; piece < 6; ++piece) {
      if (piece == columns_at) {
        out_.markup += R"(<section numcols="2">)";
        out_.columns_from = static_cast<int>(out_.word_areas.size());
      }
      Content(body, 0);
    }
    return out_;
  }

 private:
  struct Table {
    int area;  // that holds it
    std::vector<std::vector<int>> rows;
    std::vector<int> added;  // cells added to each row
    bool widened = false;    // some row had cells added
    std::set<int> sized;     // cells given a width
    int row = 1;
    int column = 1;
  };

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int NewArea(int parent, bool coloured, bool frame = false) {
    const int id = static_cast<int>(out_.areas.size());
    out_.areas.push_back({parent, coloured, frame, false, false, false, false, false, false, 0, {}});
    if (parent >= 0) out_.areas[static_cast<size_t>(parent)].children.push_back(id);
    return id;
  }
  static std::string Colour(int area) {
    const auto [r, g, b] = ColourOf(area);
    return "RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
  }
  std::string Words(int area, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += "w" + std::to_string(out_.word_areas.size()) + "z ";
      out_.word_areas.push_back(area);
    }
    return text;
  }
  void Delete(int area) {
    out_.areas[static_cast<size_t>(area)].deleted = true;
    for (const int child : out_.areas[static_cast<size_t>(area)].children) Delete(child);
  }
  void Furniture(const std::string& tag, int body) {
    const int area = NewArea(body, false);
    out_.areas[static_cast<size_t>(area)].width = 9637;
    out_.markup += "<" + tag + ">" + Words(area, 1 + Pick(3));
    if (Pick(2) == 0) TableIn(area, 2);
    out_.markup += Words(area, 1) + "</" + tag + ">";
  }
  // What an area holds: words, and now and then a table, a frame or a box.
  void Content(int area, int depth) {
    out_.markup += Words(area, 1 + Pick(4));
    switch (depth < 3 ? Pick(6) : 5) {
      case 0:
      case 1:
        TableIn(area, depth + 1);
        break;
      case 2: {
        if (!frames_in_cells_ && out_.areas[static_cast<size_t>(area)].coloured) break;
        static const char* const kinds[] = {"textframe", "posframe"};
        const std::string kind = kinds[Pick(2)];
        const int frame = NewArea(area, true, true);
        out_.markup += "<" + kind + " left=\"" + std::to_string(10 + Pick(90)) + "\" top=\"" +
                       std::to_string(10 + Pick(200)) + "\" width=\"" + std::to_string(40 + Pick(60)) + "\" height=\"" +
                       std::to_string(30 + Pick(40)) + "\" bgcolor=\"" + Colour(frame) + "\">";
        out_.markup += Words(frame, 1 + Pick(3));
        if (depth < 2 && Pick(2) == 0) TableIn(frame, depth + 1);
        out_.markup += Words(frame, 1 + Pick(2)) + "</" + kind + ">";
        break;
      }
      case 3: {
        const int box = NewArea(area, true);
        out_.markup += "<box bgcolor=\"" + Colour(box) + "\">" + Words(box, 1 + Pick(4)) + "</box>";
        break;
      }
      default:
        break;
    }
    out_.markup += Words(area, Pick(3));
  }
  std::string RowCol(int row, int column) {
    return "<table rowcol=\"" + std::to_string(row) + "," + std::to_string(column) + "\"";
  }
  int NewCell(Table& table) { return NewArea(table.area, true); }
  // The RTF divides the holder's width among a new table's columns, where
  // LibreOffice gives a table in a cell only the cell's width less its two
  // gaps of 108 twips, and shows none of a cell that starts past that, nor
  // of one narrower than three such gaps.
  void Place(int holder, int cell, int column, int columns) {
    const Area& held_in = out_.areas[static_cast<size_t>(holder)];
    const int width = held_in.width;
    if (width <= 0) return;
    const int left = (column - 1) * width / columns;
    Area& placed = out_.areas[static_cast<size_t>(cell)];
    placed.width = column * width / columns - left;
    constexpr int kGaps = 2 * 108;
    // LibreOffice shows no text in a cell narrower than about three gaps.
    constexpr int kNarrowest = 3 * 108;
    placed.past_room = (held_in.coloured && !held_in.frame && left >= width - kGaps) || placed.width < kNarrowest;
  }
  // Picks a cell that stands; false when none does.
  bool PickCell(const Table& table, int* row, int* column) {
    std::vector<std::pair<int, int>> cells;
    for (size_t r = 0; r < table.rows.size(); ++r) {
      for (size_t c = 0; c < table.rows[r].size(); ++c) cells.emplace_back(r + 1, c + 1);
    }
    if (cells.empty()) return false;
    const auto [r, c] = cells[static_cast<size_t>(Pick(static_cast<int>(cells.size())))];
    *row = r;
    *column = c;
    return true;
  }
  void Select(Table& table, int row, int column) {
    out_.markup += RowCol(row, column) + ">";
    table.row = row;
    table.column = column;
  }
  // The rows of a table as they stand at its end tag.
  void Ended(const Table& table) {
    Area& holder = out_.areas[static_cast<size_t>(table.area)];
    // A table whose cell holds a table wider than that cell LibreOffice
    // widens to hold it, and so the table that holds this one in turn.
    bool stretched = false;
    for (const auto& cells : table.rows) {
      for (const int cell : cells) stretched = stretched || out_.areas[static_cast<size_t>(cell)].holds_wide;
    }
    if (stretched) {
      for (const auto& cells : table.rows) {
        for (const int cell : cells) out_.areas[static_cast<size_t>(cell)].stretched = true;
      }
    }
    if (holder.coloured && !holder.frame && (stretched || table.widened)) holder.holds_wide = true;
    if (!holder.coloured || holder.frame || table.widened) return;
    // A table nested in a cell is laid out at the width of its last row.
    const auto last = std::find_if(table.rows.rbegin(), table.rows.rend(),
                                   [](const std::vector<int>& cells) { return !cells.empty(); });
    if (last == table.rows.rend()) return;
    const auto sized = [&](const std::vector<int>& cells) {
      return std::any_of(cells.begin(), cells.end(), [&](int cell) { return table.sized.contains(cell); });
    };
    for (const auto& cells : table.rows) {
      if (&cells == &*last || (cells.size() <= last->size() && !sized(cells) && !sized(*last))) continue;
      for (const int cell : cells) out_.areas[static_cast<size_t>(cell)].narrowed = true;
    }
  }
  void TableIn(int area, int depth) {
    Table table{area, {}, {}, false, {}, 1, 1};
    const int rows = 1 + Pick(3);
    const int columns = 1 + Pick(3);
    out_.markup += "<table create=\"" + std::to_string(rows) + "," + std::to_string(columns) + "\">";
    for (int r = 1; r <= rows; ++r) {
      table.rows.emplace_back();
      table.added.push_back(0);
      for (int c = 1; c <= columns; ++c) {
        const int cell = NewCell(table);
        Place(area, cell, c, columns);
        table.rows.back().push_back(cell);
        out_.markup += RowCol(r, c) + " cellcolor=\"" + Colour(cell) + "\">";
      }
    }
    table.row = rows;
    table.column = columns;
    for (int op = 0, ops = 2 + Pick(7); op < ops; ++op) {
      int row = 0;
      int column = 0;
      switch (Pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
          if (!PickCell(table, &row, &column)) break;
          Select(table, row, column);
          Content(table.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)], depth);
          break;
        case 4: {
          // A cell added takes the width of the one addressed, which the
          // tag sets narrow: two such keep the row on its page.
          if (!PickCell(table, &row, &column) || table.added[static_cast<size_t>(row - 1)] >= 2) break;
          ++table.added[static_cast<size_t>(row - 1)];
          const int cell = NewCell(table);
          auto& cells = table.rows[static_cast<size_t>(row - 1)];
          out_.markup += RowCol(row, column) + " addcell cellwidth=\"8\" cellcolor=\"" + Colour(cell) + "\">";
          table.row = row;
          table.column = column;
          cells.insert(cells.begin() + (column - 1), cell);
          for (const auto& row_cells : table.rows) {
            for (const int each : row_cells) out_.areas[static_cast<size_t>(each)].widened = true;
          }
          table.widened = true;
          out_.markup += Words(cell, 1 + Pick(2));
          break;
        }
        case 5: {
          // A row like the last one, whose first cell is current.
          if (table.rows.empty() || table.rows.back().empty() || table.rows.size() >= 6) break;
          out_.markup += "<table addrow>";
          const size_t count = table.rows.back().size();
          table.rows.emplace_back();
          table.added.push_back(table.added.back());
          const int r = static_cast<int>(table.rows.size());
          // The new row takes the widths of the one before it.
          const auto& like = table.rows[table.rows.size() - 2];
          const bool sized =
              std::any_of(like.begin(), like.end(), [&](int cell) { return table.sized.contains(cell); });
          for (size_t c = 0; c < count; ++c) {
            const int cell = NewCell(table);
            const Area& like_cell = out_.areas[static_cast<size_t>(like[c])];
            out_.areas[static_cast<size_t>(cell)].width = like_cell.width;
            out_.areas[static_cast<size_t>(cell)].past_room = like_cell.past_room;
            out_.areas[static_cast<size_t>(cell)].widened = table.widened;
            if (sized) table.sized.insert(cell);
            table.rows.back().push_back(cell);
            out_.markup += RowCol(r, static_cast<int>(c) + 1) + " cellcolor=\"" + Colour(cell) + "\">";
          }
          Select(table, r, 1);
          out_.markup += Words(table.rows.back().front(), 1 + Pick(2));
          break;
        }
        case 6:
        case 7:
        case 8: {
          if (!PickCell(table, &row, &column)) break;
          // A cell, a row, a column or the whole table.
          const int what = Pick(7);
          if (what <= 2) {
            auto& cells = table.rows[static_cast<size_t>(row - 1)];
            Delete(cells[static_cast<size_t>(column - 1)]);
            cells.erase(cells.begin() + (column - 1));
            out_.markup += RowCol(row, column) + " delete>";
          } else if (what <= 4) {
            for (const int cell : table.rows[static_cast<size_t>(row - 1)]) Delete(cell);
            table.rows.erase(table.rows.begin() + (row - 1));
            table.added.erase(table.added.begin() + (row - 1));
            out_.markup += RowCol(row, 0) + " delete>";
          } else if (what == 5) {
            // Each row loses the cell of that column, or its last when it has fewer.
            for (auto& cells : table.rows) {
              if (cells.empty()) continue;
              const size_t at = std::min(static_cast<size_t>(column), cells.size()) - 1;
              Delete(cells[at]);
              cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at));
            }
            out_.markup += RowCol(0, column) + " delete>";
          } else {
            for (const auto& cells : table.rows) {
              for (const int cell : cells) Delete(cell);
            }
            table.rows.clear();
            table.added.clear();
            out_.markup += RowCol(0, 0) + " delete>";
          }
          // What is written next goes to a cell that stands, chosen again.
          if (!PickCell(table, &row, &column)) {
            out_.markup += "</table>";
            Ended(table);
            return;
          }
          Select(table, row, column);
          Content(table.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)], depth);
          break;
        }
        default:
          break;
      }
      if (set_widths_) SetWidth(table);
    }
    out_.markup += "</table>";
    Ended(table);
  }
  // Now and then a width on a cell of a table in a cell, drawn apart so
  // that the other choices of a seed are those made without. The cell holds
  // no table or box yet: one made before keeps its width, wider than a cell
  // narrowed around it.
  void SetWidth(Table& table) {
    const Area& holder = out_.areas[static_cast<size_t>(table.area)];
    std::vector<std::pair<int, int>> cells;
    for (size_t r = 0; r < table.rows.size(); ++r) {
      for (size_t c = 0; c < table.rows[r].size(); ++c) {
        if (out_.areas[static_cast<size_t>(table.rows[r][c])].children.empty()) cells.emplace_back(r + 1, c + 1);
      }
    }
    if (!holder.coloured || holder.frame || cells.empty() || std::uniform_int_distribution<int>(0, 1)(widths_) == 0) {
      return;
    }
    const auto [r, c] = cells[std::uniform_int_distribution<size_t>(0, cells.size() - 1)(widths_)];
    const int width = std::uniform_int_distribution<int>(0, 1)(widths_) == 0
                          ? 500
                          : std::uniform_int_distribution<int>(5, 60)(widths_);
    out_.markup += RowCol(r, c) + " cellwidth=\"" + std::to_string(width) + "\">";
    out_.areas[static_cast<size_t>(table.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)])].width = 0;
    table.row = r;
    table.column = c;
    table.sized.insert(table.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)]);
  }

  std::mt19937 random_;
  std::mt19937 widths_;
  std::mt19937 late_;
  bool frames_in_cells_;
  bool set_widths_;
  Columns columns_;
  Generated out_;
};

struct Conversion {
  int exit_code = -1;
  std::string messages;
};

Conversion Convert(const std::string& in, const std::string& out) {
  const test::ToolResult run = test::RunTool(CONVERT_MARKUP, {in, out});
  return {run.exit_code, run.output};
}

bool NamesALoss(const std::string& messages) {
  return messages.find("left out") != std::string::npos || messages.find("cut off") != std::string::npos;
}

// The cells and boxes of the tables nested in `area`, through tables alone:
// a frame stands where it is placed, not in the flow of the area.
void NestedCells(const std::vector<Area>& areas, int area, std::vector<int>* out) {
  for (const int child : areas[static_cast<size_t>(area)].children) {
    if (areas[static_cast<size_t>(child)].frame) continue;
    out->push_back(child);
    NestedCells(areas, child, out);
  }
}

bool Inside(const test::PdfFill& fill, double x, double y, double margin) {
  return x >= fill.x_min - margin && x <= fill.x_max + margin && y >= fill.y_min - margin && y <= fill.y_max + margin;
}

// Whether the area is a cell of a table that had cells added, or of a
// nested row that starts past its holder's room, or lies in one, at any
// depth, or lies in a cell of a row that LibreOffice narrows.
bool LeftToOurLayout(const std::vector<Area>& areas, int area) {
  for (int at = area; at >= 0; at = areas[static_cast<size_t>(at)].parent) {
    const Area& each = areas[static_cast<size_t>(at)];
    if (each.widened || each.past_room || (each.narrowed && at != area)) return true;
  }
  return false;
}

// Whether the area is a cell of a row that LibreOffice narrows, or lies in
// one: a narrowed cell can grow too high to be laid out on its page.
bool InNarrowedCell(const std::vector<Area>& areas, int area) {
  for (int at = area; at >= 0; at = areas[static_cast<size_t>(at)].parent) {
    if (areas[static_cast<size_t>(at)].narrowed) return true;
  }
  return false;
}

// The header or footer that holds the area, or -1: an area of the body's
// own that has no colour.
int FurnitureOf(const std::vector<Area>& areas, int area) {
  for (int at = area; at >= 0; at = areas[static_cast<size_t>(at)].parent) {
    if (areas[static_cast<size_t>(at)].parent == 0 && !areas[static_cast<size_t>(at)].coloured) return at;
  }
  return -1;
}

// Whether the area is a cell of a table that LibreOffice widens for a table
// nested in it, or lies in one, inside its frame: its text may pass the
// frame's right edge, as the frame keeps its width.
bool Stretched(const std::vector<Area>& areas, int area) {
  for (int at = area; at >= 0 && !areas[static_cast<size_t>(at)].frame; at = areas[static_cast<size_t>(at)].parent) {
    if (areas[static_cast<size_t>(at)].stretched) return true;
  }
  return false;
}

// The innermost frame that holds the area, or the area itself; -1 for none.
int FrameOf(const std::vector<Area>& areas, int area) {
  for (int at = area; at >= 0; at = areas[static_cast<size_t>(at)].parent) {
    if (areas[static_cast<size_t>(at)].frame) return at;
  }
  return -1;
}

// Which layout the PDF shows. An RTF frame keeps the height that the markup
// gives it, and LibreOffice hides what passes its bottom (pdftotext still
// reads it, below the frame), where ours grows with its text: in its layout
// a word of a frame stands in its own area inside the frame, or, when what
// stands in the frame leaves no room for another line, below the frame or
// nowhere, after the frame's words that fit. A table whose rows cells added
// made wider than what holds it LibreOffice narrows, or cuts at the edge,
// cell shadings and text apart; the table that holds it, it widens to hold
// it, but in a frame, which keeps its width, it widens its cells' text and
// not their shadings: that text passes the shadings' and the frame's right
// edge. A table nested in a cell it lays out at the
// width of its last row, each row's cells narrowed or widened in proportion,
// and what a narrowed cell holds keeps its width, past the cell's edge; a
// narrowed cell can grow too high for its page, and what passes the page is
// not shown. Its layout is no judge of the words held in such a table or in
// a narrowed cell's tables and boxes, nor of the loss of a narrowed cell's
// words: they are left to our own layout's check.
enum class Layout { kOurs, kLibreOffice };

// Checks the words of a PDF against the fills of their areas; `source`
// names the output in the failures.
void CheckAreas(const Generated& generated, const std::string& pdf, const std::string& messages, uint32_t seed,
                const std::string& source, Layout layout = Layout::kOurs) {
  std::map<std::array<int, 3>, int> colours;
  for (size_t id = 0; id < generated.areas.size(); ++id) {
    if (generated.areas[id].coloured) colours[ColourOf(static_cast<int>(id))] = static_cast<int>(id);
  }
  // The fills of each area, page by page.
  std::map<std::pair<int, int>, std::vector<test::PdfFill>> fills;
  for (const test::PdfFill& fill : test::PdfFills(pdf)) {
    if (const auto found = colours.find({fill.red, fill.green, fill.blue}); found != colours.end()) {
      fills[{found->second, fill.page}].push_back(fill);
    }
  }
  const auto in_area = [&](int area, int page, double x, double y, double margin) {
    const auto found = fills.find({area, page});
    if (found == fills.end()) return false;
    for (const test::PdfFill& fill : found->second) {
      if (Inside(fill, x, y, margin)) return true;
    }
    return false;
  };
  // Right of the area's fill, within its top and bottom.
  const auto right_of_area = [&](int area, int page, double x, double y, double margin) {
    const auto found = fills.find({area, page});
    if (found == fills.end()) return false;
    for (const test::PdfFill& fill : found->second) {
      if (x > fill.x_max - margin && y >= fill.y_min - margin && y <= fill.y_max + margin) return true;
    }
    return false;
  };
  // Below the area's fill, within its sides: past a frame's height.
  const auto below_area = [&](int area, int page, double x, double y, double margin) {
    const auto found = fills.find({area, page});
    if (found == fills.end()) return false;
    for (const test::PdfFill& fill : found->second) {
      if (x >= fill.x_min - margin && x <= fill.x_max + margin && y > fill.y_max - margin) return true;
    }
    return false;
  };
  // A word ends in "z": the pieces of a word broken over lines in a narrow
  // cell are no words of their own.
  const std::regex token("w(\\d+)z");
  const std::vector<test::PdfWord> words = test::PdfWords(pdf);
  // The number of the one word that the box holds, or -1.
  const auto single = [&](const test::PdfWord& word) {
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(word.text.begin(), word.text.end(), token); it != std::sregex_iterator();
         ++it) {
      const int n = std::stoi((*it)[1]);
      if (n < static_cast<int>(generated.word_areas.size())) numbers.push_back(n);
    }
    return numbers.size() == 1 ? numbers.front() : -1;
  };
  // For each frame, its own words: whether each passes the frame's height.
  std::map<int, std::map<int, bool>> frame_words;
  // How far down the words that stand inside each frame reach.
  std::map<int, double> frame_reach;
  for (const test::PdfWord& word : words) {
    const int n = layout == Layout::kLibreOffice ? single(word) : -1;
    const int frame = n >= 0 ? FrameOf(generated.areas, generated.word_areas[static_cast<size_t>(n)]) : -1;
    if (frame >= 0 && in_area(frame, word.page, (word.x_min + word.x_max) / 2, (word.y_min + word.y_max) / 2, 1.0)) {
      frame_reach[frame] = std::max(frame_reach[frame], word.y_max);
    }
  }
  const auto fill_of = [&](int area) -> const test::PdfFill* {
    for (auto found = fills.lower_bound({area, 0}); found != fills.end() && found->first.first == area; ++found) {
      if (!found->second.empty()) return &found->second.front();
    }
    return nullptr;
  };
  // Whether what a frame holds leaves less room than a line at its bottom:
  // the lowest of its words and of the cells in it.
  const auto full = [&](int frame) {
    const test::PdfFill* outline = fill_of(frame);
    if (outline == nullptr) return false;
    double bottom = frame_reach.contains(frame) ? frame_reach.at(frame) : outline->y_min;
    for (size_t id = 0; id < generated.areas.size(); ++id) {
      const int area = static_cast<int>(id);
      if (area == frame || FrameOf(generated.areas, area) != frame) continue;
      if (const auto found = fills.find({area, outline->page}); found != fills.end()) {
        for (const test::PdfFill& fill : found->second) bottom = std::max(bottom, fill.y_max);
      }
    }
    constexpr double kLine = 18.0;  // a line of 12-point text and the frame's inner margin
    return bottom > outline->y_max - kLine;
  };
  // Whether a word of the area, in the frame, may pass the frame's height:
  // the frame is full, and the word's cell is cut at the frame's bottom or
  // not laid out.
  const auto past_height = [&](int area, int frame) {
    if (!full(frame)) return false;
    if (area == frame) return true;
    const test::PdfFill* outline = fill_of(frame);
    const auto found = fills.find({area, outline->page});
    if (found == fills.end()) return true;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const test::PdfFill& fill) { return fill.y_max >= outline->y_max - 1.0; });
  };
  std::set<int> shown;
  int misplaced = 0;
  for (const test::PdfWord& word : words) {
    std::vector<int> numbers;
    for (auto it = std::sregex_iterator(word.text.begin(), word.text.end(), token); it != std::sregex_iterator();
         ++it) {
      const int n = std::stoi((*it)[1]);
      if (n < static_cast<int>(generated.word_areas.size())) numbers.push_back(n);
    }
    shown.insert(numbers.begin(), numbers.end());
    // Words that pdftotext joined share one box: only single words are placed.
    if (numbers.size() != 1 || misplaced > 2) continue;
    const int area = generated.word_areas[static_cast<size_t>(numbers.front())];
    if (generated.areas[static_cast<size_t>(area)].deleted) continue;
    const double x = (word.x_min + word.x_max) / 2;
    const double y = (word.y_min + word.y_max) / 2;
    const auto where = "seed " + std::to_string(seed) + " (" + source + "): " + word.text + " of area " +
                       std::to_string(area) + " on page " + std::to_string(word.page + 1);
    if (layout == Layout::kLibreOffice && LeftToOurLayout(generated.areas, area)) continue;
    const int frame = layout == Layout::kLibreOffice ? FrameOf(generated.areas, area) : -1;
    const bool stretched = layout == Layout::kLibreOffice && Stretched(generated.areas, area);
    const bool past_side = frame >= 0 && stretched && right_of_area(frame, word.page, x, y, 1.0);
    if (frame >= 0 && !past_side && !in_area(frame, word.page, x, y, 1.0)) {
      if (!below_area(frame, word.page, x, y, 1.0) || !past_height(area, frame)) {
        ADD_FAILURE() << where << " stands outside its frame " << frame << " in\n" << generated.markup;
        ++misplaced;
        continue;
      }
      if (frame == area) frame_words[frame][numbers.front()] = true;
      continue;
    }
    if (frame == area) frame_words[frame][numbers.front()] = false;
    if (generated.areas[static_cast<size_t>(area)].coloured && !in_area(area, word.page, x, y, 1.0) &&
        !(stretched && right_of_area(area, word.page, x, y, 1.0))) {
      ADD_FAILURE() << where << " stands outside its area in\n" << generated.markup;
      ++misplaced;
    }
    std::vector<int> nested;
    NestedCells(generated.areas, area, &nested);
    for (const int cell : nested) {
      if (!generated.areas[static_cast<size_t>(cell)].deleted && in_area(cell, word.page, x, y, -1.0)) {
        ADD_FAILURE() << where << " stands in area " << cell << " nested in it in\n" << generated.markup;
        ++misplaced;
        break;
      }
    }
  }
  // A word broken over the lines of a narrow cell is read down its stack;
  // a whole word is no piece, as a header's short word at the stack's place
  // on the next page of a cut row is not. A piece lacks at least the word's
  // last letter: a row cut at the page's end can part "w104" from its "z".
  std::vector<test::PdfWord> pieces;
  const std::regex whole("w\\d+z");
  std::copy_if(words.begin(), words.end(), std::back_inserter(pieces),
               [&](const test::PdfWord& word) { return !std::regex_match(word.text, whole); });
  const size_t longest_piece = ("w" + std::to_string(generated.word_areas.size())).size();
  for (const std::string& column : test::StackedPieces(pieces, longest_piece)) {
    for (auto it = std::sregex_iterator(column.begin(), column.end(), token); it != std::sregex_iterator(); ++it) {
      shown.insert(std::stoi((*it)[1]));
    }
  }
  // A cell that a column or page ends goes on at the top of the next one,
  // at another place: a word broken there ends one stack of a page and
  // begins another one of that page or the next. A cell wide enough for all
  // of a word but its "z" stacks pieces as long as the longest word less one.
  // pdftotext joins the pieces of two narrow cells side by side that stand
  // on one line ("w" and "w1" read "ww1"): each "w" after the first begins
  // a piece of its own, at its share of the box, in the stack nearest there.
  std::map<std::pair<int, long>, std::map<double, std::string>> page_stacks;
  std::vector<test::PdfWord> joined_parts;
  for (const test::PdfWord& piece : pieces) {
    if (piece.text.size() <= longest_piece && piece.text.find('w', 1) == std::string::npos) {
      page_stacks[{piece.page, std::lround(piece.x_min * 2)}][piece.y_min] += piece.text;
      continue;
    }
    for (size_t from = 0; from < piece.text.size();) {
      const size_t next = std::min(piece.text.find('w', from + 1), piece.text.size());
      test::PdfWord part = piece;
      part.text = piece.text.substr(from, next - from);
      part.x_min = piece.x_min +
                   (piece.x_max - piece.x_min) * static_cast<double>(from) / static_cast<double>(piece.text.size());
      if (part.text.size() <= longest_piece) joined_parts.push_back(part);
      from = next;
    }
  }
  for (const test::PdfWord& part : joined_parts) {
    long place = std::lround(part.x_min * 2);
    constexpr long kNear = 6;  // three points, in the half points of the places
    for (auto it = page_stacks.lower_bound({part.page, place - kNear});
         it != page_stacks.end() && it->first.first == part.page && it->first.second <= place + kNear; ++it) {
      place = it->first.second;
      break;
    }
    page_stacks[{part.page, place}][part.y_min] += part.text;
  }
  std::vector<std::pair<int, std::string>> tails;  // page, the stack's last pieces
  std::vector<std::pair<int, std::string>> heads;  // page, its first pieces
  for (const auto& [place, stack] : page_stacks) {
    std::string text;
    for (const auto& [y, piece] : stack) text += piece;
    constexpr size_t kReach = 8;  // more than a word's letters
    tails.emplace_back(place.first, text.substr(text.size() - std::min(text.size(), kReach)));
    heads.emplace_back(place.first, text.substr(0, kReach));
  }
  for (const auto& [tail_page, tail] : tails) {
    for (const auto& [head_page, head] : heads) {
      if (head_page != tail_page && head_page != tail_page + 1) continue;
      const std::string joined = tail + head;
      for (auto it = std::sregex_iterator(joined.begin(), joined.end(), token); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<size_t>(it->position());
        if (at < tail.size() && at + static_cast<size_t>(it->length()) > tail.size()) shown.insert(std::stoi((*it)[1]));
      }
    }
  }
  // Or from the text that the pages draw, blanks left out.
  const test::ToolResult raw = test::RunTool("pdftotext", {"-raw", pdf, pdf + ".txt"});
  EXPECT_EQ(raw.exit_code, 0) << raw.output;
  std::string drawn;
  for (const char c : test::ReadFile(pdf + ".txt")) {
    if (!std::isspace(static_cast<unsigned char>(c))) drawn += c;
  }
  for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), token); it != std::sregex_iterator(); ++it) {
    shown.insert(std::stoi((*it)[1]));
  }
  // LibreOffice's narrowed cells stand a few letters a line, and the header
  // or footer that holds them grows past the height that it lets one take:
  // it hides the rest, even the words after them that no narrowed cell holds.
  // For each header and footer, the first word of a narrowed cell in it.
  std::map<int, size_t> narrowed_from;
  for (size_t n = 0; layout == Layout::kLibreOffice && n < generated.word_areas.size(); ++n) {
    const int area = generated.word_areas[n];
    const int furniture = FurnitureOf(generated.areas, area);
    if (furniture >= 0 && InNarrowedCell(generated.areas, area)) narrowed_from.try_emplace(furniture, n);
  }
  const bool told = NamesALoss(messages);
  // Each word stands on its page, and one of the body's flow written after
  // the columns were set in its column, or a loss is told. The pages are A4
  // with margins of 20 millimetres; LibreOffice's columns are its own.
  constexpr double kPageWidth = 595.28;
  constexpr double kBodyLeft = 56.69;
  constexpr double kColumnWidth = 224.0;
  constexpr double kColumnGap = 33.9;
  int astray = 0;
  for (const test::PdfWord& word : words) {
    const int n = single(word);
    if (n < 0 || told || astray > 2) continue;
    const int area = generated.word_areas[static_cast<size_t>(n)];
    const auto where = "seed " + std::to_string(seed) + " (" + source + "): " + word.text + " of area " +
                       std::to_string(area) + " on page " + std::to_string(word.page + 1);
    if (word.x_min < -1.0 || word.x_max > kPageWidth + 1.0) {
      ADD_FAILURE() << where << " stands off its page, at " << word.x_min << " to " << word.x_max
                    << ", with no word of a loss in\n"
                    << generated.markup;
      ++astray;
      continue;
    }
    if (layout != Layout::kOurs || generated.columns_from < 0 || n < generated.columns_from ||
        FrameOf(generated.areas, area) >= 0 || FurnitureOf(generated.areas, area) >= 0) {
      continue;
    }
    bool in_column = false;
    for (const double left : {kBodyLeft, kBodyLeft + kColumnWidth + kColumnGap}) {
      in_column = in_column || (word.x_min >= left - 1.0 && word.x_max <= left + kColumnWidth + 1.0);
    }
    if (!in_column) {
      ADD_FAILURE() << where << " stands outside the columns, at " << word.x_min << " to " << word.x_max
                    << ", with no word of a loss in\n"
                    << generated.markup;
      ++astray;
    }
  }
  for (size_t n = 0; n < generated.word_areas.size(); ++n) {
    const int area = generated.word_areas[n];
    if (generated.areas[static_cast<size_t>(area)].deleted || shown.contains(static_cast<int>(n))) continue;
    if (layout == Layout::kLibreOffice &&
        (LeftToOurLayout(generated.areas, area) || InNarrowedCell(generated.areas, area))) {
      continue;
    }
    if (const auto found = narrowed_from.find(FurnitureOf(generated.areas, area));
        found != narrowed_from.end() && n > found->second) {
      continue;
    }
    if (const int frame = layout == Layout::kLibreOffice ? FrameOf(generated.areas, area) : -1;
        frame >= 0 && past_height(area, frame)) {
      if (frame == area) frame_words[frame][static_cast<int>(n)] = true;
      continue;
    }
    EXPECT_TRUE(told) << "seed " << seed << " (" << source << "): w" << n << " of area " << area << " ("
                      << generated.areas[static_cast<size_t>(area)].width
                      << " twips wide in the RTF) is lost without a word in\n"
                      << generated.markup;
    if (!told) break;
  }
  // What passes a frame's height comes after what fits.
  for (const auto& [frame, placed] : frame_words) {
    int past = -1;
    for (const auto& [n, below] : placed) {
      if (below && past < 0) past = n;
      EXPECT_FALSE(!below && past >= 0) << "seed " << seed << " (" << source << "): w" << n << " stands in frame "
                                        << frame << " after w" << past << ", which passes its height, in\n"
                                        << generated.markup;
    }
  }
}

uint32_t Seeds(uint32_t in_suite) {
  const char* more = std::getenv("VEXO_AREA_SEEDS");
  return more != nullptr && std::atoi(more) > 0 ? static_cast<uint32_t>(std::atoi(more)) : in_suite;
}

uint32_t FirstSeed() {
  const char* first = std::getenv("VEXO_AREA_FIRST_SEED");
  return first != nullptr && std::atoi(first) > 0 ? static_cast<uint32_t>(std::atoi(first)) : 1;
}

void CheckPdfSeeds(bool widths, Columns columns = Columns::kOne) {
  test::TempFolder folder;
  for (uint32_t seed = FirstSeed(); seed < FirstSeed() + Seeds(40); ++seed) {
    const Generated generated = AreaGenerator(seed, true, widths, columns).Make();
    const std::string in = folder.Write("in.txt", generated.markup);
    const Conversion run = Convert(in, folder / "out.pdf");
    ASSERT_EQ(run.exit_code, 0) << "seed " << seed << ": " << run.messages;
    CheckAreas(generated, folder / "out.pdf", run.messages, seed, "PDF");
  }
}

// Runs the documents of the seeds through our RTF and LibreOffice's layout.
void CheckRtfOfSeeds(const std::vector<uint32_t>& seeds, bool widths = false, Columns columns = Columns::kOne) {
  test::TempFolder folder;
  std::vector<Generated> generated;
  std::vector<std::string> rtfs;
  std::vector<std::string> messages;
  for (const uint32_t seed : seeds) {
    generated.push_back(AreaGenerator(seed, false, widths, columns).Make());
    const std::string in = folder.Write("in.txt", generated.back().markup);
    const Conversion run = Convert(in, folder / "out.rtf");
    ASSERT_EQ(run.exit_code, 0) << "seed " << seed << ": " << run.messages;
    rtfs.push_back(test::ReadFile(folder / "out.rtf"));
    messages.push_back(run.messages);
  }
  // One LibreOffice run lays every document out.
  test::RtfReadBackAll(folder, rtfs, "pdf", "pdf");
  for (size_t i = 0; i < generated.size(); ++i) {
    CheckAreas(generated[i], folder / ("text/doc" + std::to_string(i) + ".pdf"), messages[i], seeds[i], "RTF",
               Layout::kLibreOffice);
  }
}

// The first seeds, or those that the environment names.
std::vector<uint32_t> SuiteSeeds() {
  std::vector<uint32_t> seeds;
  for (uint32_t seed = FirstSeed(); seed < FirstSeed() + Seeds(40); ++seed) seeds.push_back(seed);
  return seeds;
}

TEST(MarkupAreas, EveryWordOfGeneratedTablesFramesAndBoxesStandsInItsOwnAreaInThePdf) { CheckPdfSeeds(false); }

TEST(MarkupAreas, EveryWordOfGeneratedTablesFramesAndBoxesStandsInItsOwnAreaInLibreOfficesLayoutOfTheRtf) {
  CheckRtfOfSeeds(SuiteSeeds());
}

// 434 and 444 cut a row at the page's end between a word's fourth letter and
// its "z"; 1055's header holds cells that LibreOffice narrows.
TEST(MarkupAreas, WordsThatLibreOfficePartsOverPagesOrHidesInAHeaderGrownByNarrowedCellsAreJudgedRightly) {
  CheckRtfOfSeeds({434, 444, 1055});
}

// Widths set on the cells of tables in cells, 500 millimetres among them,
// keep each table in its cell in both outputs.
TEST(MarkupAreas, WidthsSetInTheCellsOfNestedTablesKeepEveryWordInItsOwnAreaInBothOutputs) {
  CheckPdfSeeds(true);
  CheckRtfOfSeeds(SuiteSeeds(), true);
}

// An RTF section's columns hold the whole section: the tables of a body in
// columns, nested ones too, stand in their column.
TEST(MarkupAreas, EveryWordOfTheTablesOfABodyInColumnsStandsInItsOwnAreaInThePdf) {
  CheckPdfSeeds(false, Columns::kFromTop);
}

TEST(MarkupAreas, EveryWordOfTheTablesOfABodyInColumnsStandsInItsOwnAreaInLibreOfficesLayoutOfTheRtf) {
  CheckRtfOfSeeds(SuiteSeeds(), false, Columns::kFromTop);
}

// Columns set after tables begin below them in the PDF: what follows, nested
// tables that added cells widened among it, stands in its column.
TEST(MarkupAreas, EveryWordAfterColumnsSetBelowTablesStandsInItsOwnAreaAndColumnInThePdf) {
  CheckPdfSeeds(false, Columns::kLate);
  CheckPdfSeeds(true, Columns::kLate);
}

TEST(MarkupAreas, EveryWordAfterColumnsSetBelowTablesStandsInItsOwnAreaInLibreOfficesLayoutOfTheRtf) {
  CheckRtfOfSeeds(SuiteSeeds(), false, Columns::kLate);
}

}  // namespace
}  // namespace vexo
