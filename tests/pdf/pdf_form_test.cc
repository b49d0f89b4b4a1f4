/*
 * Checks how form fields are read, filled, moved, given fonts and written back, through CPdfFile
 * alone and through a CPdfDocument that takes in whole files. The forms come from ReportLab or are
 * written by hand where a test needs exact fonts, nesting or a broken structure. Tests that save a
 * result have qpdf and the Poppler tools judge it, and most of them load it again, so that an
 * error shared by the library's reader and writer still shows. Field moves are given in twips,
 * while rectangles are read back in points.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::BuildPdf;
using test::PdfToText;
using test::QpdfProblems;
using test::Stream;
using vexo::test::RunTool;

// A ReportLab form: a text field, a multi-line one, a check box and a radio
// group of two buttons.
std::string MakeForm(const vexo::test::TempFolder& folder) {
  const std::string path = folder / "form.pdf";
  // With "-c" the script's first own argument is sys.argv[1], here the path. The exit code is not
  // looked at; a script that fails leaves no form, and the caller's load then reports it.
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pageCompression=0)\n"
                               "c.drawString(72, 760, 'Formular')\n"
                               "f = c.acroForm\n"
                               "f.textfield(name='kunde', x=72, y=700, width=300, height=24, value='alt')\n"
                               "f.textfield(name='notiz', x=72, y=560, width=300, height=120, fieldFlags='multiline')\n"
                               "f.checkbox(name='ok', x=72, y=500, size=20, checked=False)\n"
                               "f.radio(name='wahl', value='eins', x=72, y=450, size=20, selected=True)\n"
                               "f.radio(name='wahl', value='zwei', x=120, y=450, size=20, selected=False)\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               path});
  return path;
}

std::string Save(CPdfFile& file, const vexo::test::TempFolder& folder, const std::string& name) {
  const std::string* bytes = file.GetOutput();
  // A fatal ASSERT works only in functions returning void, so this one records the failure and
  // goes on. The null check below then writes an empty file instead of dereferencing null.
  EXPECT_NE(bytes, nullptr);
  return folder.Write(name, bytes != nullptr ? *bytes : std::string());
}

TEST(PdfForm, FieldsAreReadFilledMovedAndWrittenBack) {
  vexo::test::TempFolder folder;
  CPdfFile file;
  ASSERT_TRUE(file.Load(MakeForm(folder))) << DescribeLoadError(file.GetLoadError());

  ASSERT_NE(file.GetField("kunde"), nullptr);
  // Among the fields here, kind 0 is text, 1 a radio group and 2 a check box.
  EXPECT_EQ(file.GetField("kunde")->kind, 0);
  EXPECT_STREQ(file.GetFieldValue("kunde"), "alt");
  EXPECT_EQ(file.GetField("kunde")->page_number, 1);
  ASSERT_NE(file.GetField("ok"), nullptr);
  EXPECT_EQ(file.GetField("ok")->kind, 2);
  ASSERT_NE(file.GetField("wahl"), nullptr);
  EXPECT_EQ(file.GetField("wahl")->kind, 1);
  ASSERT_EQ(file.GetField("wahl")->kid_names.size(), 2U);
  // Each button of the group has an entry of its own, reached through the name in kid_names. Its
  // states keep the slash of the PDF name, although SetFieldValue below takes "zwei" without one.
  EXPECT_EQ(file.GetField(file.GetField("wahl")->kid_names[1])->on_state, "/zwei");
  EXPECT_EQ(file.GetField(file.GetField("wahl")->kid_names[1])->off_state, "/Off");
  EXPECT_EQ(file.GetFieldValue("nirgends"), nullptr);

  EXPECT_TRUE(file.SetFieldValue("kunde", "Müller & Söhne (Köln)"));
  // The text holds a backslash and an "n", not a newline. The field stores that pair as a carriage
  // return, as the next check shows.
  EXPECT_TRUE(file.SetFieldValue("notiz", "erste Zeile\\nzweite Zeile"));
  EXPECT_STREQ(file.GetFieldValue("notiz"), "erste Zeile\rzweite Zeile");
  EXPECT_TRUE(file.SetFieldValue("ok", "Yes"));
  EXPECT_TRUE(file.SetFieldValue("wahl", "zwei"));
  EXPECT_FALSE(file.SetFieldValue("nirgends", "x"));
  // Copied before the move, so that both the moved field and the one read back from disk can be
  // compared with the old place.
  const float left = file.GetField("kunde")->rect[0];
  EXPECT_TRUE(file.MoveField("kunde", 200, -400));  // twips: 10 points right, 20 down
  EXPECT_EQ(file.GetField("kunde")->rect[0], left + 10);

  const std::string out = Save(file, folder, "filled.pdf");
  EXPECT_EQ(QpdfProblems(out), "");
  // qpdf reads the form independently of this library. In its JSON the prefix "u:" marks a Unicode
  // text string.
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", out}).output;
  EXPECT_NE(json.find("\"u:Müller & Söhne (Köln)\""), std::string::npos) << json;
  // The new value is the default too, so that resetting the form keeps it.
  EXPECT_NE(json.find("\"defaultvalue\": \"u:Müller & Söhne (Köln)\""), std::string::npos) << json;
  EXPECT_NE(json.find("/zwei"), std::string::npos);
  EXPECT_NE(json.find("/Yes"), std::string::npos);
  const std::string text = PdfToText(out);
  EXPECT_NE(text.find("Müller & Söhne (Köln)"), std::string::npos) << text;
  EXPECT_NE(text.find("erste Zeile"), std::string::npos);
  EXPECT_NE(text.find("zweite Zeile"), std::string::npos);

  // The written file reads back with the new values and places.
  CPdfFile again;
  ASSERT_TRUE(again.Load(out));
  EXPECT_STREQ(again.GetFieldValue("kunde"), "Müller & Söhne (Köln)");
  EXPECT_EQ(again.GetField("kunde")->rect[0], left + 10);
  // The object number comes from the file just loaded, so it also fits the qpdf call below, which
  // reads the same file.
  const std::string moved = again.GetObjectText(again.GetField("kunde")->object_number).value_or("");
  // The field began as 72 700 372 724; 10 points right and 20 down give 82 680 382 704.
  EXPECT_NE(moved.find("/Rect [82.0000 680.0000 382.0000 704.0000]"), std::string::npos) << moved;
  const auto& radios = again.GetField("wahl")->kid_names;
  ASSERT_EQ(radios.size(), 2U);
  // /AS picks the appearance a viewer draws. It must name the second button's on state, or the
  // group would hold "zwei" while that button still looked empty.
  EXPECT_EQ(RunTool("qpdf", {"--show-object=" + std::to_string(again.GetField(radios[1])->object_number), out})
                    .output.find("/AS /zwei") != std::string::npos,
            true);
  RunTool("pdftoppm", {"-png", "-r", "60", "-singlefile", out, folder / "filled"});
}

TEST(PdfForm, DocumentFillsTheFieldsOfItsFilesAndJudgesOverflow) {
  test::PdfFixture fixture;
  const std::string form = MakeForm(fixture.folder);
  CPdfDocument& document = *fixture.document;
  EXPECT_FALSE(document.SetFieldValue("kunde", "x"));  // no files yet
  // Until a file is added the document has no fields, so the same kind of call fails above and
  // succeeds below.
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), 0, nullptr));
  EXPECT_STREQ(document.GetFieldValue("kunde"), "alt");
  EXPECT_TRUE(document.SetFieldValue("kunde", "neu"));
  EXPECT_FALSE(document.SetFieldValue("nirgends", "neu"));
  EXPECT_STREQ(document.GetFieldValue("kunde"), "neu");
  EXPECT_TRUE(document.MoveAllFields(20, 20));

  // ReportLab's fields are 300 points wide at 12 points: fifty letters
  // overflow, five do not; the multi-line field takes some lines only.
  EXPECT_FALSE(document.FieldValueOverflows("kunde", "kurz"));
  // In Helvetica at 12 points a "W" takes about 11.3 points, so sixty need some 680 against a
  // width of 300.
  EXPECT_TRUE(document.FieldValueOverflows("kunde", std::string(60, 'W').c_str()));
  EXPECT_FALSE(document.FieldValueOverflows("notiz", "eins\\nzwei\\ndrei"));
  std::string many;
  // Twenty lines at 12 points need at least 240 points, twice the field's height of 120, while the
  // three lines above fit.
  for (int i = 0; i < 20; ++i) many += "Zeile\\n";
  EXPECT_TRUE(document.FieldValueOverflows("notiz", many.c_str()));
  EXPECT_FALSE(document.FieldValueOverflows("ok", std::string(60, 'W').c_str()));  // only text fields
}

TEST(PdfForm, RepeatedTemplateKeepsItsFilledAndMovedFieldsOnPageOne) {
  test::PdfFixture fixture;
  const std::string form = MakeForm(fixture.folder);
  CPdfDocument& document = *fixture.document;
  // The -1 makes the form a template repeated on the pages, unlike the 0 of the other tests. A
  // field can't simply be copied with it, so the checks look for the filled one on page 1.
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), -1, nullptr));
  ASSERT_TRUE(document.SetFieldValue("kunde", "Wiederholt"));
  // The document takes the distances first and the name last, whereas CPdfFile::MoveField takes
  // the name first.
  ASSERT_TRUE(document.MoveField(0, -2000, "kunde"));  // 100 points down
  ASSERT_TRUE(document.SetFieldFont("kunde", "Courier", 14, 1252));
  // The pages' own lines are set in Helvetica, so they can't account for the Courier that pdffonts
  // must find at the end.
  document.SetFont("Helvetica");
  for (int page = 1; page <= 2; ++page) {
    // The fixture has already made page 1; only page 2 is created here.
    if (page > 1) document.CreatePage(page, 11905, 16837, 0);
    document.SelectPage(page);
    fixture.WriteLine("Seite " + std::to_string(page), 72, 300);
  }
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string first = RunTool("pdftotext", {"-f", "1", "-l", "1", path, "-"}).output;
  EXPECT_NE(first.find("Wiederholt"), std::string::npos) << first;
  CPdfFile written;
  ASSERT_TRUE(written.Load(path));
  ASSERT_NE(written.GetField("kunde"), nullptr);
  EXPECT_STREQ(written.GetFieldValue("kunde"), "Wiederholt");
  // Index 2 of the rectangle is the bottom edge: 700 less 100 points is 600.
  EXPECT_EQ(written.GetField("kunde")->rect[2], 600.0F);  // ReportLab's bottom was 700
  EXPECT_EQ(written.GetField("kunde")->font_size, 14);
  EXPECT_NE(RunTool("pdffonts", {"-f", "1", "-l", "1", path}).output.find("Courier"), std::string::npos);
}

// Leaves a blank after the last item too, which a PDF array allows. Ninety-five widths cover the
// codes 32 to 126.
std::string Repeat(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += item + " ";
  return out;
}

TEST(PdfForm, FontsOfTheFileGiveWidthsCodesAndTexts) {
  // BuildPdf numbers the bodies by their position, and references such as "13 0 R" rely on it. The
  // empty dictionary holds number 9; removing it or inserting a body would shift every later
  // object and break the links.
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 15 0 R] /DR << /Font << /Wide 4 0 R /Drei 7 0 R >> "
      ">> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 15 0 R] "
      "/Resources << /Font << /F1 4 0 R /F2 5 0 R /F3 7 0 R /F4 10 0 R >> >> >>",
      // 4: every code 2000 units wide; codes 65 and 66 swap their glyphs.
      "<< /Type /Font /Subtype /Type1 /BaseFont /WideFont /FirstChar 32 /LastChar 126 /Widths [" + Repeat("2000", 95) +
          "] /Encoding 8 0 R /ToUnicode 11 0 R /FontDescriptor 12 0 R >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+CidFont /Encoding /Identity-H /DescendantFonts [13 0 R] "
      "/ToUnicode 14 0 R >>",
      "<< /FT /Tx /T (wide) /DA (0 g /Wide 10 Tf) /Rect [0 0 104 20] /Type /Annot /Subtype /Widget /P 3 0 R >>",
      // 7: glyphs of 500 units in a space of 1/250 of the text's, so "A" is
      // 2000 thousandths wide.
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.004 0 0 0.004 0 0] /FirstChar 65 /LastChar 65 /Widths [500] "
      "/FontBBox [0 -50 250 200] /CharProcs << >> /Encoding << /Differences [65 /A] >> >>",
      "<< /Type /Encoding /Differences [65 /B /A] >>",
      "<< >>",
      // 10: an encoding without differences is a whole one.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding >> >>",
      Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             "1 beginbfchar <41> <0042> endbfchar\n"
             "3 beginbfrange <61> <63> <0061> <7A> <79> <0041> <30> <31> [<0035> <0036>] endbfrange\n"
             "endcmap"),
      "<< /Type /FontDescriptor /FontName /WideFont /FontBBox [0 -200 1000 800] /Ascent 800 /Descent -200 "
      "/Flags 32 /CapHeight 700.6 >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CidFont /DW 500 /W [1 [600 700] 10 12 300] >>",
      Stream("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
             "3 beginbfchar <0001> <0041> <0002> <0042> <000A> <0043> endbfchar endcmap"),
      "<< /FT /Tx /T (drei) /DA (/Drei 10 Tf 0 g) /Rect [0 0 104 20] /Type /Annot /Subtype /Widget /P 3 0 R >>",
  });
  CPdfFile file;
  ASSERT_TRUE(file.LoadBytes(pdf)) << DescribeLoadError(file.GetLoadError());

  // The only page has index 0 here, while a field's page_number counts from 1.
  CPdfFont* simple = file.GetPageFont(0, "/F1");
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->GetBaseFontName(), "WideFont");
  // Codes and results are hexadecimal text. The single mapping sends 41 to 0042, which agrees with
  // the swapped glyph names.
  EXPECT_EQ(simple->GetUnicodeForCode("41"), "0042");
  // A range runs its codes and destinations in step; an array gives each
  // code its own; a reversed range maps nothing, so "z" keeps its glyph.
  for (const auto& [code, unicode] : std::vector<std::pair<std::string, std::string>>{
           {"61", "0061"}, {"62", "0062"}, {"63", "0063"}, {"30", "0035"}, {"31", "0036"}, {"7A", "007A"}}) {
    EXPECT_EQ(simple->GetUnicodeForCode(code), unicode) << code;
  }
  // "A" is code 66 by the differences, 2000 units wide.
  EXPECT_FLOAT_EQ(simple->GetTextWidth(PdfText(u"A"), 10, 0, 0, 100), 20);
  std::string operand;
  // The differences give code 65 the glyph B and code 66 the glyph A. Writing "A" therefore takes
  // code 66, which prints as "B" in the operand, while "a" keeps its code.
  ASSERT_TRUE(simple->EncodeText(PdfText(u"Aa"), operand));
  EXPECT_EQ(operand, "(Ba)");
  EXPECT_EQ(simple->GetBBox()[1], 800);
  // The file says 700.6; the fraction is cut off, not rounded up to 701.
  EXPECT_EQ(simple->GetMetrics()->cap_height, 700);

  CPdfFont* composite = file.GetPageFont(0, "/F2");
  ASSERT_NE(composite, nullptr);
  // The Type0 dictionary's name carries the subset tag "ABCDEF+", which must not appear here.
  EXPECT_EQ(composite->GetBaseFontName(), "CidFont");
  // /ToUnicode, read backwards, turns A, B and C into the CIDs 1, 2 and 10. /W gives 600 and 700
  // to CIDs 1 and 2, and 300 to each of 10 to 12. The default of 500 would show up if a lookup
  // missed.
  EXPECT_FLOAT_EQ(composite->GetTextWidth(PdfText(u"ABC"), 1000, 0, 0, 100), 600 + 700 + 300);
  // Under Identity-H each code takes two bytes, so the operand is a hexadecimal string with four
  // digits per letter.
  ASSERT_TRUE(composite->EncodeText(PdfText(u"AC"), operand));
  EXPECT_EQ(operand, "<0001000A>");

  // A Type3 font measures in its own matrix, and a field in it with it.
  CPdfFont* type3 = file.GetPageFont(0, "/F3");
  ASSERT_NE(type3, nullptr);
  // 500 units times 0.004 is 2 text units, which at size 10 makes 20 points. The box scales alike:
  // 200 becomes 800 thousandths and -50 becomes -200.
  EXPECT_FLOAT_EQ(type3->GetTextWidth(PdfText(u"A"), 10, 0, 0, 100), 20);
  EXPECT_EQ(type3->GetBBox()[1], 800);
  EXPECT_EQ(type3->GetBBox()[2], -200);
  EXPECT_EQ(file.GetFieldFont("drei"), type3);
  // The rectangle is 104 points wide and leaves 100 for the text. Five letters of 20 points reach
  // that limit and already count as overflow; four take 80.
  EXPECT_TRUE(file.FieldValueOverflows("drei", "AAAAA"));
  EXPECT_FALSE(file.FieldValueOverflows("drei", "AAAA"));
  ASSERT_NE(file.GetPageFont(0, "/F4"), nullptr);
  // The font has no /Widths, so the width must come from the standard metrics of Times-Roman,
  // where "a" is 444 units wide.
  EXPECT_FLOAT_EQ(file.GetPageFont(0, "/F4")->GetTextWidth(PdfText(u"a"), 1000, 0, 0, 100), 444);
  // There are fourteen standard fonts; counted from 0, index 14 is one past the last.
  EXPECT_FALSE(file.LoadStandardFont(14));

  // The field measures with its own font, found behind a colour in "/DA":
  // five letters fill its 100 points, which Helvetica would not.
  EXPECT_EQ(file.GetFieldFont("wide"), simple);
  // In Helvetica five such letters would take about 28 points, so this check fails if the field's
  // own font is not found.
  EXPECT_TRUE(file.FieldValueOverflows("wide", "aaaaa"));
  EXPECT_FALSE(file.FieldValueOverflows("wide", "aaaa"));
}

TEST(PdfForm, DocumentGivesAFieldItsFontAndKeepsItsTextState) {
  test::PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  ASSERT_TRUE(document.AddPdfFile(MakeForm(fixture.folder).c_str(), 0, nullptr));
  document.SetFontWithSize("Courier", 9, 1252);
  // Field calls may work with other fonts inside, but the document's current font, size and style
  // must come out unchanged. They are noted here and compared after both refused and successful
  // calls.
  const int font = document.GetCurrentFontIndex();
  const float size = document.GetFontSize();
  const int style = document.GetStyleFlags();

  EXPECT_EQ(document.GetFieldValue("kunde") != nullptr, true);
  ASSERT_TRUE(document.SetFieldValue("kunde", "Fett und schräg"));
  EXPECT_FALSE(document.SetFieldFont("nirgends", "Times-Roman", 12, 1252));
  EXPECT_EQ(document.GetCurrentFontIndex(), font);
  EXPECT_EQ(document.GetFontSize(), size);
  // Overflow is judged in the font that the field has at the time.
  const std::string narrow(40, 'i');
  EXPECT_FALSE(document.FieldValueOverflows("kunde", narrow.c_str()));
  ASSERT_TRUE(document.SetFieldFont("kunde", "Courier", 14, 1252));
  EXPECT_TRUE(document.FieldValueOverflows("kunde", narrow.c_str()));
  ASSERT_TRUE(document.SetFieldFont("kunde", "Times-BoldItalic", 14, 1252));
  EXPECT_FALSE(document.FieldValueOverflows("kunde", narrow.c_str()));
  EXPECT_EQ(document.GetCurrentFontIndex(), font);
  EXPECT_EQ(document.GetFontSize(), size);
  EXPECT_EQ(document.GetStyleFlags(), style);
  EXPECT_EQ(document.GetCodePage(), 1252);

  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  CPdfFile written;
  ASSERT_TRUE(written.Load(path));
  ASSERT_NE(written.GetFieldFont("kunde"), nullptr);
  // The last font set is the one that must reach the file; Courier was only a step on the way.
  EXPECT_EQ(written.GetFieldFont("kunde")->GetBaseFontName(), "Times-BoldItalic");
  EXPECT_EQ(written.GetField("kunde")->font_size, 14);
  EXPECT_NE(RunTool("pdffonts", {path}).output.find("Times-BoldItalic"), std::string::npos);
  EXPECT_NE(PdfToText(path).find("Fett und schräg"), std::string::npos);
}

TEST(PdfForm, AppendedFormsKeepBothFieldsOfOneName) {
  test::PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  const std::string form = MakeForm(fixture.folder);
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), 0, nullptr));
  // The same form is added twice on purpose, so that every field name collides.
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), 0, nullptr));
  // One call fills the fields of both files, as the two values read back at the end show.
  ASSERT_TRUE(document.SetFieldValue("kunde", "Beide"));
  ASSERT_TRUE(document.SetFieldValue("wahl", "zwei"));
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_EQ(RunTool("qpdf", {"--show-npages", path}).output, "2\n");
  // The base's field steps aside; the appended one keeps the name.
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", path}).output;
  EXPECT_NE(json.find("\"fullname\": \"kunde\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"fullname\": \"kundevexo_d__0\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"fullname\": \"notiz\""), std::string::npos);
  // Page 2 is read alone, because text on page 1 would hide an unfilled second copy.
  const std::string second = RunTool("pdftotext", {"-f", "2", "-l", "2", path, "-"}).output;
  EXPECT_NE(second.find("Beide"), std::string::npos) << second;
  CPdfFile written;
  ASSERT_TRUE(written.Load(path));
  EXPECT_STREQ(written.GetFieldValue("kunde"), "Beide");
  EXPECT_STREQ(written.GetFieldValue("kundevexo_d__0"), "Beide");
  // A button's value reads back as a PDF name with its slash, unlike the text values above.
  EXPECT_STREQ(written.GetFieldValue("wahl"), "/zwei");
}

TEST(PdfForm, NestedFieldsAreFilledAndMovedWithTheirWidgets) {
  vexo::test::TempFolder folder;
  // Field "a" holds "b", which holds two widgets without names. The type stands on "b" and the
  // default appearance on the form itself, so the widgets have to inherit both.
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 12 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [6 0 R 7 0 R] >>",
      "<< /T (a) /Kids [5 0 R] >>",
      "<< /T (b) /FT /Tx /Parent 4 0 R /Kids [6 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /Rect [50 300 250 330] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /Rect [50 200 250 230] >>",
  });
  CPdfFile file;
  ASSERT_TRUE(file.LoadBytes(pdf)) << DescribeLoadError(file.GetLoadError());
  ASSERT_NE(file.GetField("a.b"), nullptr);
  ASSERT_EQ(file.GetField("a.b")->kid_names.size(), 2U);
  // A nameless widget is filed under its field's full name with a suffix and its index counted
  // from 0.
  EXPECT_EQ(file.GetField("a.b")->kid_names[1], "a.bvexo____1");
  // Both fields stand in the tab order where their upper widget does; the
  // widgets have no entries of their own. Equal keys keep the later name.
  char key[64];
  // Each number is padded to 20 characters, so that comparing the keys as strings orders them by
  // value: 330 sorts after 50. The 330 is the top edge of the upper widget. Three numbers make 60
  // characters, which fit the buffer with their terminator.
  std::snprintf(key, sizeof key, "%20ld%20ld%20ld", 0L, 330L, 9950L);
  EXPECT_EQ(file.GetTabOrder(), (std::map<std::string, std::string>{{key, "a.b"}}));
  ASSERT_TRUE(file.SetFieldValue("a.b", "Innen"));
  ASSERT_TRUE(file.MoveField("a.b", 400, -200));  // 20 points right, 10 down
  const std::string out = Save(file, folder, "nested.pdf");
  EXPECT_EQ(QpdfProblems(out), "");
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", out}).output;
  EXPECT_NE(json.find("\"fullname\": \"a.b\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"u:Innen\""), std::string::npos) << json;
  const std::string text = PdfToText(out);
  EXPECT_NE(text.find("Innen"), std::string::npos) << text;
  // The search resumes 5 characters on, the length of "Innen", so it finds a second copy only if
  // both widgets were drawn.
  EXPECT_NE(text.find("Innen", text.find("Innen") + 5), std::string::npos) << text;
  CPdfFile again;
  ASSERT_TRUE(again.Load(out));
  // Moving the field moves both widgets: the left edge goes from 50 to 70, and the lower widget's
  // bottom from 200 to 190.
  EXPECT_EQ(again.GetField("a.bvexo____0")->rect[0], 70.0F);
  EXPECT_EQ(again.GetField("a.bvexo____1")->rect[2], 190.0F);
}

TEST(PdfForm, FieldsThatReferToEachOtherAreRefused) {
  vexo::test::TempFolder folder;
  std::string body = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto add = [&](const std::string& object) {
    // The offset must be noted before the object is appended, as the table points to where each
    // object begins.
    offsets.push_back(body.size());
    body += object;
  };
  add("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>\nendobj\n");
  add("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  add("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n");
  add("4 0 obj\n<< /FT /Tx /T (a) /Kids [5 0 R] >>\nendobj\n");
  // Object 4 names 5 as its kid and 5 names 4 again, which closes the cycle. The rest of the file
  // is well formed, so nothing else can cause the refusal.
  add("5 0 obj\n<< /T (b) /Parent 4 0 R /Kids [4 0 R] >>\nendobj\n");
  const size_t xref = body.size();
  // Six entries: the head of the free list and the five objects.
  body += "xref\n0 6\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    body += line;
  }
  body += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  CPdfFile file;
  EXPECT_FALSE(file.LoadBytes(body));
  // The reason is checked too, since a file refused for a wrong offset would also satisfy the line
  // above.
  EXPECT_EQ(file.GetLoadError(), PdfLoadError::kFieldCycle);
}

}  // namespace
}  // namespace vexo::pdf
