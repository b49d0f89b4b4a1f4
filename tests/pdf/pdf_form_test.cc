#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pdf/document/pdf_document.h"
#include "pdf/reader/pdf_file.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfToText;
using test::QpdfProblems;
using vexo::test::RunTool;

// A ReportLab form: a text field, a multi-line one, a check box and a radio
// group of two buttons.
std::string MakeForm(const vexo::test::TempFolder& folder) {
  const std::string path = folder / "form.pdf";
  RunTool("/usr/bin/python3", {"-c",
                               "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas(sys.argv[1], pageCompression=0)\n"
                               "c.drawString(72, 760, 'Formular')\n"
                               "f = c.acroForm\n"
                               "f.textfield(name='kunde', x=72, y=700, width=300, height=24, value='alt')\n"
                               "f.textfield(name='notiz', x=72, y=560, width=300, height=120, fieldFlags='multiline')\n"
                               "f.checkbox(name='ok', x=72, y=500, size=20, checked=False)\n"
                               "f.radio(name='wahl', value='eins', x=72, y=450, size=20, selected=True)\n"
                               "f.radio(name='wahl', value='zwei', x=120, y=450, size=20, selected=False)\n"
                               "c.showPage()\n"
                               "c.save()\n",
                               path});
  return path;
}

std::string Save(CPdfFile& file, const vexo::test::TempFolder& folder, const std::string& name) {
  const std::string* bytes = file.GetOutput();
  EXPECT_NE(bytes, nullptr);
  return folder.Write(name, bytes != nullptr ? *bytes : std::string());
}

TEST(PdfForm, FieldsAreReadFilledMovedAndWrittenBack) {
  vexo::test::TempFolder folder;
  CPdfFile file;
  ASSERT_TRUE(file.Load(MakeForm(folder))) << DescribeLoadError(file.GetLoadError());

  ASSERT_NE(file.GetField("kunde"), nullptr);
  EXPECT_EQ(file.GetField("kunde")->kind, 0);
  EXPECT_STREQ(file.GetFieldValue("kunde"), "alt");
  EXPECT_EQ(file.GetField("kunde")->page_number, 1);
  ASSERT_NE(file.GetField("ok"), nullptr);
  EXPECT_EQ(file.GetField("ok")->kind, 2);
  ASSERT_NE(file.GetField("wahl"), nullptr);
  EXPECT_EQ(file.GetField("wahl")->kind, 1);
  ASSERT_EQ(file.GetField("wahl")->kid_names.size(), 2U);
  EXPECT_EQ(file.GetField(file.GetField("wahl")->kid_names[1])->on_state, "/zwei");
  EXPECT_EQ(file.GetField(file.GetField("wahl")->kid_names[1])->off_state, "/Off");
  EXPECT_EQ(file.GetFieldValue("nirgends"), nullptr);

  EXPECT_TRUE(file.SetFieldValue("kunde", "Müller & Söhne (Köln)"));
  EXPECT_TRUE(file.SetFieldValue("notiz", "erste Zeile\\nzweite Zeile"));
  EXPECT_STREQ(file.GetFieldValue("notiz"), "erste Zeile\rzweite Zeile");
  EXPECT_TRUE(file.SetFieldValue("ok", "Yes"));
  EXPECT_TRUE(file.SetFieldValue("wahl", "zwei"));
  EXPECT_FALSE(file.SetFieldValue("nirgends", "x"));
  const float left = file.GetField("kunde")->rect[0];
  EXPECT_TRUE(file.MoveField("kunde", 200, -400));  // twips: 10 points right, 20 down
  EXPECT_EQ(file.GetField("kunde")->rect[0], left + 10);

  const std::string out = Save(file, folder, "filled.pdf");
  EXPECT_EQ(QpdfProblems(out), "");
  const std::string json = RunTool("qpdf", {"--json", "--json-key=acroform", out}).output;
  EXPECT_NE(json.find("\"u:Müller & Söhne (Köln)\""), std::string::npos) << json;
  EXPECT_NE(json.find("/zwei"), std::string::npos);
  EXPECT_NE(json.find("/Yes"), std::string::npos);
  const std::string text = PdfToText(out);
  EXPECT_NE(text.find("Müller & Söhne (Köln)"), std::string::npos) << text;
  EXPECT_NE(text.find("erste Zeile"), std::string::npos);
  EXPECT_NE(text.find("zweite Zeile"), std::string::npos);

  // The written file reads back with the new values and places.
  CPdfFile again;
  ASSERT_TRUE(again.Load(out));
  EXPECT_STREQ(again.GetFieldValue("kunde"), "Müller & Söhne (Köln)");
  EXPECT_EQ(again.GetField("kunde")->rect[0], left + 10);
  const auto& radios = again.GetField("wahl")->kid_names;
  ASSERT_EQ(radios.size(), 2U);
  EXPECT_EQ(RunTool("qpdf", {"--show-object=" + std::to_string(again.GetField(radios[1])->object_number), out})
                    .output.find("/AS /zwei") != std::string::npos,
            true);
  RunTool("pdftoppm", {"-png", "-r", "60", "-singlefile", out, folder / "filled"});
}

