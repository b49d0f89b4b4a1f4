/*
 * Builds small documents through the library's own calls and checks the bytes that come out, from
 * the cross-reference table and page streams to outlines, links, form fields and number
 * formatting. A typical test changes the fixture's document or its writer context, saves, then
 * searches the bytes from Output for exact fragments and has outside tools read the saved file.
 * Callers count pages from 1, while page_index and the index given to AddAnnotationToPage count
 * from 0. Lengths go in as twips and are written as points, 20 twips to the point. The C locale is
 * state shared by the whole process, so a test that changes it has to set "C" again before it
 * ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <regex>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/drawing.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/writer_context.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::PdfToText;
using test::QpdfProblems;

// Copies the bytes that GetOutput points to, so that the string can outlive the document: the
// locale test returns it from a lambda whose fixture is destroyed on return. Callers save first.
std::string Output(CPdfDocument& document) {
  const uint8_t* data = nullptr;
  const size_t length = document.GetOutput(&data);
  return std::string(reinterpret_cast<const char*>(data), length);
}

// With no page the file holds just objects 1 to 5, which together with the free entry 0 make the 6
// in both "xref 0 6" and "/Size 6".
TEST(PdfWriter, EmptyDocumentHasTheFixedObjectsAndATrailer) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("empty");
  ASSERT_TRUE(document->Save());
  const std::string pdf = Output(*document);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_NE(pdf.find("3 0 obj\n<<\n/Type /Pages\n/Count 0\n/Kids [ ]\n>>\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("4 0 obj\n[/PDF /Text]\nendobj\n"), std::string::npos);
  EXPECT_NE(pdf.find("xref\n0 6\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(pdf.find("/Size 6\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Producer (Vexo-Layout, VexoPDFLib Alpha-Version 1.0)"), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  // Every cross-reference entry is 20 bytes and points at its object.
  const size_t xref = pdf.find("xref\n");
  for (int n = 1; n < 6; ++n) {
    const long offset = std::stol(pdf.substr(xref + 10 + 20 * n, 10));
    // The length compared is that of the number plus the six characters of " 0 obj", so for object
    // 1 the seven bytes "1 0 obj" must stand at the offset.
    EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
  }
  // Saving a document that is already saved reports success again.
  EXPECT_EQ(document->Save(), 1);
  // Needed only for its folder: the bytes checked are those of the empty document, not of the
  // fixture's own.
  test::PdfFixture fixture;
  EXPECT_EQ(QpdfProblems(fixture.folder.Write("empty.pdf", pdf)), "");
}

// Expected permission values are negative because the reserved high bits of the 32-bit number are
// set. From -3904 for no flags, 1 and 16 add 4 and 256, which gives -3644; all eight flags add
// 3900, which gives -4 and leaves just the two lowest bits clear.
TEST(PdfWriter, StringsAreEscapedAndPermissionsPacked) {
  EXPECT_EQ(EscapePdfString("a(b)c\\d\ne"), "a\\(b\\)c\\\\d\\ne");
  PdfWriterContext context;
  EXPECT_EQ(SetPermissions(context, 0), -3904);
  EXPECT_EQ(SetPermissions(context, 0xFF), -4);
  EXPECT_EQ(SetPermissions(context, 1 | 16), -3644);
  std::string bytes;
  // The pairs 4a and 6B give J and k in either case of letter and across the blank; the rest of
  // the text adds no byte.
  EXPECT_EQ(HexToBytes("4a 6B-z7", bytes), 2u);
  EXPECT_EQ(bytes, "Jk");
  // The standard security handler works with passwords of 32 bytes, so the 40 characters are cut.
  SetOwnerPassword(context, std::string(40, 'x').c_str());
  EXPECT_EQ(context.owner_password.size(), 32u);
}

// Uses EXPECT throughout, so that a failed check still reaches the line that restores the locale.
// Where the German locale is not installed, setlocale returns null and changes nothing, and the
// checks then run under the old one.
TEST(PdfWriter, FormatsNumbersWithAPointUnderAnyLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The sign of -0.00001 survives rounding to four digits, as with printf, and %010ld gives the
  // ten digits that a cross-reference entry needs.
  EXPECT_EQ(PdfFormat("%.5f %.4f %04X %010ld %s %d%%", 1.5, -0.00001, 0xAB, 42L, "x", -3),
            "1.50000 -0.0000 00AB 0000000042 x -3%");
  CPdfColor color;
  color.SetRGB(1, 0, 0.5f);
  EXPECT_EQ(color.GetValueText(), "1.00000 0.00000 0.50000");
  EXPECT_EQ(color.GetFillText(), "1.00000 0.00000 0.50000 rg ");
  // Setting CMYK replaces the RGB value in the same object, so the operator changes with the
  // number of components. Lower-case operators such as rg fill, upper-case ones such as K stroke.
  color.SetCMYK(0, 0, 0, 1);
  EXPECT_EQ(color.GetStrokeText(), "0.00000 0.00000 0.00000 1.00000 K ");
  std::setlocale(LC_ALL, "C");
  (void)german;
}

// Compares whole files, so a decimal comma anywhere in the output would show. The coordinates have
// fractions on purpose, and both builds take exactly the same steps.
TEST(PdfWriter, OutputIsTheSameUnderAGermanLocale) {
  const auto build = [] {
    PdfFixture fixture;
    fixture.document->SetFont("Helvetica");
    fixture.WriteLine("Preis 1,50", 72.5f, 700.25f);
    DrawRectangle(fixture.document->GetWriterContext(), 100.5f, 400, 200, 300, 0);
    fixture.document->Save();
    return Output(*fixture.document);
  };
  const std::string plain = build();
  // Unlike the test above, this one fails without the German locale, because two runs under the
  // same locale would prove nothing. Leaving here needs no reset, since a failed setlocale changes
  // nothing.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the German locale is not installed";
  const std::string german = build();
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(plain, german);
}

// An entry without an offset reads as -1, while 0 is a real offset and has to stay distinct from
// it.
TEST(PdfWriter, ObjectOffsetsKeepEveryOffsetAcrossTheTurnToEightBytes) {
  PdfObjectOffsets offsets;
  offsets.Reset(4);
  offsets.Set(1, 0);
  // UINT32_MAX marks "none" in the four-byte form, so one less is the largest offset that form can
  // hold.
  offsets.Set(2, int64_t{UINT32_MAX} - 1);
  // Widening has to translate the marks as well as copy the offsets: entry 3 was never set and
  // must still read as -1, not as 4294967295. It also has to come before the offsets below, which
  // do not fit four bytes.
  offsets.Grow(8, true);
  EXPECT_EQ(offsets.size(), 8u);
  EXPECT_EQ(offsets.Get(3), -1);
  // An offset past 4 GiB, and the one that would read as none in four bytes.
  offsets.Set(5, int64_t{5} << 30);
  offsets.Set(6, int64_t{UINT32_MAX});
  // Growing again must keep the wide form, or entries 5 and 6 would be lost; the entries gained,
  // such as 19, start without an offset.
  offsets.Grow(20);
  const std::vector<std::pair<int32_t, int64_t>> expected = {
      {1, 0}, {2, int64_t{UINT32_MAX} - 1}, {3, -1}, {5, int64_t{5} << 30}, {6, int64_t{UINT32_MAX}}, {19, -1}};
  for (const auto& [number, offset] : expected) EXPECT_EQ(offsets.Get(number), offset) << number;
  // Entry 1 held offset 0 until here, so reading -1 afterwards shows that a reset forgets old
  // offsets and does not merely shrink the table.
  offsets.Reset(2);
  EXPECT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets.Get(1), -1);
}

// Twips are divided by 20 on the way into the content: the move to 20, 40 is written as 1, 2. In
// the rectangle, 400 and 200 put the lower edge at 10 and make the height 10, while 0 and 100 make
// the width 5. The cosine of 90 degrees is written as -0.0000, with its sign kept.
TEST(PdfDrawing, AppendsOperatorsInPoints) {
  PdfFixture fixture;
  PdfWriterContext& context = fixture.document->GetWriterContext();
  CPdfPage* page = fixture.document->GetPage(1);
  PathMoveTo(context, 20, 40);
  DrawRectangle(context, 0, 400, 200, 100, 0);
  Rotate(context, 90);
  EXPECT_EQ(page->content,
            "1.0000 2.0000 m\n0.0000 10.0000 5.0000 10.0000 re S\n\n"
            "-0.0000 1.0000 -1.0000 -0.0000 0.0000 0.0000 cm\n");
  // The first matrix acts first: the origin moves to 10, 20 and is then doubled to 20, 40. In the
  // opposite order the shift would stay 10, 20.
  const PdfMatrix m = MultiplyMatrix({1, 0, 0, 1, 10, 20}, {2, 0, 0, 2, 0, 0});
  EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.e, m.f}), std::vector<float>({2, 0, 0, 2, 20, 40}));
  fixture.document->StrokeLineInt(0, 0, 2000, 2000);
  EXPECT_NE(page->content.find("100.0000 100.0000 l S 0 J\n"), std::string::npos);
  EXPECT_EQ(QpdfProblems(fixture.Save()), "");
}

// Font 0 is listed for the page of index 1, which is page 2, although nothing on that page selects
// it. After saving, only page 1, whose content has the Tf, still lists the font.
TEST(PdfPages, ListOnlyTheResourcesThatTheirContentNames) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetFont("Helvetica");  // its Tf lands on page 1
  document.CreatePage(2, 11905, 16837, 0);
  AddFontToPage(document.GetWriterContext(), 0, 1);
  // Only one font exists, so index 1 is refused with 0.
  EXPECT_EQ(AddFontToPage(document.GetWriterContext(), 1, 1), 0);
  EXPECT_EQ(QpdfProblems(fixture.Save()), "");
  EXPECT_TRUE(document.GetPage(2)->fonts.empty());
  EXPECT_EQ(document.GetPage(1)->fonts, std::vector<int>{0});
  const std::string pdf = Output(document);
  EXPECT_NE(pdf.find("<<\n/Length "), std::string::npos);
  EXPECT_NE(pdf.find("/Filter [/FlateDecode]\n>>\nstream\n"), std::string::npos);
}

// A body deflated on its own joins what stands before and after it on the
// page into one stream, checksum and all, whichever of the pieces is empty
// and however long they are.
TEST(PdfPages, ABodyKeptDeflatedJoinsTheRestOfThePageIntoOneStream) {
  // Over 300000 bytes of varied but repeatable text, far more than the 32 KiB window of deflate,
  // so the long case joins pieces that each span many windows.
  std::string long_text;
  for (int n = 0; long_text.size() < 300000; ++n) long_text += std::to_string(n * 7919 % 100003) + " Tj\n";
  const struct {
    std::string before, body, after;
  } cases[] = {
      {"BT /F1 9 Tf (Kopf) Tj ET\n", "BT /F1 10 Tf (Rumpf) Tj ET\n", "BT (Fuss) Tj ET\n"},
      {"", "BT (nur Rumpf) Tj ET\n", ""},
      {"q 1 0 0 1 0 0 cm Q\n", "", "BT (danach) Tj ET\n"},
      {"", "", ""},
      {long_text.substr(0, 70000), long_text, long_text.substr(1000, 90000)},
  };
  // Every case needs a page of its own, because CompressPage leaves the page compressed and its
  // body used up.
  for (const auto& c : cases) {
    PdfFixture fixture;
    CPdfPage& page = *fixture.document->GetPage(1);
    // The page's content holds just what surrounds the body. The body travels apart as deflated
    // blocks, and body_ahead_at gives the byte in the content where it belongs.
    page.content = c.before + c.after;
    std::string blocks;
    ASSERT_TRUE(AppendDeflatePiece(c.body, false, blocks));
    page.SetBodyAhead(std::move(blocks));
    // Length and checksum are those of the body before deflating. A zlib stream ends with the
    // Adler-32 of all its plain bytes, and the sums of adjoining pieces can be combined from their
    // values and lengths without inflating anything.
    page.body_ahead_length = c.body.size();
    page.body_ahead_check = static_cast<uint32_t>(adler32(
        adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.body.data()), static_cast<uInt>(c.body.size())));
    page.body_ahead_at = c.before.size();
    page.body_ahead_placed = true;
    ASSERT_EQ(CompressPage(page), 0);
    EXPECT_TRUE(page.compressed);
    EXPECT_TRUE(page.BodyAhead().empty());
    const std::string whole = c.before + c.body + c.after;
    // The spare byte keeps the buffer from being empty in the case where all pieces are, and lets
    // a result that is one byte too long show in the returned size.
    std::string inflated(whole.size() + 1, '\0');
    uLongf size = static_cast<uLongf>(inflated.size());
    // uncompress checks the stream's checksum too.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                         reinterpret_cast<const Bytef*>(page.GetContent().data()),
                         static_cast<uLong>(page.GetContent().size())),
              Z_OK);
    inflated.resize(size);
    // Comparing inside EXPECT_TRUE makes a failure print the three lengths instead of hundreds of
    // thousands of bytes.
    EXPECT_TRUE(inflated == whole) << c.before.size() << " " << c.body.size() << " " << c.after.size();
    // A body inflated where it stands gives the same bytes.
    std::string back = c.before;
    std::string piece;
    ASSERT_TRUE(AppendDeflatePiece(c.body, false, piece));
    // Inflating appends behind what the string already holds and demands the exact plain length.
    // Asked for one byte more, it returns false and leaves the string as it was.
    ASSERT_TRUE(AppendInflatedPiece(piece, c.body.size(), back));
    EXPECT_TRUE(back == c.before + c.body);
    EXPECT_FALSE(AppendInflatedPiece(piece, c.body.size() + 1, back));
    EXPECT_TRUE(back == c.before + c.body);
  }
}

// Document names are unique within a registry and differ by case.
TEST(PdfPages, AreNumberedClampedAndInserted) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("pages");
  EXPECT_EQ(registry.CreateDocument("pages"), nullptr);
  EXPECT_NE(registry.CreateDocument("Pages"), nullptr);
  document->CreatePage(1, 11905, 16837, 0);
  document->CreatePage(2, 11905, 16837, 0);
  // Asked for page 5 when two exist, CreatePage makes the next one, number 3, so that numbers
  // never have gaps.
  CPdfPage* fifth = document->CreatePage(5, 11905, 16837, 0);
  EXPECT_EQ(fifth->GetNumber(), 3);
  document->SelectPage(1);
  // A number already in use adds no page, as the missing page 4 shows below, and the selection
  // stays on page 1. InsertPage does add one, and the pages behind it are renumbered.
  EXPECT_EQ(document->CreatePage(2, 100, 100, 0), document->GetPage(2));
  EXPECT_EQ(document->GetCurrentPageNumber(), 1);
  EXPECT_EQ(document->GetPage(0), nullptr);
  EXPECT_EQ(document->GetPage(4), nullptr);
  document->InsertPage(2, document->FindSection(1), 0);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(document->GetPage(n)->GetNumber(), n);
}

// Orientation 2 is landscape: the A4 size comes out with its sides exchanged, and a size given as
// 5000 by 6000 gets the width 6000.
TEST(PdfPages, FormatChangesActOnTheSection) {
  CPdfDocumentRegistry registry;
  CPdfDocument* document = registry.CreateDocument("formats");
  CPdfPage* page = document->CreatePage(1, document->FindSection(1), 0);
  document->FindSection(1)->orientation = 2;
  page->SetPaperSize(9, 0, 0);
  EXPECT_EQ(page->GetWidth(), 16837);
  EXPECT_EQ(page->GetHeight(), 11905);
  // Setting landscape on a landscape page must not exchange the sides back, however often it is
  // repeated.
  page->SetOrientation(2);
  page->SetOrientation(2);
  EXPECT_GT(page->GetWidth(), page->GetHeight());
  page->SetPaperSize(2, 5000, 6000);
  EXPECT_EQ(page->GetWidth(), 6000);
  // A margin of -1 means "leave as it is", so only the top margin changes and the left one keeps
  // its 1134.
  page->SetMargins(-1, -1, 2000, -1);
  EXPECT_EQ(document->FindSection(1)->top_margin, 2000);
  EXPECT_EQ(document->FindSection(1)->left_margin, 1134);
  EXPECT_EQ(FindPaperFormat(4)->width, 24480);
  EXPECT_EQ(FindPaperFormat(20)->width, 6480);
  // Two gaps of 200 leave 8600 of 9000, and a third of that, rounded down, is 2866. In 3000 the
  // columns would be just 866 wide, which is too narrow, so the layout falls back to a single
  // column without a gap.
  const ColumnLayout three = ComputeColumns(9000, 3, 200);
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.width, 2866);
  const ColumnLayout narrow = ComputeColumns(3000, 3, 200);
  EXPECT_EQ(narrow.count, 1);
  EXPECT_EQ(narrow.gap, 0);
}

// Each entry has its own limit, 99 bytes for the title and 29 for the date. The subject is cut to
// 98, not 99, because byte 99 would be the first half of a two-byte character.
TEST(PdfDocument, InformationIsCutAndUtf8BecomesUtf16) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetInfo(InfoCode::kTitle, std::string(150, 't').c_str());
  EXPECT_EQ(document.GetInfo(InfoCode::kTitle)->size(), 99u);
  document.SetInfo(InfoCode::kCreationDate, std::string(40, '1').c_str());
  EXPECT_EQ(document.GetInfo(InfoCode::kCreationDate)->size(), 29u);
  std::string umlauts;
  for (int i = 0; i < 60; ++i) umlauts += "\xC3\xA4";  // 120 bytes of "ä"
  document.SetInfo(InfoCode::kSubject, umlauts.c_str());
  EXPECT_EQ(document.GetInfo(InfoCode::kSubject)->size(), 98u);
  // The literals are split before the "e" because a hex escape takes every hex digit that follows,
  // and "e" is one. The null title set next must leave this one in place, as pdfinfo shows below.
  document.SetInfo(InfoCode::kTitle,
                   "Gr\xC3\xB6\xC3\x9F"
                   "e \xE2\x82\xAC");
  document.SetInfo(InfoCode::kTitle, nullptr);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto info = vexo::test::RunTool("pdfinfo", {path});
  EXPECT_NE(info.output.find(" Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x82\xAC\n"),
            std::string::npos)
      << info.output;
}

// A new item goes directly behind its reference, or beneath it when as_child is set, so the order
// of the calls is not the order in the file. Page 0 makes an item without a target, while a page
// beyond the last gives null and adds nothing.
TEST(PdfOutline, LinksItemsInTheirRealOrder) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.CreatePage(2, 11905, 16837, 0);
  document.SetFont("Helvetica");
  PdfWriterContext& context = document.GetWriterContext();
  const auto add = [&](PdfOutlineItem* reference, bool child, int page, const char* title) {
    OutlineRequest request;
    request.reference = reference;
    request.as_child = child;
    request.target_page_number = page;
    request.title = title;
    request.zoom = 1;
    request.open = 1;
    return AddOutlineItem(context, request);
  };
  PdfOutlineItem* first = add(nullptr, false, 1, "First");
  PdfOutlineItem* third = add(first, false, 2, "Third");
  add(first, false, 2, "Second");  // inserted between the two
  add(first, true, 1, "Child");
  add(third, false, 0, "No page");
  EXPECT_EQ(add(third, false, 7, "Beyond"), nullptr);
  EXPECT_EQ(context.last_outline->title, "No page");
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const auto json = vexo::test::RunTool("qpdf", {"--json", "--json-key=outlines", path});
  const std::string& out = json.output;
  const size_t a = out.find("\"First\""), b = out.find("\"Second\""), c = out.find("\"Third\""),
               d = out.find("\"No page\"");
  // Only the last title needs this check. A missing one of the others is npos, the largest value,
  // and fails the comparison with its successor, but a missing last title would pass.
  ASSERT_NE(d, std::string::npos) << out;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  // Object 0 is always free, so a reference to it would be a link never filled in. The leading
  // non-digit keeps references such as "10 0 R" from matching.
  EXPECT_FALSE(std::regex_search(Output(document), std::regex("[^0-9]0 0 R")));
}

// The parent leaves request.open at its default, closed; only the children set it. Three hidden
// descendants give the parent /Count -3, and the root counts the one item that is visible.
TEST(PdfOutline, ClosedItemsCountTheirDescendantsNegatively) {
  PdfFixture fixture;
  PdfWriterContext& context = fixture.document->GetWriterContext();
  fixture.document->SetFont("Helvetica");
  OutlineRequest request;
  request.target_page_number = 1;
  request.title = "Closed";
  PdfOutlineItem* closed = AddOutlineItem(context, request);
  request.reference = closed;
  request.as_child = true;
  request.open = 1;
  for (const char* title : {"a", "b", "c"}) {
    request.title = title;
    AddOutlineItem(context, request);
  }
  EXPECT_EQ(context.outline_count, 1);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string pdf = Output(*fixture.document);
  EXPECT_NE(pdf.find("/Count -3\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Type /Outlines\n/Count 1\n"), std::string::npos);
}

// The rectangle is passed as left, top, right, bottom but written in the order of the PDF
// operands: left, bottom, right, top. Each call replaces the text of the one before.
TEST(PdfLinks, PageAndWebLinksAreWrittenAndDestinationsFormatted) {
  std::string text;
  FormatDestination(text, 5, 10, 700, 300, 500, 1);
  EXPECT_EQ(text, "/FitR 10 500 300 700");
  FormatDestination(text, 1, 10, 20, 0, 0, 1.5);
  EXPECT_EQ(text, "/XYZ 10 20 1.500");
  PdfFixture fixture;
  PdfWriterContext& context = fixture.document->GetWriterContext();
  // Even a link that will not be written gets a valid index, which the loop below uses like the
  // others.
  const int orphan = AddUriLink(context, "", "http://example.org/");  // no font yet: not written
  fixture.document->SetFont("Helvetica");
  const int web = AddUriLink(context, "", "http://example.org/a(b)");
  const int page = AddPageLink(context, "anchor", 1, 1, 0, 16000, 0, 0, 1);
  const int beyond = AddPageLink(context, "", 9, 2, 0, 0, 0, 0, 1);
  for (const int index : {orphan, web, page, beyond}) {
    context.annotations[index]->rect = {1000, 2000, 1000, 4000};
    AddAnnotationToPage(context, index, 0);
  }
  // The new place is of kind 3, which needs only a top edge: 8000 twips become /FitH 400.
  EXPECT_EQ(RetargetLinks(context, "anchor", 1, 3, 0, 8000, 0, 0, -1), 1);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string pdf = Output(*fixture.document);
  EXPECT_NE(pdf.find("/A << /Type /Action /S /URI /URI (http://example.org/a\\(b\\)) >>"), std::string::npos);
  EXPECT_NE(pdf.find("/FitH 400]"), std::string::npos);
  // Exactly three references: the orphan is left out, while the link to page 9, which does not
  // exist, is still listed.
  EXPECT_EQ(std::regex_search(pdf, std::regex("/Annots \\[ \\d+ 0 R \\d+ 0 R \\d+ 0 R \\]")), true);
}

// Each link takes the last place that its anchor name was sent to after the
// link was made; links made after the last one keep their own.
TEST(PdfAnnotations, ALinkGoesWhereTheLastAnchorOfItsNameAfterItWasSent) {
  // A retarget is recorded and applied later, and the order of calls decides which links it
  // reaches. The first link sees page 2 and then 3, and the second only 3, so both end at index 2;
  // the late one keeps page 1, index 0.
  PdfFixture fixture;
  PdfWriterContext& context = fixture.document->GetWriterContext();
  fixture.document->SetFont("Helvetica");
  const int first = AddPageLink(context, "a", 1, 3, 0, 1000, 0, 0, 1);
  ASSERT_EQ(RetargetLinks(context, "a", 2, 3, 0, 2000, 0, 0, -1), 1);
  const int second = AddPageLink(context, "a", 1, 3, 0, 1000, 0, 0, 1);
  ASSERT_EQ(RetargetLinks(context, "a", 3, 3, 0, 3000, 0, 0, -1), 1);
  const int late = AddPageLink(context, "a", 1, 3, 0, 1000, 0, 0, 1);
  const int other = AddPageLink(context, "b", 1, 3, 0, 1000, 0, 0, 1);
  // The result is 1 even though no link has this name, so it is not a count of links changed.
  EXPECT_EQ(RetargetLinks(context, "c", 4, 3, 0, 4000, 0, 0, -1), 1);  // no link of that name
  // One annotation is brought up to date on its own before it is copied.
  ApplyRetargetTo(context, first);
  EXPECT_EQ(context.annotations[first]->page_index, 2);
  // Updating the first link alone leaves the second at its old page until ApplyRetargets handles
  // them all.
  EXPECT_EQ(context.annotations[second]->page_index, 0);
  ApplyRetargets(context);
  const std::pair<int, int> expected[] = {{first, 2}, {second, 2}, {late, 0}, {other, 0}};
  for (const auto& [index, page] : expected) EXPECT_EQ(context.annotations[index]->page_index, page) << index;
  EXPECT_EQ(*context.annotations[second]->destination_text, "/FitH 150");
  EXPECT_EQ(*context.annotations[late]->destination_text, "/FitH 50");
}

// The font is set first because both widgets refer to it by index 0.
TEST(PdfWidgets, ButtonAndTextFieldWriteTheirAppearances) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetFont("Helvetica");
  PdfWriterContext& context = document.GetWriterContext();
  for (const FieldType type : {FieldType::kButton, FieldType::kText}) {
    auto widget = std::make_unique<PdfAnnotation>();
    widget->kind = AnnotationKind::kWidget;
    widget->field_type = type;
    widget->name = type == FieldType::kButton ? "check" : "notes";
    widget->flags = 4;
    widget->font_index = 0;
    widget->font_size = 200;
    widget->page_index = 0;
    widget->rect = {2000, 6000, 2000, 8000};
    widget->border_width = 1;
    widget->border_color.SetRGB(0, 0, 0);
    widget->text_color.SetRGB(0, 0, 1);
    widget->caption = "4";
    widget->field_flags = type == FieldType::kText ? kMultilineField : 0;
    widget->quadding = 0;
    widget->max_length = 100;
    widget->value = "first line\rsecond line that is long enough to be broken somewhere";
    context.annotations.push_back(std::move(widget));
    // The context took ownership of the widget in the line above, so its index comes from the size
    // of the list.
    AddAnnotationToPage(context, static_cast<int>(context.annotations.size()) - 1, 0);
  }
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string pdf = Output(document);
  EXPECT_NE(pdf.find("5 0 obj\n<<\n/Fields [ "), std::string::npos);
  EXPECT_NE(pdf.find("/AcroForm 5 0 R"), std::string::npos);
  // The carriage return in the value ends a line of the appearance and is written as the octal
  // escape of a newline.
  EXPECT_NE(pdf.find("(first line\\012) Tj"), std::string::npos);
  EXPECT_NE(PdfToText(path).find("first line"), std::string::npos);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// The generator starts from a fixed state, so a failure can be repeated. Its arithmetic wraps
// modulo 2^64, which is defined for unsigned types, and the shift leaves 53 bits, as many as a
// double holds exactly.
TEST(PdfFormat, FixedPointAgreesWithPrintfToTheLastDigit) {
  uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  // Exact ties such as 0.5, 2.5 and 0.125 must go to the even digit as printf does: 0, 2 and 0.12.
  // Values such as 0.00005 have no exact binary form and only look like ties. The rest covers
  // negative zero, large numbers and the smallest denormal.
  std::vector<double> values = {0,        -0.0,         0.5,    1.5,  2.5,     -2.5,     0.125,       0.00005,
                                -0.00004, 123456.78125, 1e-300, 1e15, 0.00125, -0.00015, 999999999.5, 4.9e-324};
  for (int i = 0; i < 200000; ++i) {
    // Spreads the sizes over powers of two: a fraction below 1 is scaled by 2^-30 up to 2^29.
    const double magnitude = std::ldexp(static_cast<double>(next()) / (1ULL << 53), static_cast<int>(next() % 60) - 30);
    values.push_back(next() % 2 ? magnitude : -magnitude);
    values.push_back(static_cast<float>(static_cast<int>(next() % 400000) - 200000) * 0.05f);
  }
  for (const double value : values) {
    int precision = 0;
    for (const char* format : {"%.0f", "%.2f", "%.3f", "%.4f", "%.5f"}) {
      char expected[512];
      // printf follows the current locale, so the expected text has a point only because the
      // earlier tests set "C" again.
      std::snprintf(expected, sizeof expected, format, value);
      ASSERT_EQ(PdfFormat(format, value), expected) << value;
      // The content streams' own numbers take the short road.
      std::string number;
      AppendFixedNumber(number, value, precision);
      ASSERT_EQ(number, expected) << value << " at precision " << precision;
      // Keeps the precision in step with the list of formats, which has no %.1f: 0, 2, 3, 4, 5.
      precision = precision == 0 ? 2 : precision + 1;
    }
  }
  // A float times 10^precision is exact in a double, which rounds it without
  // the wide integers; the other precisions are checked on a share of the values.
  for (size_t i = 0; i < values.size(); i += 10) {
    for (const int precision : {1, 6, 7, 8, 9}) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%.*f", precision, values[i]);
      std::string number;
      AppendFixedNumber(number, values[i], precision);
      ASSERT_EQ(number, expected) << values[i] << " at precision " << precision;
    }
  }
}

}  // namespace
}  // namespace vexo::pdf
