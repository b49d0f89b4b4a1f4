/*
 * Checks how PDF files carrying form fields and annotations are merged into a document when they
 * are appended, laid over a page or repeated on every page. Inputs come from LibreOffice,
 * ReportLab and Ghostscript, or are written object by object with BuildPdf where a test needs
 * exact object numbers. Most tests add files to a document through a PdfFixture, save it and judge
 * the result with outside tools: qpdf for structure, fields and annotations, pdftoppm for the look
 * of a page. Where links between objects matter, the saved file is also read back with CPdfFile.
 * The tools have to be installed on the machine that runs the tests, and helpers turn their output
 * into sets that compare directly with the expected ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::BuildPdf;
using test::PdfFixture;
using test::QpdfProblems;
using test::Stream;
using vexo::test::ReadFile;
using vexo::test::RunTool;

// A LibreOffice text document with a form: two text fields, a check box and
// a radio group of two buttons. Its export asks viewers to draw the fields.
constexpr const char* kOfficeForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:ooo="http://openoffice.org/2004/office" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic">
   <style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <office:forms form:automatic-focus="false" form:apply-design-mode="false">
   <form:form form:name="Formular" form:control-implementation="ooo:com.sun.star.form.component.Form">
    <form:text form:name="Vorname" form:control-implementation="ooo:com.sun.star.form.component.TextField"
     xml:id="control1" form:id="control1" form:current-value="Hans" form:value="Hans"/>
    <form:text form:name="Nachname" form:control-implementation="ooo:com.sun.star.form.component.TextField"
     xml:id="control2" form:id="control2" form:current-value="Meier" form:value="Meier"/>
    <form:checkbox form:name="Ok" form:control-implementation="ooo:com.sun.star.form.component.CheckBox"
     xml:id="control3" form:id="control3" form:value="on" form:state="checked" form:current-state="checked"/>
    <form:radio form:name="Wahl" form:control-implementation="ooo:com.sun.star.form.component.RadioButton"
     xml:id="control4" form:id="control4" form:current-selected="true" form:selected="true" form:value="eins"/>
    <form:radio form:name="Wahl" form:control-implementation="ooo:com.sun.star.form.component.RadioButton"
     xml:id="control5" form:id="control5" form:value="zwei"/>
   </form:form>
  </office:forms>
  <text:p>Formular LibreOffice</text:p>
  <text:p>Vorname <draw:control text:anchor-type="as-char" draw:z-index="0" draw:style-name="gr1" svg:width="5cm"
   svg:height="0.7cm" draw:control="control1"/></text:p>
  <text:p>Nachname <draw:control text:anchor-type="as-char" draw:z-index="1" draw:style-name="gr1" svg:width="5cm"
   svg:height="0.7cm" draw:control="control2"/></text:p>
  <text:p><draw:control text:anchor-type="as-char" draw:z-index="2" draw:style-name="gr1" svg:width="0.4cm"
   svg:height="0.4cm" draw:control="control3"/> Einverstanden</text:p>
  <text:p><draw:control text:anchor-type="as-char" draw:z-index="3" draw:style-name="gr1" svg:width="0.4cm"
   svg:height="0.4cm" draw:control="control4"/> eins <draw:control text:anchor-type="as-char" draw:z-index="4"
   draw:style-name="gr1" svg:width="0.4cm" svg:height="0.4cm" draw:control="control5"/> zwei</text:p>
 </office:text></office:body>
</office:document>
)";

// Forms and annotations of three programs, each with a blank file of its
// page's size to be laid under it.
struct FormTemplates {
  // Its folder holds the sources, the templates and the blank files, and the three strings below
  // are paths into it. Keep the FormTemplates object alive for as long as a test reads those
  // paths.
  PdfFixture maker;
  std::string libreoffice, reportlab, ghostscript;

  // Builds the templates in turn, each through a command line tool. Expectations in here are of
  // the EXPECT kind because the ASSERT macros return from the function, which a constructor does
  // not allow.
  FormTemplates() {
    const std::string source = maker.folder.Write("form.fodt", kOfficeForm);
    libreoffice = maker.folder / "form.pdf";
    const auto convert = [&] {
      // A profile inside the test's own folder keeps the conversion apart from an office that
      // already runs under the user's profile. The output takes the base name of the input, so
      // form.fodt becomes form.pdf, the path set in libreoffice above.
      return RunTool("soffice", {"-env:UserInstallation=file://" + (maker.folder / "profile"), "--headless",
                                 "--convert-to", "pdf", "--outdir", maker.folder.path().string(), source});
    };
    // A first start in a new profile can end without converting.
    vexo::test::ToolResult office = convert();
    // The presence of the file decides on the second try, not the exit code, since a start that
    // converts nothing need not report a failure.
    if (!std::filesystem::exists(libreoffice)) office = convert();
    EXPECT_TRUE(std::filesystem::exists(libreoffice)) << office.exit_code << ": " << office.output;

    // With -c, Python puts the arguments after the script into sys.argv from index 1, so
    // sys.argv[1] is this path. The two radio calls share the name wahl and so form one group with
    // two buttons.
    reportlab = maker.folder / "reportlab.pdf";
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "c.drawString(72, 760, 'Formular ReportLab')\n"
                                 "f = c.acroForm\n"
                                 "f.textfield(name='kunde', x=72, y=700, width=300, height=24, value='Hans')\n"
                                 "f.checkbox(name='ok', x=72, y=650, size=20, checked=True)\n"
                                 "f.radio(name='wahl', value='eins', x=72, y=600, size=20, selected=True)\n"
                                 "f.radio(name='wahl', value='zwei', x=120, y=600, size=20, selected=False)\n"
                                 "c.linkURL('https://example.org/', (72, 540, 300, 560), thickness=1)\n"
                                 "c.showPage()\n"
                                 "c.save()\n",
                                 reportlab});

    // A note and a link, written through pdfmark.
    const std::string ps =
        maker.folder.Write("notes.ps",
                           "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 700 moveto (Vorlage Ghostscript) show\n"
                           "[ /Rect [72 600 92 620] /Contents (Eine Notiz) /Subtype /Text /Open false /ANN pdfmark\n"
                           "[ /Rect [72 650 300 680] /Border [0 0 2] /Color [0 0 1] "
                           "/Action << /Subtype /URI /URI (https://example.org/) >> /Subtype /Link /ANN pdfmark\n"
                           "showpage\n");
    const std::string gs = maker.folder / "gs.pdf";
    // This template has annotations but no form fields, which makes it the case where merging must
    // bring in annotations without inventing a field.
    RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4", "-sOutputFile=" + gs, ps});
    ghostscript = maker.folder / "ghostscript.pdf";
    // Rewrites the file so that its objects stand on their own instead of packed into object
    // streams. Only this rewritten file is used as the template; gs.pdf is an intermediate step.
    RunTool("qpdf", {"--object-streams=disable", gs, ghostscript});
  }

  // A file of `pages` empty pages of the first page's size of `path`.
  std::string Blank(const std::string& path, int pages) const {
    // The blank file has to match the template's page size: the overlaid page is compared pixel by
    // pixel with the original, and pictures of different sizes count as wholly different.
    CPdfFile file;
    EXPECT_TRUE(file.Load(path)) << path;
    std::string box = "[0 0 612 792]";
    // /MediaBox can be inherited, so the search starts at the page and climbs through /Parent
    // until a dictionary has one. It ends at a node without a parent, where GetReference gives no
    // positive number, and the default box set above then stays.
    for (int32_t number = file.GetPage(0)->object_number; number > 0;) {
      const std::string text = file.GetObjectText(number).value_or("");
      if (const auto span = FindValueSpan(text, "/MediaBox")) {
        box = text.substr(span->first, span->second - span->first);
        break;
      }
      number = GetReference(text, "/Parent");
    }
    // Position in this list gives the object number, counted from 1: the catalog is 1 and the page
    // tree 2. The page tree's text stays empty until the loop below has collected the page numbers
    // that it has to list.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int page = 0; page < pages; ++page) {
      // Both numbers are taken before anything is pushed. With two objects in the list the first
      // page becomes 3 and its content stream 4, the second page 5 and 6, so /Kids reads "3 0 R 5
      // 0 R ". Pushing another object inside this loop would shift these sums.
      kids += std::to_string(objects.size() + 1) + " 0 R ";
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " +
                        std::to_string(objects.size() + 2) + " 0 R >>");
      objects.push_back(Stream(""));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    // The page count is part of the name, so the one-page and two-page blanks of one template do
    // not overwrite each other.
    return maker.folder.Write(std::filesystem::path(path).stem().string() + "-blank" + std::to_string(pages) + ".pdf",
                              BuildPdf(objects));
  }
};

// Draws one page, counted from 1, in grey at 50 dpi and returns the bytes of the picture file.
// With -singlefile pdftoppm adds no page number to the stem, which is why the result is found at
// stem plus ".pgm". A second call with the same stem overwrites the first picture.
std::string Render(const std::string& pdf, int page, const std::string& stem) {
  RunTool("pdftoppm",
          {"-r", "50", "-gray", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile", pdf, stem});
  return ReadFile(stem + ".pgm");
}

// Pixels of two grey pictures that differ; all of them when the sizes do.
size_t DifferentPixels(const std::string& a, const std::string& b) {
  // The strings are whole PGM files, header included. Equal sizes are needed before the loop,
  // which indexes both strings by the length of the first.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t different = 0;
  for (size_t i = 0; i < a.size(); ++i) different += a[i] != b[i] ? 1 : 0;
  return different;
}

// The fields that qpdf finds, by their name without the suffix of a renamed
// copy, each with the page that shows it.
std::multiset<std::pair<std::string, int>> QpdfFields(const std::string& path) {
  // A field shown by several widgets appears once for each of them, hence the multiset: a radio
  // group with two buttons on page 1 gives its name and 1 twice. A plain set would hide a lost
  // button.
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", path}).output;
  std::multiset<std::pair<std::string, int>> fields;
  const std::string name_key = "\"fullname\": \"";
  const std::string page_key = "\"pageposfrom1\": ";
  for (size_t at = json.find(name_key); at != std::string::npos; at = json.find(name_key, at)) {
    at += name_key.size();
    std::string name = json.substr(at, json.find('"', at) - at);
    // Cuts the name at the marker of a renamed copy, so that "ok" and a copy whose name goes on
    // with "vexo_d__" both count as "ok". Without the marker find returns npos and the whole name
    // stays.
    name = name.substr(0, name.find("vexo_d__"));
    // The search starts behind the name just read and takes the next page number, which relies on
    // qpdf writing a field's keys in sorted order, with fullname ahead of pageposfrom1.
    const size_t page = json.find(page_key, at);
    if (page == std::string::npos) break;
    fields.emplace(name, std::atoi(json.c_str() + page + page_key.size()));
  }
  return fields;
}

// The annotations of each page, from qpdf's objects: one line a page.
std::vector<std::vector<std::string>> QpdfAnnotations(const std::string& path) {
  // A page's /Annots may be the array itself or a reference to an array object. The script follows
  // the reference, and prints an empty line for a page with no annotations so that line numbers
  // keep matching page numbers.
  const std::string script =
      "import json, subprocess, sys\n"
      "d = json.loads(subprocess.run(['qpdf', '--json', '--json-key=pages', '--json-key=qpdf', sys.argv[1]],\n"
      "                              capture_output=True, check=True).stdout)\n"
      "objects = d['qpdf'][1]\n"
      "for page in d['pages']:\n"
      "    annots = objects['obj:' + page['object']]['value'].get('/Annots', [])\n"
      "    if isinstance(annots, str):\n"
      "        annots = objects['obj:' + annots]['value']\n"
      "    print(' '.join(annots) if isinstance(annots, list) else '')\n";
  const std::string output = RunTool("/usr/bin/python3", {"-c", script, path}).output;
  std::vector<std::vector<std::string>> pages;
  // Splits the output into pages. "12 0 R 15 0 R" followed by an empty line yields two pages, the
  // first with "12 0 R" and "15 0 R", the second with none. A last line without a line break is
  // still taken, because the break out of the loop comes after the push.
  for (size_t at = 0; at < output.size();) {
    const size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    std::vector<std::string> annotations;
    for (size_t word = 0; word < line.size();) {
      // "12 0 R" is one annotation.
      size_t next = line.find(" R", word);
      // Here " R" is found at 4, so the piece is the six characters from 0, and the next word
      // starts at 7, past the space between the references.
      if (next == std::string::npos) break;
      annotations.push_back(line.substr(word, next + 2 - word));
      word = next + 3;
    }
    pages.push_back(std::move(annotations));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return pages;
}

// Appended, overlaid and repeated pages of other programs' forms draw as the
// originals do, their annotations on each page they stand on, every field in
// the form under a name of its own.
TEST(PdfMergedForms, PagesOfOtherProgramsKeepTheirFieldsAndAnnotationsInEveryMode) {
  FormTemplates templates;
  int index = 0;
  // Looping over addresses lets the body tell the Ghostscript template apart by pointer, without
  // comparing paths.
  for (const std::string* path : {&templates.libreoffice, &templates.reportlab, &templates.ghostscript}) {
    const std::string stem = templates.maker.folder / ("original" + std::to_string(index));
    const std::string original = Render(*path, 1, stem);
    ASSERT_FALSE(original.empty()) << *path;
    std::multiset<std::pair<std::string, int>> original_fields;
    for (const auto& [name, page] : QpdfFields(*path)) original_fields.emplace(name, page);
    const auto original_annotations = QpdfAnnotations(*path);
    // Each template has exactly one page, which the checks below rely on when they compare every
    // template page of the output with page 1 of the original and with the first annotation list.
    ASSERT_EQ(original_annotations.size(), 1U) << *path;
    ASSERT_FALSE(original_annotations[0].empty()) << *path;
    // The Ghostscript template is left out as it has no fields. Its expected set stays empty, so
    // the comparison further down still demands that the merged file has none either.
    if (path != &templates.ghostscript) {
      ASSERT_FALSE(original_fields.empty()) << *path;
    }

    const std::string blank = templates.Blank(*path, 1);
    const std::string blank_two = templates.Blank(*path, 2);
    struct Attached {
      std::string path;
      // As the modes below use it: 0 appends the file's pages, 1 lays the file over page 1, and -1
      // repeats it on every page of the document.
      int placement;
    };
    struct Mode {
      const char* what;
      std::vector<Attached> files;
      // Pages from 2 up to this number are created by the test after the files are added; 1
      // creates none. The output can have more pages than this, since appended files bring their
      // own: "appended twice" has 1 here and 3 in the output.
      int document_pages;
      int pages;                        // of the output
      std::vector<int> template_pages;  // those that show the template
    };
    // The last mode mixes origins: pages 1 and 2 come from the two-page blank, page 3 is created
    // by the test, and the template has to show on all three.
    const Mode modes[] = {
        {"base", {{*path, 0}}, 1, 1, {1}},
        {"appended", {{blank, 0}, {*path, 0}}, 1, 2, {2}},
        {"appended twice", {{blank, 0}, {*path, 0}, {*path, 0}}, 1, 3, {2, 3}},
        {"overlaid", {{blank, 0}, {*path, 1}}, 1, 1, {1}},
        {"repeated", {{*path, -1}}, 3, 3, {1, 2, 3}},
        {"repeated over other pages", {{blank_two, 0}, {*path, -1}}, 3, 3, {1, 2, 3}},
    };
    for (const Mode& mode : modes) {
      const std::string what = *path + ", " + mode.what;
      // A new document and folder for each mode, so that fields, names and pictures of one mode
      // cannot reach the next.
      PdfFixture fixture;
      CPdfDocument& document = *fixture.document;
      for (const Attached& file : mode.files)
        ASSERT_TRUE(document.AddPdfFile(file.path.c_str(), file.placement, nullptr));
      // Files are added before these pages exist, so a repeated file must also reach pages that
      // are created after it.
      for (int page = 2; page <= mode.document_pages; ++page) document.CreatePage(page, 11905, 16837, 0);
      const std::string merged = fixture.Save();
      ASSERT_FALSE(merged.empty()) << what;
      EXPECT_EQ(QpdfProblems(merged), "") << what;
      EXPECT_EQ(RunTool("qpdf", {"--show-npages", merged}).output, std::to_string(mode.pages) + "\n") << what;

      std::multiset<std::pair<std::string, int>> expected;
      for (const int page : mode.template_pages) {
        // Each field of the original is expected again on every page that shows the template. A
        // radio group with two buttons, appended twice, gives four entries: two for page 2 and two
        // for page 3.
        for (const auto& field : original_fields) expected.emplace(field.first, page);
        const std::string stem_of_page = fixture.folder / ("page" + std::to_string(page));
        size_t different = DifferentPixels(Render(merged, page, stem_of_page), original);
        // A face that the file does not embed has been set otherwise from
        // one run of the renderer to the next on a loaded machine: a page
        // differs when it differs from a fresh render too.
        if (different != 0)
          different = DifferentPixels(Render(merged, page, stem_of_page + "again"), Render(*path, 1, stem + "again"));
        EXPECT_EQ(different, 0U) << what << ", page " << page;
      }
      EXPECT_EQ(QpdfFields(merged), expected) << what;
      // Each page shows the template's annotations, none of them shared.
      const auto annotations = QpdfAnnotations(merged);
      // Must be an ASSERT, as the loop below indexes this list with page numbers less one.
      ASSERT_EQ(annotations.size(), static_cast<size_t>(mode.pages)) << what;
      // Holds the references met so far over all template pages of this output. If pages 2 and 3
      // both listed "12 0 R", the second insert would fail and name it.
      std::set<std::string> seen;
      for (const int page : mode.template_pages) {
        EXPECT_EQ(annotations[page - 1].size(), original_annotations[0].size()) << what << ", page " << page;
        for (const std::string& annotation : annotations[page - 1]) {
          EXPECT_TRUE(seen.insert(annotation).second) << what << ": " << annotation << " on two pages";
        }
      }
    }
    ++index;
  }
}

// A form whose default fonts name one font twice merges, the last copy
// counting as qpdf reads it; the flags of both forms stay as they were set.
TEST(PdfMergedForms, DefaultFontsNamedTwiceAndFormFlagsAreMerged) {
  vexo::test::TempFolder folder;
  // Writes a one-page form whose object numbers follow the list: 4 is field and widget in one, 5
  // Helvetica, 6 Symbol and 7 ZapfDingbats. The name serves as both file name and field name, so
  // the two forms do not clash over a field.
  const auto form = [&](const std::string& name, const std::string& fonts, const std::string& flags) {
    return folder.Write(
        name, BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DR << /Font << " + fonts +
                      " >> >> /DA (/Helv 0 Tf 0 g) " + flags + " >> >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [10 10 200 30] /P 3 0 R >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
              }));
  };
  const std::string base = form("base", "/Helv 5 0 R", "/SigFlags 2");
  // /ZaDb stands twice, first for Symbol and then for ZapfDingbats, and the later one has to win.
  // The two forms set different bits in /SigFlags, 2 and 1, so that a merge that keeps just one
  // side's value shows.
  const std::string twice = form("twice", "/ZaDb 6 0 R /Helv 5 0 R /ZaDb 7 0 R", "/NeedAppearances true /SigFlags 1");
  for (const int placement : {0, 1}) {
    PdfFixture fixture;
    ASSERT_TRUE(fixture.document->AddPdfFile(base.c_str(), 0, nullptr));
    ASSERT_TRUE(fixture.document->AddPdfFile(twice.c_str(), placement, nullptr));
    const std::string merged = fixture.Save();
    ASSERT_FALSE(merged.empty()) << placement;
    // The copied file's catalog stays in the output as it came, with its
    // warning; the merged form has none.
    const std::string problems = QpdfProblems(merged);
    // The first and the last "WARNING" are at the same place only when there is at most one; with
    // none, both searches return npos. The next line then requires that a lone warning is the one
    // about the doubled key.
    EXPECT_EQ(problems.find("WARNING"), problems.rfind("WARNING")) << problems;
    EXPECT_TRUE(problems.empty() || problems.find("duplicated key /ZaDb") != std::string::npos) << problems;
    CPdfFile written;
    ASSERT_TRUE(written.Load(merged));
    std::string form_text;
    std::string resources;
    std::string fonts;
    ASSERT_TRUE(written.GetAcroForm(form_text));
    ASSERT_TRUE(written.GetAcroFormResources(resources));
    ASSERT_TRUE(written.GetDictionaryEntry(resources, "/Font", "<<", ">>", true, fonts));
    // One key left is not enough to show that the right one was kept, so the next check follows
    // the reference and looks for ZapfDingbats in the font object itself.
    ASSERT_EQ(FindAllDictKeys(fonts, "/ZaDb").size(), 1U) << fonts;
    EXPECT_NE(written.GetObjectText(GetReference(fonts, "/ZaDb")).value_or("").find("/ZapfDingbats"), std::string::npos)
        << fonts;
    // Both forms define /Helv. The entry of the file added first stays, and the second form's font
    // of that name does not replace it.
    EXPECT_EQ(GetReference(fonts, "/Helv"), 5) << fonts;  // the base's own
    EXPECT_NE(form_text.find("/NeedAppearances true"), std::string::npos) << form_text;
    // The bits of both forms are joined: 2 | 1 = 3.
    EXPECT_EQ(GetIntValue(form_text, "/SigFlags"), 3) << form_text;
    // Appended, the second form is on page 2; laid over the first, it shares page 1. The
    // comparison adds 1 for placement 0 and nothing for placement 1.
    EXPECT_EQ(QpdfFields(merged),
              (std::multiset<std::pair<std::string, int>>{{"base", 1}, {"twice", 1 + (placement == 0)}}));
  }
}

// A repeated page's copies keep their links among each other: widgets to
// the field above them (whose kids stand in an array object), a note's popup
// to the note; what else they name is shared.
TEST(PdfMergedForms, CopiesOfARepeatedPageNameEachOther) {
  vexo::test::TempFolder folder;
  // By place in the list, 4 is the radio field, 5 and 6 its widgets, 7 the array object that /Kids
  // refers to, 8 the note, 9 its popup and 10 the appearance stream that both widgets use. The
  // page lists its annotations as 5, 6, 8, 9, and the checks further down rely on that order.
  const std::string form = folder.Write(
      "form.pdf",
      BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 8 0 R 9 0 R] >>",
          "<< /FT /Btn /Ff 49152 /T (gruppe) /V /a /Kids 7 0 R >>",
          "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [10 10 30 30] /P 3 0 R /AS /a /AP << /N << /a 10 0 R "
          "/Off 10 0 R >> >> >>",
          "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [40 10 60 30] /P 3 0 R /AS /Off /AP << /N << /b 10 0 R "
          "/Off 10 0 R >> >> >>",
          "[5 0 R 6 0 R]",
          "<< /Type /Annot /Subtype /Text /Rect [10 100 30 120] /Contents (Notiz) /Popup 9 0 R /P 3 0 R >>",
          "<< /Type /Annot /Subtype /Popup /Rect [40 100 140 160] /Parent 8 0 R /P 3 0 R >>",
          "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
      }));
  PdfFixture fixture;
  ASSERT_TRUE(fixture.document->AddPdfFile(form.c_str(), -1, nullptr));
  // The file itself holds /a, so a "/b" in the output can only stem from this call. It comes
  // before the extra pages and the save, so the copies have to take over the new value rather than
  // the one in the file.
  ASSERT_TRUE(fixture.document->SetFieldValue("gruppe", "b"));
  for (int page = 2; page <= 3; ++page) fixture.document->CreatePage(page, 6000, 6000, 0);
  const std::string merged = fixture.Save();
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(QpdfProblems(merged), "");
  EXPECT_EQ(QpdfFields(merged),
            (std::multiset<std::pair<std::string, int>>{
                {"gruppe", 1}, {"gruppe", 1}, {"gruppe", 2}, {"gruppe", 2}, {"gruppe", 3}, {"gruppe", 3}}));
  // Every copy carries the value given to the field.
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", merged}).output;
  size_t values = 0;
  for (size_t at = json.find("\"value\": \"/b\""); at != std::string::npos;
       at = json.find("\"value\": \"/b\"", at + 1)) {
    ++values;
  }
  // Two widgets on each of three pages, every one reported with the value of its own field.
  EXPECT_EQ(values, 6U) << json;
  const auto pages = QpdfAnnotations(merged);
  ASSERT_EQ(pages.size(), 3U);
  CPdfFile written;
  ASSERT_TRUE(written.Load(merged));
  std::set<std::string> shared;
  for (size_t page = 0; page < pages.size(); ++page) {
    // The indexes below follow the order of the page's /Annots: 0 and 1 are the widgets, 2 is the
    // note and 3 its popup.
    ASSERT_EQ(pages[page].size(), 4U) << page;
    const int32_t page_object = written.GetPage(static_cast<int>(page))->object_number;
    std::vector<std::string> texts;
    for (const std::string& annotation : pages[page]) {
      // atoi stops at the first space, so "12 0 R" gives object number 12.
      texts.push_back(written.GetObjectText(std::atoi(annotation.c_str())).value_or(""));
      // A copy whose /P still named the template's page would belong to the wrong page, so each
      // one has to point to the page that lists it.
      EXPECT_EQ(GetReference(texts.back(), "/P"), page_object) << texts.back();
    }
    // Both widgets name one field, which lists them as its kids.
    const int32_t field = GetReference(texts[0], "/Parent");
    EXPECT_EQ(GetReference(texts[1], "/Parent"), field);
    std::string kids;
    ASSERT_TRUE(written.GetDictionaryEntry(written.GetObjectText(field).value_or(""), "/Kids", "[", "]", true, kids));
    // The part before the first space is the object number of the widget. Together with the
    // /Parent checks this proves the link in both directions, field to widget and widget to field.
    EXPECT_EQ(kids.find(pages[page][0].substr(0, pages[page][0].find(' '))) != std::string::npos, true) << kids;
    EXPECT_EQ(kids.find(pages[page][1].substr(0, pages[page][1].find(' '))) != std::string::npos, true) << kids;
    // Note and popup refer to each other, so both directions are compared with the references
    // found on this same page. A link left pointing at the template's pair would fail on pages 2
    // and 3.
    EXPECT_EQ(GetReference(texts[2], "/Popup"), std::atoi(pages[page][3].c_str()));
    EXPECT_EQ(GetReference(texts[3], "/Parent"), std::atoi(pages[page][2].c_str()));
    const auto appearances = CPdfFile::CopyKeyDictionary(texts[0], "/AP");
    // Stays empty when the widget has no /AP, so a missing appearance ends in the assertion below
    // instead of reading an empty optional.
    const auto normal = appearances ? CPdfFile::CopyKeyDictionary(*appearances, "/N") : std::nullopt;
    ASSERT_TRUE(normal) << texts[0];
    if (page > 0) shared.insert(std::to_string(GetReference(*normal, "/a")));
  }
  // The first page is the template itself; the repeated pages share the
  // appearance stream that they copied once.
  EXPECT_EQ(shared.size(), 1U);
}

// Of two fields of one name the first is kept, and the widgets of the
// second are read below it.
TEST(PdfMergedForms, FirstFieldOfANameIsKept) {
  vexo::test::TempFolder folder;
  // Objects 4 and 5 are both top-level fields named a. The first is its own widget, while the
  // second has its value "zwei" on the field and its widget in object 6, which has no name of its
  // own.
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /V (eins) /Rect [10 10 200 30] /P 3 0 R >>",
      "<< /FT /Tx /T (a) /V (zwei) /Kids [6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [10 50 200 70] /P 3 0 R >>",
  });
  CPdfFile file;
  ASSERT_TRUE(file.LoadBytes(pdf)) << DescribeLoadError(file.GetLoadError());
  EXPECT_STREQ(file.GetFieldValue("a"), "eins");
  // The unnamed widget of the second field is found under the kept field's name with "vexo____"
  // and a number added. This has to be an ASSERT because the next two lines read through the
  // pointer.
  ASSERT_NE(file.GetField("avexo____0"), nullptr);
  EXPECT_EQ(file.GetField("avexo____0")->parent, file.GetField("a"));
  EXPECT_EQ(file.GetField("avexo____0")->page_number, 1);
  // Changes the value and moves the fields before writing, so that the output is checked after
  // edits that touch the joined field, not just after loading.
  ASSERT_TRUE(file.SetFieldValue("a", "drei"));
  ASSERT_TRUE(file.MoveAllFields(200, 0));
  const std::string* bytes = file.GetOutput();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(QpdfProblems(folder.Write("out.pdf", *bytes)), "");
}

}  // namespace
}  // namespace vexo::pdf
