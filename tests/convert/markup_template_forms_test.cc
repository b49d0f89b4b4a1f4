// Forms of other programs as templates through convert-markup: every page
// that shows a template page carries that page's widgets, each field copy
// stands in the form on its page, and only clashing names are renamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::RunTool;

// A ReportLab form of `pages` pages; page k holds the text field
// `prefix` + k.
std::string ReportLabForm(const test::TempFolder& folder, const std::string& prefix, int pages) {
  // The prefix names the file as well as the fields, so two forms in one folder need different
  // prefixes; a second form under the same prefix would take the first one's path.
  const std::string path = folder / (prefix + ".pdf");
  // With `-c`, Python's sys.argv[0] is "-c" itself, so path, prefix and page count arrive as
  // argv[1] to argv[3]. The field moves down 20 points a page, so that copies of different pages
  // laid on one page stand apart: field 1 at y = 680, field 2 at y = 660, field 20 at y = 300. Its
  // start value is the page number.
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "for k in range(1, int(sys.argv[3]) + 1):\n"
                               "    c.drawString(72, 760, 'Vorlage %d' % k)\n"
                               "    c.acroForm.textfield(name=sys.argv[2] + str(k), x=72, y=700 - 20 * k,\n"
                               "                         width=200, height=18, value=str(k))\n"
                               "    c.showPage()\n"
                               "c.save()\n",
                               path, prefix, std::to_string(pages)});
  return path;
}

