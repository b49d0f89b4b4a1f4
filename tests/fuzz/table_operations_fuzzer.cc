// Runs a sequence of table operations that outside bytes choose on the layout
// library: tables made in the body and nested in cells, cells and rows added,
// cells and rows deleted, widths set, words written, tables ended. A model
// follows each row's cells: after every operation each cell stands at its
// place in the row, knows that place, and starts where the one before it
// ends, as the rows were made; the row's width is the sum of its cells'.
// Then the document is laid out and written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  std::vector<std::vector<const CPdfTableCell*>> rows;  // the model
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "the model and the table differ: %s\n", what);
  std::abort();
}

// The model's cells, in their places, knowing them, edge to edge.
void Check(const OpenTable& open) {
  const CPdfTable& table = *open.table;
  if (table.GetRowCount() != static_cast<int>(open.rows.size())) Fail("rows");
  for (size_t r = 0; r < open.rows.size(); ++r) {
    const auto& cells = open.rows[r];
    const int row = static_cast<int>(r);
    if (table.GetCellCount(row) != static_cast<int>(cells.size())) Fail("cells");
    int64_t width = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
      const CPdfTableCell* cell = table.GetCell(row, static_cast<int>(c));
      if (cell != cells[c]) Fail("cell");
      if (cell->GetPosition() != CellPosition{static_cast<int>(c), row}) Fail("position");
      const PdfBox box = cell->GetRect();
      width += int64_t{box.right} - box.left;
      // Edges held at the layout's bound end where the bound holds them.
      if (c > 0 && box.left < kMaxLayoutTwips && box.left != cells[c - 1]->GetRect().right) Fail("edge");
    }
    const int64_t kept = table.GetRowWidth(static_cast<int>(cells.size()), row);
    if (!cells.empty() && kept != std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)) Fail("width");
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
  int words = 0;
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
        OpenTable made{table, {}};
        for (int r = 0; r < table->GetRowCount(); ++r) {
          made.rows.emplace_back();
          for (int c = 0; c < table->GetCellCount(r); ++c) made.rows.back().push_back(table->GetCell(r, c));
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
        }
        break;
      case 2:
        if (top == nullptr || top->rows.size() >= 16) break;
        if (top->table->AddRow(-1, -1) == 1) {
          top->rows.emplace_back();
          const int last = top->table->GetRowCount() - 1;
          for (int c = 0; c < top->table->GetCellCount(last); ++c) {
            top->rows.back().push_back(top->table->GetCell(last, c));
          }
        }
        break;
      case 3:
        if (!pick()) break;
        if (top->table->DeleteCell(column, row, 2) == 1) {
          auto& cells = top->rows[static_cast<size_t>(row)];
          cells.erase(cells.begin() + column);
        }
        column = 0;
        break;
      case 4:
        if (top == nullptr || top->rows.empty()) break;
        row = bytes.Next(static_cast<int>(top->rows.size()));
        if (top->table->DeleteRow(row) == 1) top->rows.erase(top->rows.begin() + row);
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
        const std::string word = "w" + std::to_string(words++) + " ";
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(data, size);
  return 0;
}
