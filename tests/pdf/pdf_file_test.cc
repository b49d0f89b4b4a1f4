/*
 * Checks how CPdfFile loads a PDF from bytes or from disk, walks its objects and pages, decodes
 * streams and decrypts RC4 files. Small files are put together by MakeFile from object bodies, so
 * that a test can damage one spot and expect one PdfLoadError. Larger inputs come from
 * Ghostscript, qpdf and the project's own writer, so the gs and qpdf tools must be there to run.
 * Where a file needs a password, it is set before the load, which is the step that reports a wrong
 * one.
 */
#include "pdf/reader/pdf_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/text_encoding.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using vexo::test::RunTool;
using vexo::test::TempFolder;

// A small classic file from object bodies ("<< ... >>" and what follows,
// without head and "endobj"); object 1 is the catalog.
std::string MakeFile(const std::vector<std::string>& bodies, const std::string& trailer_extra = {}) {
  std::string file = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The offset is taken before the object's head is appended, because a cross-reference entry
    // must point at the "N 0 obj" line itself.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  // The count is one more than the bodies, since object 0, the head of the free list, has an entry
  // of its own.
  file += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    // A cross-reference entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the
    // letter, a space and the newline. The buffer of 24 leaves room for the terminator.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  // The extra text lands inside the trailer dictionary, behind the table, so adding to it moves
  // neither the objects nor the table.
  file += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + trailer_extra +
          ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\r\n";
  return file;
}

// Index i holds object i + 1, so tests that replace kTwoPages[4] change object 5, the content
// stream. Several bodies hold traps: object 3 has "endobj" inside a string, and the stream has
// "endstream" inside its 24 bytes of data, so only /Length gives its true end. The font stands in
// the page tree node alone, and the second page names the same stream twice.
const std::vector<std::string> kTwoPages = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 6 0 R >> >> >>",
    "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /T (endobj (x) endobj) >>",
    "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 5 0 R]>>",
    "<< /Length 24 >>stream\nBT (endobj\nendstream) ET\nendstream",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
};

TEST(PdfFile, ReadsObjectsPagesAndInheritedResources) {
  CPdfFile file;
  ASSERT_EQ(file.LoadBytes(MakeFile(kTwoPages)), 1) << DescribeLoadError(file.GetLoadError());
  ASSERT_EQ(file.GetPageCount(), 2);
  EXPECT_EQ(file.GetPage(0)->object_number, 3);
  EXPECT_EQ(file.GetPage(1)->font_names.at("/F1"), 6);  // inherited from the tree
  std::string text;
  ASSERT_EQ(file.ReadObject(file.GetObjectOffset(3), text), 1);
  EXPECT_NE(text.find("(endobj (x) endobj) >>\nendobj"), std::string::npos);
  std::vector<std::string> streams;
  // A stream that is referenced twice is returned twice, in the order of the references.
  ASSERT_EQ(file.ReadContentStreams("5 0 R 5 0 R", streams), 1);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0], "BT (endobj\nendstream) ET");
  EXPECT_EQ(file.ReadContentStreams("5 0 R 6 0 R", streams), 0);  // a font is no stream
  EXPECT_EQ(file.GetPageTextCount(0), 0);
  EXPECT_EQ(file.GetPageText(0, 0), nullptr);

  std::string kids;
  // True does not mean found: an absent key succeeds with an empty value, while a key whose value
  // lacks the asked bracket, such as /Type here, fails.
  EXPECT_TRUE(file.GetDictionaryEntry(text, "/Kids", "[", "]", true, kids));
  EXPECT_TRUE(kids.empty());  // absent
  EXPECT_FALSE(file.GetDictionaryEntry(text, "/Type", "[", "]", true, kids));
  int32_t object = -1;
  size_t position = 0;
  // The path starts at the catalog, follows the reference to object 2, passes through two
  // dictionaries written directly in it and ends at the reference to object 6.
  ASSERT_EQ(file.ResolveKeyPath(1, "/Pages/Resources/Font/F1", object, position), 1);
  EXPECT_EQ(object, 6);
  // Without the last step the path ends at a dictionary that is no object of its own, so the
  // result names object 2, which contains it.
  ASSERT_EQ(file.ResolveKeyPath(1, "/Pages/Resources/Font", object, position), 1);
  EXPECT_EQ(object, 2);
  // Page object 3 has no /Count, so the value 2 comes from its parent; /Rotate stands nowhere on
  // the way up, which gives -1.
  EXPECT_EQ(file.GetInheritedInteger(3, "/Count"), 2);
  EXPECT_EQ(file.GetInheritedInteger(3, "/Rotate"), -1);
}

