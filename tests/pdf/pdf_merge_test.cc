/*
 * Puts PDFs made by Ghostscript, qpdf, ReportLab, LibreOffice and our own writer under or over a
 * document's pages and judges the saved result with outside tools. Templates makes the input
 * files; a fresh PdfFixture then takes them through AddPdfFile, draws its own text and saves, and
 * qpdf and the poppler tools read the output back. The placement number steers the merge: 0 makes
 * the first file the base and appends a later one, a positive number lays a file over the pages
 * from that one on, and -1 repeats it on the document's pages. Tests check the returned path for
 * emptiness before they read the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/text_area.h"
#include "pdf/reader/pdf_file.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::PdfToText;
using test::QpdfProblems;
using vexo::test::RunTool;

// Ghostscript's two pages, as qpdf leaves them, linearizes or encrypts them.
struct Templates {
  // The paths below name files in this fixture's folder, so a test keeps its Templates object
  // alive for as long as it reads them. Constructing one runs all the generators, even for a test
  // that needs a single file.
  PdfFixture maker;
  std::string ghostscript, linearized, encrypted, own, reportlab, libreoffice;

  Templates() {
    // Both pages put their text at the same point, 72 700, where the other templates made here
    // from code write too. When two such pages land on one output page, the words lie over each
    // other, which is why some expected texts further down are just "eins" or "zwei".
    const std::string ps = maker.folder.Write("two.ps",
                                              "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                                              "72 700 moveto (Vorlage eins) show showpage\n"
                                              "72 700 moveto (Vorlage zwei) show showpage\n");
    // Ghostscript's direct output is only the source for the three qpdf variants. Object streams
    // are switched off in each of them, because a file that has them is refused, as
    // RefusedTemplatesLeaveTheDocumentUsable shows.
    const std::string gs = maker.folder / "gs.pdf";
    RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + gs, ps});
    ghostscript = maker.folder / "ghostscript.pdf";
    linearized = maker.folder / "linearized.pdf";
    encrypted = maker.folder / "encrypted.pdf";
    RunTool("qpdf", {"--object-streams=disable", gs, ghostscript});
    RunTool("qpdf", {"--linearize", "--object-streams=disable", gs, linearized});
    // RC4 with a 128-bit key is the encryption that the merge accepts; qpdf counts it as weak and
    // writes it only with the extra flag. The first password is the user's and the second the
    // owner's, and the tests attach the file with the owner's.
    RunTool("qpdf", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--",
                     "--object-streams=disable", gs, encrypted});
    // Our own writer, in Courier: its font has the resource name that the
    // document's Helvetica gets as well.
    maker.document->SetFont("Courier");
    maker.WriteLine("Vorlage eigen", 72, 700);
    own = maker.Save("own.pdf");
    reportlab = maker.folder / "reportlab.pdf";
    // Debian's interpreter, which carries Debian's ReportLab.
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "c.setFont('Helvetica', 20)\n"
                                 "c.drawString(72, 700, 'Vorlage ReportLab')\n"
                                 "c.showPage()\n"
                                 "c.save()\n",
                                 reportlab});
    // LibreOffice's export of a text, with a profile of its own so that
    // parallel runs do not share one.
    const std::string text = maker.folder.Write("libreoffice.txt", "Vorlage LibreOffice\n");
    // The converter takes no output name: it writes the input's base name with the new extension
    // into the output directory, so libreoffice.txt has to become exactly this path.
    libreoffice = maker.folder / "libreoffice.pdf";
    const auto convert = [&] {
      return RunTool("soffice", {"-env:UserInstallation=file://" + (maker.folder / "profile"), "--headless",
                                 "--convert-to", "pdf", "--outdir", maker.folder.path().string(), text});
    };
    // The office's first start in a new profile can end without converting
    // (seen once, on a machine where it had never run); the profile then
    // exists and a second start converts.
    vexo::test::ToolResult office = convert();
    if (!std::filesystem::exists(libreoffice)) office = convert();
    // A fatal assertion returns from its function and cannot be used in a constructor. A failed
    // conversion is therefore only recorded here, with the tool's output, and the test goes on to
    // fail at the missing file.
    EXPECT_TRUE(std::filesystem::exists(libreoffice)) << office.exit_code << ": " << office.output;
  }
};

std::string ToolOutput(const std::string& program, const std::vector<std::string>& arguments) {
  return RunTool(program, arguments).output;
}

// Takes each template as the base and writes on three pages, more than Ghostscript's two, so that
// the output needs pages that the template does not have. Page 1 must then show both the
// template's text and ours.
TEST(PdfMerge, DocumentPagesAreLaidOverTemplatesOfOtherPrograms) {
  Templates templates;
  struct Case {
    std::string path;
    const char* password;
    const char* first_page_text;
  };
  const Case cases[] = {
      {templates.ghostscript, nullptr, "Vorlage eins"},    {templates.linearized, nullptr, "Vorlage eins"},
      {templates.encrypted, "owner", "Vorlage eins"},      {templates.own, nullptr, "Vorlage eigen"},
      {templates.reportlab, nullptr, "Vorlage ReportLab"}, {templates.libreoffice, nullptr, "Vorlage LibreOffice"},
  };
  for (const Case& c : cases) {
    PdfFixture fixture;
    CPdfDocument& document = *fixture.document;
    ASSERT_EQ(document.AddPdfFile(c.path.c_str(), 0, c.password), 1) << c.path;
    // The title holds a character outside ASCII and an opening parenthesis that is never closed.
    // Written raw into a PDF string, the parenthesis would swallow what follows it; pdfinfo has to
    // give back the same UTF-8 text.
    document.SetInfo(InfoCode::kTitle, "Gef\xC3\xBCllt (mit Klammer");
    document.SetFont("Helvetica");
    for (int page = 1; page <= 3; ++page) {
      // A new document already has page 1, so only the later pages are created.
      if (page > 1) document.CreatePage(page, 11905, 16837, 0);
      document.SelectPage(page);
      fixture.WriteLine("Aufgedruckt " + std::to_string(page), 72, 600);
    }
    EXPECT_EQ(document.GetTotalPageCount(), 3);
    const std::string path = fixture.Save();
    ASSERT_FALSE(path.empty()) << c.path;
    EXPECT_EQ(QpdfProblems(path), "") << c.path;
    const std::string info = ToolOutput("pdfinfo", {path});
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Gef\xC3\xBCllt (mit Klammer"), std::string::npos) << info;
    // No password is set on this document, so even the encrypted template must come out readable
    // without one.
    EXPECT_NE(info.find("Encrypted:       no"), std::string::npos) << info;
    const std::string text = PdfToText(path);
    EXPECT_NE(text.find(c.first_page_text), std::string::npos) << c.path << text;
    for (int page = 1; page <= 3; ++page) {
      EXPECT_NE(text.find("Aufgedruckt " + std::to_string(page)), std::string::npos) << c.path << text;
    }
    // Both fonts stay on the first page, each under its own name.
    const std::string fonts = ToolOutput("pdffonts", {"-f", "1", "-l", "1", path});
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
    // This is the case in which template and document use one resource name for two fonts. Had one
    // replaced the other, pdffonts would list a single face on the page.
    if (c.path == templates.own) {
      EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
    }
  }
}

// With nothing of ours on it, a template's page renders as the original
// does, whichever program made it and whether it is the base or appended.
TEST(PdfMerge, TemplatePagesRenderLikeTheOriginals) {
  Templates templates;
  // Renders one page to a grey bitmap and returns the file's bytes, so that two renderings can be
  // compared with ==. With -singlefile the tool adds no page number to the name, which makes stem
  // + ".pgm" the exact path. The name must differ between calls, or a failed run could hand back
  // an earlier picture.
  const auto render = [&](const std::string& pdf, int page, const std::string& name) {
    const std::string stem = templates.maker.folder / name;
    RunTool("pdftoppm",
            {"-r", "40", "-gray", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile", pdf, stem});
    return vexo::test::ReadFile(stem + ".pgm");
  };
  int index = 0;
  // The encrypted template is left out, as neither the renderer nor AddPdfFile is given a password
  // here.
  for (const std::string* path :
       {&templates.ghostscript, &templates.linearized, &templates.own, &templates.reportlab, &templates.libreoffice}) {
    const std::string original = render(*path, 1, "original" + std::to_string(index));
    ASSERT_FALSE(original.empty()) << *path;
    const std::string info = RunTool("pdfinfo", {*path}).output;
    // The 6 is the length of "Pages:"; stoi skips the blanks that follow and stops at the line's
    // end, so "Pages:           2" gives 2.
    const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
    // As the base, repeated on our one page, and appended behind itself.
    struct Case {
      std::vector<int> modes;
      int page;
    };
    // For a template of two pages the last case looks at page 3: the base fills pages 1 and 2, and
    // the second copy starts behind them. In all three cases the page looked at shows the
    // template's page 1, which is what the original rendering holds.
    for (const Case& c : {Case{{0}, 1}, Case{{-1}, 1}, Case{{0, 0}, pages + 1}}) {
      PdfFixture fixture;
      CPdfDocument& document = *fixture.document;
      for (const int mode : c.modes) ASSERT_EQ(document.AddPdfFile(path->c_str(), mode, nullptr), 1) << *path;
      const std::string merged = fixture.Save();
      ASSERT_FALSE(merged.empty()) << *path;
      EXPECT_EQ(QpdfProblems(merged), "") << *path;
      // The name is built from the index, page, number of files and first mode, which keeps the
      // pictures of the cases apart. The first template as the base gives "merged0_110", repeated
      // it gives "merged0_11-1", and appended behind itself, with two pages, "merged0_320".
      const std::string name = "merged" + std::to_string(index) + "_" + std::to_string(c.page) +
                               std::to_string(c.modes.size()) + std::to_string(c.modes[0]);
      // On a loaded machine the renderer has been seen to set a face that
      // the file does not embed otherwise from one run to the next: a page
      // counts as different when it differs from a fresh render too.
      const bool same = render(merged, c.page, name) == original ||
                        render(merged, c.page, name + "again") == render(*path, 1, name + "original");
      EXPECT_TRUE(same) << *path << " page " << c.page;
    }
    ++index;
  }
}

// The output's key comes from the identifier in its trailer, whether the
// base brings one or not.
TEST(PdfMerge, EncryptedOutputOpensWithBothPasswords) {
  Templates templates;
  std::string bytes = vexo::test::ReadFile(templates.ghostscript);
  // Searching from the end finds the identifier in the trailer, not a chance match in an earlier
  // object.
  const size_t id = bytes.rfind("/ID");
  ASSERT_NE(id, std::string::npos);
  const size_t id_end = bytes.find(']', id) + 1;
  // Blanks of the same length take the place of the array, so no byte offset in the file moves and
  // the cross-reference table still holds.
  bytes.replace(id, id_end - id, std::string(id_end - id, ' '));
  const std::string without_id = templates.maker.folder.Write("without_id.pdf", bytes);
  // The third base is already encrypted with other passwords. Its content has to be decrypted with
  // the old key and encrypted with the new one, or "Vorlage eins" could not be read with "reader".
  // The other two are attached with a password that they do not need, which must do no harm.
  for (const std::string& base : {templates.ghostscript, without_id, templates.encrypted}) {
    PdfFixture fixture;
    CPdfDocument& document = *fixture.document;
    ASSERT_EQ(document.AddPdfFile(base.c_str(), 0, "owner"), 1) << base;
    document.SetPassword("master", "reader", 4);
    document.SetInfo(InfoCode::kTitle, "Verschlossen (geheim)");
    document.SetFont("Helvetica");
    fixture.WriteLine("Aufgedruckt", 72, 600);
    const std::string path = fixture.Save();
    ASSERT_FALSE(path.empty()) << base;
    for (const char* password : {"master", "reader"}) {
      const auto check = RunTool("qpdf", {std::string("--password=") + password, "--check", path});
      EXPECT_EQ(check.exit_code, 0) << base << check.output;
      EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
      // qpdf reports the revision of the security handler, so this pins down the kind of
      // encryption and not merely that there is some.
      EXPECT_NE(check.output.find("R = 3"), std::string::npos) << check.output;
    }
    const std::string text = ToolOutput("pdftotext", {"-upw", "reader", path, "-"});
    EXPECT_NE(text.find("Vorlage eins"), std::string::npos) << text;
    EXPECT_NE(text.find("Aufgedruckt"), std::string::npos) << text;
    EXPECT_NE(ToolOutput("pdfinfo", {"-upw", "reader", path}).find("Verschlossen (geheim)"), std::string::npos);
    // Without this, an output that was never really locked could still pass the text checks above.
    EXPECT_NE(RunTool("pdftotext", {"-upw", "wrong", path, "-"}).exit_code, 0);
  }
}

// A one-page file of our own writer in one font.
std::string OnePage(PdfFixture& maker, const std::string& name, const char* font, const std::string& text) {
  // The page is saved in this local fixture's folder and then copied into the maker's, so the
  // returned path does not depend on a fixture that ends with the function. Each file starts from
  // a new document, so its one font gets the same resource name as in the others.
  PdfFixture fixture;
  fixture.document->SetFont(font);
  fixture.WriteLine(text, 72, 650);
  const std::string path = fixture.Save();
  return maker.folder.Write(name, vexo::test::ReadFile(path));
}

// Gives the text of a single page, counted from 1. Equal first and last numbers limit the tool to
// that page, and "-" sends the text to standard output.
std::string PageText(const std::string& path, int page) {
  const std::string number = std::to_string(page);
  return ToolOutput("pdftotext", {"-f", number, "-l", number, path, "-"});
}

// Holds the placements against the text expected on each output page, alone and in combination.
// Only the presence of words is checked, so a page may carry more than its list names.
TEST(PdfMerge, FilesAreAppendedOverlaidAndRepeated) {
  Templates templates;
  const std::string stamp = OnePage(templates.maker, "stamp.pdf", "Courier", "Stempel");
  const std::string letterhead = OnePage(templates.maker, "letterhead.pdf", "Times-Roman", "Briefkopf");
  struct Attached {
    std::string path;
    int placement;
    const char* password;
  };
  struct Case {
    const char* what;
    std::vector<Attached> files;
    int document_pages;
    // One list for each output page, in order; the number of lists is also the page count that the
    // output must have.
    std::vector<std::vector<const char*>> page_texts;
  };
  // In "append", two files of two pages give four, and our single page falls on the first. In
  // "ReportLab repeated, linearized appended", the appended file takes pages 2 and 3, while the
  // repeated one also reaches page 2 because the document has two pages. In "Ghostscript
  // repeated", the template's second page stays as page 2 and its first is drawn there as well,
  // hence both "zwei" and "eins".
  const Case cases[] = {
      {"append",
       {{templates.ghostscript, 0, nullptr}, {templates.encrypted, 0, "owner"}},
       1,
       {{"Vorlage eins", "Aufgedruckt 1"}, {"Vorlage zwei"}, {"Vorlage eins"}, {"Vorlage zwei"}}},
      {"overlay at page 2",
       {{templates.ghostscript, 0, nullptr}, {stamp, 2, nullptr}},
       2,
       {{"Vorlage eins", "Aufgedruckt 1"}, {"Vorlage zwei", "Stempel", "Aufgedruckt 2"}}},
      {"repeat",
       {{letterhead, -1, nullptr}},
       3,
       {{"Briefkopf", "Aufgedruckt 1"}, {"Briefkopf", "Aufgedruckt 2"}, {"Briefkopf", "Aufgedruckt 3"}}},
      {"ReportLab repeated, linearized appended",
       {{templates.reportlab, -1, nullptr}, {templates.linearized, 0, nullptr}},
       2,
       {{"Vorlage ReportLab", "Aufgedruckt 1"}, {"Vorlage ReportLab", "eins", "Aufgedruckt 2"}, {"Vorlage zwei"}}},
      {"Ghostscript repeated over our own pages",
       {{templates.ghostscript, -1, nullptr}},
       3,
       {{"Vorlage eins", "Aufgedruckt 1"}, {"zwei", "eins", "Aufgedruckt 2"}, {"Vorlage eins", "Aufgedruckt 3"}}},
      {"LibreOffice repeated, appended and appended again",
       {{templates.libreoffice, -1, nullptr}, {templates.libreoffice, 0, nullptr}, {templates.libreoffice, 0, nullptr}},
       1,
       {{"Vorlage LibreOffice", "Aufgedruckt 1"}, {"Vorlage LibreOffice"}, {"Vorlage LibreOffice"}}},
      {"two files that both use one font name",
       {{letterhead, 0, nullptr}, {stamp, 1, nullptr}},
       1,
       {{"Briefkopf", "Stempel", "Aufgedruckt 1"}}},
  };
  // Texts drawn over each other at one place are words of a page.
  for (const Case& c : cases) {
    PdfFixture fixture;
    CPdfDocument& document = *fixture.document;
    for (const Attached& file : c.files) {
      ASSERT_EQ(document.AddPdfFile(file.path.c_str(), file.placement, file.password), 1) << c.what;
    }
    document.SetFont("Helvetica");
    for (int page = 1; page <= c.document_pages; ++page) {
      if (page > 1) document.CreatePage(page, 11905, 16837, 0);
      document.SelectPage(page);
      fixture.WriteLine("Aufgedruckt " + std::to_string(page), 72, 500);
    }
    const std::string path = fixture.Save();
    ASSERT_FALSE(path.empty()) << c.what;
    EXPECT_EQ(QpdfProblems(path), "") << c.what;
    // The line end belongs to the search text: without it, an expected 1 would also be found in a
    // count of 10.
    const std::string pages = "Pages:           " + std::to_string(c.page_texts.size()) + "\n";
    EXPECT_NE(ToolOutput("pdfinfo", {path}).find(pages), std::string::npos) << c.what;
    for (size_t page = 0; page < c.page_texts.size(); ++page) {
      const std::string text = PageText(path, static_cast<int>(page + 1));
      for (const char* wanted : c.page_texts[page]) {
        EXPECT_NE(text.find(wanted), std::string::npos) << c.what << ", page " << page + 1 << ": " << text;
      }
    }
    // Both files come from our writer with one font each, so their resource names clash. The texts
    // alone would still be found if one font had taken the other's place; the list of faces shows
    // whether both survived.
    if (c.files.size() == 2 && c.files[1].path == stamp && c.files[0].path == letterhead) {
      const std::string fonts = ToolOutput("pdffonts", {"-f", "1", "-l", "1", path});
      EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
      EXPECT_NE(fonts.find("Times-Roman"), std::string::npos) << fonts;
    }
  }
}

// An older copy of an object, left behind by an update of the file, must not
// stay readable in an encrypted output.
TEST(PdfMerge, EncryptedOutputBlanksOlderCopiesOfObjects) {
  Templates templates;
  std::string bytes = vexo::test::ReadFile(templates.ghostscript);
  // Makes sure that the text to be searched for later stands unencrypted in the template;
  // otherwise its absence from the output would prove nothing.
  ASSERT_NE(bytes.find("GPL Ghostscript"), std::string::npos);
  CPdfFile original;
  ASSERT_EQ(original.Load(templates.ghostscript), 1);
  const int32_t info = original.GetInfoObject();
  ASSERT_GT(info, 0);
  // Appends an incremental update that defines the information object anew and leaves the old copy
  // in the bytes, no longer reachable through the newest table.
  const size_t object = bytes.size();
  bytes += "\n" + std::to_string(info) + " 0 obj\n<< /Producer (neu) >>\nendobj\n";
  const size_t xref = bytes.size();
  char entry[32];
  // The added object begins with a line break, so its number stands one byte behind the old end of
  // the file. An entry must be exactly 20 bytes long: ten digits, a blank, five digits, a blank,
  // the letter and a two-byte line end.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object + 1);
  // The update adds no object number, so /Size stays as it was. /Prev leads to the original's
  // table, through which the other objects are still found.
  bytes += "xref\n" + std::to_string(info) + " 1\n" + entry + "trailer\n<< /Size " +
           std::to_string(original.GetSize()) + " /Root " + std::to_string(original.GetRootObject()) + " 0 R /Info " +
           std::to_string(info) + " 0 R /Prev " + std::to_string(original.GetXrefSections().at(0)) +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const std::string updated = templates.maker.folder.Write("updated.pdf", bytes);
  // The hand-made update must be valid itself, so that a later failure points to the merge.
  ASSERT_EQ(QpdfProblems(updated), "");

  PdfFixture fixture;
  ASSERT_EQ(fixture.document->AddPdfFile(updated.c_str(), 0, nullptr), 1);
  fixture.document->SetPassword("master", "reader", 4);
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  // Looks at the raw bytes. Live objects are encrypted, so the name could only show up in a copy
  // that was carried over as it stood.
  EXPECT_EQ(vexo::test::ReadFile(path).find("GPL Ghostscript"), std::string::npos);
  const auto check = RunTool("qpdf", {"--password=reader", "--check", path});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  const auto info_output = RunTool("pdfinfo", {"-upw", "reader", path});
  EXPECT_EQ(info_output.exit_code, 0);
  // The decrypted information must be the updated one as well, so the old producer may not come
  // back by way of the tables.
  EXPECT_EQ(info_output.output.find("Ghostscript"), std::string::npos) << info_output.output;
}

TEST(PdfMerge, DocumentPicturesReachTheTemplatePage) {
  Templates templates;
  const std::string png = templates.maker.folder / "picture.png";
  // The box covers the whole picture of 40 by 30 pixels, and these dimensions serve to recognize
  // it in the list below.
  const std::string ps =
      templates.maker.folder.Write("box.ps", "%!PS\n0 0 1 setrgbcolor 0 0 40 30 rectfill showpage\n");
  ASSERT_EQ(RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-g40x30", "-o", png, ps}).exit_code, 0);
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  ASSERT_EQ(document.AddPdfFile(templates.ghostscript.c_str(), 0, nullptr), 1);
  PdfImageRecord* image = document.AddImage(png.c_str());
  ASSERT_NE(image, nullptr);
  document.DrawImageObject(1, image, 1440, 8000, 0, 2000, 1500);
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string images = ToolOutput("pdfimages", {"-list", path});
  // The columns are page, number, type, width, height and colour. The picture must be the first
  // image on page 1, the page that comes from the template.
  EXPECT_NE(images.find("   1     0 image      40    30  rgb"), std::string::npos) << images;
  EXPECT_NE(PdfToText(path).find("Vorlage eins"), std::string::npos);
}

// Each refused file has its own obstacle: AES encryption, object streams, the user's password
// instead of the owner's, and a path without a file. None of them may leave a trace in the
// document, which must then save its own page as usual.
TEST(PdfMerge, RefusedTemplatesLeaveTheDocumentUsable) {
  PdfFixture maker;
  maker.WriteLine("Vorlage", 72, 700);
  const std::string plain = maker.Save("plain.pdf");
  const std::string aes = maker.folder / "aes.pdf";
  const std::string packed = maker.folder / "packed.pdf";
  const std::string rc4 = maker.folder / "rc4.pdf";
  // The right owner password is given for this file below, so its refusal comes from the cipher
  // and not from the password.
  RunTool("qpdf", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain, aes});
  RunTool("qpdf", {"--object-streams=generate", plain, packed});
  RunTool("qpdf", {"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--", plain, rc4});

  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  EXPECT_EQ(document.AddPdfFile(aes.c_str(), 0, "owner"), 0);
  EXPECT_EQ(document.AddPdfFile(packed.c_str(), 0, nullptr), 0);
  EXPECT_EQ(document.AddPdfFile(rc4.c_str(), 0, "user"), 0);  // the open password is the owner's
  EXPECT_EQ(document.AddPdfFile((maker.folder / "missing.pdf").c_str(), 0, nullptr), 0);
  EXPECT_FALSE(document.HasPdfFiles());
  document.SetFont("Helvetica");
  fixture.WriteLine("Eigenes", 72, 700);
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_NE(PdfToText(path).find("Eigenes"), std::string::npos);
}

TEST(PdfMerge, FilesPageCountFollowsThePlacements) {
  PdfFixture maker;
  // Together with the page that a new document starts with, this makes six.
  for (int page = 2; page <= 6; ++page) maker.document->CreatePage(page, 11905, 16837, 0);
  const std::string six = maker.Save("six.pdf");
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  ASSERT_EQ(document.AddPdfFile(six.c_str(), 0, nullptr), 1);
  ASSERT_EQ(document.AddPdfFile(six.c_str(), 4, nullptr), 1);
  EXPECT_EQ(document.GetFilePageCount(0), 6);
  // Two files are attached, with the indexes 0 and 1; an index past them answers 0.
  EXPECT_EQ(document.GetFilePageCount(2), 0);
  EXPECT_EQ(document.GetFilesPageCount(), 9);  // max(6, 4 + 6 - 1)
  ASSERT_EQ(document.AddPdfFile(six.c_str(), -1, nullptr), 1);
  // A repeated file is laid over pages that exist and adds none of its own, so the count stays at
  // 9.
  EXPECT_EQ(document.GetFilesPageCount(), 9);
  EXPECT_EQ(document.GetTotalPageCount(), 9);
  EXPECT_EQ(document.GetFilePageTextCount(0, 0), 0);
  // Where there is no text the answer is a null pointer and not an empty string, so a caller has
  // to test it.
  EXPECT_EQ(document.GetFilePageText(0, 0, 0), nullptr);
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// The uncompressed text of a file, for looking at its objects.
std::string Uncompressed(const std::string& path) {
  // Streams are expanded too, so drawing operators can be searched for as well as dictionary keys.
  return RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"}).output;
}

TEST(PdfMerge, FilesOnLayersAndLayersOfTheBaseAreKept) {
  PdfFixture maker;
  // A template of our own with a hidden layer "Alt".
  CPdfLayer* old_layer = maker.document->CreateLayer("Alt");
  ASSERT_NE(old_layer, nullptr);
  old_layer->SetDefaultState(0);
  // The fixture writes through its document pointer. Pointing it at the layer for a moment sends
  // "Verborgen" there; the main document has to be put back before the layer is ended and the file
  // saved.
  CPdfDocument* main = maker.document;
  maker.document = old_layer;
  maker.document->SetFont("Helvetica");
  maker.WriteLine("Verborgen", 72, 650);
  maker.document = main;
  maker.document->EndLayer();
  maker.document->SetFont("Helvetica");
  maker.WriteLine("Sichtbar", 72, 700);
  const std::string layered = maker.Save("layered.pdf");
  ASSERT_FALSE(layered.empty());
  // The hidden state must already be in the template, or finding it in the output would not show
  // that the merge kept it.
  ASSERT_NE(Uncompressed(layered).find("/OFF"), std::string::npos);

  const std::string stamp = OnePage(maker, "stamp.pdf", "Courier", "Stempel");

  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  // The base goes on the layer "Vorlage", the stamp over page 1 on "Stempel".
  ASSERT_NE(document.CreateLayer("Vorlage"), nullptr);
  ASSERT_TRUE(document.AddPdfFile(layered.c_str(), 0, nullptr));
  document.EndLayer();
  ASSERT_NE(document.CreateLayer("Stempel"), nullptr);
  ASSERT_TRUE(document.AddPdfFile(stamp.c_str(), 1, nullptr));
  document.EndLayer();
  // The same stamp is attached a second time, now as a page of its own behind the base.
  ASSERT_TRUE(document.AddPdfFile(stamp.c_str(), 0, nullptr));  // no layer
  document.SetFont("Helvetica");
  fixture.WriteLine("Aufgedruckt", 72, 500);
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string text = PdfToText(path);
  for (const char* wanted : {"Sichtbar", "Stempel", "Aufgedruckt"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << ": " << text;
  }
  const std::string objects = Uncompressed(path);
  // Every group is there, the base's hidden one still hidden.
  for (const char* wanted : {"/Name (Alt)", "/Name (Vorlage)", "/Name (Stempel)", "/OFF", "/VexoLayer0 BDC",
                             "/VexoLayer1 BDC", "/VexoLayer0 ", "/VexoLayer1 "}) {
    EXPECT_NE(objects.find(wanted), std::string::npos) << wanted;
  }
  // The base has one page and the appended stamp adds the second; the stamp laid over page 1 adds
  // none.
  EXPECT_EQ(RunTool("qpdf", {"--show-npages", path}).output, "2\n");
}

}  // namespace
}  // namespace vexo::pdf

namespace vexo::pdf {
namespace {

// The two files take 2 + 1 = 3 pages. "Vorher" stands on page 1, page 2 is left to the template,
// and "Nachher" goes to page 3, the last page of the files.
TEST(PdfMerge, FillBreakPadsTheContentToTheTemplatePages) {
  Templates templates;  // Ghostscript's template has two pages
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  ASSERT_TRUE(document.AddPdfFile(templates.ghostscript.c_str(), 0, nullptr));
  ASSERT_TRUE(document.AddPdfFile(templates.reportlab.c_str(), 0, nullptr));
  document.SetFont("Helvetica");
  document.SelectPage(1);
  CPdfTextArea* body = document.GetPage(1)->GetBodyArea();
  ASSERT_NE(body, nullptr);
  body->AddText("Vorher\n");
  ASSERT_TRUE(document.FillPageBreak());
  // The same text area is used after the break; its text flows on to the new page, so no other
  // area has to be fetched.
  body->AddText("Nachher\n");
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  // The content is padded to the files' three pages.
  EXPECT_EQ(RunTool("qpdf", {"--show-npages", path}).output, "3\n");
  EXPECT_NE(PageText(path, 1).find("Vorher"), std::string::npos);
  // An ordinary page break would put the text here, on page 2; this line tells the two kinds
  // apart.
  EXPECT_EQ(PageText(path, 2).find("Nachher"), std::string::npos);
  const std::string third = PageText(path, 3);
  EXPECT_NE(third.find("Nachher"), std::string::npos) << third;
  EXPECT_NE(third.find("Vorlage ReportLab"), std::string::npos) << third;
}

}  // namespace
}  // namespace vexo::pdf
