/*
 * Checks the static CPdfFile calls that edit PDF dictionary and array text in place, and the
 * renaming of resources together with the content streams that use them. The editing cases form
 * one table: a loop hands each text to its edit and compares both the returned number and the text
 * left behind. The renaming test keeps one CPdfFile for its two calls and loads no document into
 * it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/reader/pdf_file.h"

namespace vexo::pdf {
namespace {

TEST(PdfFileEdit, DictionaryEntriesAreSetInsertedAndRefused) {
  using Edit = std::function<int(std::string&)>;
  // The setters and AddEntry return 1 or 0, while the array edits return how many characters the
  // text grew: "/Kids 3 0 R" has 11 characters and its wrapped form 15, hence 4. An empty anchor
  // makes a missing key no failure, but an anchor that is given and not found returns 0.
  // SetRectEntry takes 10, 40, 20, 30 and writes 10 20 30 40, so its second argument lands last.
  const struct {
    const char* what;
    std::string text;
    Edit edit;
    int result;
    // Where an edit returns 0 this equals the input, so a refusal must leave the text untouched.
    // The case with a NUL byte passes its length of 15, because a string built from the literal
    // alone would end at that byte.
    std::string expected;
  } cases[] = {
      {"colour inserted in front of the anchor", "<< /CA (x) >>",
       [](std::string& t) {
         return CPdfFile::SetColorEntry(t, "/BG", "/CA", {1, 0.5F, 0});
       },
       1, "<< /BG [1.0000 0.5000 0.0000]\n/CA (x) >>"},
      {"colour replaced between its brackets", "<< /BG [0 0 0] /CA (x) >>",
       [](std::string& t) {
         return CPdfFile::SetColorEntry(t, "/BG", "/CA", {1, 1, 1});
       },
       1, "<< /BG [1.0000 1.0000 1.0000] /CA (x) >>"},
      {"rectangle in the PDF order", "<< /Rect [0 0 1 1] >>",
       [](std::string& t) { return CPdfFile::SetRectEntry(t, "/Rect", "", 10, 40, 20, 30); }, 1,
       "<< /Rect [10.0000 20.0000 30.0000 40.0000] >>"},
      {"name before >> replaced alone", "<< /AS /Off>>",
       [](std::string& t) { return CPdfFile::SetNameEntry(t, "/AS", "", "/Yes"); }, 1, "<< /AS /Yes>>"},
      {"string with an escaped parenthesis replaced whole", "<< /T (a\\)b) /V (c) >>",
       [](std::string& t) { return CPdfFile::SetStringEntry(t, "/T", "", "neu", -1); }, 1, "<< /T (neu) /V (c) >>"},
      {"hexadecimal string replaced", "<< /T <FEFF0041> >>",
       [](std::string& t) { return CPdfFile::SetStringEntry(t, "/T", "", "ab\0c", 4); }, 1,
       std::string("<< /T (ab\0c) >>", 15)},
      {"the key inside a longer name is not the key", "<< /Parent 3 0 R /Rect [0 0 1 1] >>",
       [](std::string& t) { return CPdfFile::SetIntegerEntry(t, "/P", "/Rect", 7); }, 1,
       "<< /Parent 3 0 R /P 7\n/Rect [0 0 1 1] >>"},
      {"a size of 9.5 replaced whole", "<< /Size 9.5 >>",
       [](std::string& t) { return CPdfFile::SetIntegerEntry(t, "/Size", "", 12); }, 1, "<< /Size 12 >>"},
      {"reference replaced", "<< /N 4 0 R >>",
       [](std::string& t) { return CPdfFile::SetReferenceEntry(t, "/N", ">>", 12, 0); }, 1, "<< /N 12 0 R >>"},
      {"a key present is not added", "<< /AP << >> >>",
       [](std::string& t) { return CPdfFile::AddEntry(t, "/AP", "", "<< /N 3 0 R >>"); }, 0, "<< /AP << >> >>"},
      {"no anchor: nothing inserted, no failure", "<< /A 1 >>",
       [](std::string& t) { return CPdfFile::AddEntry(t, "/B", "", "2"); }, 1, "<< /A 1 >>"},
      {"an anchor that is not there fails", "<< /A 1 >>",
       [](std::string& t) { return CPdfFile::AddEntry(t, "/B", "/C", "2"); }, 0, "<< /A 1 >>"},
      {"a key in a string is not a key", "<< /T (/Rect) /FT /Tx >>",
       [](std::string& t) { return CPdfFile::AddEntry(t, "/DA", "/Rect", "(x)"); }, 0, "<< /T (/Rect) /FT /Tx >>"},
      {"reference wrapped in an array", "/Kids 3 0 R",
       [](std::string& t) { return CPdfFile::WrapReferenceInArray(t, 5); }, 4, "/Kids [ 3 0 R ]"},
      {"an empty array grows at its start", "[]",
       [](std::string& t) { return CPdfFile::AddReferenceToArray(t, 0, 7, true); }, 8, "[ 7 0 R  ]"},
      {"an empty array does not grow at its end", "[]",
       [](std::string& t) { return CPdfFile::AddReferenceToArray(t, 0, 7, false); }, 0, "[]"},
      {"references grow at the end", "[1 0 R 2 0 R]",
       [](std::string& t) { return CPdfFile::InsertIntoReferenceArray(t, 0, "3 0 R", false); }, 6,
       "[1 0 R 2 0 R 3 0 R]"},
      {"other values stop the walk to the end", "[1 0 R /x]",
       [](std::string& t) { return CPdfFile::InsertIntoReferenceArray(t, 0, "3 0 R", false); }, 0, "[1 0 R /x]"},
      {"insertion behind the opening bracket", "  << /A 1 >>",
       [](std::string& t) { return CPdfFile::InsertAfter(t, 0, "<<", ">>", " /B 2") ? 1 : 0; }, 1, "  << /B 2 /A 1 >>"},
  };
  for (const auto& c : cases) {
    // The edits write into their argument and the table is const, so each works on a copy.
    std::string text = c.text;
    EXPECT_EQ(c.edit(text), c.result) << c.what;
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

TEST(PdfFileEdit, ResourcesAreRenamedWithTheirUsesTokenByToken) {
  CPdfFile file;
  // /F1 is also the start of /F10, so replacing by plain text search would damage the longer name.
  // The names inside the nested dictionary are values of the /F2 entry and must stay.
  std::string fonts = "/F1 4 0 R /F2 << /Type /Font /BaseFont /Helvetica >> /F10 5 0 R";
  // The /F1 in parentheses is string data and stays. In the second stream no space separates the
  // names from the brackets, so a name has to end at a delimiter too.
  std::vector<std::string> streams = {"BT /F1 12 Tf (/F1) Tj /F10 9 Tf ET", "/F1[/F2]"};
  ASSERT_TRUE(file.RenameResources(fonts, streams));
  EXPECT_EQ(fonts, "/VexoName__0 4 0 R /VexoName__1 << /Type /Font /BaseFont /Helvetica >> /VexoName__2 5 0 R");
  EXPECT_EQ(streams[0], "BT /VexoName__0 12 Tf (/F1) Tj /VexoName__2 9 Tf ET");
  EXPECT_EQ(streams[1], "/VexoName__0[/VexoName__1]");
  // An entry list must begin with a name; this one begins with a number.
  std::string bad = "4 0 R";
  EXPECT_FALSE(file.RenameResources(bad, streams));
}

}  // namespace
}  // namespace vexo::pdf
