// Templates of other programs through convert-markup, in every mode: what
// the output shows and embeds, and what the user is told about templates
// that are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::RunTool;

struct Converted {
  int exit_code;
  std::string messages;  // what convert-markup wrote
  std::string path;
};

Converted Convert(const test::TempFolder& folder, const std::string& markup, const std::string& name) {
  const std::string in = folder.Write(name + ".txt", markup);
  const std::string out = folder / (name + ".pdf");
  const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
  return {run.exit_code, run.output, out};
}

std::string PageText(const std::string& path, int page) {
  const std::string number = std::to_string(page);
  return RunTool("pdftotext", {"-f", number, "-l", number, path, "-"}).output;
}

// Two pages of ReportLab (ASCII85 before Flate, its default) and of
// Ghostscript, each saying "Vorlage eins" and "Vorlage zwei".
struct TwoPageTemplates {
  test::TempFolder folder;
  std::string reportlab = folder / "reportlab.pdf";
  std::string ghostscript = folder / "ghostscript.pdf";

  TwoPageTemplates() {
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "for text in ('Vorlage eins', 'Vorlage zwei'):\n"
                                 "    c.setFont('Helvetica', 20)\n"
                                 "    c.drawString(72, 700, text)\n"
                                 "    c.showPage()\n"
                                 "c.save()\n",
                                 reportlab});
    const std::string ps = folder.Write("two.ps",
                                        "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                                        "72 700 moveto (Vorlage eins) show showpage\n"
                                        "72 700 moveto (Vorlage zwei) show showpage\n");
    const std::string gs = folder / "gs.pdf";
    RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + gs, ps});
    RunTool("qpdf", {"--object-streams=disable", gs, ghostscript});
  }
};

// The pages that a template brings beyond the document's own belong to its
// last section: each shows the header and footer, and the page count counts
// them; also those of a repeated or overlaid first template, which stands
// whole under the document's pages, its first page laid over the later ones.
TEST(MarkupTemplate, PagesThatATemplateAddsShowTheHeaderAndFooterAndAreCounted) {
  TwoPageTemplates templates;
  struct Case {
    std::string name, body;
    std::vector<std::vector<std::string>> page_texts;
    std::string mode;
  };
  const std::vector<Case> cases = {
      {"one page", "a", {{"Vorlage eins", "K", "a", "S 1/2"}, {"zwei", "K", "S 2/2"}}, ""},
      {"two pages", "a<pagebreak>b", {{"K", "a", "S 1/2"}, {"zwei", "K", "b", "S 2/2"}}, ""},
      {"three pages", "a<pagebreak>b<pagebreak>c", {{"S 1/3"}, {"S 2/3"}, {"c", "K", "S 3/3"}}, ""},
      {"two sections",
       "a<sectionbreak><footer>T <pagenbr>/<pagenbrs></footer>b",
       {{"S 1/2"}, {"zwei", "b", "T 2/2"}},
       ""},
      {"repeated", "a", {{"Vorlage eins", "K", "a", "S 1/2"}, {"zwei", "eins", "K", "S 2/2"}}, "repeat"},
      {"overlaid", "a", {{"Vorlage eins", "K", "a", "S 1/2"}, {"zwei", "eins", "K", "S 2/2"}}, "overlay"},
      {"repeated, three pages",
       "a<pagebreak>b<pagebreak>c",
       {{"S 1/3"}, {"zwei", "b", "S 2/3"}, {"eins", "c", "S 3/3"}},
       "repeat"},
  };
  {
    for (const Case& test_case : cases) {
      const std::string& what = test_case.name;
      const Converted out =
          Convert(templates.folder,
                  "<header>K</header><footer>S <pagenbr>/<pagenbrs></footer><template name=\"" + templates.reportlab +
                      "\"" + (test_case.mode.empty() ? "" : " mode=\"" + test_case.mode + "\"") + ">" + test_case.body,
                  "added");
      ASSERT_EQ(out.exit_code, 0) << what << ": " << out.messages;
      EXPECT_EQ(out.messages, "") << what;
      EXPECT_EQ(pdf::test::QpdfProblems(out.path), "") << what;
      const std::string info = RunTool("pdfinfo", {out.path}).output;
      EXPECT_NE(info.find("Pages:           " + std::to_string(test_case.page_texts.size()) + "\n"), std::string::npos)
          << what << ": " << info;
      for (size_t page = 0; page < test_case.page_texts.size(); ++page) {
        const std::string text = PageText(out.path, static_cast<int>(page + 1));
        for (const std::string& wanted : test_case.page_texts[page]) {
          EXPECT_NE(text.find(wanted), std::string::npos) << what << ", page " << page + 1 << ": " << text;
        }
      }
    }
  }
}

