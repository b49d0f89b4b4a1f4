/*
 * Checks the encryption of written documents, first on the bare key and cipher functions, then on
 * whole files. The file tests set the passwords before any content, save the document, and let
 * qpdf and the poppler tools open the result, so the writer is judged by readers that share none
 * of its code. The last test also runs the project's own CheckReadable over the saved bytes.
 */
#include <gtest/gtest.h>

#include <regex>

#include "pdf/document/pdf_document.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/security_handler.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;
using test::PdfToText;
using test::QpdfProblems;
using vexo::test::ReadFile;
using vexo::test::RunTool;

TEST(StandardSecurity, Rc4IsItsOwnInverseAndObjectKeysTakeThreeNumberBytes) {
  PdfWriterContext context;
  context.owner_password = "owner";
  std::string bytes = "some stream data";
  EncryptBuffer(context, bytes, 12, 0);
  EXPECT_NE(bytes, "some stream data");
  // RC4 combines the data with a key stream by exclusive or, so a second pass undoes the first.
  // This holds only if each call starts the stream afresh from the key of object 12, generation 0;
  // state kept between calls would break it.
  EncryptBuffer(context, bytes, 12, 0);
  EXPECT_EQ(bytes, "some stream data");
  // Object 70000 and 70000 + 2^24 share their three low bytes, so their keys.
  std::string a = "x", b = "x";
  // 70000 is 0x011170, and adding 2^24 changes only the fourth byte, which the object key leaves
  // out.
  EncryptBuffer(context, a, 70000, 0);
  EncryptBuffer(context, b, 70000 + (1 << 24), 0);
  EXPECT_EQ(a, b);
  // A password counts only up to 32 bytes, so the last eight of the forty make no difference.
  EXPECT_EQ(PadPassword(std::string(40, 'p')), PadPassword(std::string(32, 'p')));
  // The owner password gives back the user password that O holds.
  const auto owner_value = ComputeOwnerValue("owner", "user");
  // The arguments 3 and 128 are the revision and the key length in bits; they must match those
  // that ComputeOwnerValue worked with. The padding is gone from the result.
  EXPECT_EQ(RecoverUserPassword("owner", owner_value.data(), 3, 128), "user");
}