// LibreOffice text documents of the given page counts, a text field
// `office` + k on each page k; converted in one start.
std::map<int, std::string> OfficeForms(const test::TempFolder& folder, const std::vector<int>& page_counts) {
  // A profile inside the temporary folder keeps the run apart from a LibreOffice that is already
  // open and from the user's settings. The files to convert are appended behind these options.
  std::vector<std::string> arguments = {"-env:UserInstallation=file://" + (folder / "profile"),
                                        "--headless",
                                        "--convert-to",
                                        "pdf",
                                        "--outdir",
                                        folder.path().string()};
  std::map<int, std::string> paths;
  for (const int pages : page_counts) {
    std::string fields;
    std::string paragraphs;
    for (int k = 1; k <= pages; ++k) {
      // The id ties the form element to the draw:control that shows it; a field without its
      // control would have no place on a page. It begins with a letter because an xml:id must not
      // begin with a digit. Ids restart at c1 in every document, which is fine as each is a file
      // of its own.
      const std::string id = "c" + std::to_string(k);
      fields += "<form:text form:name=\"office" + std::to_string(k) + "\" xml:id=\"" + id + "\" form:id=\"" + id +
                "\" form:value=\"" + std::to_string(k) + "\"/>";
      // Only paragraphs from the second on take style P1, which breaks the page before them. So n
      // paragraphs give n pages, and page 1 does not start behind an empty one. The explicit
      // std::string is needed because two character pointers cannot be added.
      paragraphs += std::string("<text:p") + (k > 1 ? " text:style-name=\"P1\"" : "") + ">Seite " + std::to_string(k) +
                    " <draw:control text:anchor-type=\"as-char\" svg:width=\"5cm\" svg:height=\"0.7cm\" "
                    "draw:control=\"" +
                    id + "\"/></text:p>\n";
    }
    const std::string name = "office" + std::to_string(pages);
    arguments.push_back(folder.Write(name + ".fodt", R"(<?xml version="1.0" encoding="UTF-8"?>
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
   <form:form form:name="Formular">)" + fields + R"(</form:form>
  </office:forms>
)" + paragraphs + R"( </office:text></office:body>
</office:document>
)"));
    // soffice keeps the stem of its input and changes the extension, so office2.fodt becomes
    // office2.pdf in the --outdir folder. The page count is the key by which callers look the file
    // up.
    paths[pages] = folder / (name + ".pdf");
  }
  // A first start in a new profile can end without converting.
  test::ToolResult office = RunTool("soffice", arguments);
  // The file with the fewest pages stands for the whole batch, as all were handed to the same
  // start. `page_counts` must not be empty, since the first map entry is read here. The second
  // start repeats the same arguments and so converts all files again.
  if (!std::filesystem::exists(paths.begin()->second)) office = RunTool("soffice", arguments);
  for (const auto& [pages, path] : paths) {
    // This is EXPECT and not ASSERT because the fatal form of GoogleTest returns without a value,
    // which a function returning a map does not allow. The message shows the result of the last
    // start.
    EXPECT_TRUE(std::filesystem::exists(path)) << office.exit_code << ": " << office.output;
  }
  return paths;
}

// The form's fields as qpdf finds them: each full name with its page (0 for
// a field on no page) and its value; an encrypted file is opened with
// `password`.
struct FoundField {
  std::string name;
  int page;
  // Kept as qpdf's JSON writes it, where a text string carries the prefix "u:"; a field filled
  // with Hallo reads "u:Hallo". It is empty if the field has no value.
  std::string value;
};

std::vector<FoundField> QpdfFields(const std::string& path, const std::string& password = {}) {
  // Each field is printed as page, name, value. The value comes last because it alone may hold
  // spaces; a field name with a space would be split wrongly. check=True raises an error on a
  // nonzero exit of qpdf, including its exit 3 for mere warnings, so fields are printed only for a
  // file that qpdf reads without complaint.
  const std::string script =
      "import json, subprocess, sys\n"
      "d = json.loads(subprocess.run(['qpdf', '--password=' + sys.argv[2], '--json', '--json-key=acroform', "
      "sys.argv[1]],\n"
      "                              capture_output=True, check=True).stdout)\n"
      "for f in d['acroform']['fields']:\n"
      "    print(f.get('pageposfrom1', 0), f['fullname'], f.get('value', ''))\n";
  const std::string output = RunTool("/usr/bin/python3", {"-c", script, path, password}).output;
  std::vector<FoundField> fields;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    // A last line without a line break still counts; the loop then ends because `at` passes the
    // size.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    const size_t space = line.find(' ');
    // For "1 eins1 u:1" the spaces are at 1 and 7, which gives the name "eins1" and the value
    // "u:1". In a line without a space, space + 1 wraps round to 0, the second search finds
    // nothing either, and the line is skipped below.
    const size_t second = line.find(' ', space + 1);
    if (space != std::string::npos) {
      // atoi stops at the first space and so reads the page alone. If there is no second space,
      // the count becomes very large and substr cuts it to the end of the line.
      fields.push_back({line.substr(space + 1, second - space - 1), std::atoi(line.c_str()),
                        second == std::string::npos ? "" : line.substr(second + 1)});
    }
    at = end + 1;
  }
  return fields;
}

// Body(3) is "Seite 1<pagebreak>Seite 2<pagebreak>Seite 3": one break fewer than pages. Anything
// below 2 gives the single page "Seite 1".
std::string Body(int pages) {
  std::string body = "Seite 1";
  for (int page = 2; page <= pages; ++page) body += "<pagebreak>Seite " + std::to_string(page);
  return body;
}

