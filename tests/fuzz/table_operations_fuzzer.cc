// Runs a sequence of table operations that outside bytes choose on the layout
// library: tables made in the body and nested in cells, cells and rows added,
// cells and rows deleted, widths set, words written, tables ended. A model
// follows each row's cells: after every operation each cell stands at its
// place in the row, knows that place, and starts where the one before it
// ends, as the rows were made; the row's width is the sum of its cells'.
// Then the document is laid out and written, and each word that the pages
// show stands between the left and right edges of the area it was written
// to; every word of an area that stands is shown, unless the document tells
// that it left text out or an area holds more than it shows or passes the
// body's edges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_layout.h"

namespace {

using namespace vexo::pdf;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool Done() const { return at_ >= size_; }
  int Next(int below) { return at_ < size_ ? data_[at_++] % below : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct OpenTable {
  CPdfTable* table;
  const CPdfTextArea* host;
  std::vector<std::vector<const CPdfTableCell*>> rows;  // the model
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "table operations: %s\n", what);
  std::abort();
}

// The model's cells, in their places, knowing them, edge to edge.
void Check(const OpenTable& open) {
  const CPdfTable& table = *open.table;
  if (table.GetRowCount() != static_cast<int>(open.rows.size())) Fail("the model and the table differ in rows");
  for (size_t r = 0; r < open.rows.size(); ++r) {
    const auto& cells = open.rows[r];
    const int row = static_cast<int>(r);
    if (table.GetCellCount(row) != static_cast<int>(cells.size())) Fail("the model and the table differ in cells");
    int64_t width = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
      const CPdfTableCell* cell = table.GetCell(row, static_cast<int>(c));
      if (cell != cells[c]) Fail("the model and the table differ in a cell");
      if (cell->GetPosition() != CellPosition{static_cast<int>(c), row}) Fail("a cell does not know its place");
      const PdfBox box = cell->GetRect();
      width += int64_t{box.right} - box.left;
      // Edges held at the layout's bound end where the bound holds them.
      if (c > 0 && box.left < kMaxLayoutTwips && box.left != cells[c - 1]->GetRect().right)
        Fail("a cell does not start where the one before it ends");
    }
    const int64_t kept = table.GetRowWidth(static_cast<int>(cells.size()), row);
    if (!cells.empty() && kept != std::clamp<int64_t>(width, INT32_MIN, INT32_MAX))
      Fail("the row width is not the sum of its cells");
  }
}

// The areas that words are written to: the body and cells. A cell's tables
// are its children; deleting the cell deletes them too.
class Areas {
 public:
  explicit Areas(const CPdfTextArea* body) { IdOf(body); }
  int IdOf(const CPdfTextArea* area) {
    const auto [found, made] = ids_.try_emplace(area, static_cast<int>(areas_.size()));
    if (made) areas_.push_back({area, -1, false, {}});
    return found->second;
  }
  // The cells of a table made in `host` belong to it.
  void Adopt(const CPdfTextArea* host, const CPdfTextArea* cell) {
    const int parent = IdOf(host);
    const int child = IdOf(cell);
    areas_[static_cast<size_t>(child)].parent = parent;
    areas_[static_cast<size_t>(parent)].children.push_back(child);
  }
  void Delete(const CPdfTextArea* area) {
    const auto found = ids_.find(area);
    if (found != ids_.end()) Delete(found->second);
  }
  [[nodiscard]] bool Stands(int id) const { return !areas_[static_cast<size_t>(id)].deleted; }
  [[nodiscard]] const CPdfTextArea* Area(int id) const { return areas_[static_cast<size_t>(id)].area; }
  // Whether some area that stands holds more than it shows, or passes the
  // edges of the body: flowing that on to further pages, and keeping cells
  // on the page, are the caller's part.
  [[nodiscard]] bool AnyOverflows() const {
    const PdfBox body = areas_.front().area->GetRect();
    for (const Entry& entry : areas_) {
      if (entry.deleted) continue;
      const PdfBox box = entry.area->GetRect();
      if (entry.area->IsOverflowing() || entry.area->IsPageOverflowing() || box.left < body.left ||
          box.right > body.right || box.bottom < body.bottom || box.top > body.top) {
        return true;
      }
    }
    return false;
  }

