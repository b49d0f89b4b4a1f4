// The table tag: a bundle of table commands run in a fixed order.
#include "convert/tag/tag_convert_worker.h"

namespace vexo {

namespace {

constexpr const char* kCellFormats[] = {
    "cellwidth=", "rowheight=", "borderwidth=", "bordercolor=", "rowposition=", "cellcolor=", "valign="};

bool HasCellFormat(const CTagAttributes& tag) {
  for (const char* name : kCellFormats) {
    if (tag.Has(name)) return true;
  }
  return false;
}

// Gives 1 or 0 for a flag that is set and -1 when the tag does not speak of it, so that the caller
// leaves the row as it is. The name with its "=" is asked first because the bare word also stands
// within it: "header=0" holds "header" and would otherwise count as 1.
int32_t Flag(const CTagAttributes& tag, const char* name, const char* word) {
  if (tag.Has(name)) return ParseInteger(tag.Part(name)) != 0 ? 1 : 0;
  return tag.HasWord(word) ? 1 : -1;
}

}  // namespace

// The steps share r and c, which start at the current cell and follow "rowcol=" and "addrow", so
// one tag can move to a cell and format it. The current table is asked for anew at each step:
// steps before "create=" act on the table that was current, those behind it on the new one once it
// is made.
bool CTagConvertWorker::OnTable(const CTagAttributes& tag, const CTagRecord&) {
  if (!Output()) return true;
  CConvertWorkerTo* out = output();
  int32_t r = out->GetCurrentRow();
  int32_t c = out->GetCurrentColumn();
  const bool create = tag.Has("create=");
  if (create || out->GetCurrentTable() < 0) out->SetCurrentRow(-1);
  if (tag.Has("rowcol=")) {
    const std::string value = tag.Whole("rowcol=");
    const std::string row = CommaPart(value, 0);
    const std::string column = CommaPart(value, 1);
    // "skip" moves one on from the current place: with the current column at 2, "rowcol=3,skip"
    // gives row 3 and column 3. The word is searched for, not compared, since an unquoted value at
    // the end of a tag still carries the ">".
    if (ContainsNoCase(row, "skip")) {
      r = out->GetCurrentRow() + 1;
      out->SetCurrentRow(r);
    } else {
      r = ParseInteger(row);
    }
    if (ContainsNoCase(column, "skip")) {
      c = out->GetCurrentColumn() + 1;
      out->SetCurrentColumn(c);
    } else {
      c = ParseInteger(column);
    }
    out->SetCurrentCell(out->GetCurrentTable(), r, c, 1);
    // A tag that names a cell only to format it leaves the cell's font alone.
    if (!HasCellFormat(tag)) out->ApplyCurrentFont();
    out->SetCurrentColumn(c);
    out->SetCurrentRow(r);
  }
  if (tag.HasWord("addcell")) out->AddCell(out->GetCurrentTable(), r, c);
  if (tag.HasWord("addrow")) {
    int32_t rows = 1;
    int32_t columns = 1;
    // The size is read before the row is added, so a table of 3 rows goes on at row 4, column 1. r
    // and c move there too, and the formats further down reach the new row; if either call fails,
    // nothing moves.
    if (out->GetTableSize(out->GetCurrentTable(), rows, columns) && out->AddRow(out->GetCurrentTable(), 1, 1)) {
      out->SetCurrentRow(rows + 1);
      out->SetCurrentColumn(1);
      r = out->GetCurrentRow();
      c = out->GetCurrentColumn();
      out->SetCurrentCell(out->GetCurrentTable(), r, c, 1);
      out->ApplyCurrentFont();
    }
  }
  if (const int32_t header = Flag(tag, "header=", "header"); header >= 0) {
    out->SetHeaderRow(out->GetCurrentTable(), r, c, header);
  }
  if (const int32_t keep = Flag(tag, "keeprow=", "keeprow"); keep >= 0) {
    out->SetKeepRow(out->GetCurrentTable(), r, c, keep);
  }
  if (create) {
    out->SetIndents(0, 0, 0);
    out->SetAlignment(static_cast<int32_t>(StyleAlignment::kLeft));
    const int32_t rows = ParseInteger(tag.Part("create=", 0));
    const int32_t columns = ParseInteger(tag.Part("create=", 1));
    const int32_t id = out->CreateTable(rows, columns);
    if (id >= 0) {
      out->SetCurrentTable(id);
      out->SetCurrentRow(1);
      out->SetCurrentColumn(1);
    } else if (const std::string refusal = out->TableRefusal(); !refusal.empty()) {
      // The text goes on where it stands; the caller learns why the table is missing, once for each reason.
      AddMessageOnce(messages, refusal);
    } else {
      AddMessageOnce(messages, "a table of " + std::to_string(rows) + " rows and " + std::to_string(columns) +
                                   " columns cannot be made");
    }
  }
  if (tag.Has("rowheight=")) out->SetRowHeight(out->GetCurrentTable(), r, c, Length(tag, "rowheight=", 0), -1);
  if (tag.Has("cellwidth=")) {
    const std::string value = tag.Part("cellwidth=");
    // An empty value or "-1" is handed on as -1 itself and is not read as a length in unit_.
    const int32_t width = (value.empty() || value == "-1") ? -1 : ParseLength(value, unit_);
    out->SetCellWidth(out->GetCurrentTable(), r, c, width, -1);
  }
  if (tag.Has("borderwidth=")) {
    int32_t widths[4];
    for (int i = 0; i < 4; ++i) {
      widths[i] = ParseLength(tag.Part("borderwidth=", i), unit_);
      if (widths[i] == -1) widths[i] = 0;
    }
    out->SetCellBorderWidth(out->GetCurrentTable(), r, c, widths[0], widths[1], widths[2], widths[3]);
  }
  if (tag.Has("rotate=")) {
    const std::string value = tag.Part("rotate=");
    int32_t kind = 0;
    if (ContainsNoCase(value, "topbottom")) kind = 1;
    if (ContainsNoCase(value, "bottomtop")) kind = 2;
    out->SetCellRotation(out->GetCurrentTable(), r, c, kind);
  }
  if (tag.Has("bordercolor=")) {
    const std::string value = tag.Whole("bordercolor=");
    const int parts = CommaPartCount(value);
    // The commas inside one RGB( or CMYK( value would count as parts, so such a value is one color
    // for all four sides: "RGB(1,2,3)" has three parts but names one color.
    if (parts <= 1 || ContainsNoCase(value, "RGB(") || ContainsNoCase(value, "CMYK(")) {
      const CColorValue color = ParseColor(value);
      out->SetCellBorderColor(out->GetCurrentTable(), r, c, color, color, color, color);
    } else {
      CColorValue sides[4];
      for (int i = 0; i < 4; ++i) sides[i] = CColorValue(ParseColor(CommaPart(value, i)).ToRGB());
      out->SetCellBorderColor(out->GetCurrentTable(), r, c, sides[0], sides[1], sides[2], sides[3]);
    }
  }
  if (tag.Has("cellcolor=")) out->SetCellColor(out->GetCurrentTable(), r, c, ParseColor(tag.Whole("cellcolor=")));
  if (tag.Has("rowposition=")) out->SetRowPosition(out->GetCurrentTable(), r, Length(tag, "rowposition=", 0));
  if (tag.Has("cellmargin=")) {
    int32_t margins[4];
    for (int i = 0; i < 4; ++i) margins[i] = ParseLength(tag.Part("cellmargin=", i), unit_);
    out->SetCellMargin(out->GetCurrentTable(), r, c, margins[0], margins[1], margins[2], margins[3]);
  }
  if (tag.Has("valign=")) {
    const std::string value = tag.Part("valign=");
    // A value with none of the three words counts as top.
    int32_t kind = 3;
    if (ContainsNoCase(value, "top")) {
      kind = 3;
    } else if (ContainsNoCase(value, "middle")) {
      kind = 1;
    } else if (ContainsNoCase(value, "bottom")) {
      kind = 2;
    }
    out->SetCellVerticalAlignment(out->GetCurrentTable(), r, c, kind);
  }
  // The formats above run first, so they reach the cell at r and c before it is deleted or split.
  if (tag.HasWord("delete")) out->DeleteCell(out->GetCurrentTable(), r, c);
  if (tag.HasWord("splitcell")) out->SplitCell(out->GetCurrentTable(), r, c);
  if (tag.HasWord("</table>")) out->EndTable(out->GetCurrentTable());
  if (tag.Has("bgimage=")) {
    const std::string path = FindPicture(DecodeValueEntities(tag.Whole("bgimage=")));
    if (!path.empty()) out->SetCellBackgroundImage(out->GetCurrentTable(), r, c, path);
  }
  return false;
}

// Looks for the name as it stands, then in a search folder; the answer is empty when neither
// exists. The flag picks the folder as well as the way of joining: a picture folder is put
// straight before the name, so it must bring its own separator, as "pics/" and "a.png" give
// "pics/a.png".
std::string CTagConvertWorker::ResolveFileName(const std::string& value, bool join_with_separator) const {
  const auto under_search_path = [&](const std::string& name) {
    if (name.empty()) return std::string();
    if (FileExists(name)) return name;
    const std::string& folder = join_with_separator ? template_search_path : picture_search_path;
    if (folder.empty()) return std::string();
    std::string joined;
    if (join_with_separator) {
      CombinePath(joined, folder, name);
    } else {
      joined = folder + name;
    }
    return FileExists(joined) ? joined : std::string();
  };
  std::string found = under_search_path(value);
  // Only when the whole value leads to no file is the part before its first comma tried, so a file
  // name that holds a comma still wins.
  if (found.empty() && value.find(',') != std::string::npos) found = under_search_path(CommaPart(value, 0));
  return found;
}

}  // namespace vexo