// Eight forms, two kinds of security and four arrangements of templates make 64 conversions. For
// each, the expected pairs of field name and page are worked out from the page counts alone and
// compared with what qpdf finds in the output.
TEST(MarkupTemplateForms, EveryPageShowingATemplatePageHasThatPagesFieldsUnderTheirOwnNames) {
  test::TempFolder folder;
  // Plain files of two and three pages, without a form.
  std::map<int, std::string> plain;
  for (const int pages : {2, 3}) {
    plain[pages] = folder / ("plain" + std::to_string(pages) + ".pdf");
    RunTool("/usr/bin/python3", {"-c",
                                 "import sys\n"
                                 "from reportlab.pdfgen import canvas\n"
                                 "c = canvas.Canvas(sys.argv[1])\n"
                                 "for k in range(int(sys.argv[2])):\n"
                                 "    c.drawString(72, 500, 'Grund')\n"
                                 "    c.showPage()\n"
                                 "c.save()\n",
                                 plain[pages], std::to_string(pages)});
  }
  struct Form {
    std::string path;
    // The field on template page k is named prefix + k; the expected names below are built on this
    // rule.
    std::string prefix;
    int pages;
  };
  // The counts here must cover the keys used in the table below: operator[] on a missing key would
  // quietly insert an empty path.
  std::map<int, std::string> office = OfficeForms(folder, {1, 2, 20});
  const Form forms[] = {
      {ReportLabForm(folder, "eins", 1), "eins", 1},
      {ReportLabForm(folder, "zwei", 2), "zwei", 2},
      {ReportLabForm(folder, "drei", 3), "drei", 3},
      {ReportLabForm(folder, "sieben", 7), "sieben", 7},
      {ReportLabForm(folder, "zwanzig", 20), "zwanzig", 20},
      {office[1], "office", 1},
      {office[2], "office", 2},
      {office[20], "office", 20},
  };
  // Each cell runs plain and under a password; the encrypted output opens
  // with either password and with no other.
  struct Security {
    std::string tag;
    // Every password listed must open the output. The unencrypted kind lists one empty password so
    // that the same loop still runs once. The last entry is the one used to read the fields, here
    // the master password.
    std::vector<std::string> open;
  };
  const Security securities[] = {{"", {""}}, {"<password user=\"leser\" master=\"eigner\">", {"leser", "eigner"}}};
  for (const Form& form : forms) {
    for (const Security& security : securities) {
      // Repeated alone, the template's own pages stand under pages 1 to m and
      // its first page is laid over every other page. Overlaid on a plain
      // base, the first page is laid over every page.
      struct Case {
        std::string markup;
        int pages;
        // Below, only the difference between 0 and any other value counts: it decides whether the
        // template's later pages are shown at all.
        int base_pages;  // 0: the template itself is the base
      };
      // Five pages more than the template has, so that there are always pages behind its last one,
      // where only its first page can appear.
      const int longer = form.pages + 5;
      // Left open after the mode attribute's quote; each case adds its mode and closes the tag.
      const std::string tag = "<template name=\"" + form.path + "\" mode=\"";
      // The first page's field is filled; every copy of it shows the value.
      const std::string filled = form.prefix + "1";
      const std::string fill = "<formfield name=\"" + filled + "\" value=\"Gefuellt\">" + security.tag;
      const Case cases[] = {
          {tag + "repeat\">" + fill + Body(longer), longer, 0},
          {tag + "overlay\">" + fill + Body(longer), longer, 0},
          {"<template name=\"" + plain[2] + "\" mode=\"append\">" + tag + "overlay\">" + fill + Body(form.pages + 5),
           form.pages + 5, 2},
          {"<template name=\"" + plain[3] + "\" mode=\"append\">" + tag + "repeat\">" + fill + Body(form.pages + 6),
           form.pages + 6, 3},
      };
      for (const Case& c : cases) {
        const std::string what = form.path + ": " + c.markup.substr(0, 160);
        const std::string in = folder.Write("forms.txt", c.markup);
        const std::string out = folder / "forms.pdf";
        const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
        // Fatal on purpose: forms.pdf is reused by every case, so after a failed run the checks
        // below could read the output of the case before.
        ASSERT_EQ(run.exit_code, 0) << what << ": " << run.output;
        EXPECT_EQ(run.output, "") << what;
        for (const std::string& password : security.open) {
          EXPECT_EQ(pdf::test::QpdfProblems(out, password), "") << what << ", password '" << password << "'";
        }
        if (!security.tag.empty()) {
          // The counterpart to the loop above: without it, an output that was not encrypted at all
          // could go unnoticed.
          EXPECT_NE(pdf::test::QpdfProblems(out, "falsch"), "") << what << ": opens with a wrong password";
        }
        // The template pages that each page shows, and so its fields.
        std::multiset<std::pair<std::string, int>> wanted;
        for (int page = 1; page <= c.pages; ++page) {
          // A set, because on page 1 both rules name template page 1, which is shown there once.
          // For a two-page form without a base and seven output pages, page 1 shows {1}, page 2
          // shows {1, 2} and pages 3 to 7 show {1}: eight entries. With a base, every page shows
          // {1}.
          std::set<int> shown{1};
          if (c.base_pages == 0 && page <= form.pages) shown.insert(page);
          for (const int k : shown) wanted.emplace(form.prefix + std::to_string(k), page);
        }
        // Multisets, so that a field that stands twice on one page makes the comparison fail; a
        // plain set would hide it.
        std::multiset<std::pair<std::string, int>> found;
        std::map<std::string, int> exact;  // copies that kept the name as it was
        for (const auto& [name, page, value] : QpdfFields(out, security.open.back())) {
          // A renamed copy carries "vexo_d__" behind its old name, and cutting there gives the old
          // name back. Without the marker, find returns npos and the whole name stays.
          const std::string original = name.substr(0, name.find("vexo_d__"));
          found.emplace(original, page);
          if (name == original) ++exact[name];
          // Compared by the old name, so that renamed copies are checked for the filled value too,
          // not just the one that kept its name.
          if (original == filled) {
            EXPECT_EQ(value, "u:Gefuellt") << what << ": " << name << " on page " << page;
          }
        }
        EXPECT_EQ(found, wanted) << what;
        // Exactly one copy must keep its name: 0 would mean that a field was renamed without a
        // clash, 2 that a clash was left standing. A name that was never found is inserted here as
        // 0 and fails.
        for (const auto& [name, page] : wanted) EXPECT_EQ(exact[name], 1) << what << ": " << name;
      }
    }
  }
}