TEST(PdfFile, DamagedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::string bytes;
    PdfLoadError error;
  };
  std::vector<std::string> kids_cycle = kTwoPages;
  // The tree node lists itself among its kids, so a walk without a check for visited nodes would
  // not end.
  kids_cycle[1] = "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>";
  std::vector<std::string> long_stream = kTwoPages;
  long_stream[4] = "<< /Length 2200 >>stream\nBT ET\nendstream";
  std::vector<std::string> kids_reference = kTwoPages;
  kids_reference[1] = "<< /Type /Pages /Kids 6 0 R /Count 2 >>";
  kids_reference[5] = "[3 0 R 4 0 R]";
  std::vector<std::string> hints = kTwoPages;
  hints.push_back("<< /Linearized 1 /L 1 /H [1 2 3 4 5] >>");
  std::string hint_file = MakeFile(hints);
  // The linearization dictionary comes first in a linearized file.
  std::swap(hints[0], hints[6]);
  std::string long_startxref = MakeFile(kTwoPages);
  // Adding 10 skips "startxref" and its newline, so the zeros go in front of the first digit. The
  // number keeps its value, and it is the length alone that is refused.
  long_startxref.insert(long_startxref.rfind("startxref") + 10, std::string(50, '0'));
  std::string prev_cycle = MakeFile(kTwoPages);
  // The search finds the table and not the end of "startxref", whose number does not begin with 0.
  // The offset still holds in the second build, because /Prev is added behind the table, which
  // then names itself as its predecessor.
  const std::string xref_at = std::to_string(prev_cycle.rfind("xref\n0"));
  prev_cycle = MakeFile(kTwoPages, "/Prev " + xref_at);
  std::string bad_entry = MakeFile(kTwoPages);
  // Object 0 is marked f, so the first match is the entry of object 1. The replacement has the
  // same 4 characters and shifts no offset.
  bad_entry.replace(bad_entry.find(" n \n"), 4, " x \n");
  std::string no_end = MakeFile(kTwoPages);
  // Seven bytes are exactly "%%EOF" and its CR LF.
  no_end.resize(no_end.size() - 7);

  const Case cases[] = {
      {"a /Kids cycle", MakeFile(kids_cycle), PdfLoadError::kBadPageTree},
      {"a /Length beyond the data", MakeFile(long_stream), PdfLoadError::kNone},
      {"a /Prev cycle", prev_cycle, PdfLoadError::kPrevCycle},
      {"startxref of 50 digits", long_startxref, PdfLoadError::kBadStartXref},
      {"an entry neither n nor f", bad_entry, PdfLoadError::kBadCrossReference},
      {"no end marker", no_end, PdfLoadError::kNoEndMarker},
      {"a cross-reference stream", "%PDF-1.5\n1 0 obj << /Type /XRef >> endobj\nstartxref\n9\n%%EOF",
       PdfLoadError::kCrossReferenceStream},
      {"a hybrid file", MakeFile(kTwoPages, "/XRefStm 9 "), PdfLoadError::kHybridFile},
      {"an /H of five numbers", MakeFile(hints), PdfLoadError::kBadObject},
  };
  for (const Case& c : cases) {
    CPdfFile file;
    // The return value is not compared here, since the table also holds a file that loads: a bad
    // /Length is found when the stream is read, not at load.
    file.LoadBytes(c.bytes);
    EXPECT_EQ(file.GetLoadError(), c.error) << c.what;
  }
  // A stream whose length runs past the data cannot be read, and the rest
  // of the file still can.
  CPdfFile file;
  ASSERT_EQ(file.LoadBytes(MakeFile(long_stream)), 1);
  std::vector<std::string> streams;
  EXPECT_EQ(file.ReadContentStreams("5 0 R", streams), 0);
  // A /Kids given by reference is followed, not taken as a page.
  ASSERT_EQ(file.LoadBytes(MakeFile(kids_reference)), 1);
  EXPECT_EQ(file.GetPageCount(), 2);
}

