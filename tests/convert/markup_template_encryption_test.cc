// Templates of every maker, in every mode, plain and under a password: each
// cell merges, the output opens with each password given and with no other,
// every link and bookmark names a page of the page tree, and no page object
// stands outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::RunTool;

// Two-page templates, each with a link from page 1 to page 2 where the
// maker writes one, and a form field on page 1 where it has forms.
struct Makers {
  test::TempFolder folder;
  std::vector<std::pair<std::string, std::string>> templates;  // what, path

  Makers() {
    const std::string reportlab = folder / "reportlab.pdf";
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "c.drawString(72, 700, 'Vorlage eins')\n"
                                 "c.linkAbsolute('zwei', 'p2', (72, 690, 300, 715))\n"
                                 "c.acroForm.textfield(name='feld', x=72, y=600, width=200, height=18, value='1')\n"
                                 "c.bookmarkPage('p1')\n"
                                 "c.addOutlineEntry('Eins', 'p1')\n"
                                 "c.showPage()\n"
                                 "c.bookmarkPage('p2')\n"
                                 "c.addOutlineEntry('Zwei', 'p2')\n"
                                 "c.drawString(72, 700, 'Vorlage zwei')\n"
                                 "c.showPage()\n"
                                 "c.save()\n",
                                 reportlab});
    const std::string ps = folder.Write("two.ps",
                                        "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                                        "[ /Rect [72 690 300 715] /Page 2 /View [/Fit] /Subtype /Link /ANN pdfmark\n"
                                        "72 700 moveto (Vorlage eins) show showpage\n"
                                        "72 700 moveto (Vorlage zwei) show showpage\n");
    const std::string ghostscript = folder / "ghostscript.pdf";
    RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + ghostscript, ps});
    const std::string cairo = folder / "cairo.pdf";
    RunTool("pdftocairo", {"-pdf", ghostscript, cairo});
    const std::string qdf = folder / "qdf.pdf";
    RunTool("qpdf", {"--qdf", reportlab, qdf});
    const std::string libreoffice = folder / "libreoffice.pdf";
    const std::string fodt = folder.Write("libreoffice.fodt", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <office:forms form:automatic-focus="false" form:apply-design-mode="false">
   <form:form form:name="Formular"><form:text form:name="office" xml:id="c1" form:id="c1" form:value="1"/></form:form>
  </office:forms>
  <text:p>Vorlage eins <draw:control text:anchor-type="as-char" svg:width="5cm" svg:height="0.7cm" draw:control="c1"/></text:p>
  <text:p text:style-name="P1">Vorlage zwei</text:p>
 </office:text></office:body>
</office:document>
)");
    const std::vector<std::string> office = {"-env:UserInstallation=file://" + (folder / "profile"),
                                             "--headless",
                                             "--convert-to",
                                             "pdf",
                                             "--outdir",
                                             folder.path().string(),
                                             fodt};
    // A first start in a new profile can end without converting.
    test::ToolResult run = RunTool("soffice", office);
    if (!std::filesystem::exists(libreoffice)) run = RunTool("soffice", office);
    EXPECT_TRUE(std::filesystem::exists(libreoffice)) << run.exit_code << ": " << run.output;
    // Templates that are encrypted themselves, with RC4 of 40 and 128 bits.
    const std::string rc4_40 = folder / "rc4_40.pdf";
    const std::string rc4_128 = folder / "rc4_128.pdf";
    RunTool("qpdf", {"--allow-weak-crypto", "--encrypt", "leser", "vorlage", "40", "--", ghostscript, rc4_40});
    RunTool("qpdf",
            {"--allow-weak-crypto", "--encrypt", "leser", "vorlage", "128", "--use-aes=n", "--", reportlab, rc4_128});
    templates = {{"Ghostscript", ghostscript}, {"LibreOffice", libreoffice}, {"ReportLab", reportlab}, {"cairo", cairo},
                 {"qpdf --qdf", qdf},          {"RC4 40", rc4_40},           {"RC4 128", rc4_128}};
  }
};