// List and combo boxes are not filled: the caller is told once for each,
// by its name, and the other fields are filled.
TEST(MarkupTemplateForms, AChoiceFieldIsReportedOnceAndLeftAsItIs) {
  test::TempFolder folder;
  const std::string form = folder / "choice.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "f = c.acroForm\n"
                               "f.listbox(name='liste', options=['eins', 'zwei', 'drei'], value='eins', x=72, y=600,\n"
                               "          width=200, height=60)\n"
                               "f.choice(name='auswahl', options=['eins', 'zwei'], value='eins', x=72, y=500,\n"
                               "         width=200, height=20)\n"
                               "f.textfield(name='text', x=72, y=400, width=200, height=20)\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               form});
  // 'liste' is given two values to show that the message comes once a field and not once a tag.
  // 'text' comes last, so its value also shows that filling goes on after the refused fields.
  const std::string in = folder.Write(
      "choice.txt", "<template name=\"" + form +
                        "\" mode=\"append\"><formfield name=\"liste\" value=\"zwei\"><formfield name=\"liste\" "
                        "value=\"drei\"><formfield name=\"auswahl\" value=\"zwei\"><formfield name=\"text\" "
                        "value=\"Hallo\">Text");
  const std::string out = folder / "choice_out.pdf";
  const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
  // A field that cannot be filled is reported, but the run still counts as a success.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output,
            "convert-markup: the form field 'liste' is a list and cannot be filled\n"
            "convert-markup: the form field 'auswahl' is a combo box and cannot be filled\n");
  EXPECT_EQ(pdf::test::QpdfProblems(out), "");
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", out}).output;
  EXPECT_NE(json.find("\"value\": \"u:Hallo\""), std::string::npos) << json;
  // Both fields start with 'eins', so either of these words as a value would mean that one was
  // filled after all. The search includes the key because the words may also stand in the JSON as
  // options of the fields.
  for (const char* value : {"zwei", "drei"}) {
    EXPECT_EQ(json.find("\"value\": \"u:" + std::string(value) + "\""), std::string::npos) << value << json;
  }
}