// A base template's page keeps its size: text of the document that stands
// beyond it is cut off, and the caller is told which page.
TEST(MarkupTemplate, TextBeyondASmallerTemplatePageIsNamed) {
  test::TempFolder folder;
  const std::string small = folder / "small.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pagesize=(500, 700))\n"
                               "c.drawString(72, 600, 'Klein')\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               small});
  const std::string told = "convert-markup: " + small +
                           ": its page 1 of 500 x 700 points is smaller than the document's page of 595 x 842 laid on "
                           "it: what stands beyond it is cut off\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<template name=\"" + small + "\">a", told},
      {"<template name=\"" + small + "\" mode=\"repeat\">a", told},
      {"<header>K</header><template name=\"" + small + "\">", told},
      // A page within the template's: nothing is lost.
      {"<document width=\"150\" height=\"200\"><template name=\"" + small + "\">a", ""},
      {"<template name=\"" + small + "\">", ""},
  };
  for (const auto& [markup, messages] : cases) {
    const Converted out = Convert(folder, markup, "small");
    ASSERT_EQ(out.exit_code, 0) << markup << ": " << out.messages;
    EXPECT_EQ(out.messages, messages) << markup;
    EXPECT_NE(PageText(out.path, 1).find("Klein"), std::string::npos) << markup;
  }
}

// Every TrueType face that pdffonts lists, and whether it is embedded.
std::vector<std::pair<std::string, bool>> TrueTypeFaces(const std::string& path) {
  const std::string fonts = RunTool("pdffonts", {path}).output;
  std::vector<std::pair<std::string, bool>> faces;
  const std::regex line(R"((\S+)\s+(?:CID )?TrueType\s+\S+\s+(yes|no))");
  for (std::sregex_iterator match(fonts.begin(), fonts.end(), line), end; match != end; ++match) {
    faces.emplace_back((*match)[1], (*match)[2] == "yes");
  }
  return faces;
}

TEST(MarkupTemplate, TemplatesOfOtherProgramsWorkInEveryModeWithTheirFacesEmbedded) {
  TwoPageTemplates templates;
  struct Mode {
    const char* name;
    std::vector<std::vector<const char*>> page_texts;
  };
  const Mode modes[] = {
      {"append", {{"Vorlage eins", "Erste"}, {"Vorlage zwei", "Zweite"}, {"Dritte"}}},
      {"repeat", {{"Vorlage eins", "Erste"}, {"Vorlage", "zwei", "eins", "Zweite"}, {"Vorlage eins", "Dritte"}}},
      {"overlay", {{"Vorlage eins", "Erste"}, {"Vorlage", "zwei", "eins", "Zweite"}, {"Vorlage eins", "Dritte"}}},
  };
  for (const std::string& file : {templates.reportlab, templates.ghostscript}) {
    for (const Mode& mode : modes) {
      const std::string what = file + " " + mode.name;
      const Converted out =
          Convert(templates.folder,
                  "<template name=\"" + file + "\" mode=\"" + mode.name + "\">Erste<pagebreak>Zweite<pagebreak>Dritte",
                  mode.name);
      ASSERT_EQ(out.exit_code, 0) << what << ": " << out.messages;
      EXPECT_EQ(out.messages, "") << what;
      EXPECT_EQ(pdf::test::QpdfProblems(out.path), "") << what;
      for (size_t page = 0; page < mode.page_texts.size(); ++page) {
        const std::string text = PageText(out.path, static_cast<int>(page + 1));
        for (const char* wanted : mode.page_texts[page]) {
          EXPECT_NE(text.find(wanted), std::string::npos) << what << ", page " << page + 1 << ": " << text;
        }
      }
      const auto faces = TrueTypeFaces(out.path);
      ASSERT_FALSE(faces.empty()) << what;
      for (const auto& [face, embedded] : faces) EXPECT_TRUE(embedded) << what << ": " << face;
      const test::ToolResult render = RunTool("pdftoppm", {"-r", "20", "-png", out.path, templates.folder / "page"});
      EXPECT_EQ(render.exit_code, 0) << what;
      EXPECT_EQ(render.output, "") << what;
    }
  }
}