// The page objects of the page tree, every destination that the file's
// objects name (links, actions, bookmarks) and every page object.
struct Reach {
  std::set<std::string> tree;
  std::vector<std::string> destinations;
  std::set<std::string> page_objects;
  std::string error;
};

Reach ReadReach(const std::string& path, const std::string& password) {
  const std::string script =
      "import json, subprocess, sys\n"
      "run = subprocess.run(['qpdf', '--password=' + sys.argv[2], '--json=2', '--json-key=pages', "
      "'--json-key=qpdf', sys.argv[1]], capture_output=True)\n"
      "if run.returncode not in (0, 3): print('error', run.stderr.decode()); sys.exit(0)\n"
      "d = json.loads(run.stdout)\n"
      "for p in d['pages']: print('tree', p['object'])\n"
      "def dest(v):\n"
      "    if isinstance(v, list) and v and isinstance(v[0], str) and v[0].endswith(' R'): print('dest', v[0])\n"
      "for key, o in d['qpdf'][1].items():\n"
      "    v = o.get('value')\n"
      "    if not isinstance(v, dict): continue\n"
      "    if v.get('/Type') == '/Page': print('page', key[4:])\n"
      "    dest(v.get('/Dest'))\n"
      "    if v.get('/S') == '/GoTo': dest(v.get('/D'))\n"
      "    a = v.get('/A')\n"
      "    if isinstance(a, dict) and a.get('/S') == '/GoTo': dest(a.get('/D'))\n";
  Reach reach;
  for (const std::string& line : test::SplitLines(RunTool("/usr/bin/python3", {"-c", script, path, password}).output)) {
    const size_t space = line.find(' ');
    const std::string kind = line.substr(0, space), value = line.substr(space + 1);
    if (kind == "tree") reach.tree.insert(value);
    if (kind == "dest") reach.destinations.push_back(value);
    if (kind == "page") reach.page_objects.insert(value);
    if (kind == "error") reach.error += value;
  }
  return reach;
}

std::string Body(int pages) {
  std::string body = "Seite 1";
  for (int page = 2; page <= pages; ++page) body += "<pagebreak>Seite " + std::to_string(page);
  return body;
}

TEST(MarkupTemplateEncryption, EveryCellMergesPlainAndEncryptedAndKeepsItsLinksInThePageTree) {
  Makers makers;
  const std::string plain = makers.folder / "grund.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "for k in range(3):\n"
                               "    c.drawString(72, 500, 'Grund')\n"
                               "    c.showPage()\n"
                               "c.save()\n",
                               plain});
  struct Passwords {
    const char* tag;
    std::vector<std::string> open;  // each opens the output
  };
  const Passwords passwords[] = {
      {"", {""}},
      {"<password user=\"u\" master=\"owner\">", {"u", "owner"}},
      {"<password master=\"owner\">", {"", "owner"}},
  };
  for (const auto& [maker, path] : makers.templates) {
    const std::string open = maker.starts_with("RC4") ? " openpwd=\"vorlage\"" : "";
    for (const char* mode : {"append", "repeat", "overlay"}) {
      for (const bool behind_base : {false, true}) {
        for (const int pages : {1, 4}) {
          for (const Passwords& password : passwords) {
            const std::string markup = (behind_base ? "<template name=\"" + plain + "\" mode=\"append\">" : "") +
                                       "<template name=\"" + path + "\" mode=\"" + mode + "\"" + open + ">" +
                                       password.tag + Body(pages);
            const std::string what = maker + ", " + mode + (behind_base ? " behind a base" : "") + ", " +
                                     std::to_string(pages) + " pages, " + password.tag;
            const std::string in = makers.folder.Write("cell.txt", markup);
            const std::string out = makers.folder / "cell.pdf";
            std::filesystem::remove(out);
            const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
            ASSERT_EQ(run.exit_code, 0) << what << ": " << run.output;
            EXPECT_EQ(run.output, "") << what;
            for (const std::string& word : password.open) {
              const test::ToolResult check = RunTool("qpdf", {"--check", "--password=" + word, out});
              EXPECT_EQ(check.exit_code, 0) << what << " with '" << word << "': " << check.output;
              EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << what << ": " << check.output;
              std::vector<std::string> arguments = {out, "-"};
              if (!word.empty()) arguments.insert(arguments.begin(), {word == "owner" ? "-opw" : "-upw", word});
              const std::string text = RunTool("pdftotext", arguments).output;
              EXPECT_NE(text.find("Seite " + std::to_string(pages)), std::string::npos) << what << ": " << text;
            }
            if (password.tag[0] != '\0') {
              const test::ToolResult wrong = RunTool("qpdf", {"--check", "--password=falsch", out});
              EXPECT_NE(wrong.output.find("invalid password"), std::string::npos) << what << ": " << wrong.output;
            }
            const Reach reach = ReadReach(out, password.open.back());
            EXPECT_EQ(reach.error, "") << what;
            for (const std::string& destination : reach.destinations) {
              EXPECT_TRUE(reach.tree.contains(destination)) << what << ": a destination names " << destination;
            }
            EXPECT_EQ(reach.page_objects, reach.tree) << what;
          }
        }
      }
    }
  }
}

