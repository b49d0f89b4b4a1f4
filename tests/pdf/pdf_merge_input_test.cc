// Templates whose structure a merge must not take at its word: updates that
// free objects, page trees that claim more pages than they hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::BuildPdf;
using test::PdfFixture;
using test::PdfToText;
using test::QpdfProblems;
using test::Stream;
using vexo::test::RunTool;

std::string PageText(const std::string& path, int page) {
  const std::string number = std::to_string(page);
  return RunTool("pdftotext", {"-f", number, "-l", number, path, "-"}).output;
}

// Two pages in Helvetica: "Erste" drawn by object 5, "Zweite" by object 6.
std::vector<std::string> TwoPages(const std::string& count = "2") {
  return {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + count +
          " /MediaBox [0 0 595 842] /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      Stream("BT /F1 20 Tf 72 700 Td (Erste) Tj ET"),
      Stream("BT /F1 20 Tf 72 700 Td (Zweite) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
}

// The file with an update whose only entry frees object 5 (generation 1);
// page 1 still names it.
std::string FreedContents() {
  std::string bytes = BuildPdf(TwoPages());
  const size_t previous = bytes.rfind("xref\n0");
  const size_t xref = bytes.size();
  bytes += "xref\n0 1\n0000000000 65535 f \n5 1\n0000000000 00001 f \ntrailer\n<< /Size 8 /Root 1 0 R /Prev " +
           std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes;
}

// The document's page, laid over the file's first page or appended to it.
std::string Merge(PdfFixture& fixture, const std::vector<std::pair<std::string, int>>& files, int document_pages) {
  CPdfDocument& document = *fixture.document;
  for (const auto& [path, placement] : files) {
    EXPECT_EQ(document.AddPdfFile(path.c_str(), placement, nullptr), 1) << path;
  }
  document.SetFont("Helvetica");
  for (int page = 1; page <= document_pages; ++page) {
    if (page > 1) document.CreatePage(page, 11905, 16837, 0);
    document.SelectPage(page);
    fixture.WriteLine("Aufgedruckt " + std::to_string(page), 72, 500);
  }
  return fixture.Save("merged.pdf");
}

TEST(PdfMergeInput, AnObjectFreedByAnUpdateIsNull) {
  PdfFixture maker;
  const std::string freed = maker.folder.Write("freed.pdf", FreedContents());
  ASSERT_EQ(QpdfProblems(freed), "");
  CPdfFile file;
  ASSERT_EQ(file.Load(freed), 1) << DescribeLoadError(file.GetLoadError());
  EXPECT_EQ(file.GetObjectOffset(5), -1);
  std::vector<std::string> streams;
  EXPECT_EQ(file.ReadContentStreams("5 0 R", streams), 0);

  const std::string own = maker.Save("own.pdf");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> files;
    int document_pages;
    int freed_page;  // the output page that the freed object drew
  };
  const Case cases[] = {
      {"base", {{freed, 0}}, 1, 1},
      {"appended", {{own, 0}, {freed, 0}}, 1, 2},
      {"overlaid", {{own, 0}, {freed, 1}}, 1, 1},
      {"repeated", {{freed, -1}}, 3, 3},
  };
  for (const Case& c : cases) {
    PdfFixture fixture;
    const std::string path = Merge(fixture, c.files, c.document_pages);
    ASSERT_FALSE(path.empty()) << c.what;
    EXPECT_EQ(QpdfProblems(path), "") << c.what;
    const std::string text = PageText(path, c.freed_page);
    EXPECT_EQ(text.find("Erste"), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(PdfToText(path).find("Aufgedruckt 1"), std::string::npos) << c.what;
  }
}

// Found by the fuzzer: a content list that names a freed stream reads back
// without it, as it was written, in each place of the file.
TEST(PdfMergeInput, AContentListThatNamesAFreedStreamReadsBackAsWritten) {
  std::vector<std::string> listed = TwoPages();
  listed[3] = "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 8 0 R] >>";
  listed.push_back(Stream("BT /F1 20 Tf 72 650 Td (Frei) Tj ET"));
  std::string bytes = BuildPdf(listed);
  const size_t previous = bytes.rfind("xref\n0");
  const size_t xref = bytes.size();
  bytes += "xref\n0 1\n0000000000 65535 f \n8 1\n0000000000 00001 f \ntrailer\n<< /Size 9 /Root 1 0 R /Prev " +
           std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  PdfFixture maker;
  const std::string path = maker.folder.Write("listed.pdf", bytes);
  const std::string own = maker.Save("own.pdf");
  const std::vector<std::vector<std::pair<std::string, int>>> cases = {
      {{path, 0}}, {{own, 0}, {path, 0}}, {{own, 0}, {path, -2}}};
  for (const auto& merged : cases) {
    PdfFixture fixture;
    const std::string out = Merge(fixture, merged, 2);
    ASSERT_FALSE(out.empty()) << merged.back().second;
    EXPECT_TRUE(fixture.document->GetMessages().empty()) << fixture.document->GetMessages().front();
    EXPECT_EQ(QpdfProblems(out), "") << merged.back().second;
    const std::string text = PdfToText(out);
    EXPECT_NE(text.find("Erste"), std::string::npos) << text;
    EXPECT_EQ(text.find("Frei"), std::string::npos) << text;
  }
}

// Found by the fuzzer: pages whose keys read as null, merged as the fuzzer
// merges (the file copied into itself and laid over its own page), read
// back as they were written.
TEST(PdfMergeInput, PagesWithKeysThatReadAsNullReadBackAsWritten) {
  const char* const pages[] = {
      "<< /Type /Page /Parent 2 0 R /Resources << /Font 89 0 R /ProcSet [/PDF /Text] >> /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font null /ProcSet [/PDF /Text] >> /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R /F2 88 0 R >> >> /Contents [5 0 R 87 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 86 0 R /Contents 5 0 R /Annots 85 0 R >>",
  };
  for (const char* page : pages) {
    std::vector<std::string> objects = TwoPages();
    objects[2] = page;
    const std::string bytes = BuildPdf(objects);
    CPdfFile base, copied;
    ASSERT_EQ(base.LoadBytes(bytes), 1) << page;
    ASSERT_EQ(copied.LoadBytes(bytes), 1) << page;
    ASSERT_EQ(base.MergeFile(copied, 2), 1) << page;
    ASSERT_EQ(base.OverlayPage(1, copied, 0), 1) << page;
    const std::string* output = base.GetOutput();
    ASSERT_NE(output, nullptr) << page << ": " << base.GetOutputError();
    CPdfFile again;
    ASSERT_EQ(again.LoadBytes(*output), 1) << page;
    EXPECT_EQ(base.DescribeReadBackDifference(again), "") << page;
    EXPECT_EQ(again.GetPageCount(), 4) << page;
  }
  // A table entry that leads to another object than its own leads to none:
  // page 2's content stream is taken as missing, here and read back.
  std::string bytes = BuildPdf(TwoPages());
  const std::string font_offset = bytes.substr(bytes.find("xref\n0 8\n") + 9 + 20 * 7, 10);
  bytes.replace(bytes.find("xref\n0 8\n") + 9 + 20 * 6, 10, font_offset);
  CPdfFile base, copied;
  ASSERT_EQ(base.LoadBytes(bytes), 1);
  ASSERT_EQ(copied.LoadBytes(bytes), 1);
  EXPECT_FALSE(base.GetObjectText(6));
  ASSERT_EQ(base.MergeFile(copied, 2), 1);
  const std::string* output = base.GetOutput();
  ASSERT_NE(output, nullptr) << base.GetOutputError();
  CPdfFile again;
  ASSERT_EQ(again.LoadBytes(*output), 1);
  EXPECT_EQ(base.DescribeReadBackDifference(again), "");
}

// Found by the fuzzer: an object whose head names another number is no
// object of the file; an encrypted output leaves it as it is and merges.
TEST(PdfMergeInput, AnObjectWhoseHeadNamesAnotherNumberIsLeftOutOfAnEncryptedMerge) {
  std::vector<std::string> annotated = TwoPages();
  annotated[2] = "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [8 0 R] >>";
  annotated.push_back("<< /Type /Annot /Subtype /Text /Rect [300 600 320 620] /Contents (Notiz) >>");
  std::string bytes = BuildPdf(annotated);
  bytes.replace(bytes.find("8 0 obj"), 7, "0 8 obj");
  PdfFixture fixture;
  const std::string path = fixture.folder.Write("head.pdf", bytes);
  fixture.document->SetPassword("master", "reader", 4);
  const std::string out = Merge(fixture, {{path, -1}}, 3);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(fixture.document->GetMessages().empty()) << fixture.document->GetMessages().front();
  const std::string written(std::istreambuf_iterator<char>(std::ifstream(out, std::ios::binary).rdbuf()), {});
  EXPECT_EQ(CPdfFile::CheckReadable(written, "master", "reader"), PdfLoadError::kNone);
  EXPECT_NE(RunTool("pdftotext", {"-upw", "reader", out, "-"}).output.find("Erste"), std::string::npos);
}

TEST(PdfMergeInput, PageCountsAreThePagesReallyFound) {
  PdfFixture maker;
  const std::string claims = maker.folder.Write("claims.pdf", BuildPdf(TwoPages("2147483647")));
  const std::pair<std::vector<std::pair<std::string, int>>, int> cases[] = {
      {{{claims, 0}}, 2}, {{{claims, 0}, {claims, 0}}, 4}, {{{claims, -1}}, 2}};
  for (const auto& [files, count] : cases) {
    PdfFixture fixture;
    const std::string path = Merge(fixture, files, 1);
    ASSERT_FALSE(path.empty());
    const std::string pages = std::to_string(count);
    EXPECT_EQ(RunTool("qpdf", {"--show-npages", path}).output, pages + "\n");
    CPdfFile output;
    ASSERT_EQ(output.Load(path), 1) << DescribeLoadError(output.GetLoadError());
    const auto root = output.GetObjectText(output.GetPageTreeObject());
    ASSERT_TRUE(root);
    EXPECT_EQ(GetIntValue(*root, "/Count"), output.GetPageCount());
    EXPECT_NE(RunTool("pdfinfo", {path}).output.find("Pages:           " + pages + "\n"), std::string::npos);
  }
  // An inner node that claims seven pages holds one.
  std::vector<std::string> nested = TwoPages();
  nested[1].replace(nested[1].find("[3 0 R"), 6, "[8 0 R");
  nested[2].replace(nested[2].find("/Parent 2"), 9, "/Parent 8");
  nested.push_back("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 7 >>");
  const std::string inner = maker.folder.Write("inner.pdf", BuildPdf(nested));
  PdfFixture fixture;
  const std::string path = Merge(fixture, {{inner, 0}}, 1);
  ASSERT_FALSE(path.empty());
  CPdfFile output;
  ASSERT_EQ(output.Load(path), 1);
  EXPECT_EQ(GetIntValue(output.GetObjectText(8).value_or(""), "/Count"), 1);
  EXPECT_EQ(QpdfProblems(path), "");
}

// A key written as null is an absent key, in the trailer and in the
// catalog, in every place the template takes.
TEST(PdfMergeInput, KeysWrittenAsNullAreAbsent) {
  PdfFixture maker;
  const std::string own = maker.Save("own.pdf");
  std::vector<std::string> annotated = TwoPages();
  annotated[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm null >>";
  annotated[2] = "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [8 0 R] >>";
  annotated.push_back("<< /Type /Annot /Subtype /Text /Rect [300 600 320 620] /Contents (Notiz) >>");
  const std::string plain = BuildPdf(TwoPages());
  const size_t trailer = plain.rfind("/Root");
  std::vector<std::pair<std::string, std::string>> files = {{"AcroForm", BuildPdf(annotated)}};
  for (const char* key : {"/Prev null ", "/XRefStm null ", "/Encrypt null "}) {
    files.emplace_back(key, std::string(plain).insert(trailer, key));
  }
  for (const auto& [what, bytes] : files) {
    const std::string path = maker.folder.Write("null.pdf", bytes);
    ASSERT_EQ(QpdfProblems(path), "") << what;
    const std::vector<std::vector<std::pair<std::string, int>>> cases = {
        {{path, 0}}, {{path, -1}}, {{own, 0}, {path, 0}}, {{own, 0}, {path, -1}}, {{own, 0}, {path, -2}}};
    for (const auto& merged : cases) {
      PdfFixture fixture;
      const std::string out = Merge(fixture, merged, 4);
      ASSERT_FALSE(out.empty()) << what;
      EXPECT_TRUE(fixture.document->GetMessages().empty()) << what << ": " << fixture.document->GetMessages().front();
      EXPECT_EQ(QpdfProblems(out), "") << what;
      EXPECT_NE(PdfToText(out).find("Erste"), std::string::npos) << what;
    }
  }
}

// Writers set "/Size" below the numbers that they use, and refer to objects
// that they never write: new objects are numbered past both, so that none
// takes the place of one of the file's own.
TEST(PdfMergeInput, NewObjectsAreNumberedPastEveryNumberInUseWhateverSizeSays) {
  PdfFixture maker;
  const std::string own = maker.Save("own.pdf");
  const std::string plain = BuildPdf(TwoPages());
  std::string low = plain;
  low.replace(low.rfind("/Size 8"), 7, "/Size 3");
  std::vector<std::string> referring = TwoPages();
  referring[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 40 0 R >>";
  const struct {
    const char* what;
    std::string bytes;
    int32_t size;
  } files[] = {{"a /Size of 3", low, 8}, {"a reference to object 40", BuildPdf(referring), 41}};
  for (const auto& file : files) {
    const std::string path = maker.folder.Write("numbers.pdf", file.bytes);
    CPdfFile read;
    ASSERT_EQ(read.Load(path), 1) << file.what;
    EXPECT_EQ(read.GetSize(), file.size) << file.what;
    const std::vector<std::vector<std::pair<std::string, int>>> cases = {
        {{path, 0}}, {{path, -1}}, {{own, 0}, {path, 0}}, {{own, 0}, {path, -2}}};
    for (const auto& merged : cases) {
      PdfFixture fixture;
      const std::string out = Merge(fixture, merged, 3);
      ASSERT_FALSE(out.empty()) << file.what;
      EXPECT_TRUE(fixture.document->GetMessages().empty())
          << file.what << ": " << fixture.document->GetMessages().front();
      EXPECT_EQ(QpdfProblems(out), "") << file.what;
      const std::string text = PdfToText(out);
      for (const char* word : {"Erste", "Aufgedruckt 1", "Aufgedruckt 3"}) {
        EXPECT_NE(text.find(word), std::string::npos) << file.what << ", " << word << ": " << text;
      }
    }
  }
}

// The merged file is read again and held against what the merge wrote: a
// file that opens but reads as other pages, content or objects is told.
TEST(PdfMergeInput, TheReadBackTellsAFileThatReadsOtherwiseThanItWasWritten) {
  CPdfFile base;
  ASSERT_EQ(base.LoadBytes(BuildPdf(TwoPages())), 1);
  const std::string* output = base.GetOutput();
  ASSERT_NE(output, nullptr) << base.GetOutputError();
  CPdfFile same;
  ASSERT_EQ(same.LoadBytes(*output), 1);
  EXPECT_EQ(base.DescribeReadBackDifference(same), "");
  const struct {
    std::string from, to, told;
  } changes[] = {
      {"(Erste)", "(Ernst)", "the content of page 1 reads otherwise than it was written"},
      {"[3 0 R 4 0 R]", "[4 0 R 3 0 R]", "page 1 reads as another object"},
      {"<< /Type /Page /Parent 2 0 R /Contents 5", "<< /Type /Font /Parent 2 0 R /Contents 5",
       "page 1 reads as an object of type /Font"},
      {"/F1 7 0 R", "/F2 7 0 R", "the resources of page 1 read otherwise than they were written"},
      {"[3 0 R 4 0 R] /Count 2", "[3 0 R] /Count 2      ", "it reads as 1 pages, not 2"},
  };
  for (const auto& change : changes) {
    std::string changed = *output;
    const size_t at = changed.find(change.from);
    ASSERT_NE(at, std::string::npos) << change.from;
    changed.replace(at, change.from.size(), change.to);
    CPdfFile again;
    ASSERT_EQ(again.LoadBytes(changed), 1) << change.from;
    EXPECT_EQ(base.DescribeReadBackDifference(again), change.told) << change.from;
  }
}

// As readers take it, "/ID" names the file only as an array of two strings;
// otherwise an encrypted output gets a pair of its own, and its key is made
// from that, so that it opens with each password.
TEST(PdfMergeInput, AnIdThatIsNotAPairOfStringsIsReplacedByANewPair) {
  const std::string plain = BuildPdf(TwoPages());
  const struct {
    const char* id;
    size_t identifier;  // the bytes of the identifier read
  } ids[] = {
      {"<00112233445566778899aabbccddeeff>", 0},           {"[<00112233445566778899aabbccddeeff>]", 0},
      {"[<00112233445566778899aabbccddeeff> 5]", 0},       {"[<00112233445566778899aabbccddeeff> <00> <01>]", 0},
      {"[<00112233445566778899aabbccddeeff> (zwei)]", 16},
  };
  for (const auto& id : ids) {
    const std::string bytes = std::string(plain).insert(plain.rfind("/Root"), std::string("/ID ") + id.id + " ");
    CPdfFile read;
    ASSERT_EQ(read.LoadBytes(bytes), 1) << id.id;
    EXPECT_EQ(read.GetFileIdentifier().size(), id.identifier) << id.id;
    PdfFixture fixture;
    const std::string path = fixture.folder.Write("id.pdf", bytes);
    fixture.document->SetPassword("master", "reader", 4);
    const std::string out = Merge(fixture, {{path, 0}}, 1);
    ASSERT_FALSE(out.empty()) << id.id;
    for (const char* password : {"master", "reader"}) {
      EXPECT_EQ(QpdfProblems(out, password), "") << id.id << ", " << password;
      const std::string option = std::string(password) == "master" ? "-opw" : "-upw";
      EXPECT_NE(RunTool("pdftotext", {option, password, out, "-"}).output.find("Erste"), std::string::npos) << id.id;
    }
  }
}

// A stream whose length stands in an object that is itself damaged (a
// token behind the number) is copied with its length, and the encrypted
// output opens with each password.
TEST(PdfMergeInput, ACopiedStreamKeepsItsLengthWhenItsLengthObjectIsDamaged) {
  PdfFixture maker;
  std::vector<std::string> objects = TwoPages();
  const std::string content = "BT /F1 20 Tf 72 700 Td (Erste) Tj ET";
  objects[4] = "<< /Length 8 0 R >>\nstream\n" + content + "\nendstream";
  objects.push_back(std::to_string(content.size()) + " Rest");
  const std::string path = maker.folder.Write("length.pdf", BuildPdf(objects));
  for (const int placement : {0, -1}) {
    PdfFixture fixture;
    fixture.document->SetPassword("master", "reader", 0);
    const std::string out = Merge(fixture, {{path, 0}, {path, placement}}, 3);
    ASSERT_FALSE(out.empty()) << placement;
    EXPECT_TRUE(fixture.document->GetMessages().empty()) << fixture.document->GetMessages().front();
    // The template's own damaged object stays in the file, and qpdf warns
    // of it; of nothing else.
    for (const char* password : {"master", "reader"}) {
      const auto check = RunTool("qpdf", {std::string("--password=") + password, "--check", out});
      EXPECT_NE(check.exit_code, 2) << check.output;
      for (const std::string& line : vexo::test::SplitLines(check.output)) {
        if (line.starts_with("WARNING")) {
          EXPECT_NE(line.find("(object 8 0, "), std::string::npos) << line;
        }
      }
    }
    EXPECT_NE(RunTool("pdftotext", {"-upw", "reader", out, "-"}).output.find("Erste"), std::string::npos);
    EXPECT_NE(RunTool("pdftotext", {"-opw", "master", out, "-"}).output.find("Erste"), std::string::npos);
  }
}

// A form whose fields nest `levels` deep above one widget on page 1.
std::string DeepForm(int levels) {
  std::vector<std::string> objects = TwoPages();
  const int first = static_cast<int>(objects.size()) + 1;
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::to_string(first) + " 0 R] >> >>";
  objects[2] = "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [" + std::to_string(first + levels) + " 0 R] >>";
  for (int i = 0; i < levels; ++i) {
    objects.push_back("<< /T (f" + std::to_string(i) + ") /Kids [" + std::to_string(first + i + 1) + " 0 R]" +
                      (i > 0 ? " /Parent " + std::to_string(first + i - 1) + " 0 R" : "") + " >>");
  }
  objects.push_back("<< /Type /Annot /Subtype /Widget /Parent " + std::to_string(first + levels - 1) +
                    " 0 R /T (blatt) /FT /Tx /Rect [72 600 272 620] >>");
  return BuildPdf(objects);
}

// Field trees are bounded as page trees are: 256 levels, the widget's own
// included; a deeper one leaves the template out with a reason.
TEST(PdfMergeInput, FieldTreesNestAtMost256LevelsDeep) {
  PdfFixture maker;
  const std::string own = maker.Save("own.pdf");
  for (const int levels : {255, 256}) {
    const std::string path = maker.folder.Write("deep.pdf", DeepForm(levels));
    CPdfFile file;
    EXPECT_EQ(file.Load(path), levels < 256 ? 1 : 0) << levels;
    for (const int placement : {0, -1}) {
      PdfFixture fixture;
      CPdfDocument& document = *fixture.document;
      if (levels == 256) {
        EXPECT_EQ(document.AddPdfFile(path.c_str(), placement, nullptr), 0);
        EXPECT_STREQ(DescribeLoadError(file.GetLoadError()), "its form fields are nested more than 256 levels deep");
        continue;
      }
      const std::string out = Merge(fixture, {{own, 0}, {path, placement}}, 4);
      ASSERT_FALSE(out.empty()) << levels;
      EXPECT_TRUE(document.GetMessages().empty()) << document.GetMessages().front();
      EXPECT_EQ(QpdfProblems(out), "") << levels;
      std::string name = "f0";
      for (int i = 1; i < levels; ++i) name += ".f" + std::to_string(i);
      EXPECT_EQ(document.SetFieldValue((name + ".blatt").c_str(), "Wert"), 1);
    }
  }
}

// Zlib data of `size` bytes of comment lines, made in pieces.
std::string Zeros(size_t size) {
  z_stream stream{};
  deflateInit(&stream, 9);
  std::string chunk(size_t{1} << 20, '0');
  chunk.front() = '%';
  chunk.back() = '\n';
  std::string out;
  char buffer[1 << 16];
  for (size_t left = size; left > 0 || stream.avail_in > 0;) {
    int flush = Z_NO_FLUSH;
    if (stream.avail_in == 0) {
      const size_t step = std::min(left, chunk.size());
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
      stream.avail_in = static_cast<uInt>(step);
      left -= step;
    }
    if (left == 0) flush = Z_FINISH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&stream);
  return out;
}

// A page whose content inflates far beyond its size on disk is laid over
// the others as it is stored; content that must be joined decoded is
// bounded, and the rest of the template still merges.
TEST(PdfMergeInput, InflatingContentIsCheckedInPiecesAndJoinedWithinABound) {
  PdfFixture maker;
  const std::string own = maker.Save("own.pdf");
  auto packed = [&](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream";
  };
  std::vector<std::string> one = TwoPages();
  one[4] = packed(Zeros(size_t{64} << 20));
  std::vector<std::string> joined = TwoPages();
  joined[2] = "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] >>";
  joined[4] = packed(Zeros(size_t{257} << 20));
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"one stream", BuildPdf(one), nullptr},
      {"two streams", BuildPdf(joined),
       "the content of page 1 would take more than 256 MB decoded; it is not laid over other pages"},
  };
  for (const auto& c : cases) {
    const std::string path = maker.folder.Write("bomb.pdf", c.bytes);
    PdfFixture fixture;
    const std::string out = Merge(fixture, {{own, 0}, {path, -1}}, 3);
    ASSERT_FALSE(out.empty()) << c.what;
    const auto& messages = fixture.document->GetMessages();
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty()) << c.what << ": " << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1U) << c.what;
      EXPECT_NE(messages.front().find(c.message), std::string::npos) << messages.front();
    }
    EXPECT_EQ(QpdfProblems(out), "") << c.what;
    EXPECT_NE(PdfToText(out).find("Aufgedruckt 3"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace vexo::pdf
