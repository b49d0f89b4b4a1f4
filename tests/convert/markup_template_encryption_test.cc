// Templates of every maker, in every mode, plain and under a password: each
// cell merges, the output opens with each password given and with no other,
// every link and bookmark names a page of the page tree, and no page object
// stands outside it.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace vexo