// The document is written without them, and the run exits 1: its messages
// are the reason.
TEST(MarkupTemplate, TemplatesLeftOutAreReportedAndTheConversionGoesOn) {
  test::TempFolder folder;
  const Converted own = Convert(folder, "Vorlage", "plain");
  ASSERT_EQ(own.exit_code, 0) << own.messages;
  const std::string packed = folder / "packed.pdf";
  const std::string aes = folder / "aes.pdf";
  RunTool("qpdf", {"--object-streams=generate", own.path, packed});
  RunTool("qpdf", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--", own.path, aes});
  const struct {
    std::string name;
    std::string message;
  } refused[] = {
      {folder / "nix.pdf", "nix.pdf: no such file"},
      {folder.Write("leer.pdf", ""), "leer.pdf: the file is empty"},
      {packed, "packed.pdf: cross-reference streams are not read"},
      {aes, "aes.pdf: AES is not read"},
  };
  for (const auto& c : refused) {
    const Converted out =
        Convert(folder, "<template name=\"" + c.name + "\" mode=\"append\" openpwd=\"owner\">Eigenes", "refused");
    EXPECT_EQ(out.exit_code, 1) << out.messages;
    EXPECT_NE(out.messages.find("convert-markup: "), std::string::npos) << out.messages;
    EXPECT_NE(out.messages.find(c.message), std::string::npos) << out.messages;
    EXPECT_EQ(pdf::test::QpdfProblems(out.path), "") << c.name;
    EXPECT_NE(PageText(out.path, 1).find("Eigenes"), std::string::npos) << c.name;
  }
}

// A page whose Flate data break off or are no Flate at all: in the output
// it holds what the data give up to the fault, which is all that readers
// show of it, so the file checks clean. As the base its page stands with
// that; laid over others, it is not, and the run fails with the reason.
TEST(MarkupTemplate, ADamagedPageIsWrittenAsFarAsItReadsAndIsNotLaidOver) {
  test::TempFolder folder;
  const auto damaged = [&](const std::string& name, const std::string& script) {
    const std::string data = folder / (name + ".bin");
    RunTool("/usr/bin/python3", {"-c", "import sys, zlib\n" + script, data});
    const std::string bytes = test::ReadFile(data);
    return folder.Write(name + ".pdf",
                        pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] "
                                             "/Resources << /Font << /F1 7 0 R >> >> >>",
                                             "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                                             "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                                             "<< /Length " + std::to_string(bytes.size()) +
                                                 " /Filter /FlateDecode >>\nstream\n" + bytes + "\nendstream",
                                             pdf::test::Stream("BT /F1 20 Tf 72 700 Td (Seite zwei) Tj ET"),
                                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  };
  const struct {
    std::string file;
    const char* kept;  // the words of page 1 that its data still give
  } cases[] = {
      {damaged("cut",
               "c = b'BT /F1 20 Tf 72 700 Td (Heil) Tj ET\\n%' + bytes(range(32, 127)) * 40\n"
               "z = zlib.compress(c); open(sys.argv[1], 'wb').write(z[:len(z) * 2 // 3])\n"),
       "Heil"},
      {damaged("garbage", "open(sys.argv[1], 'wb').write(b'this is not flate data')\n"), nullptr},
  };
  const std::string base = Convert(folder, "Grund", "base").path;
  for (const auto& c : cases) {
    for (const char* mode : {"append", "repeat"}) {
      for (const bool behind_base : {false, true}) {
        const std::string what = c.file + " " + mode + (behind_base ? " behind a base" : "");
        const Converted out = Convert(
            folder,
            (behind_base ? "<template name=\"" + base + "\" mode=\"append\">" : std::string()) + "<template name=\"" +
                c.file + "\" mode=\"" + mode + "\">Erste<pagebreak>Zweite<pagebreak>Dritte",
            "damaged");
        const bool laid_over = std::string(mode) == "repeat";
        // Behind a base a repeated template shows its first page alone.
        const bool copied = !(laid_over && behind_base);
        EXPECT_EQ(out.exit_code, laid_over ? 1 : 0) << what << ": " << out.messages;
        EXPECT_EQ(out.messages.find(": the content of page 1 is damaged; it is written as far as it can be read") !=
                      std::string::npos,
                  copied)
            << what << ": " << out.messages;
        EXPECT_EQ(out.messages.find("cannot be decoded; it is not laid over other pages") != std::string::npos,
                  laid_over)
            << what << ": " << out.messages;
        EXPECT_EQ(pdf::test::QpdfProblems(out.path), "") << what;
        std::vector<std::string> words = {"Erste", "Zweite", "Dritte"};
        if (behind_base) words.emplace_back("Grund");
        if (copied) words.emplace_back("Seite zwei");
        int showing = 0;
        for (int page = 1; page <= 4; ++page) {
          const std::string text = PageText(out.path, page);
          std::erase_if(words, [&](const std::string& word) { return text.find(word) != std::string::npos; });
          if (c.kept != nullptr && text.find(c.kept) != std::string::npos) ++showing;
        }
        EXPECT_EQ(words, std::vector<std::string>{}) << what;
        // The damaged page is shown once, on its own page, and laid over none.
        if (c.kept != nullptr) {
          EXPECT_EQ(showing, copied ? 1 : 0) << what;
        }
      }
    }
  }
}

// A first page in a filter that is not read is not laid over the others,
// nor shown on the pages behind the template's last, as the message says;
// the document and the template's pages are still all there.
TEST(MarkupTemplate, APageThatCannotBeDecodedIsNotLaidOver) {
  test::TempFolder folder;
  const std::string content = "BT /F1 20 Tf 72 700 Td (Lauflaenge) Tj ET";
  const std::string run_length = std::string(1, static_cast<char>(content.size() - 1)) + content + "\x80";
  const std::string file = folder.Write(
      "runlength.pdf", pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] "
                                            "/Resources << /Font << /F1 7 0 R >> >> >>",
                                            "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                                            "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                                            "<< /Length " + std::to_string(run_length.size()) +
                                                " /Filter /RunLengthDecode >>\nstream\n" + run_length + "\nendstream",
                                            pdf::test::Stream("BT /F1 20 Tf 72 700 Td (Seite zwei) Tj ET"),
                                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const Converted out = Convert(
      folder, "<template name=\"" + file + "\" mode=\"repeat\">Erste<pagebreak>Zweite<pagebreak>Dritte", "repeat");
  ASSERT_EQ(out.exit_code, 1) << out.messages;
  EXPECT_NE(out.messages.find("runlength.pdf: the content of page 1 cannot be decoded"), std::string::npos)
      << out.messages;
  EXPECT_EQ(pdf::test::QpdfProblems(out.path), "");
  const std::vector<std::vector<const char*>> pages = {{"Lauflaenge", "Erste"}, {"Seite zwei", "Zweite"}, {"Dritte"}};
  for (size_t page = 0; page < pages.size(); ++page) {
    const std::string text = PageText(out.path, static_cast<int>(page + 1));
    for (const char* wanted : pages[page]) EXPECT_NE(text.find(wanted), std::string::npos) << page + 1 << ": " << text;
  }
  EXPECT_EQ(PageText(out.path, 2).find("Lauflaenge"), std::string::npos);
  EXPECT_EQ(PageText(out.path, 3).find("Lauflaenge"), std::string::npos);
}

// Damaged files of qpdf's test suite (Apache-2.0) that qpdf opens with
// warnings: each is merged into an output that qpdf reads as it reads the
// file itself, or refused with the file's name and the reason; the document's
// own pages are there in every case.
TEST(MarkupTemplate, DamagedTemplatesAreMergedSoundlyOrRefusedByNameAndTheDocumentStays) {
  test::TempFolder folder;
  const std::string corpus = PDF_CORPUS;
  const struct {
    const char* file;
    const char* message;   // empty: merged without a word
    const char* warnings;  // what qpdf says of the file itself and so of the output, "|" between kinds
    const char* text;      // the template's own text, when merged
  } cases[] = {
      {"trailer_key_without_value.pdf", "", "", "Potato"},
      {"trailer_stray_token.pdf", "", "", "Potato"},
      {"contents_null.pdf", "", "", ""},
      // Found by the fuzzer: a page whose type the file itself writes wrongly
      // reads back as the file has it; qpdf says so of its page object.
      {"page_type_damaged.pdf", "", "expected dictionary key|/Type key should be /Page", ""},
      {"xref_entries_misaligned.pdf", "", "accepting invalid xref table entry", "Potato"},
      {"page_tree_root_is_page.pdf", "page_tree_root_is_page.pdf: the page tree is damaged", "", ""},
      {"catalog_entry_leads_to_object_0.pdf", "catalog_entry_leads_to_object_0.pdf: the document catalog is missing",
       "", ""},
      // Found by the fuzzer: old tables that the output does not rewrite so
      // that they read again. The merge is given up, said, not written.
      {"first_page_table_before_the_main_one.pdf",
       "first_page_table_before_the_main_one.pdf: the merged file would not read again (the page tree is damaged); "
       "the document is written without its templates",
       "", ""},
      {"table_keyword_joined_to_its_numbers.pdf",
       "table_keyword_joined_to_its_numbers.pdf: the merged file would not read again (a cross-reference table is "
       "damaged); the document is written without its templates",
       "", ""},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"append", "repeat", "overlay"}) {
      const std::string what = std::string(c.file) + " " + mode;
      const Converted out = Convert(
          folder, "<template name=\"" + corpus + "/" + c.file + "\" mode=\"" + mode + "\">Eigene<pagebreak>Zweite",
          "damaged");
      ASSERT_EQ(out.exit_code, *c.message == '\0' ? 0 : 1) << what << ": " << out.messages;
      if (*c.message == '\0') {
        EXPECT_EQ(out.messages, "") << what;
      } else {
        EXPECT_NE(out.messages.find(c.message), std::string::npos) << what << ": " << out.messages;
      }
      const test::ToolResult check = RunTool("qpdf", {"--check", out.path});
      EXPECT_TRUE(check.exit_code == 0 || (*c.warnings != '\0' && check.exit_code == 3)) << what << check.output;
      for (size_t at = check.output.find("WARNING"); at != std::string::npos;
           at = check.output.find("WARNING", at + 1)) {
        const std::string line = check.output.substr(at, check.output.find('\n', at) - at);
        bool known = false;
        for (std::string_view kinds = c.warnings; !kinds.empty() && !known;) {
          const std::string_view kind = kinds.substr(0, kinds.find('|'));
          known = line.find(kind) != std::string::npos;
          kinds.remove_prefix(std::min(kinds.size(), kind.size() + 1));
        }
        EXPECT_TRUE(known) << what << ": " << line;
      }
      const std::string text = PageText(out.path, 1) + PageText(out.path, 2);
      for (const char* wanted : {"Eigene", "Zweite", c.text}) {
        EXPECT_NE(text.find(wanted), std::string::npos) << what << ": " << text;
      }
    }
  }
}