 private:
  struct Entry {
    const CPdfTextArea* area;
    int parent;
    bool deleted;
    std::vector<int> children;
  };
  // A deleted area's address may come back for a new one: it is forgotten.
  void Delete(int id) {
    Entry& entry = areas_[static_cast<size_t>(id)];
    if (entry.deleted) return;
    entry.deleted = true;
    ids_.erase(entry.area);
    for (const int child : entry.children) Delete(child);
  }
  std::map<const CPdfTextArea*, int> ids_;
  std::vector<Entry> areas_;
};

// More than the widest word written, "w399z ", takes in 12-point Helvetica.
constexpr int kWordWidth = 1200;

// Reads the text that the saved pages show: each "x y Tm" and the
// "(text) Tj" behind it. The file is written without compression. A cell
// narrower than a word breaks it over lines; no piece is a word of its own.
void CheckWords(const CPdfDocument& document, const Areas& areas, const std::vector<int>& word_areas) {
  const uint8_t* data = nullptr;
  const size_t size = document.GetOutput(&data);
  const std::string file(reinterpret_cast<const char*>(data), size);
  static const std::regex shown("1\\.0000 0\\.0000 0\\.0000 1\\.0000 (-?[0-9.]+) -?[0-9.]+ Tm\n\\(([^)]*)\\) Tj");
  static const std::regex word("w([0-9]+)z");
  std::vector<bool> seen(word_areas.size(), false);
  const auto read = [&](double x, const std::string& text) {
    for (auto w = std::sregex_iterator(text.begin(), text.end(), word); w != std::sregex_iterator(); ++w) {
      const size_t n = std::strtoul((*w)[1].str().c_str(), nullptr, 10);
      if (n >= word_areas.size()) Fail("a word that was not written");
      seen[n] = true;
      const int id = word_areas[n];
      if (!areas.Stands(id)) Fail("a word of a deleted area is shown");
      const PdfBox box = areas.Area(id)->GetRect();
      // A line starts inside its area; the writer rounds to 1/10000 point.
      if (x < box.left - 1 || x > box.right + 1) Fail("a word stands outside its area");
    }
  };
  for (auto it = std::sregex_iterator(file.begin(), file.end(), shown); it != std::sregex_iterator(); ++it) {
    read(std::strtod((*it)[1].str().c_str(), nullptr) * 20, (*it)[2].str());
  }
  if (!document.GetMessages().empty() || areas.AnyOverflows()) return;
  for (size_t n = 0; n < word_areas.size(); ++n) {
    // An area narrower than a word breaks it over lines: only wider ones
    // show their words whole.
    const int id = word_areas[n];
    if (!seen[n] && areas.Stands(id) && areas.Area(id)->GetTextWidth() >= kWordWidth) {
      Fail("a word is lost without a message");
    }
  }
}