TEST(PdfFile, StreamsAreDecodedByTheirFilter) {
  std::string compressed;
  {
    // Page content is compressed by the writer, so finding the text operator in the result shows
    // that the data was inflated and not just copied.
    PdfFixture fixture;  // our own writer compresses page content
    fixture.document->SetFont("Helvetica");
    fixture.WriteLine("Gezeichnet", 72, 700);
    const std::string path = fixture.Save();
    CPdfFile file;
    ASSERT_EQ(file.Load(path), 1) << DescribeLoadError(file.GetLoadError());
    ASSERT_EQ(file.GetPageCount(), 1);
    std::string page;
    ASSERT_EQ(file.ReadObject(file.GetPage(0)->offset, page), 1);
    const int32_t contents = GetReference(page, "/Contents");
    const auto data = file.ReadStreamData(file.GetObjectOffset(contents));
    ASSERT_TRUE(data);
    EXPECT_NE(data->find("(Gezeichnet) Tj"), std::string::npos);
  }
  // Filters by their full and short names, alone and chained as ReportLab
  // chains them; what is not read, or damaged, gives nothing.
  const std::string text = "BT /F1 12 Tf (Kette) Tj ET";
  const std::string a85 = R"(6<#'\7PQ#?1*BP.+=KloFED(C+B3(u78s~>)";
  const std::string a85_flate = R"(Garg^;:'MC<%p.,#Y@tAn4kPa8_$cGa\m'e!<?+7#/:~>)";
  const std::string hex_flate = "789C730A51D0773354303452084953D0F04E2D2949D55408C952700D0100551506BF>";
  // Filters in an array apply from left to right. An odd last hex digit counts as if a 0 followed,
  // so "414>" gives 41 and 40, which is "A@". In ASCII85 a "z" stands for four zero bytes, and a
  // last group of one character, as in "6~>", is an error. An empty array returns the data as it
  // is, while an unsupported filter or predictor returns nullopt and never the raw data.
  const struct {
    std::string filter, data;
    std::optional<std::string> decoded;
  } filters[] = {
      {"/ASCIIHexDecode", "41 42\n43>", "ABC"},
      {"/AHx", "414>", "A@"},
      {"/AHx", "4142", "AB"},  // no end marker: the data ends it
      {"/ASCII85Decode", a85, text},
      {"/A85", "z@:E^~>", std::string("\0\0\0\0abc", 7)},
      {"[/A85 /FlateDecode]", a85_flate, text},
      {"[/AHx /Fl]", hex_flate, text},
      {"[]", "roh", "roh"},
      {"/LZWDecode", "roh", std::nullopt},
      {"/A85", "6<#v~>", std::nullopt},
      {"/A85", "6~>", std::nullopt},
      {"/AHx", "4G>", std::nullopt},
      {"[/A85 /Fl]", a85, std::nullopt},  // not zlib data inside
      {"/FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>", hex_flate, std::nullopt},
  };
  for (const auto& c : filters) {
    std::vector<std::string> bodies = kTwoPages;
    // The filter text is spliced in as it stands, which lets the last case bring its /DecodeParms
    // along. /Length follows the encoded data.
    bodies[4] =
        "<< /Length " + std::to_string(c.data.size()) + " /Filter " + c.filter + " >>stream\n" + c.data + "\nendstream";
    CPdfFile file;
    // Loading succeeds for every row, even with a filter that cannot be read, because decoding
    // waits until the stream is asked for.
    ASSERT_EQ(file.LoadBytes(MakeFile(bodies)), 1) << c.filter;
    EXPECT_EQ(file.ReadStreamData(file.GetObjectOffset(5)), c.decoded) << c.filter << " " << c.data;
  }
  std::string bomb(1 << 20, '\0');
  EXPECT_EQ(InflateString(bomb), 0);  // not zlib data
  std::string empty;
  // Empty input counts as success, unlike data that is not zlib.
  EXPECT_EQ(InflateString(empty), 1);
}

