/*
 * Turns converter operations into lines of text of the form Name(arguments) and answers them with
 * preset values, without producing any document. An override hands its arguments to Text, passes
 * the joined string to Log, and then mostly returns what Result finds for its name in the failing
 * set. A few operations answer instead from public fields or with fixed values, and the current
 * table, row and column are the only positions remembered between calls. A test sets the fields
 * first, runs the code that drives the converter, and then compares calls or Joined() with the
 * expected sequence.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "workpaper/addons/convert_worker.h"

namespace vexo::test {

// An output converter that records every call with its arguments, so that
// tests can compare the call sequence of a piece of markup.
class RecordingConverter : public CConvertWorkerTo {
 public:
  RecordingConverter() : CConvertWorkerTo(99) {}

  // One entry per logged call, oldest first. Nothing in this class empties it, so a test that uses
  // one converter for several pieces of markup has to clear it between them.
  std::vector<std::string> calls;
  // Holds bare operation names such as "InsertText", without arguments, so a listed operation
  // fails on every call until its name is taken out. A failing call is still logged. Only
  // operations that return Result look here; a name such as "CreateTable", "CreateTextFrame" or
  // "DefineStyle" has no effect.
  std::set<std::string> failing;  // operations that answer false
  int32_t output_kind = 1;
  // Stays -1 until SetCurrentTable is called. CreateTable does not change it, so creating a table
  // does not make it the current one here.
  int32_t table = -1;
  int32_t row = -1;
  int32_t column = -1;
  // Counts the tables created so far and is also the number of the newest one. EndTable does not
  // lower it, so numbers are not used again.
  int32_t tables = 0;
  // The row count that GetTableSize gives for any table number. Neither CreateTable nor AddRow
  // updates it; a test that needs another count sets it by hand.
  int32_t table_rows = 1;
  // Read only by Log. With false, the setters still store the current table, row and column,
  // CreateTable still counts, and failing still decides the answers.
  bool record = true;  // false: a converter that does nothing

  // Puts the whole sequence in one string, so that one comparison checks both order and arguments:
  // entries "NewLine()" and "InsertTab()" give "NewLine(); InsertTab()". With no calls the result
  // is empty.
  [[nodiscard]] std::string Joined() const {
    std::string text;
    for (const std::string& call : calls) {
      // The separator goes in front of an entry once there is text before it, so none leads or
      // trails. This works because a logged entry is never empty: it has at least a name and its
      // parentheses.
      if (!text.empty()) text += "; ";
      text += call;
    }
    return text;
  }

  bool HasOutputBuffer(int32_t output_type) override {
    // The operation name is written out twice in these overrides, once for the log and once for
    // the failing lookup. Both must be spelled alike, or a test could see one name in the log and
    // have to list another to make the call fail.
    Log("HasOutputBuffer", Text(output_type));
    return Result("HasOutputBuffer");
  }
  bool GetOutputBuffer(int32_t output_type, uint8_t*, int64_t&) override {
    // The buffer address and the size reference are logged as fixed words, since an address would
    // differ from run to run and break comparisons. Neither is written to, so after a true answer
    // the caller's buffer and size hold what they held before.
    Log("GetOutputBuffer", Text(output_type) + ", " + std::string("buffer") + ", " + std::string("out"));
    return Result("GetOutputBuffer");
  }
  std::string GetOutputText(int32_t format) override {
    Log("GetOutputText", Text(format));
    // Always empty, whatever format is asked for, and not affected by failing.
    return std::string();
  }
  bool SaveOutputFile(const std::string& path) override {
    Log("SaveOutputFile", path);
    return Result("SaveOutputFile");
  }
  bool StartConversion(const std::string& position, int32_t mode) override {
    Log("StartConversion", position + ", " + Text(mode));
    return Result("StartConversion");
  }
  int32_t GetOutputKind() override {
    Log("GetOutputKind", std::string());
    return output_kind;
  }
  bool ReservedOperationA(int32_t value) override {
    Log("ReservedOperationA", Text(value));
    return Result("ReservedOperationA");
  }
  bool ReservedOperationB(int32_t value) override {
    Log("ReservedOperationB", Text(value));
    return Result("ReservedOperationB");
  }
  bool SetDocumentInfo(int32_t kind, const std::string& text) override {
    Log("SetDocumentInfo", Text(kind) + ", " + text);
    return Result("SetDocumentInfo");
  }
  bool SetPassword(const std::string& owner, const std::string& user, int32_t permissions) override {
    Log("SetPassword", owner + ", " + user + ", " + Text(permissions));
    return Result("SetPassword");
  }
  bool InsertText(const std::string& text, int32_t flags) override {
    Log("InsertText", text + ", " + Text(flags));
    return Result("InsertText");
  }
  bool NewParagraph() override {
    Log("NewParagraph", std::string());
    return Result("NewParagraph");
  }
  bool SetPageBody(int32_t position) override {
    Log("SetPageBody", Text(position));
    return Result("SetPageBody");
  }
  bool ApplyCurrentFont() override {
    Log("ApplyCurrentFont", std::string());
    return Result("ApplyCurrentFont");
  }
  bool NewLine() override {
    Log("NewLine", std::string());
    return Result("NewLine");
  }
  bool SetParagraphSpacing(int32_t before, int32_t after, int32_t line, int32_t reserved) override {
    Log("SetParagraphSpacing", Text(before) + ", " + Text(after) + ", " + Text(line) + ", " + Text(reserved));
    return Result("SetParagraphSpacing");
  }
  bool SetParagraphKeep(int32_t keep_together, int32_t keep_next, int32_t widow_control) override {
    Log("SetParagraphKeep", Text(keep_together) + ", " + Text(keep_next) + ", " + Text(widow_control));
    return Result("SetParagraphKeep");
  }
  bool SetIndents(int32_t left, int32_t right, int32_t first) override {
    Log("SetIndents", Text(left) + ", " + Text(right) + ", " + Text(first));
    return Result("SetIndents");
  }
  bool SetTabStop(int32_t kind, int32_t position, const std::string& decimal_character,
                  const std::string& leader) override {
    // Empty strings still keep their place between the commas: kind 1, position 200 and two empty
    // strings are logged as "SetTabStop(1, 200, , )".
    Log("SetTabStop", Text(kind) + ", " + Text(position) + ", " + decimal_character + ", " + leader);
    return Result("SetTabStop");
  }
  bool SetDecimalTab(int32_t position, int32_t decimal_character) override {
    // The decimal character is an integer here and so appears in the log as a number, while
    // SetTabStop takes it as a string and logs it as text.
    Log("SetDecimalTab", Text(position) + ", " + Text(decimal_character));
    return Result("SetDecimalTab");
  }
  bool InsertTab() override {
    Log("InsertTab", std::string());
    return Result("InsertTab");
  }
  bool SetFont(const std::string& name, int32_t size, const std::string& code_page) override {
    Log("SetFont", name + ", " + Text(size) + ", " + code_page);
    return Result("SetFont");
  }
  bool SetFontName(const std::string& name) override {
    Log("SetFontName", name);
    return Result("SetFontName");
  }
  bool SetCurrentFontName(const std::string& name) override {
    Log("SetCurrentFontName", name);
    return Result("SetCurrentFontName");
  }
  bool SetCodePage(const std::string& code_page) override {
    Log("SetCodePage", code_page);
    return Result("SetCodePage");
  }
  bool SetCurrentCodePage(const std::string& code_page) override {
    Log("SetCurrentCodePage", code_page);
    return Result("SetCurrentCodePage");
  }
  std::string GetCurrentCodePage() override {
    Log("GetCurrentCodePage", std::string());
    // The code page given to SetCurrentCodePage is not remembered, so code that saves and later
    // restores the code page will be seen restoring an empty one.
    return std::string();
  }
  bool SetFontSize(int32_t size) override {
    Log("SetFontSize", Text(size));
    return Result("SetFontSize");
  }
  bool SetCurrentFontSize(int32_t size) override {
    Log("SetCurrentFontSize", Text(size));
    return Result("SetCurrentFontSize");
  }
  int32_t GetCurrentFontSize() override {
    Log("GetCurrentFontSize", std::string());
    // A constant, not the size last set: after SetCurrentFontSize(20) this still gives 12.
    // Expected sequences that save and restore the size must therefore show 12 at the restore.
    return 12;
  }
  const char* GetCurrentFontName() override {
    Log("GetCurrentFontName", std::string());
    // Points to a string literal, which lives as long as the program, so the caller may keep the
    // pointer and must not free it. It does not follow SetCurrentFontName.
    return "Arial";
  }
  bool InsertImage(const std::string& path, float width, float height, int32_t zoom, int32_t flags) override {
    // Width and height lose their fraction in the log: a width of 12.9 is written as 12, so a test
    // cannot tell it from 12.0.
    Log("InsertImage", path + ", " + Text(width) + ", " + Text(height) + ", " + Text(zoom) + ", " + Text(flags));
    return Result("InsertImage");
  }
  bool SetFontStyle(int32_t style) override {
    Log("SetFontStyle", Text(style));
    return Result("SetFontStyle");
  }
  bool SetTextColor(CColorValue color) override {
    // Colours are logged as the decimal number that ToRGB gives, so expected strings need that
    // number and not a hexadecimal form.
    Log("SetTextColor", Text(color.ToRGB()));
    return Result("SetTextColor");
  }
  bool SetHeaderFooterDistance(int32_t which, int32_t distance) override {
    Log("SetHeaderFooterDistance", Text(which) + ", " + Text(distance));
    return Result("SetHeaderFooterDistance");
  }
  bool SetEditArea(int32_t area, int32_t mode) override {
    Log("SetEditArea", Text(area) + ", " + Text(mode));
    return Result("SetEditArea");
  }
  bool SwitchHeaderFooter() override {
    Log("SwitchHeaderFooter", std::string());
    return Result("SwitchHeaderFooter");
  }
  bool SetAlignment(int32_t alignment) override {
    Log("SetAlignment", Text(alignment));
    return Result("SetAlignment");
  }
  bool MoveToBody(int32_t where, int32_t reserved) override {
    Log("MoveToBody", Text(where) + ", " + Text(reserved));
    return Result("MoveToBody");
  }
  bool SetFrameColumns(const std::string& frame, int32_t columns, double width, double gutter) override {
    // Width and gutter are doubles and are cut to whole numbers: 2.5 and 0.75 appear as "2, 0".
    Log("SetFrameColumns", frame + ", " + Text(columns) + ", " + Text(width) + ", " + Text(gutter));
    return Result("SetFrameColumns");
  }
  int32_t CreateTextFrame(const std::string& frame, const std::string& chained_to, int32_t left, int32_t top,
                          int32_t width, int32_t height, int32_t vertical_alignment, int32_t alignment,
                          int32_t vertical_reference, int32_t border_width, CColorValue border_color,
                          CColorValue background_color, int32_t wrap, int32_t rotation) override {
    Log("CreateTextFrame", frame + ", " + chained_to + ", " + Text(left) + ", " + Text(top) + ", " + Text(width) +
                               ", " + Text(height) + ", " + Text(vertical_alignment) + ", " + Text(alignment) + ", " +
                               Text(vertical_reference) + ", " + Text(border_width) + ", " +
                               Text(border_color.ToRGB()) + ", " + Text(background_color.ToRGB()) + ", " + Text(wrap) +
                               ", " + Text(rotation));
    // Every frame gets the same number, so the log tells frames apart by the name in the first
    // argument and not by the answer.
    return 1;
  }
  bool IsFrameOverflowing(const std::string& frame) override {
    Log("IsFrameOverflowing", frame);
    // Answers true by default, which means that each frame counts as overflowing. A test that
    // needs a frame whose text fits puts "IsFrameOverflowing" in failing.
    return Result("IsFrameOverflowing");
  }
  bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t thickness, CColorValue color) override {
    Log("DrawLine", Text(x1) + ", " + Text(y1) + ", " + Text(x2) + ", " + Text(y2) + ", " + Text(thickness) + ", " +
                        Text(color.ToRGB()));
    return Result("DrawLine");
  }
  bool SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) override {
    // The order here is left, right, top, bottom, unlike the cell borders and cell margins below,
    // which go left, top, right, bottom. The log has no labels, so expected strings must follow
    // each operation's own order.
    Log("SetMargins", Text(left) + ", " + Text(right) + ", " + Text(top) + ", " + Text(bottom));
    return Result("SetMargins");
  }
  bool SetOrientation(bool portrait) override {
    Log("SetOrientation", Text(portrait));
    return Result("SetOrientation");
  }
  bool SetPaperSize(int32_t kind, int32_t width, int32_t height) override {
    Log("SetPaperSize", Text(kind) + ", " + Text(width) + ", " + Text(height));
    return Result("SetPaperSize");
  }
  bool SetDocumentInformation(const std::string& tag) override {
    Log("SetDocumentInformation", tag);
    return Result("SetDocumentInformation");
  }
  bool GetFormFieldValue(const std::string& field, std::string&) override {
    // The value reference is left alone and logged as "out". On a true answer the caller goes on
    // with whatever its string held before the call.
    Log("GetFormFieldValue", field + ", " + std::string("out"));
    return Result("GetFormFieldValue");
  }
  bool MoveFormField(const std::string& field, int32_t x, int32_t y) override {
    Log("MoveFormField", field + ", " + Text(x) + ", " + Text(y));
    return Result("MoveFormField");
  }
  bool FillFormField(const std::string& field, const std::string& value, int32_t type, const std::string& mask,
                     int32_t length, const std::string& font_name, int32_t font_size, int32_t code_page) override {
    // The code page is a number here, whereas SetFont and SetCodePage take it as a string.
    Log("FillFormField", field + ", " + value + ", " + Text(type) + ", " + mask + ", " + Text(length) + ", " +
                             font_name + ", " + Text(font_size) + ", " + Text(code_page));
    return Result("FillFormField");
  }
  bool IsFormFieldOverset(const std::string& field, const std::string& value) override {
    Log("IsFormFieldOverset", field + ", " + value);
    // As with IsFrameOverflowing, the default answer is true: each value counts as too long for
    // its field unless the name is in failing.
    return Result("IsFormFieldOverset");
  }
  bool InsertMergeField(const std::string& tag) override {
    Log("InsertMergeField", tag);
    return Result("InsertMergeField");
  }
  bool InsertField(const std::string& tag) override {
    Log("InsertField", tag);
    return Result("InsertField");
  }
  bool InsertPageCount(int32_t flag) override {
    Log("InsertPageCount", Text(flag));
    return Result("InsertPageCount");
  }
  bool InsertPageNumber(int32_t flag) override {
    Log("InsertPageNumber", Text(flag));
    return Result("InsertPageNumber");
  }
  bool ResetPageNumberFormat(int32_t unused) override {
    Log("ResetPageNumberFormat", Text(unused));
    return Result("ResetPageNumberFormat");
  }
  bool BreakFrame() override {
    Log("BreakFrame", std::string());
    return Result("BreakFrame");
  }
  bool PageBreak() override {
    Log("PageBreak", std::string());
    return Result("PageBreak");
  }
  bool ParagraphPageBreak(int32_t value) override {
    Log("ParagraphPageBreak", Text(value));
    return Result("ParagraphPageBreak");
  }
  bool FillPageBreak() override {
    Log("FillPageBreak", std::string());
    return Result("FillPageBreak");
  }
  bool SectionBreak() override {
    Log("SectionBreak", std::string());
    return Result("SectionBreak");
  }
  bool ColumnBreak() override {
    Log("ColumnBreak", std::string());
    return Result("ColumnBreak");
  }
  bool ReservedOperationC(int32_t value) override {
    Log("ReservedOperationC", Text(value));
    return Result("ReservedOperationC");
  }
  bool NoPageBreak(bool end) override {
    Log("NoPageBreak", Text(end));
    return Result("NoPageBreak");
  }
  bool CheckNoPageBreak() override {
    Log("CheckNoPageBreak", std::string());
    return Result("CheckNoPageBreak");
  }
  bool SetSectionColumns(int32_t columns, int32_t spacing, int32_t page_number) override {
    Log("SetSectionColumns", Text(columns) + ", " + Text(spacing) + ", " + Text(page_number));
    return Result("SetSectionColumns");
  }
  bool AddBookmark(const std::string& level, const std::string& name, const std::string& anchor, int32_t zoom,
                   bool ignore, int32_t rgb, int32_t format) override {
    // The level is a string and is logged as given, while the ignore flag is written as 1 or 0.
    Log("AddBookmark", level + ", " + name + ", " + anchor + ", " + Text(zoom) + ", " + Text(ignore) + ", " +
                           Text(rgb) + ", " + Text(format));
    return Result("AddBookmark");
  }
  bool AddLink(const std::string& name, const std::string& anchor, int32_t page, int32_t zoom) override {
    Log("AddLink", name + ", " + anchor + ", " + Text(page) + ", " + Text(zoom));
    return Result("AddLink");
  }
  bool SetAnchor(const std::string& name) override {
    Log("SetAnchor", name);
    return Result("SetAnchor");
  }
  bool UseTemplate(const std::string& file, const std::string& layer, const std::string& open_password,
                   int32_t mode) override {
    Log("UseTemplate", file + ", " + layer + ", " + open_password + ", " + Text(mode));
    return Result("UseTemplate");
  }
  int32_t CreateTable(int32_t rows, int32_t columns) override {
    Log("CreateTable", Text(rows) + ", " + Text(columns));
    // Numbers start at 1, since the count is raised before it is returned: two calls give 1 and 2.
    // Rows and columns are only logged; GetTableSize does not report them.
    return ++tables;
  }
  bool SetCellColor(int32_t table, int32_t row, int32_t column, CColorValue color) override {
    Log("SetCellColor", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(color.ToRGB()));
    return Result("SetCellColor");
  }
  bool SetCellBorderWidth(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) override {
    Log("SetCellBorderWidth", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(left) + ", " +
                                  Text(top) + ", " + Text(right) + ", " + Text(bottom));
    return Result("SetCellBorderWidth");
  }
  bool EndTable(int32_t table) override {
    // Only logs. The current table, row and column keep their values after the table ends, so
    // later reads still return them.
    Log("EndTable", Text(table));
    return Result("EndTable");
  }
  bool SetHeaderRow(int32_t table, int32_t row, int32_t column, int32_t flag) override {
    Log("SetHeaderRow", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(flag));
    return Result("SetHeaderRow");
  }
  bool SetKeepRow(int32_t table, int32_t row, int32_t column, int32_t flag) override {
    Log("SetKeepRow", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(flag));
    return Result("SetKeepRow");
  }
  bool SetCellRotation(int32_t table, int32_t row, int32_t column, int32_t direction) override {
    Log("SetCellRotation", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(direction));
    return Result("SetCellRotation");
  }
  bool CreateLayer(const std::string& name, const std::string& group, const std::string& parent, int32_t intent,
                   int32_t default_state, int32_t locked, int32_t visible, int32_t print, int32_t exported) override {
    Log("CreateLayer", name + ", " + group + ", " + parent + ", " + Text(intent) + ", " + Text(default_state) + ", " +
                           Text(locked) + ", " + Text(visible) + ", " + Text(print) + ", " + Text(exported));
    return Result("CreateLayer");
  }
  bool EndLayer() override {
    Log("EndLayer", std::string());
    return Result("EndLayer");
  }
  int32_t GetCurrentTable() override {
    // Reading the position is logged like any other call, so an expected sequence has to include
    // the reads that the code under test makes.
    Log("GetCurrentTable", std::string());
    return table;
  }
  bool SetCurrentTable(int32_t table) override {
    Log("SetCurrentTable", Text(table));
    // The parameter hides the field of the same name, so this-> is needed; without it the
    // parameter would be assigned to itself and the field would stay as it was. The value is
    // stored even when the call is set to fail, and -1 is stored like any other number.
    this->table = table;
    return Result("SetCurrentTable");
  }
  bool SetCurrentRow(int32_t row) override {
    Log("SetCurrentRow", Text(row));
    // A row of -1 leaves the remembered row as it is: after SetCurrentRow(3) and
    // SetCurrentRow(-1), GetCurrentRow gives 3, though both calls are in the log. Row 0 is stored
    // as a normal value.
    if (row != -1) this->row = row;
    return Result("SetCurrentRow");
  }
  bool SetCurrentColumn(int32_t column) override {
    Log("SetCurrentColumn", Text(column));
    // Same rule as for the row: -1 is logged but does not replace the remembered column.
    if (column != -1) this->column = column;
    return Result("SetCurrentColumn");
  }
  int32_t GetCurrentRow() override {
    Log("GetCurrentRow", std::string());
    return row;
  }
  int32_t GetCurrentColumn() override {
    Log("GetCurrentColumn", std::string());
    return column;
  }
  bool GetTableSize(int32_t table, int32_t& rows, int32_t& columns) override {
    // The two results are logged as "out" because the caller's variables may not hold anything
    // meaningful before the call.
    Log("GetTableSize", Text(table) + ", " + std::string("out") + ", " + std::string("out"));
    // Both results are written before the failing lookup, so they are set even when the answer is
    // false. The table number plays no part, and the column count is always 2.
    rows = table_rows;
    columns = 2;
    return Result("GetTableSize");
  }
  bool AddRow(int32_t table, int32_t mode, int32_t count) override {
    // Does not raise table_rows, so code that adds a row and then asks for the size gets the old
    // count.
    Log("AddRow", Text(table) + ", " + Text(mode) + ", " + Text(count));
    return Result("AddRow");
  }
  bool SetCurrentCell(int32_t table, int32_t row, int32_t column, int32_t flag) override {
    // Only logs. It does not move the remembered table, row or column, so GetCurrentRow and
    // GetCurrentColumn still give what SetCurrentRow and SetCurrentColumn stored.
    Log("SetCurrentCell", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(flag));
    return Result("SetCurrentCell");
  }
  bool SetRowHeight(int32_t table, int32_t row, int32_t column, int32_t height, int32_t reserved) override {
    Log("SetRowHeight",
        Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(height) + ", " + Text(reserved));
    return Result("SetRowHeight");
  }
  bool SetCellWidth(int32_t table, int32_t row, int32_t column, int32_t width, int32_t reserved) override {
    Log("SetCellWidth",
        Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(width) + ", " + Text(reserved));
    return Result("SetCellWidth");
  }
  bool SetCellBorderColor(int32_t table, int32_t row, int32_t column, CColorValue left, CColorValue top,
                          CColorValue right, CColorValue bottom) override {
    Log("SetCellBorderColor", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(left.ToRGB()) + ", " +
                                  Text(top.ToRGB()) + ", " + Text(right.ToRGB()) + ", " + Text(bottom.ToRGB()));
    return Result("SetCellBorderColor");
  }
  bool SetCellVerticalAlignment(int32_t table, int32_t row, int32_t column, int32_t alignment) override {
    Log("SetCellVerticalAlignment", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(alignment));
    return Result("SetCellVerticalAlignment");
  }
  bool SetCellMargin(int32_t table, int32_t row, int32_t column, int32_t left, int32_t top, int32_t right,
                     int32_t bottom) override {
    Log("SetCellMargin", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + Text(left) + ", " + Text(top) +
                             ", " + Text(right) + ", " + Text(bottom));
    return Result("SetCellMargin");
  }
  bool DeleteCell(int32_t table, int32_t row, int32_t column) override {
    // No cells are kept, so deleting, adding or splitting one changes nothing that later calls
    // report.
    Log("DeleteCell", Text(table) + ", " + Text(row) + ", " + Text(column));
    return Result("DeleteCell");
  }
  bool AddCell(int32_t table, int32_t row, int32_t column) override {
    Log("AddCell", Text(table) + ", " + Text(row) + ", " + Text(column));
    return Result("AddCell");
  }
  bool SplitCell(int32_t table, int32_t row, int32_t column) override {
    Log("SplitCell", Text(table) + ", " + Text(row) + ", " + Text(column));
    return Result("SplitCell");
  }
  bool SetRowPosition(int32_t table, int32_t row, int32_t position) override {
    Log("SetRowPosition", Text(table) + ", " + Text(row) + ", " + Text(position));
    return Result("SetRowPosition");
  }
  bool SetCellBackgroundImage(int32_t table, int32_t row, int32_t column, const std::string& image) override {
    Log("SetCellBackgroundImage", Text(table) + ", " + Text(row) + ", " + Text(column) + ", " + image);
    return Result("SetCellBackgroundImage");
  }
  bool TrimTrailingParagraph() override {
    Log("TrimTrailingParagraph", std::string());
    return Result("TrimTrailingParagraph");
  }
  bool ReservedOperationD() override {
    Log("ReservedOperationD", std::string());
    return Result("ReservedOperationD");
  }
  bool GetTemplateFileTexts(std::vector<std::string>&) override {
    // The list is neither read nor filled; a caller gets its vector back unchanged, even on a true
    // answer.
    Log("GetTemplateFileTexts", std::string("list"));
    return Result("GetTemplateFileTexts");
  }
  void ApplyStyle(int32_t kind, CStyleDefinition* style) override {
    // Only the style's name is logged, with "-" for a null pointer, so differences in the style's
    // other properties do not show in the log. The pointer is not kept after the call.
    Log("ApplyStyle", Text(kind) + ", " + (style == nullptr ? std::string("-") : style->name));
  }
  bool DefineStyle(CStyleDefinition* style) override {
    Log("DefineStyle", style == nullptr ? std::string("-") : style->name);
    // Does not ask Result, so listing "DefineStyle" in failing does not make it fail.
    return true;
  }
  // Gives no copy and leaves no entry in calls, so code under test that asks for a duplicate must
  // be able to handle a null result.
  CConvertWorkerTo* Duplicate() override { return nullptr; }

 private:
  // The argument's type chooses the overload. Strings must be joined directly and not passed
  // through Text: a const char* would convert to bool and be logged as 1. An unsigned integer
  // matches no overload better than the others and does not compile without a cast.
  static std::string Text(int32_t value) { return std::to_string(value); }
  static std::string Text(bool value) { return value ? "1" : "0"; }
  // The cast drops the fraction toward zero, so 2.75 becomes "2" and -0.5 becomes "0". Log entries
  // thus have no trailing decimals, but values that differ only in their fraction look the same.
  // The value has to fit in 64 bits, as the cast is undefined otherwise.
  static std::string Text(double value) { return std::to_string(static_cast<int64_t>(value)); }
  static std::string Text(float value) { return std::to_string(static_cast<int64_t>(value)); }
  void Log(const char* name, const std::string& arguments) {
    // An operation without arguments gives "NewLine()". Arguments are not quoted or escaped, so
    // the text "a, b" with flags 0 is logged as "InsertText(a, b, 0)", which reads like three
    // arguments. The check sits here, after the caller has built the argument string, so record
    // turns off the storing but not that work.
    if (record) calls.push_back(std::string(name) + "(" + arguments + ")");
  }
  // True unless the name is in the set, so with an empty set each operation that ends here
  // succeeds. The match is exact and case-sensitive, and the lookup does not remove the name.
  bool Result(const char* name) const { return failing.count(name) == 0; }
};

}  // namespace vexo::test