// Bookmarks as qpdf reads them: each title with its page, in order; then
// each page's link targets, one line a page.
std::string QpdfOutlineAndLinks(const std::string& path) {
  const std::string script =
      "import json, subprocess, sys\n"
      "args = ['qpdf', '--password=' + sys.argv[2], '--json', '--json-key=outlines', '--json-key=pages',\n"
      "        '--json-key=qpdf', sys.argv[1]]\n"
      "d = json.loads(subprocess.run(args, capture_output=True, check=True).stdout)\n"
      "def walk(items, depth):\n"
      "    for o in items:\n"
      "        print('  ' * depth + o['title'], o['destpageposfrom1'])\n"
      "        walk(o['kids'], depth + 1)\n"
      "walk(d['outlines'], 0)\n"
      "objects = d['qpdf'][1]\n"
      "pages = {p['object']: n + 1 for n, p in enumerate(d['pages'])}\n"
      "for p in d['pages']:\n"
      "    links = []\n"
      "    for a in objects['obj:' + p['object']]['value'].get('/Annots', []):\n"
      "        v = objects['obj:' + a]['value']\n"
      "        if v.get('/Subtype') != '/Link': continue\n"
      "        if '/A' in v: links.append(v['/A'].get('/URI', '?'))\n"
      "        elif '/Dest' in v: links.append('page %d' % pages[v['/Dest'][0]])\n"
      "    print('links:', ' '.join(links))\n";
  return RunTool("/usr/bin/python3", {"-c", script, path, "owner"}).output;
}