// Files of other programs: Ghostscript, qpdf's linearizer and our own writer.
TEST(PdfFile, OpensFilesOfOtherProgramsWithTheirPageCount) {
  TempFolder folder;
  const std::string ps = folder.Write("two.ps",
                                      "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                                      "72 700 moveto (Erste Seite) show showpage\n"
                                      "72 700 moveto (Zweite Seite) show showpage\n");
  const std::string gs = folder / "gs.pdf";
  ASSERT_EQ(RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + gs, ps}).exit_code, 0);
  const std::string classic = folder / "classic.pdf";
  const std::string linearized = folder / "linearized.pdf";
  const std::string packed = folder / "packed.pdf";
  // Object streams need a cross-reference stream, which the reader refuses. Rewriting with qpdf
  // settles the form of each copy, whatever form Ghostscript wrote.
  ASSERT_EQ(RunTool("qpdf", {"--object-streams=disable", gs, classic}).exit_code, 0);
  ASSERT_EQ(RunTool("qpdf", {"--linearize", "--object-streams=disable", gs, linearized}).exit_code, 0);
  ASSERT_EQ(RunTool("qpdf", {"--object-streams=generate", gs, packed}).exit_code, 0);

  for (const std::string& path : {classic, linearized}) {
    CPdfFile file;
    ASSERT_EQ(file.Load(path), 1) << path << ": " << DescribeLoadError(file.GetLoadError());
    ASSERT_EQ(file.GetPageCount(), 2) << path;
    std::string page;
    ASSERT_EQ(file.ReadObject(file.GetPage(1)->offset, page), 1);
    std::vector<std::string> streams;
    // ReadContentStreams takes references as text, so the object number is turned back into "N 0
    // R".
    ASSERT_EQ(file.ReadContentStreams(std::to_string(GetReference(page, "/Contents")) + " 0 R", streams), 1);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("(Zweite Seite)"), std::string::npos) << path;
    EXPECT_EQ(file.GetPage(0)->font_names.size(), 1u);
  }
  CPdfFile linear;
  ASSERT_EQ(linear.Load(linearized), 1);
  EXPECT_GT(linear.GetLinearizationObject(), 0);
  CPdfFile refused;
  EXPECT_EQ(refused.Load(packed), 0);
  EXPECT_EQ(refused.GetLoadError(), PdfLoadError::kCrossReferenceStream);
}