void Run(const uint8_t* data, size_t size) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("VexoFuzz");
  if (document == nullptr) return;
  document->SetCompression(0);
  document->CreatePage(1, 11905, 16837, 0);
  document->SetFontWithSize("Helvetica", 12, 1252);
  CPdfTextArea* body = document->GetPage(1)->GetBodyArea();
  if (body == nullptr) return;
  std::vector<OpenTable> open;
  Bytes bytes(data, size);
  Areas areas(body);
  std::vector<int> word_areas;  // word n was written to this area
  // The cell that the next table or word goes into, of the innermost table.
  int row = 0;
  int column = 0;
  for (int step = 0; step < 400 && !bytes.Done(); ++step) {
    const int op = bytes.Next(10);
    OpenTable* top = open.empty() ? nullptr : &open.back();
    const auto pick = [&] {
      if (top == nullptr || top->rows.empty()) return false;
      row = bytes.Next(static_cast<int>(top->rows.size()));
      const auto& cells = top->rows[static_cast<size_t>(row)];
      if (cells.empty()) return false;
      column = bytes.Next(static_cast<int>(cells.size()));
      return true;
    };
    const auto target = [&]() -> CPdfTextArea* {
      if (top == nullptr) return body;
      if (static_cast<size_t>(row) >= top->rows.size() ||
          static_cast<size_t>(column) >= top->rows[static_cast<size_t>(row)].size())
        return nullptr;
      return top->table->GetCell(row, column);
    };
    switch (op) {
      case 0: {
        if (open.size() >= 4) break;
        CPdfTextArea* area = target();
        if (area == nullptr) break;
        const int rows = 1 + bytes.Next(4);
        const int columns = 1 + bytes.Next(4);
        int id = -1;
        CPdfTable* table = document->CreateTable(1, rows, columns, area->GetTextLeft(), area->GetTextTop(),
                                                 std::max(0, area->GetTextWidth()) / columns, 280, &id);
        if (table == nullptr) break;
        area->InsertTable(table);
        OpenTable made{table, area, {}};
        for (int r = 0; r < table->GetRowCount(); ++r) {
          made.rows.emplace_back();
          for (int c = 0; c < table->GetCellCount(r); ++c) {
            made.rows.back().push_back(table->GetCell(r, c));
            areas.Adopt(area, table->GetCell(r, c));
          }
        }
        open.push_back(std::move(made));
        row = 0;
        column = 0;
        break;
      }
      case 1:
        // A cell comes in front of the one addressed.
        if (!pick() || top->rows[static_cast<size_t>(row)].size() >= 64) break;
        if (top->table->AddCell(column, row, 2) == 1) {
          auto& cells = top->rows[static_cast<size_t>(row)];
          cells.insert(cells.begin() + column, top->table->GetCell(row, column));
          areas.Adopt(top->host, top->table->GetCell(row, column));
        }
        break;
      case 2:
        if (top == nullptr || top->rows.size() >= 16) break;
        if (top->table->AddRow(-1, -1) == 1) {
          top->rows.emplace_back();
          const int last = top->table->GetRowCount() - 1;
          for (int c = 0; c < top->table->GetCellCount(last); ++c) {
            top->rows.back().push_back(top->table->GetCell(last, c));
            areas.Adopt(top->host, top->table->GetCell(last, c));
          }
        }
        break;
      case 3:
        if (!pick()) break;
        if (const CPdfTableCell* doomed = top->table->GetCell(row, column);
            top->table->DeleteCell(column, row, 2) == 1) {
          auto& cells = top->rows[static_cast<size_t>(row)];
          cells.erase(cells.begin() + column);
          areas.Delete(doomed);
        }
        column = 0;
        break;
      case 4:
        if (top == nullptr || top->rows.empty()) break;
        row = bytes.Next(static_cast<int>(top->rows.size()));
        if (const auto doomed = top->rows[static_cast<size_t>(row)]; top->table->DeleteRow(row) == 1) {
          top->rows.erase(top->rows.begin() + row);
          for (const CPdfTableCell* cell : doomed) areas.Delete(cell);
        }
        row = 0;
        column = 0;
        break;
      case 5:
      case 6: {
        // Widths set one after the other along a row, or one alone.
        if (!pick()) break;
        const int mode = bytes.Next(3);
        const int width = bytes.Next(64) * 200;
        if (op == 6) {
          const CPdfTable::WidthsInOrder in_order(*top->table);
          top->table->SetCellWidth(column, row, width, mode);
          const int next = column + 1;
          if (next < top->table->GetCellCount(row)) top->table->SetCellWidth(next, row, width, mode);
        } else {
          top->table->SetCellWidth(column, row, width, mode);
        }
        break;
      }
      case 7:
        // The cell that the next table or word goes into.
        pick();
        break;
      case 8: {
        CPdfTextArea* area = target();
        if (area == nullptr) break;
        const std::string word = "w" + std::to_string(word_areas.size()) + "z ";
        word_areas.push_back(areas.IdOf(area));
        area->AddText(word.c_str());
        break;
      }
      default:
        if (top == nullptr) break;
        top->table->EndTable();
        Check(*top);
        open.pop_back();
        row = 0;
        column = 0;
        break;
    }
    if (!open.empty()) Check(open.back());
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    Check(*it);
    it->table->EndTable();
  }
  document->Save();
  CheckWords(*document, areas, word_areas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(data, size);
  return 0;
}