TEST(PdfForm, DocumentFillsTheFieldsOfItsFilesAndJudgesOverflow) {
  test::PdfFixture fixture;
  const std::string form = MakeForm(fixture.folder);
  CPdfDocument& document = *fixture.document;
  EXPECT_FALSE(document.SetFieldValue("kunde", "x"));  // no files yet
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), 0, nullptr));
  EXPECT_STREQ(document.GetFieldValue("kunde"), "alt");
  EXPECT_TRUE(document.SetFieldValue("kunde", "neu"));
  EXPECT_FALSE(document.SetFieldValue("nirgends", "neu"));
  EXPECT_STREQ(document.GetFieldValue("kunde"), "neu");
  EXPECT_TRUE(document.MoveAllFields(20, 20));

  // ReportLab's fields are 300 points wide at 12 points: fifty letters
  // overflow, five do not; the multi-line field takes some lines only.
  EXPECT_FALSE(document.FieldValueOverflows("kunde", "kurz"));
  EXPECT_TRUE(document.FieldValueOverflows("kunde", std::string(60, 'W').c_str()));
  EXPECT_FALSE(document.FieldValueOverflows("notiz", "eins\\nzwei\\ndrei"));
  std::string many;
  for (int i = 0; i < 20; ++i) many += "Zeile\\n";
  EXPECT_TRUE(document.FieldValueOverflows("notiz", many.c_str()));
  EXPECT_FALSE(document.FieldValueOverflows("ok", std::string(60, 'W').c_str()));  // only text fields
}

TEST(PdfForm, RepeatedTemplateKeepsItsFilledAndMovedFieldsOnPageOne) {
  test::PdfFixture fixture;
  const std::string form = MakeForm(fixture.folder);
  CPdfDocument& document = *fixture.document;
  ASSERT_TRUE(document.AddPdfFile(form.c_str(), -1, nullptr));
  ASSERT_TRUE(document.SetFieldValue("kunde", "Wiederholt"));
  ASSERT_TRUE(document.MoveField(0, -2000, "kunde"));  // 100 points down
  document.SetFont("Helvetica");
  for (int page = 1; page <= 2; ++page) {
    if (page > 1) document.CreatePage(page, 11905, 16837, 0);
    document.SelectPage(page);
    fixture.WriteLine("Seite " + std::to_string(page), 72, 300);
  }
  const std::string path = fixture.Save();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(QpdfProblems(path), "");
  const std::string first = RunTool("pdftotext", {"-f", "1", "-l", "1", path, "-"}).output;
  EXPECT_NE(first.find("Wiederholt"), std::string::npos) << first;
  CPdfFile written;
  ASSERT_TRUE(written.Load(path));
  ASSERT_NE(written.GetField("kunde"), nullptr);
  EXPECT_STREQ(written.GetFieldValue("kunde"), "Wiederholt");
  EXPECT_EQ(written.GetField("kunde")->rect[2], 600.0F);  // ReportLab's bottom was 700
}

TEST(PdfForm, FieldsThatReferToEachOtherAreRefused) {
  vexo::test::TempFolder folder;
  std::string body = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto add = [&](const std::string& object) {
    offsets.push_back(body.size());
    body += object;
  };
  add("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>\nendobj\n");
  add("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  add("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n");
  add("4 0 obj\n<< /FT /Tx /T (a) /Kids [5 0 R] >>\nendobj\n");
  add("5 0 obj\n<< /T (b) /Parent 4 0 R /Kids [4 0 R] >>\nendobj\n");
  const size_t xref = body.size();
  body += "xref\n0 6\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    body += line;
  }
  body += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  CPdfFile file;
  EXPECT_FALSE(file.LoadBytes(body));
  EXPECT_EQ(file.GetLoadError(), PdfLoadError::kFieldCycle);
}

}  // namespace
}  // namespace vexo::pdf