// Every page's content of an encrypted copy, decrypted, equals the plain one.
TEST(PdfFile, Rc4InputsOfRevisionTwoAndThreeDecryptExactly) {
  PdfFixture fixture;
  fixture.document->SetFont("Helvetica");
  // Parentheses, a backslash and a letter outside ASCII make the title depend on undoing the
  // string escapes as well as the encryption.
  fixture.document->SetInfo(InfoCode::kTitle, "Titel (mit) Klammern \\ und \xC3\xBC");
  // RC4 keys are derived per object from the low bytes of its number. A thousand pages push the
  // numbers past 255, so a key that used just the lowest byte would fail here.
  for (int page = 1; page <= 1000; ++page) {
    // The new document already has page 1, so pages are created from 2 on.
    if (page > 1) fixture.document->CreatePage(page, 11905, 16837, 0);
    fixture.document->SelectPage(page);
    fixture.WriteLine("Seite " + std::to_string(page), 72, 700);
  }
  const std::string plain = fixture.Save("plain.pdf");
  ASSERT_FALSE(plain.empty());
  struct Variant {
    std::vector<std::string> arguments;
    std::string password;
    PdfLoadError error;
  };
  const std::string encrypted = fixture.folder / "encrypted.pdf";
  // The 40-bit variant gives revision 2 and the 128-bit one without AES gives revision 3. The user
  // password is reported as wrong although it belongs to the file, since the reader asks for the
  // owner's. AES and the forced V4 form are refused even with the right password.
  const Variant variants[] = {
      {{"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"}, "owner", PdfLoadError::kNone},
      {{"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "owner", PdfLoadError::kNone},
      {{"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"},
       "user",
       PdfLoadError::kWrongPassword},
      {{"--encrypt", "user", "owner", "128", "--use-aes=y", "--"}, "owner", PdfLoadError::kAesEncryption},
      {{"--encrypt", "user", "owner", "256", "--"}, "owner", PdfLoadError::kAesEncryption},
      {{"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--force-V4", "--"},
       "owner",
       PdfLoadError::kUnsupportedEncryption},
  };
  CPdfFile reference;
  ASSERT_EQ(reference.Load(plain), 1);
  ASSERT_EQ(reference.GetPageCount(), 1000);
  auto page_streams = [](const CPdfFile& file, int index) {
    std::string page;
    file.ReadObject(file.GetPage(index)->offset, page);
    std::vector<std::string> streams;
    file.ReadContentStreams(std::to_string(GetReference(page, "/Contents")) + " 0 R", streams);
    return streams;
  };
  auto title = [](const CPdfFile& file) {
    std::string info;
    file.ReadObject(file.GetObjectOffset(file.GetInfoObject()), info);
    return GetStringBytes(info, "/Title").value_or("");
  };
  for (const Variant& variant : variants) {
    std::vector<std::string> arguments = variant.arguments;
    // qpdf takes its input and then its output behind the options. Each variant overwrites the
    // same encrypted file, so it has to be loaded before the next round.
    arguments.insert(arguments.end(), {"--object-streams=disable", plain, encrypted});
    ASSERT_EQ(RunTool("qpdf", arguments).exit_code, 0);
    CPdfFile file;
    file.SetOpenPassword(variant.password);
    file.Load(encrypted);
    ASSERT_EQ(file.GetLoadError(), variant.error) << arguments[3];
    if (variant.error != PdfLoadError::kNone) continue;
    ASSERT_EQ(file.GetPageCount(), 1000);
    for (int index = 0; index < 1000; ++index) {
      // An assertion ends the test at the first page that differs, where an expectation could
      // report a thousand.
      ASSERT_EQ(page_streams(file, index), page_streams(reference, index)) << "page " << index + 1;
    }
    EXPECT_EQ(title(file), title(reference));
  }
  // Ghostscript's revision 3 with a 40-bit key opens with its owner password.
  const std::string ps = fixture.folder.Write("page.ps",
                                              "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                                              "72 700 moveto (Schwach verschlossen) show showpage\n");
  // Revision 3 allows both key lengths, so the length has to come from the file and cannot be
  // concluded from the revision.
  for (const char* bits : {"40", "128"}) {
    const std::string gs = fixture.folder / (std::string("gs") + bits + ".pdf");
    ASSERT_EQ(RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOwnerPassword=master",
                             "-dEncryptionR=3", std::string("-dKeyLength=") + bits, "-sOutputFile=" + gs, ps})
                  .exit_code,
              0);
    CPdfFile file;
    file.SetOpenPassword("master");
    ASSERT_EQ(file.Load(gs), 1) << bits << ": " << DescribeLoadError(file.GetLoadError());
    const auto streams = page_streams(file, 0);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find("Schwach"), std::string::npos) << bits;
    CPdfFile wrong;
    wrong.SetOpenPassword("falsch");
    EXPECT_EQ(wrong.Load(gs), 0);
    EXPECT_EQ(wrong.GetLoadError(), PdfLoadError::kWrongPassword);
  }
  // Our own encrypted output opens with its owner password.
  PdfFixture own;
  own.document->SetPassword("master", "reader", 4);
  own.document->SetInfo(InfoCode::kTitle, "Eigen");
  own.document->SetFont("Helvetica");
  own.WriteLine("Verschlossen", 72, 700);
  CPdfFile file;
  file.SetOpenPassword("master");
  ASSERT_EQ(file.Load(own.Save()), 1) << DescribeLoadError(file.GetLoadError());
  EXPECT_NE(page_streams(file, 0).at(0).find("Verschlossen"), std::string::npos);
  // The title is compared in the encoded form in which the file stores it, not as the plain text
  // given to SetInfo.
  EXPECT_EQ(title(file), EncodeInfoText("Eigen"));
}

}  // namespace
}  // namespace vexo::pdf