TEST(StandardSecurity, QpdfTakesBothPasswordsAndShowsThePermissions) {
  PdfFixture fixture;
  CPdfDocument& document = *fixture.document;
  document.SetPassword("master", "reader", 1 | 4);  // print, copy
  // The literal is split after \x9F because the "e" that follows is a hex digit and would be read
  // as part of the escape.
  document.SetInfo(InfoCode::kTitle,
                   "Geheime Gr\xC3\xB6\xC3\x9F"
                   "e");
  document.SetFont("Arial");
  fixture.WriteLine(u"Vertraulich \u20AC", 72, 700);
  // The link and the outline item put strings outside the page content, so that the decrypted copy
  // below can show whether those were encrypted with the right object keys too.
  PdfWriterContext& context = document.GetWriterContext();
  const int link = AddUriLink(context, "", "http://example.org/geheim");
  context.annotations[link]->rect = {1000, 2000, 1000, 4000};
  AddAnnotationToPage(context, link, 0);
  OutlineRequest request;
  request.target_page_number = 1;
  request.title = "Kapitel \xC3\x9C";
  AddOutlineItem(context, request);
  const std::string path = fixture.Save();
  EXPECT_EQ(document.IsEncrypted(), 1);

  for (const char* password : {"master", "reader"}) {
    const auto shown = RunTool("qpdf", {"--password=" + std::string(password), "--show-encryption", path});
    EXPECT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_NE(shown.output.find("R = 3"), std::string::npos) << shown.output;
    // -3884 is 0xFFFFF0D4: the reserved bits 0xFFFFF0C0, plus 4 for printing and 16 for copying.
    // The flags 1 and 4 given to SetPassword thus land two bits higher. The bit for printing in
    // high resolution stays clear, which is why only low resolution is allowed.
    EXPECT_NE(shown.output.find("P = -3884"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("print low resolution: allowed"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("modify other: not allowed"), std::string::npos) << shown.output;
    const auto checked = RunTool("qpdf", {"--password=" + std::string(password), "--check", path});
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_EQ(checked.output.find("WARNING"), std::string::npos) << checked.output;
  }
  const auto refused = RunTool("qpdf", {"--password=guess", "--check", path});
  EXPECT_NE(refused.exit_code, 0);
  // The message matters as well as the exit code, since a damaged file would also fail the check.
  EXPECT_NE(refused.output.find("invalid password"), std::string::npos) << refused.output;

  const std::string plain = fixture.folder / "plain.pdf";
  // The qdf form leaves streams uncompressed and the objects readable, so the searches below can
  // work on plain bytes.
  ASSERT_EQ(RunTool("qpdf", {"--password=reader", "--decrypt", "--qdf", path, plain}).exit_code, 0);
  const std::string decrypted = ReadFile(plain);
  EXPECT_NE(decrypted.find("/URI (http://example.org/geheim)"), std::string::npos);
  const auto info = RunTool("pdfinfo", {plain});
  EXPECT_NE(info.output.find("Geheime Gr\xC3\xB6\xC3\x9F"
                             "e"),
            std::string::npos)
      << info.output;
  const auto outline = RunTool("qpdf", {"--json", "--json-key=outlines", plain});
  EXPECT_NE(outline.output.find("Kapitel \xC3\x9C"), std::string::npos) << outline.output;
  // Reads the encrypted file itself, not the decrypted copy; the three bytes are the UTF-8 form of
  // U+20AC.
  EXPECT_NE(RunTool("pdftotext", {"-upw", "reader", path, "-"}).output.find("Vertraulich \xE2\x82\xAC"),
            std::string::npos);
}

TEST(StandardSecurity, AnOwnerPasswordAloneOpensWithoutAPassword) {
  PdfFixture fixture;
  fixture.document->SetPassword("master", "", 0xFF);
  fixture.document->SetFont("Helvetica");
  fixture.WriteLine("open", 72, 700);
  const std::string path = fixture.Save();
  EXPECT_EQ(QpdfProblems(path), "");
  EXPECT_NE(PdfToText(path).find("open"), std::string::npos);

  PdfFixture user_only;
  user_only.document->SetPassword("", "reader", 0);
  // The state is already 0 before saving, and the written file must agree by having no /Encrypt
  // entry.
  EXPECT_EQ(user_only.document->IsEncrypted(), 0);
  const std::string unencrypted = user_only.Save();
  EXPECT_EQ(ReadFile(unencrypted).find("/Encrypt"), std::string::npos);
}

// A document that took a template's identifier (and made its key from it)
// before its templates were left out carries that identifier in its trailer.
TEST(StandardSecurity, TheKeyAndTheTrailerShareOneIdentifier) {
  for (const char* identifier : {"", "00112233445566778899AABBCCDDEEFF"}) {
    PdfFixture fixture;
    // The identifier is set before the password here. It goes into the key, and a reader takes it
    // from the trailer, so if the two differed, both passwords would be refused.
    fixture.document->SetFileIdentifier(identifier);
    fixture.document->SetPassword("master", "reader", 0);
    fixture.document->SetFont("Helvetica");
    fixture.WriteLine("geheim", 72, 700);
    const std::string path = fixture.Save();
    ASSERT_FALSE(path.empty()) << identifier;
    for (const char* password : {"master", "reader"}) {
      const auto check = RunTool("qpdf", {std::string("--password=") + password, "--check", path});
      EXPECT_EQ(check.exit_code, 0) << identifier << ": " << check.output;
    }
    // A wrong password must fail, or the successes above would prove nothing.
    EXPECT_NE(RunTool("qpdf", {"--password=falsch", "--check", path}).output.find("invalid password"),
              std::string::npos);
    // The check that a written file passes before it is handed out.
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(CPdfFile::CheckReadable(bytes, "master", "reader"), PdfLoadError::kNone);
    // CheckReadable wants both passwords to be right: one wrong password is reported even though
    // the other would open the file.
    EXPECT_EQ(CPdfFile::CheckReadable(bytes, "master", "falsch"), PdfLoadError::kWrongPassword);
    EXPECT_EQ(CPdfFile::CheckReadable(bytes, "falsch", "reader"), PdfLoadError::kWrongPassword);
  }
}

}  // namespace
}  // namespace vexo::pdf