// Where each link annotation of the file leads, by its page: a destination
// given directly, by a name of the catalog's "/Dests" or by a string of its
// "/Names" tree. "page K" is a page of the tree; anything else is a fault.
std::vector<std::string> LinkTargets(const std::string& path, const std::string& password) {
  const std::string script =
      "import json, subprocess, sys\n"
      "run = subprocess.run(['qpdf', '--password=' + sys.argv[2], '--json=2', '--json-key=pages', "
      "'--json-key=qpdf', sys.argv[1]], capture_output=True)\n"
      "if run.returncode not in (0, 3): print('error', run.stderr.decode()); sys.exit(0)\n"
      "d = json.loads(run.stdout); o = d['qpdf'][1]; pages = [p['object'] for p in d['pages']]\n"
      "def deref(v, depth=0):\n"
      "    while isinstance(v, str) and v.endswith(' R') and depth < 50: v = o.get('obj:' + v, {}).get('value'); "
      "depth += 1\n"
      "    return v\n"
      "cat = deref(o['trailer']['value']['/Root'])\n"
      "dests = deref(cat.get('/Dests')) or {}\n"
      "names = {}\n"
      "def walk(n, depth=0):\n"
      "    n = deref(n) or {}\n"
      "    a = n.get('/Names', [])\n"
      "    for i in range(0, len(a) - 1, 2): names[a[i]] = deref(a[i + 1])\n"
      "    for k in n.get('/Kids', []):\n"
      "        if depth < 30: walk(k, depth + 1)\n"
      "walk((deref(cat.get('/Names')) or {}).get('/Dests'))\n"
      "for i, p in enumerate(pages):\n"
      "    for a in deref(deref(p).get('/Annots')) or []:\n"
      "        a = deref(a)\n"
      "        if not isinstance(a, dict) or a.get('/Subtype') != '/Link': continue\n"
      "        t = deref(a.get('/Dest') or (deref(a.get('/A')) or {}).get('/D'))\n"
      "        if isinstance(t, str) and t.startswith('/'): t = deref(dests.get(t))\n"
      "        elif isinstance(t, str): t = names.get(t)\n"
      "        if isinstance(t, dict): t = deref(t.get('/D'))\n"
      "        ok = isinstance(t, list) and t and t[0] in pages\n"
      "        print('link on page %d: %s' % (i + 1, ('page %d' % (pages.index(t[0]) + 1)) if ok else "
      "'nowhere ' + repr(t)))\n";
  return test::SplitLines(RunTool("/usr/bin/python3", {"-c", script, path, password}).output);
}