// With any template, the document's own bookmarks follow the template's, on
// the pages that they name without a template, and its links stand on their
// pages with their targets; also in an encrypted output.
TEST(MarkupTemplate, TheDocumentsBookmarksAndLinksSurviveAMerge) {
  test::TempFolder folder;
  const std::string outlined = folder / "outlined.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "for k in (1, 2):\n"
                               "    c.drawString(72, 760, 'Vorlage %d' % k)\n"
                               "    c.bookmarkPage('v%d' % k)\n"
                               "    c.addOutlineEntry('Vorlage %d' % k, 'v%d' % k, 0)\n"
                               "    c.showPage()\n"
                               "c.save()\n",
                               outlined});
  const Converted plain = Convert(folder, "Grund", "plain");
  ASSERT_EQ(plain.exit_code, 0) << plain.messages;
  const std::string body =
      "<anchor name=\"ziel\"><bookmark name=\"Kapitel eins\" level=\"1\">Text <reference "
      "name=\"https://example.org/\">ein Verweis</reference><pagebreak><bookmark name=\"Kapitel zwei\" level=\"1\" "
      "anchor=\"ziel\"><bookmark name=\"Abschnitt\" level=\"2\">Mehr <reference anchor=\"ziel\">"
      "zurück</reference><pagebreak>Ende";
  const Converted alone = Convert(folder, body, "alone");
  ASSERT_EQ(alone.exit_code, 0) << alone.messages;
  const std::string own = QpdfOutlineAndLinks(alone.path);
  ASSERT_NE(own.find("Kapitel eins"), std::string::npos) << own;
  ASSERT_NE(own.find("https://example.org/"), std::string::npos) << own;
  const struct {
    std::string tags;
    std::string template_items;
  } cases[] = {
      {"<template name=\"" + outlined + "\" mode=\"append\">", "Vorlage 1 1\nVorlage 2 2\n"},
      {"<template name=\"" + outlined + "\" mode=\"repeat\">", "Vorlage 1 1\nVorlage 2 2\n"},
      {"<template name=\"" + plain.path + "\" mode=\"overlay\">", ""},
      {"<password master=\"owner\"><template name=\"" + outlined + "\" mode=\"append\">", "Vorlage 1 1\nVorlage 2 2\n"},
  };
  for (const auto& c : cases) {
    const Converted out = Convert(folder, c.tags + body, "merged");
    ASSERT_EQ(out.exit_code, 0) << c.tags << out.messages;
    EXPECT_EQ(out.messages, "") << c.tags;
    const test::ToolResult check = RunTool("qpdf", {"--password=owner", "--check", out.path});
    EXPECT_EQ(check.exit_code, 0) << c.tags << check.output;
    EXPECT_EQ(QpdfOutlineAndLinks(out.path), c.template_items + own) << c.tags;
  }
}