// A template whose only field stands on its page 2: where no page shows that
// page, the output's form lists no field, and it lists them always, so that
// readers find the form whole.
TEST(MarkupTemplateForms, AFormWhoseFieldsStandOnALaterPageListsWhatIsShown) {
  test::TempFolder folder;
  const std::string later = folder / "later.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "c.drawString(72, 760, 'Vorlage 1')\n"
                               "c.showPage()\n"
                               "c.drawString(72, 760, 'Vorlage 2')\n"
                               "c.acroForm.textfield(name='spaeter', x=72, y=600, width=200, height=20, value='v')\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               later});
  const std::string plain = folder / "plain.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1])\n"
                               "for k in range(2):\n"
                               "    c.drawString(72, 500, 'Grund')\n"
                               "    c.showPage()\n"
                               "c.save()\n",
                               plain});
  const std::string base = "<template name=\"" + plain + "\" mode=\"append\">";
  const std::string tag = "<template name=\"" + later + "\" mode=\"";
  const struct {
    std::string markup;
    // Without a base, the template's page 2 is output page 2 in every mode, and its first page,
    // laid over others, brings no field. Behind the two-page base, repeat and overlay show that
    // first page alone, hence no page; append puts the template's page 2 on page 2 + 2 = 4, one
    // beyond the document's three.
    std::vector<int> pages;  // the pages that show the field
  } cases[] = {
      {tag + "repeat\">" + Body(3), {2}},        {tag + "overlay\">" + Body(3), {2}},
      {tag + "append\">" + Body(3), {2}},        {base + tag + "repeat\">" + Body(3), {}},
      {base + tag + "overlay\">" + Body(3), {}}, {base + tag + "append\">" + Body(3), {4}},
  };
  const std::pair<std::string, std::vector<std::string>> securities[] = {
      {"", {""}}, {"<password user=\"leser\" master=\"eigner\">", {"leser", "eigner"}}};
  for (const auto& c : cases) {
    for (const auto& [security, open] : securities) {
      const std::string what = c.markup.substr(0, 160) + " " + security;
      // Here the password tag stands before the templates, while the first test puts it behind
      // them.
      const std::string in = folder.Write("later.txt", security + c.markup);
      const std::string out = folder / "later_out.pdf";
      const test::ToolResult run = RunTool(CONVERT_MARKUP, {in, out});
      ASSERT_EQ(run.exit_code, 0) << what << ": " << run.output;
      EXPECT_EQ(run.output, "") << what;
      for (const std::string& password : open) {
        EXPECT_EQ(pdf::test::QpdfProblems(out, password), "") << what << ", password '" << password << "'";
        std::vector<std::string> arguments = {out, "-"};
        // The options go in front because pdftotext takes them before the file name: -opw for the
        // master password, -upw for the user's. The "-" at the end sends the text to standard
        // output.
        if (!password.empty()) arguments.insert(arguments.begin(), {password == "eigner" ? "-opw" : "-upw", password});
        const std::string text = RunTool("pdftotext", arguments).output;
        // "rror" matches both "Error" and "error".
        EXPECT_EQ(text.find("rror"), std::string::npos) << what << ": " << text;
        EXPECT_NE(text.find("Seite 3"), std::string::npos) << what << ": " << text;
      }
      std::vector<int> found;
      for (const auto& [name, page, value] : QpdfFields(out, open.back())) {
        // Only the first seven letters, the length of "spaeter", are compared, so a copy with
        // something added to its name would pass as well.
        EXPECT_EQ(name.substr(0, 7), "spaeter") << what;
        found.push_back(page);
      }
      // For the cases without a page this demands an empty list: even a field that is listed but
      // stands on no page, which comes back as page 0, would fail.
      EXPECT_EQ(found, c.pages) << what;
    }
  }
}

}  // namespace
}  // namespace vexo