// Templates as real programs write them, with what they get wrong: a
// "/Size" below the numbers in use (as pdfunite writes every file), an "/ID"
// that is not a pair, links by name, a page that is not read, references to
// objects that are not there, a form whose only field is on page 2.
struct AwkwardTemplate {
  std::string what;
  std::string path;
  std::vector<std::string> first_page;   // words of its page 1
  std::vector<std::string> second_page;  // words of its page 2
  int links = 0;                         // link annotations on each page
  bool readable = true;                  // its page 1 can be laid over others
};

std::vector<AwkwardTemplate> AwkwardTemplates(const test::TempFolder& folder) {
  using pdf::test::BuildPdfWithTrailer;
  using pdf::test::Stream;
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const auto text = [](const std::string& words) { return Stream("BT /F1 20 Tf 72 700 Td (" + words + ") Tj ET"); };
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> "
      ">> /Contents 4 0 R >>";
  const std::vector<std::string> one_page = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, text("Kleine Groesse"),
                                             font};
  std::vector<AwkwardTemplate> out;
  out.push_back({"a /Size below its objects",
                 folder.Write("size.pdf", BuildPdfWithTrailer(one_page, "/Size 3 /Root 1 0 R")),
                 {"Kleine", "Groesse"},
                 {}});
  std::vector<std::string> id_page = one_page;
  id_page[3] = text("Kennung");
  out.push_back({"an /ID of one string",
                 folder.Write("id1.pdf", BuildPdfWithTrailer(
                                             id_page, "/Size 6 /Root 1 0 R /ID <00112233445566778899aabbccddeeff>")),
                 {"Kennung"},
                 {}});
  out.push_back({"an /ID of one element",
                 folder.Write("id2.pdf", BuildPdfWithTrailer(
                                             id_page, "/Size 6 /Root 1 0 R /ID [<00112233445566778899aabbccddeeff>]")),
                 {"Kennung"},
                 {}});
  // Each page links to the other by a name of /Dests and by one of the
  // /Names tree.
  const auto named_page = [](int contents, int first_link) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> /Contents " +
           std::to_string(contents) + " 0 R /Annots [" + std::to_string(first_link) + " 0 R " +
           std::to_string(first_link + 1) + " 0 R] >>";
  };
  const auto link = [](const std::string& target, int y) {
    return "<< /Type /Annot /Subtype /Link /Rect [72 " + std::to_string(y) + " 300 " + std::to_string(y + 30) +
           "] /Border [0 0 1] " + target + " >>";
  };
  out.push_back({"named destinations",
                 folder.Write("named.pdf",
                              pdf::test::BuildPdf({
                                  "<< /Type /Catalog /Pages 2 0 R /Dests 10 0 R /Names << /Dests 11 0 R >> >>",
                                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                  named_page(6, 8),
                                  named_page(7, 12),
                                  font,
                                  text("Benannt eins"),
                                  text("Benannt zwei"),
                                  link("/Dest /zwei", 600),
                                  link("/A << /S /GoTo /D (baum2) >>", 500),
                                  "<< /eins [3 0 R /Fit] /zwei << /D [4 0 R /XYZ 0 800 0] >> >>",
                                  "<< /Kids [14 0 R] >>",
                                  link("/Dest /eins", 600),
                                  link("/A << /S /GoTo /D (baum1) >>", 500),
                                  "<< /Limits [(baum1) (baum2)] /Names [(baum1) [3 0 R /Fit] (baum2) [4 0 R /Fit]] >>",
                              })),
                 {"Benannt", "eins"},
                 {"Benannt", "zwei"},
                 2});
  // Run-length data, which this reader does not decode and readers do.
  const std::string content = "BT /F1 20 Tf 72 700 Td (Lauflaenge) Tj ET";
  const std::string run_length = std::string(1, static_cast<char>(content.size() - 1)) + content + "\x80";
  std::vector<std::string> unread = one_page;
  unread[3] = "<< /Length " + std::to_string(run_length.size()) + " /Filter /RunLengthDecode >>\nstream\n" +
              run_length + "\nendstream";
  out.push_back({"a page it cannot decode",
                 folder.Write("unread.pdf", pdf::test::BuildPdf(unread)),
                 {"Lauflaenge"},
                 {},
                 0,
                 false});
  // References to object 99 and above, which the file does not hold, in the
  // trailer, the form and each page key; the page's resources come from the
  // page tree, as its own read as null.
  out.push_back(
      {"references to missing objects",
       folder.Write("missing.pdf",
                    BuildPdfWithTrailer(
                        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [null 97 0 R] >> /Outlines 96 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R /F2 95 0 R >> >> >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /CropBox 94 0 R /Rotate 93 0 R "
                         "/Resources 92 0 R /Annots 91 0 R /Contents [4 0 R 90 0 R] >>",
                         text("Fehlend"), font},
                        "/Size 6 /Root 1 0 R /Info 99 0 R /Encrypt 98 0 R")),
       {"Fehlend"},
       {}});
  const std::string united_parts[] = {folder / "unite1.pdf", folder / "unite2.pdf"};
  int part = 0;
  for (const std::string& path : united_parts) {
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "c.drawString(72, 700, sys.argv[2])\n"
                                 "c.showPage()\n"
                                 "c.save()\n",
                                 path, part++ == 0 ? "Vereint eins" : "Vereint zwei"});
  }
  const std::string united = folder / "united.pdf";
  RunTool("pdfunite", {united_parts[0], united_parts[1], united});
  out.push_back({"written by pdfunite", united, {"Vereint", "eins"}, {"Vereint", "zwei"}});
  const std::string later_form = folder / "later_form.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "c.drawString(72, 760, 'Formular eins')\n"
                               "c.showPage()\n"
                               "c.drawString(72, 760, 'Formular zwei')\n"
                               "c.acroForm.textfield(name='spaeter', x=72, y=600, width=200, height=20, value='v')\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               later_form});
  out.push_back({"fields only on page 2", later_form, {"Formular", "eins"}, {"Formular", "zwei"}});
  return out;
}

