/*
 * Runs text and state operators of page content against a small PDF built in memory, and checks
 * the matrices, spacings and text objects that result. Interpreter loads the file, looks an
 * operator up by name in the tables that the file hands out, and calls it with operands still in
 * their PDF spelling. The state lives in the file, so each Run builds on those before it, and a
 * test gets a fresh state by making its own Interpreter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/reader/pdf_file.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

// A page whose resources name /F1, a font with a two-byte ToUnicode map.
std::string PageWithFont() {
  // The references count on the objects being numbered by their place in this list: the page is 3,
  // the composite font 4 with its descendant 5, Helvetica 6 and the character map 7. An object put
  // in between shifts the numbers behind it.
  return test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /DescendantFonts [5 0 R] /ToUnicode 7 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /DW 500 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      test::Stream("1 beginbfchar <0001> <0041> endbfchar"),
  });
}

struct Interpreter {
  CPdfFile file;
  Interpreter() { EXPECT_TRUE(file.LoadBytes(PageWithFont())) << DescribeLoadError(file.GetLoadError()); }
  void Run(const std::string& op, const std::vector<std::string>& operands) {
    const auto& text = file.GetTextOperators();
    const auto& state = file.GetStateOperators();
    if (const auto found = text.find(op); found != text.end()) {
      found->second(file, operands);
    } else {
      // An operator that is in neither table makes at() throw std::out_of_range, which is not the
      // PdfOperatorError that the refusal test catches.
      state.at(op)(file, operands);
    }
  }
  PdfTextState& State() { return file.GetTextState(); }
};

TEST(PdfTextOperators, MoveTheTextAndLineMatrices) {
  Interpreter run;
  run.Run("Tf", {"/F2", "12"});
  EXPECT_EQ(run.State().font_size, 12);
  EXPECT_EQ(run.State().leading, 12);
  // TL comes after Tf because Tf leaves the leading at the font size, 12 here.
  run.Run("TL", {"14"});
  EXPECT_EQ(run.State().leading, 14);
  EXPECT_EQ(run.State().font_size, 12);

  run.Run("TD", {"10", "-14"});
  EXPECT_EQ(run.State().leading, 14);
  EXPECT_EQ(run.State().line_matrix[5], -14);
  run.Run("Td", {"0", "100"});
  // Td adds to the line that TD began: -14 + 100 = 86.
  EXPECT_EQ(run.State().text_matrix[5], 86);
  run.Run("Tm", {"1", "0", "0", "1", "50", "200"});
  EXPECT_EQ(run.State().line_matrix[4], 50);

  // After a show, the apostrophe starts at the x the text reached.
  run.Run("Tj", {"(AB)"});
  // Copied out, since State() returns a reference and the next show moves the same matrix.
  const float reached = run.State().text_matrix[4];
  EXPECT_GT(reached, 50);
  EXPECT_EQ(run.State().line_matrix[4], 50);
  run.Run("'", {"(C)"});
  EXPECT_EQ(run.file.GetTextObjects().size(), 2U);
  EXPECT_EQ(run.State().line_matrix[5], 200);
  // T* starts from the line matrix, not from where the shown text ended: x returns to 50 and y
  // drops by the leading, 200 - 14 = 186.
  run.Run("T*", {});
  EXPECT_EQ(run.State().text_matrix[4], 50);
  EXPECT_EQ(run.State().text_matrix[5], 186);

  const float x = run.State().text_matrix[4];
  run.Run("TJ", {"[1000]"});
  EXPECT_FLOAT_EQ(run.State().text_matrix[4], x - 1);

  // q and Q keep the spacing; a Q too many changes nothing.
  run.Run("Tc", {"2"});
  run.Run("q", {});
  run.Run("Tc", {"5"});
  run.Run("Q", {});
  EXPECT_EQ(run.State().char_spacing, 2);
  run.Run("Q", {});
  EXPECT_EQ(run.State().char_spacing, 2);
  // The first operand is the word spacing and the second the character spacing.
  run.Run("\"", {"3", "4", "(D)"});
  EXPECT_EQ(run.State().word_spacing, 3);
  EXPECT_EQ(run.State().char_spacing, 4);
}

TEST(PdfTextOperators, BadOperandsAreRefusedWithTheirMessages) {
  // One interpreter serves all the cases, so what an earlier case has set is still there for the
  // check after the loop.
  Interpreter run;
  const struct {
    const char* op;
    std::vector<std::string> operands;
    const char* message;
  } cases[] = {
      {"Tm", {"1", "0"}, "No values for \\Tm\\ operator!"},
      {"Td", {"1", "x"}, "Invalid value parameter for \\Td\\ operator!"},
      {"Tc", {""}, "Value for \\Tc\\ operator is empty!"},
      {"Tf", {"12"}, "No value for \\Tf\\ operator!"},
      {"Tj", {"12"}, "Invalid text parameter for \\Tj\\ operator!"},
      {"'", {}, "No text for \\'\\ operator!"},
      {"\"", {"a", "1", "(x)"}, "Array for \\\"\\ operator contain invalid value!"},
      {"\"", {"1", "2", "x"}, "Invalid text parameter for \\\"\\ operator!"},
      {"TJ", {"(x)"}, "Invalid array parameter for \\TJ\\ operator!"},
  };
  for (const auto& c : cases) {
    try {
      run.Run(c.op, c.operands);
      // Reached only if the operator did not throw; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.op << " accepted its operands";
    } catch (const PdfOperatorError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.op;
    }
  }
  // The double quote sets its spacing before it judges its text.
  EXPECT_EQ(run.State().word_spacing, 1);
}

TEST(PdfTextOperators, ShownTextIsDecodedAndMeasuredWithThePageFont) {
  Interpreter run;
  run.Run("Tf", {"/F1", "10"});
  run.Run("Tm", {"1", "0", "0", "1", "0", "100"});
  // Two bytes form one code of the four-digit map: 0001 is "A".
  const CPdfTextObject* object = run.file.AddToObjects("(\\000\\001)");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->text, u"A");
  EXPECT_EQ(object->base_font_name, "Cid");
  // 500 thousandths of the font size 10 give 5. Counting the two bytes as two codes would give 10.
  EXPECT_FLOAT_EQ(object->width, 5);  // one code at the default width 500
  EXPECT_EQ(run.file.AddToObjects(""), nullptr);

  run.Run("Tf", {"/F2", "10"});
  run.Run("Tm", {"1", "0", "0", "1", "0", "200"});
  // The hex string <21> is decoded like the literal one and yields "!".
  run.Run("TJ", {"[(Hi) -500 <21>]"});
  // The page's resources lack this font, yet the show still makes an object, with no width and no
  // text.
  run.Run("Tf", {"/Nowhere", "10"});
  const CPdfTextObject* unknown = run.file.AddToObjects("(abc)");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->width, 0);
  EXPECT_TRUE(unknown->text.empty());

  // Top of the page first.
  std::u16string order;
  // The objects come out by their matrix, not by the order in which they were shown: "A" was shown
  // first but stands at y 100, below the two shows at 200. A dash marks the object without text.
  for (const auto& [matrix, shown] : run.file.GetTextObjects()) order += shown.text.empty() ? u"-" : shown.text;
  EXPECT_EQ(order, u"Hi!-A");
}

}  // namespace
}  // namespace vexo::pdf