// A null value is an absent key, wherever a merge reads one: the template
// is merged without a word, in every mode.
TEST(MarkupTemplate, NullValuesOfATemplateAreAbsentKeys) {
  test::TempFolder folder;
  const std::string content = pdf::test::Stream("BT /F1 24 Tf 72 720 Td (Vorlage) Tj ET");
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const std::string fonts = "/Resources << /Font << /F1 5 0 R >> >>";
  const struct {
    const char* name;
    std::string catalog;
    std::string page;
    bool shows_text;
  } cases[] = {
      {"contents", "", fonts + " /Contents null", false},
      {"annots", "", fonts + " /Contents 4 0 R /Annots null", true},
      {"resources", "", "/Resources null /Contents 4 0 R", false},
      {"font", "", "/Resources << /Font null >> /Contents 4 0 R", false},
      {"acroform", "/AcroForm null", fonts + " /Contents 4 0 R", true},
      {"fields", "/AcroForm << /Fields null >>", fonts + " /Contents 4 0 R", true},
      {"outlines", "/Outlines null", fonts + " /Contents 4 0 R", true},
  };
  for (const auto& c : cases) {
    const std::string file = folder.Write(
        std::string(c.name) + ".pdf",
        pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R " + c.catalog + " >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + c.page + " >>", content, font}));
    for (const char* mode : {"append", "repeat", "overlay"}) {
      const std::string what = std::string(c.name) + " " + mode;
      const Converted out = Convert(folder,
                                    "<template name=\"" + file + "\" mode=\"" + mode +
                                        "\"><bookmark name=\"Eins\" level=\"1\">Eigene <reference "
                                        "name=\"https://example.org/\">Verweis</reference><pagebreak>Zweite",
                                    "null");
      ASSERT_EQ(out.exit_code, 0) << what << out.messages;
      EXPECT_EQ(out.messages, "") << what;
      EXPECT_EQ(pdf::test::QpdfProblems(out.path), "") << what;
      const std::string text = PageText(out.path, 1) + PageText(out.path, 2);
      EXPECT_NE(text.find("Eigene"), std::string::npos) << what << text;
      EXPECT_NE(text.find("Zweite"), std::string::npos) << what << text;
      EXPECT_EQ(text.find("Vorlage") != std::string::npos, c.shows_text) << what << text;
    }
  }
}