TEST(MarkupTemplateEncryption, AwkwardTemplatesMergeWithEveryWordAndLinkOrSayWhyNot) {
  test::TempFolder folder;
  const std::string base = folder.Write(
      "grund.pdf",
      pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
                           "/F1 5 0 R >> >> /Contents 4 0 R >>",
                           pdf::test::Stream("BT /F1 20 Tf 72 650 Td (Grund) Tj ET"),
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const std::pair<const char*, std::vector<std::string>> passwords[] = {
      {"", {""}}, {"<password user=\"u\" master=\"owner\">", {"u", "owner"}}};
  for (const AwkwardTemplate& awkward : AwkwardTemplates(folder)) {
    ASSERT_TRUE(std::filesystem::exists(awkward.path)) << awkward.what;
    for (const char* mode : {"append", "repeat", "overlay"}) {
      for (const bool behind_base : {false, true}) {
        for (const auto& [tag, open] : passwords) {
          const std::string what = awkward.what + ", " + mode + (behind_base ? " behind a base" : "") + ", " + tag;
          const std::string in = folder.Write(
              "cell.txt", (behind_base ? "<template name=\"" + base + "\" mode=\"append\">" : std::string()) +
                              "<template name=\"" + awkward.path + "\" mode=\"" + mode + "\">" + tag + Body(3));
          const std::string out = folder / "cell.pdf";
          std::filesystem::remove(out);
          const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
          const bool laid_over = std::string(mode) != "append";
          // A page not laid over as the markup asks fails the run.
          ASSERT_EQ(run.exit_code, !awkward.readable && laid_over ? 1 : 0) << what << ": " << run.output;
          // Only a page that is laid over others must be read; it is then
          // left out, and the conversion says so.
          if (!awkward.readable && laid_over) {
            EXPECT_NE(run.output.find("the content of page 1 cannot be decoded; it is not laid over other pages"),
                      std::string::npos)
                << what << ": " << run.output;
          } else {
            EXPECT_EQ(run.output, "") << what;
          }
          // A repeated template behind a base shows its first page only, and
          // one that cannot be read not even that.
          std::vector<std::string> words = {"Seite 1", "Seite 3"};
          if (behind_base) words.push_back("Grund");
          if (!(behind_base && laid_over && !awkward.readable)) {
            words.insert(words.end(), awkward.first_page.begin(), awkward.first_page.end());
          }
          if (!(behind_base && laid_over)) {
            words.insert(words.end(), awkward.second_page.begin(), awkward.second_page.end());
          }
          for (const std::string& word : open) {
            EXPECT_EQ(pdf::test::QpdfProblems(out, word), "") << what << " with '" << word << "'";
            std::vector<std::string> arguments = {out, "-"};
            if (!word.empty()) arguments.insert(arguments.begin(), {word == "owner" ? "-opw" : "-upw", word});
            std::string text = RunTool("pdftotext", arguments).output;
            // A reference to an object that is not there is written as null;
            // poppler notes a font entry that is null, as it does in the
            // template.
            if (awkward.path.ends_with("missing.pdf")) {
              std::string kept;
              for (const std::string& line : test::SplitLines(text)) {
                if (line.find("font resource is not a dictionary") == std::string::npos) kept += line + "\n";
              }
              text = kept;
            }
            EXPECT_EQ(text.find("rror"), std::string::npos) << what << ": " << text;
            for (const std::string& wanted : words) {
              EXPECT_NE(text.find(wanted), std::string::npos) << what << ", '" << wanted << "': " << text;
            }
          }
          const std::vector<std::string> links = LinkTargets(out, open.back());
          // Every page that shows a template page carries its links: the
          // template's pages, and its first page on each page laid over.
          const int pages = awkward.second_page.empty() ? 1 : 2;
          const int showing = !laid_over ? pages : behind_base ? 3 : pages + 2;
          EXPECT_EQ(links.size(), static_cast<size_t>(awkward.links * showing)) << what;
          for (const std::string& line : links)
            EXPECT_NE(line.find(": page "), std::string::npos) << what << ": " << line;
        }
      }
    }
  }
}

// A file of a crossed cell: its words and its links by page, and whether
// its first page can be laid over others.
struct GridFile {
  std::string what, path, open;  // open: the file's own password
  std::vector<std::vector<std::string>> words;
  std::vector<int> links;
  bool readable = true;
};

// The link annotations on each page of the file itself.
std::vector<int> LinksByPage(const std::string& path, const std::string& password, size_t pages) {
  std::vector<int> links(pages, 0);
  const std::string lead = "link on page ";
  for (const std::string& line : LinkTargets(path, password)) {
    if (!line.starts_with(lead)) continue;
    const size_t page = std::stoul(line.substr(lead.size()));
    if (page >= 1 && page <= pages) ++links[page - 1];
  }
  return links;
}

// A template of two pages whose first page's Flate data break off behind
// its words: readers show those words and nothing after them.
std::string DamagedTemplate(const test::TempFolder& folder) {
  const std::string data = folder / "damaged.bin";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys, zlib\n"
                               "c = b'BT /F1 20 Tf 72 700 Td (Heil) Tj ET\\n%' + bytes(range(32, 127)) * 40\n"
                               "z = zlib.compress(c); open(sys.argv[1], 'wb').write(z[:len(z) * 2 // 3])\n",
                               data});
  const std::string bytes = test::ReadFile(data);
  return folder.Write(
      "damaged.pdf",
      pdf::test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] "
           "/Resources << /Font << /F1 7 0 R >> >> >>",
           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
           "<< /Length " + std::to_string(bytes.size()) + " /Filter /FlateDecode >>\nstream\n" + bytes + "\nendstream",
           pdf::test::Stream("BT /F1 20 Tf 72 700 Td (Ganz zwei) Tj ET"),
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
}

