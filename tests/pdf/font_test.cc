/*
 * Checks how a requested face becomes a font, how wide its text is and how it is written to the
 * file. Most tests set a font on the document of a PdfFixture, write lines, save, and compare what
 * qpdf, pdftotext or pdffonts report with the text that went in. The others call the font lookup
 * and parsing functions directly, without a document to save. A test sets font, style and code
 * page before it writes the line that is meant to show them, and saves before it looks at the
 * output.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/true_type_data.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"
#include "pdf_fixture.h"
#include "platform/os/code_page.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::PdfToText;
using test::QpdfProblems;

// These characters exist in code page 1252 too, so the same text can be written as UTF-16 and as
// bytes. The euro sign and the quotation marks are the hard ones: their bytes there differ from
// their Unicode values, such as 0x80 for U+20AC.
const std::u16string kSample = u"Gr\u00F6\u00DFe \u20AC \u201Ex\u201C";
// The literal is split before the "e" because a hex escape swallows every hex digit that follows:
// \x9F with an "e" behind it would be read as one number.
const char* const kSampleUtf8 =
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C";

TEST(StandardFonts, ResolveFacesByStyle) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("faces");
  EXPECT_EQ(CreateStandardFont("Times-Roman", 0, kStyleBold | kStyleItalic, 1252, document)->GetBaseFontName(),
            "Times-BoldItalic");
  // The style argument wins over a style in the name: Courier-Bold asked for with style 0 is the
  // regular Courier.
  EXPECT_EQ(CreateStandardFont("Courier-Bold", 0, 0, 1252, document)->GetBaseFontName(), "Courier");
  // Symbol has one face, so the bold flag leaves its name alone.
  EXPECT_EQ(CreateStandardFont("Symbol", 0, kStyleBold, 1252, document)->GetBaseFontName(), "Symbol");
  // A name outside the standard faces gives null, so callers have to test the result before they
  // use it.
  EXPECT_EQ(CreateStandardFont("Arial", 0, 0, 1252, document), nullptr);
  const auto helvetica = CreateStandardFont("Helvetica", 0, 0, 1252, document);
  // Widths are thousandths of the font size: the A of 667 is about 8 pt wide at 12 pt.
  EXPECT_EQ(helvetica->GetCharWidth(' '), 278);
  EXPECT_EQ(helvetica->GetCharWidth('A'), 667);
  EXPECT_EQ(CreateStandardFont("Times-Roman", 0, 0, 1252, document)->GetCharWidth('A'), 722);
  // The code comes back as four hex digits in text form; an unknown glyph name gives an empty
  // string, not an error.
  EXPECT_EQ(GlyphNameToUnicode("A"), "0041");
  EXPECT_EQ(GlyphNameToUnicode("no-such-glyph"), "");
  EXPECT_EQ(UnicodeToGlyphName(0x02DC), "tilde");
  EXPECT_EQ(UnicodeToGlyphName(0x20AC), "Euro");
  EXPECT_EQ(GetEncodingGlyphName(65, 2), "A");
}

TEST(StandardFonts, SymbolFacesKeepTheirOwnEncoding) {
  PdfFixture fixture;
  fixture.document->SetFont("ZapfDingbats");
  fixture.WriteLine("4", 72, 700);
  fixture.document->SetFont("Symbol");
  fixture.WriteLine("abc", 72, 650);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const uint8_t* data = nullptr;
  const size_t length = fixture.document->GetOutput(&data);
  // The whole file is searched, so this holds only while the document uses no font that writes an
  // /Encoding entry. The copy takes the length along, because a PDF may contain zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length).find("/Encoding"), std::string::npos);
  EXPECT_NE(PdfToText(path).find("\xCE\xB1\xCE\xB2\xCF\x87"), std::string::npos);  // alpha beta chi
}

// Follows the font count through a chain of requests to tell when one finds an existing font and
// when it makes a new one. Each step depends on the state the last one left: index 0 is Helvetica,
// 1 its bold face, 2 the font for code page 1250.
TEST(DocumentFonts, AreFoundAgainByRequest) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  // Before a font is set there is no line height, which -1 reports.
  EXPECT_EQ(document.GetLineHeight(), -1);
  document.SetFont("Helvetica");
  document.SetFont("Helvetica");
  EXPECT_EQ(document.GetFontCount(), 1);
  document.SetFontStyle(1);
  EXPECT_EQ(document.GetCurrentFont()->GetBaseFontName(), "Helvetica-Bold");
  EXPECT_EQ(document.GetFontCount(), 2);
  // Style 2 leads back to the plain face, so the font at index 0 is found again and none is added.
  document.SetFontStyle(2);
  EXPECT_EQ(document.GetCurrentFontIndex(), 0);
  EXPECT_EQ(document.GetFontCount(), 2);
  // Underline does not change the face: the request joins the font.
  document.SetFontStyle(5);
  EXPECT_EQ(document.GetFontCount(), 2);
  // 6 is style 2 with the underline bit 4, so the current font is the plain Helvetica again.
  document.SetFontStyle(6);
  // After an unknown face the current font is still Helvetica, and asking twice adds nothing.
  document.SetFont("No Such Face");
  document.SetFont("No Such Face");
  EXPECT_EQ(document.GetCurrentFont()->GetBaseFontName(), "Helvetica");
  EXPECT_EQ(document.GetFontCount(), 2);
  // Another code page is another font with a name of its own.
  document.SetCodePage(1250);
  EXPECT_EQ(document.GetFontCount(), 3);
  // Pages refer to fonts by resource name, so two fonts sharing one name could not be told apart
  // in the content.
  EXPECT_NE(document.GetCurrentFont()->GetResourceName(), document.GetFont(0)->GetResourceName());
  document.SetFontSize(12);
  // Sizes are kept in twips, a twentieth of a point: 12 pt is 240.
  EXPECT_EQ(document.GetFontSizeTwips(), 240);
  // Ascent 729 and descent 219 in thousandths: 0.948 * 240 = 227.52, which rounds to 228 twips.
  EXPECT_EQ(document.GetLineHeight(), RoundHalfAway((729 + 219) / 1000.0 * 240));
  // Indexes outside the list are ignored and the current font stays as it was.
  document.SetCurrentFontIndex(-1);
  document.SetCurrentFontIndex(99);
  EXPECT_EQ(document.GetCurrentFontIndex(), 2);
}

TEST(DocumentFonts, ShowUmlautsEuroAndQuotesInStandardAndTrueTypeFaces) {
  for (const char* face : {"Helvetica", "Arial"}) {
    PdfFixture fixture;
    fixture.document->SetFont(face);
    fixture.WriteLine(kSample, 72, 700);
    // The same text as code page bytes; it must read back exactly like the UTF-16 line above.
    fixture.WriteLine(WideToMultiByte(kSample, 1252), 72, 650);
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "") << face;
    const std::string text = PdfToText(path);
    size_t first = text.find(kSampleUtf8);
    EXPECT_NE(first, std::string::npos) << face << ": " << text;
    // Starting one past the first match finds the second line. If the first search failed, npos +
    // 1 wraps to 0 and the search just starts from the beginning.
    EXPECT_NE(text.find(kSampleUtf8, first + 1), std::string::npos) << face << ": " << text;
  }
}

TEST(DocumentFonts, CzechTextUnderCodePage1250) {
  const std::u16string czech = u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148";
  const std::string czech_utf8 = "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88";
  for (const char* face : {"Helvetica", "Arial"}) {
    PdfFixture fixture;
    // The bytes mean nothing without their code page: 0xF8 is r with caron in 1250 but o with
    // stroke in 1252.
    fixture.document->SetFontWithSize(face, 12, 1250);
    fixture.WriteLine(WideToMultiByte(czech, 1250), 72, 700);
    fixture.WriteLine(czech, 72, 650);
    const std::string path = fixture.Save();
    EXPECT_EQ(QpdfProblems(path), "") << face;
    const std::string text = PdfToText(path);
    const size_t first = text.find(czech_utf8);
    EXPECT_NE(first, std::string::npos) << face << ": " << text;
    EXPECT_NE(text.find(czech_utf8, first + 1), std::string::npos) << face << ": " << text;
  }
}

// Three fonts are used but two font files embedded: a change of code page makes a new font object
// that shares the file of the first.
TEST(TrueTypeFonts, AreEmbeddedOnceWithToUnicode) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetFont("Arial");
  EXPECT_EQ(document.GetCurrentFont()->GetResourceName(), "VexoF0");
  fixture.WriteLine(kSample, 72, 700);
  document.SetCodePage(1250);
  fixture.WriteLine(u"\u0159", 72, 650);
  document.SetFont("Liberation Serif");
  fixture.WriteLine("Serif", 72, 600);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto fonts = vexo::test::RunTool("pdffonts", {path});
  std::istringstream lines(fonts.output);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    // Skips the heading lines of the pdffonts table, and any font that is not a composite TrueType
    // one.
    if (line.find("CID TrueType") == std::string::npos) continue;
    ++rows;
    // The three columns after the encoding say embedded, subset and ToUnicode: the font is in the
    // file, whole, and its text can be extracted.
    EXPECT_TRUE(std::regex_search(line, std::regex("Identity-H\\s+yes\\s+no\\s+yes"))) << line;
  }
  // Arial before and after the change of code page, and Liberation Serif.
  EXPECT_EQ(rows, 3) << fonts.output;
  const uint8_t* data = nullptr;
  const size_t length = document.GetOutput(&data);
  const std::string out(reinterpret_cast<const char*>(data), length);
  size_t files = 0;
  // /Length1 stands in the dictionary of an embedded font file, so counting it counts the files,
  // however many fonts refer to them.
  for (size_t at = out.find("/Length1 "); at != std::string::npos; at = out.find("/Length1 ", at + 1)) ++files;
  EXPECT_EQ(files, 2u);  // Liberation Sans once for both code pages, and Liberation Serif
  EXPECT_NE(out.find("/CIDSystemInfo"), std::string::npos);
}

TEST(TrueTypeFonts, OpenTypeWithPostScriptOutlinesIsEmbeddedAsFontFile3) {
  PdfFixture fixture;
  fixture.document->SetFont("Nimbus Sans");
  // Stops here when another font answers to the name, since the checks below only make sense for
  // PostScript outlines.
  ASSERT_EQ(fixture.document->GetCurrentFont()->GetBaseFontName(), "NimbusSans-Regular");
  fixture.WriteLine(kSample, 72, 700);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string pdf = vexo::test::ReadFile(path);
  // rfind from position 0 tests the start of the file. OpenType data in a FontFile3 stream needs
  // PDF 1.6.
  EXPECT_EQ(pdf.rfind("%PDF-1.6\n", 0), 0u);
  EXPECT_NE(pdf.find("/FontFile3 "), std::string::npos);
  EXPECT_NE(pdf.find("/Subtype /OpenType"), std::string::npos);
  // CIDFontType0 is the descendant type for PostScript outlines; TrueType outlines use
  // CIDFontType2.
  EXPECT_NE(pdf.find("/Subtype /CIDFontType0 "), std::string::npos);
  const auto fonts = vexo::test::RunTool("pdffonts", {path});
  EXPECT_TRUE(std::regex_search(fonts.output, std::regex("CID Type 0C \\(OT\\)\\s+Identity-H\\s+yes\\s+no\\s+yes")))
      << fonts.output;
  EXPECT_NE(PdfToText(path).find(kSampleUtf8), std::string::npos);
}

TEST(TrueTypeFonts, OnlyTheAskedFamilyOrItsTwinIsAccepted) {
  TrueTypeFontInfo info;
  EXPECT_TRUE(GetTrueTypeFontData("Times New Roman", info, 0));
  // A family without an accepted twin is refused, so the caller notices it instead of getting some
  // other face.
  EXPECT_FALSE(GetTrueTypeFontData("Comic Sans MS", info, 0));
  EXPECT_FALSE(GetTrueTypeFontData(std::string(40, 'a').c_str(), info, 0));
  TrueTypeFontInfo sans;
  ASSERT_TRUE(LoadTrueTypeFont("Liberation Sans", sans, CmapMode::kWindows, kStyleBold));
  EXPECT_EQ(sans.postscript_name, "LiberationSans-Bold");
  // Bit 0x40000 of the PDF font descriptor flags is the force-bold flag, set for the bold face.
  EXPECT_NE(sans.flags & 0x40000, 0);
  EXPECT_GT(LookupGlyph(sans, 'A'), 0);
  // Glyph 0 is the missing glyph; it is the answer for a character that the font lacks.
  EXPECT_EQ(LookupGlyph(sans, 0x4E00), 0);
}

TEST(TrueTypeFonts, ATruncatedFontFailsCleanly) {
  TrueTypeFontInfo whole;
  ASSERT_TRUE(GetTrueTypeFontData("Liberation Sans", whole, 0));
  // The cuts run from inside the 12-byte file header to the loss of the last 1000 bytes, so
  // different stages of the parser meet the end of the data.
  for (const size_t size : {size_t{10}, size_t{200}, whole.data.size() / 3, whole.data.size() - 1000}) {
    TrueTypeFontInfo cut;
    cut.data = whole.data.substr(0, size);
    EXPECT_FALSE(ParseTrueTypeFont(cut, CmapMode::kWindows)) << size;
  }
}

// Widths by GetTextWidth against the boxes that pdftotext measures.
TEST(FontMetrics, TextWidthsAgreeWithPdftotext) {
  // One word without spaces gives one box, so the first match of the pattern below is this word.
  const std::string word = "Wolkenkratzer";
  for (const char* face : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
                           "Times-Bold", "Times-Italic", "Times-BoldItalic", "Courier", "Courier-Bold",
                           "Courier-Oblique", "Courier-BoldOblique", "Arial", "Liberation Sans"}) {
    PdfFixture fixture;
    fixture.document->SetFont(face);
    fixture.WriteLine(word, 100, 700, 20);
    // Size 20 has to match the size passed to WriteLine. In Courier, with 600 for every character,
    // the 13 letters make 13 * 0.6 * 20 = 156 pt.
    const float expected = fixture.document->GetCurrentFont()->GetTextWidth(PdfText(word), 20, 0, 0, 100);
    const std::string path = fixture.Save();
    const auto bbox = vexo::test::PdfWordBoxes(path);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(bbox.output, match, std::regex("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"")))
        << bbox.output;
    const double measured = std::stod(match[2]) - std::stod(match[1]);
    EXPECT_NEAR(measured, expected, 0.05) << face;
  }
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// The small hand-made fonts that seed the font fuzzer.
TEST(TrueTypeFonts, HandMadeFontsGiveTheirTablesValues) {
  // Without the variable the path is relative, so the test then has to run from the folder that
  // holds tests/.
  const std::string root = std::getenv("VEXO_TEST_TOOLS") ? std::getenv("VEXO_TEST_TOOLS") : ".";
  TrueTypeFontInfo info;
  info.data = vexo::test::ReadFile(root + "/tests/fuzz/corpus/true_type_font/seed.ttf");
  // Byte b stands for U+00b here. MapCodePageBytes fills byte_glyph and byte_width through this
  // table, so it must be set before that call, and the font parsed.
  for (uint32_t b = 0; b < 256; ++b) info.byte_unicode[b] = b;
  ASSERT_TRUE(ParseTrueTypeFont(info, CmapMode::kWindows));
  MapCodePageBytes(info);
  EXPECT_EQ(info.postscript_name, "SeedRegular");
  EXPECT_EQ(info.byte_glyph['B'], 2);
  EXPECT_EQ(info.byte_width['B'], 700);
  // The seed font has no D: the byte maps to glyph 0.
  EXPECT_EQ(info.byte_glyph['D'], 0);
  EXPECT_EQ(info.cap_height, 700);
  EXPECT_EQ(info.italic_angle, -12.0f);
  // In the descriptor flags 32 marks a nonsymbolic font and 64 an italic one, which goes with the
  // angle of -12.
  EXPECT_EQ(info.flags, 32 | 64);
  TrueTypeFontInfo symbol;
  symbol.data = vexo::test::ReadFile(root + "/tests/fuzz/corpus/true_type_font/symbol.ttf");
  ASSERT_TRUE(ParseTrueTypeFont(symbol, CmapMode::kWindows));
  // 4 means symbolic and 32 nonsymbolic; the two exclude each other, so the mask checks that just
  // the first is set.
  EXPECT_EQ(symbol.flags & (4 | 32), 4);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// 94 characters from 33 to 126 and 7 from 0xC0 to 0xC6 make 101 glyphs, one more than a bfchar
// block may hold, so the map needs a block of 100 and one of 1.
TEST(TrueTypeFonts, ToUnicodeListsEachShownGlyphOnceInBlocksOfAHundred) {
  PdfFixture fixture;
  fixture.document->SetFont("Arial");
  std::u16string text;
  for (char16_t c = 33; c < 127; ++c) text.push_back(c);
  for (char16_t c = 0xC0; c < 0xC7; ++c) text.push_back(c);
  text.push_back(0x4E01);  // an ideograph that neither the glyph list nor the code page knows
  fixture.WriteLine(text, 20, 700, 6);
  // The second line shows the same glyphs again; listing them twice would change the block sizes
  // checked below.
  fixture.WriteLine(text, 20, 650, 6);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string pdf = vexo::test::ReadFile(path);
  EXPECT_NE(pdf.find("100 beginbfchar\n"), std::string::npos);
  EXPECT_NE(pdf.find("\n1 beginbfchar\n"), std::string::npos);
  const std::string shown = PdfToText(path);
  EXPECT_NE(shown.find("\xC3\x80\xC3\x81"), std::string::npos) << shown;  // A grave, A acute
  // The ideograph must not come back as text: it has no entry in the map, which also keeps the
  // count at 101.
  EXPECT_EQ(shown.find("\xE4\xB8\x81"), std::string::npos);
}

}  // namespace
}  // namespace vexo::pdf