// A template that is opened but cannot be merged is named with the reason,
// and the document is written without its templates rather than lost.
TEST(MarkupTemplate, ATemplateThatCannotBeMergedIsReportedAndTheDocumentIsWritten) {
  test::TempFolder folder;
  // A reference to object 0 cannot be given a number in the output.
  const std::string file = folder.Write(
      "zero.pdf", pdf::test::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                                       "/Resources << /Font << /F1 5 0 R >> >> /Thumb 0 0 R >>",
                                       pdf::test::Stream("BT /F1 20 Tf 72 700 Td (Null) Tj ET"),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const Converted plain = Convert(folder, "Grund", "plain");
  ASSERT_EQ(plain.exit_code, 0) << plain.messages;
  const Converted out = Convert(folder,
                                "<template name=\"" + plain.path + "\" mode=\"append\"><template name=\"" + file +
                                    "\" mode=\"repeat\">Eigene<pagebreak>Zweite",
                                "unmerged");
  ASSERT_EQ(out.exit_code, 1) << out.messages;
  EXPECT_NE(out.messages.find("zero.pdf: its objects or its form cannot be copied; the document is written without "
                              "its templates"),
            std::string::npos)
      << out.messages;
  EXPECT_EQ(pdf::test::QpdfProblems(out.path), "");
  EXPECT_NE(PageText(out.path, 1).find("Eigene"), std::string::npos);
  EXPECT_NE(PageText(out.path, 2).find("Zweite"), std::string::npos);
}

}  // namespace
}  // namespace vexo