// Each awkward template, alone, behind a maker's file and before one, in
// each mode, against the makers' page counts and protections. Every
// template, arrangement and mode is run twice, the maker, the page count
// and the protection drawn from a fixed seed, so that the run stays short
// and the same. A cell merges with every word and link of every file that
// its pages show, checks clean with each password and opens with no
// other, or it exits 1 with the reason and the rest of its output sound.
TEST(MarkupTemplateEncryption, AwkwardTemplatesCrossedWithTheMakersMergeOrAreRefusedWithTheirReason) {
  Makers makers;
  std::vector<GridFile> makers_files;
  for (const auto& [maker, path] : makers.templates) {
    const std::string open = maker.starts_with("RC4") ? "vorlage" : "";
    makers_files.push_back({maker, path, open, {{"Vorlage", "eins"}, {"Vorlage", "zwei"}}, LinksByPage(path, open, 2)});
  }
  std::vector<GridFile> awkward_files;
  for (const AwkwardTemplate& awkward : AwkwardTemplates(makers.folder)) {
    std::vector<std::vector<std::string>> words = {awkward.first_page};
    if (!awkward.second_page.empty()) words.push_back(awkward.second_page);
    awkward_files.push_back(
        {awkward.what, awkward.path, "", words, LinksByPage(awkward.path, "", words.size()), awkward.readable});
  }
  const std::string damaged = DamagedTemplate(makers.folder);
  awkward_files.push_back({"a page whose Flate data break off",
                           damaged,
                           "",
                           {{"Heil"}, {"Ganz", "zwei"}},
                           LinksByPage(damaged, "", 2),
                           false});
  struct Protection {
    const char* tag;
    std::vector<std::string> open;  // each opens the output
  };
  const Protection protections[] = {
      {"", {""}},
      {"<password user=\"u\" master=\"owner\">", {"u", "owner"}},
      {"<password master=\"owner\">", {"", "owner"}},
  };
  enum class Arrangement { kAlone, kBehindAMaker, kBeforeAMaker };
  std::mt19937 draw(58);
  for (const GridFile& awkward : awkward_files) {
    ASSERT_TRUE(std::filesystem::exists(awkward.path)) << awkward.what;
    for (const Arrangement arrangement :
         {Arrangement::kAlone, Arrangement::kBehindAMaker, Arrangement::kBeforeAMaker}) {
      for (const std::string mode : {"append", "repeat", "overlay"}) {
        for (int repeat = 0; repeat < 2; ++repeat) {
          const GridFile& maker = makers_files[draw() % makers_files.size()];
          const int pages = draw() % 2 == 0 ? 1 : 4;
          const Protection& protection = protections[draw() % 3];
          // The files in their order: the first is appended unless it
          // stands alone.
          std::vector<std::pair<const GridFile*, std::string>> files;
          if (arrangement == Arrangement::kAlone) files = {{&awkward, mode}};
          if (arrangement == Arrangement::kBehindAMaker) files = {{&maker, "append"}, {&awkward, mode}};
          if (arrangement == Arrangement::kBeforeAMaker) files = {{&awkward, "append"}, {&maker, mode}};
          // How often each page of each file stands in the output, and
          // whether the run must fail: a first page that cannot be read is
          // laid over no other.
          bool refused = false;
          std::vector<std::vector<int>> shown;
          const int base_pages = static_cast<int>(files.front().first->words.size());
          for (size_t i = 0; i < files.size(); ++i) {
            const GridFile& file = *files[i].first;
            std::vector<int> times(file.words.size(), 1);
            if (files[i].second != "append") {
              if (i == 0) {
                // Under the document's pages, its first page laid over each
                // further page of the document; its pages past the
                // document's text are pages of the document as well.
                const int total = std::max(pages, static_cast<int>(file.words.size()));
                if (total > 1 && !file.readable) refused = true;
                if (file.readable) times[0] = total;
              } else {
                // Behind a base only its first page is laid, over every page.
                const int total = std::max(base_pages, pages);
                std::fill(times.begin(), times.end(), 0);
                if (file.readable) times[0] = total;
                if (!file.readable) refused = true;
              }
            }
            shown.push_back(times);
          }
          std::string markup;
          std::string what;
          for (const auto& [file, file_mode] : files) {
            markup += "<template name=\"" + file->path + "\" mode=\"" + file_mode + "\"" +
                      (file->open.empty() ? "" : " openpwd=\"" + file->open + "\"") + ">";
            what += file->what + " " + file_mode + ", ";
          }
          what += std::to_string(pages) + " pages, " + protection.tag;
          markup += protection.tag + Body(pages);
          const std::string in = makers.folder.Write("crossed.txt", markup);
          const std::string out = makers.folder / "crossed.pdf";
          std::filesystem::remove(out);
          const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
          ASSERT_EQ(run.exit_code, refused ? 1 : 0) << what << ": " << run.output;
          // The only other word is of a damaged page written as far as it reads.
          for (const std::string& line : test::SplitLines(run.output)) {
            const bool told =
                line.find("is damaged; it is written as far as it can be read") != std::string::npos ||
                (refused && line.find("cannot be decoded; it is not laid over other pages") != std::string::npos);
            EXPECT_TRUE(told) << what << ": " << line;
          }
          std::vector<std::string> words = {"Seite 1", "Seite " + std::to_string(pages)};
          size_t links = 0;
          for (size_t i = 0; i < files.size(); ++i) {
            for (size_t page = 0; page < shown[i].size(); ++page) {
              if (shown[i][page] == 0) continue;
              words.insert(words.end(), files[i].first->words[page].begin(), files[i].first->words[page].end());
              links += static_cast<size_t>(shown[i][page] * files[i].first->links[page]);
            }
          }
          for (const std::string& word : protection.open) {
            EXPECT_EQ(pdf::test::QpdfProblems(out, word), "") << what << " with '" << word << "'";
            std::vector<std::string> arguments = {out, "-"};
            if (!word.empty()) arguments.insert(arguments.begin(), {word == "owner" ? "-opw" : "-upw", word});
            std::string text;
            // Poppler notes a font entry that is null, as it does in the
            // template that refers to a font it does not hold.
            for (const std::string& line : test::SplitLines(RunTool("pdftotext", arguments).output)) {
              if (line.find("font resource is not a dictionary") == std::string::npos) text += line + "\n";
            }
            EXPECT_EQ(text.find("rror"), std::string::npos) << what << ": " << text;
            // pdftotext may split a word of cairo's subset fonts at a glyph's
            // gap: words are sought without spaces.
            std::string letters = text;
            std::erase_if(letters, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            for (std::string wanted : words) {
              std::erase(wanted, ' ');
              EXPECT_NE(letters.find(wanted), std::string::npos) << what << ", '" << wanted << "': " << text;
            }
          }
          if (protection.tag[0] != '\0') {
            const test::ToolResult wrong = RunTool("qpdf", {"--check", "--password=falsch", out});
            EXPECT_NE(wrong.output.find("invalid password"), std::string::npos) << what << ": " << wrong.output;
          }
          const Reach reach = ReadReach(out, protection.open.back());
          EXPECT_EQ(reach.error, "") << what;
          for (const std::string& destination : reach.destinations) {
            EXPECT_TRUE(reach.tree.contains(destination)) << what << ": a destination names " << destination;
          }
          EXPECT_EQ(reach.page_objects, reach.tree) << what;
          const std::vector<std::string> targets = LinkTargets(out, protection.open.back());
          EXPECT_EQ(targets.size(), links) << what;
          for (const std::string& line : targets) {
            EXPECT_NE(line.find(": page "), std::string::npos) << what << ": " << line;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vexo
