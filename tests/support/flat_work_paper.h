// A work paper in the flat arrangement: a template whose "FlatHeader"
// property stone names the columns, one "Fields" property stone per row with
// the row's values, and the tag stone that lays a row out in the document.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"

namespace vexo::test {

using Properties = std::vector<std::pair<std::string, std::string>>;

// A property stone (format 5) holding the properties with their texts (no
// markup characters), as a project's property stone file gives them.
inline CFormatWorker* MakePropertyStone(CAddOnManager& registry, const Properties& properties) {
  CFormatWorker* stone = registry.CreateFormatWorker(5, 1);
  std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PropStoneFile><PropStone><Properties PropGroup=\"0\">";
  for (const auto& [name, value] : properties) {
    file += "<Property InternalName=\"" + name +
            "\" Property=\"-1\" PropertyType=\"1\" PropertyFunction=\"0\" ValueType=\"200\" ValueValue=\"" + value +
            "\"/>";
  }
  stone->SetData(file + "</Properties></PropStone></PropStoneFile>\n");
  stone->SetCopyType(0);
  return stone;
}

// The element ID of the field in column `column` of row `row`.
inline std::string FlatCellID(int row, int column) {
  return "Cell" + std::to_string(column) + "/" + std::to_string(row);
}

// `rows` rows of `columns` fields (at most 10) after the icon column:
// "Artikel", then "Wert 2" and on, each field tagged in the document. The header
// gives widths, the row icon (base 100) and the icon of column 2 (base
// 200); a row gives its own width only for column 1, so the others take the
// header's.
inline std::string FlatWorkPaper(CAddOnManager& registry, int rows, int columns = 5) {
  CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
  paper->SetName("FlatList");
  paper->SetComment("Die Preisliste flach");
  paper->SetTagProperty("FlatList");
  paper->SetData("Preise<p>#ROW#");
  std::string layout;
  for (int n = 1; n <= columns; ++n) {
    char token[32];
    std::snprintf(token, sizeof token, "$$COLUMN%02d", n);
    layout += std::string(token) + (n < columns ? "<tab>" : "<p>");
  }
  CFormatWorker* tag = registry.CreateFormatWorker(3, 1);
  tag->SetName("FlatRow");
  tag->SetData(layout + "#ROW#");
  tag->SetCopyType(0);
  tag->SetTokenToReplace("#ROW#");
  paper->AddChildWorker(tag);

  Properties header{{"Name", "FlatHeader"}, {"ColumnCount", std::to_string(columns + 1)},
                    {"Column0Icon", "100"}, {"Column0Width", "40"},
                    {"Column1", "Artikel"}, {"Column1Width", "90"},
                    {"Column2Icon", "200"}, {"Column2Alignment", "1"}};
  for (int n = 2; n <= columns; ++n) {
    header.emplace_back("Column" + std::to_string(n), "Wert " + std::to_string(n));
    header.emplace_back("Column" + std::to_string(n) + "Width", "60");
  }
  paper->AddChildWorker(MakePropertyStone(registry, header));

  for (int row = 0; row < rows; ++row) {
    Properties fields{{"Name", "Fields"},     {"ColumnCount", std::to_string(columns + 1)},
                      {"Column0Icon", "100"}, {"Column1", "A-" + std::to_string(row)},
                      {"Column1Width", "70"}, {"Column2Icon", "200"}};
    for (int n = 2; n <= columns; ++n) {
      fields.emplace_back("Column" + std::to_string(n), std::to_string(row) + "," + std::to_string(n) + "0");
    }
    for (int n = 1; n <= columns; ++n) {
      fields.emplace_back("Column" + std::to_string(n) + "ElementID", FlatCellID(row, n));
    }
    paper->AddChildWorker(MakePropertyStone(registry, fields));
  }
  std::string text;
  paper->SaveToString(text);
  registry.ReleaseFormatWorker(paper);
  return text;
}

}  // namespace vexo::test
