// The pieces of markup after the first one are read on a thread of their
// own: in order, into the one document, and a piece that the reader cannot
// take in pieces stops the thread without running what follows it.
#include "workpaper/addons/markup_reading_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/converter_factories.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/markup_conversion.h"

namespace vexo {
namespace {

constexpr const char* kHead =
    "<document format=\"A4\"><footer><font name=\"Helvetica\" size=\"8\">page <pagenbr> of <pagenbrs></font>"
    "</footer><font name=\"Helvetica\" size=\"9\"><table create=\"1,2\"><table rowcol=\"1,1\" cellwidth=\"30\">"
    "Sku<table rowcol=\"1,2\" cellwidth=\"120\">Name";

std::string Rows(int from, int to) {
  std::string text;
  for (int row = from; row < to; ++row) {
    text += "<table addrow keeprow><table rowcol=\"-1,1\">SKU-" + std::to_string(row) +
            "<table rowcol=\"-1,2\">Produkt " + std::to_string(row) + " &amp; mehr";
  }
  return text;
}

class MarkupReadingThread : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.SetConvertAddOnFactories(ConverterFactories());
    registry_.LoadAddOns();
  }

  std::unique_ptr<CMarkupConversion> Conversion() {
    auto conversion = std::make_unique<CMarkupConversion>(nullptr);
    conversion->SetAddOnManager(&registry_);
    EXPECT_TRUE(conversion->CreateWorkers(static_cast<int32_t>(MarkupOutput::kPdf)));
    return conversion;
  }

  // The pieces converted, the first and last where they come and those
  // between on the thread; empty when a piece needed the whole text.
  std::string Converted(const std::vector<std::string>& pieces, const std::string& name) {
    std::unique_ptr<CMarkupConversion> conversion = Conversion();
    EXPECT_EQ(conversion->ConvertDocumentPiece(pieces.front(), false), PieceReading::kRead);
    {
      CMarkupReadingThread thread(*conversion);
      for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!thread.Push(pieces[i])) break;
      }
      if (thread.Finish() != PieceReading::kRead) return {};
      EXPECT_FALSE(thread.Push("more")) << "a finished thread takes no piece";
    }
    EXPECT_EQ(conversion->ConvertDocumentPiece(pieces.back(), true), PieceReading::kRead);
    const std::string path = folder_ / name;
    EXPECT_TRUE(conversion->SaveOutputFile(path));
    return test::ReadFile(path);
  }

  CAddOnManager registry_;
  test::TempFolder folder_;
};

TEST_F(MarkupReadingThread, PiecesReadOnTheThreadGiveTheDocumentOfTheWholeText) {
  std::vector<std::string> pieces = {kHead};
  std::string whole = kHead;
  for (int piece = 0; piece < 40; ++piece) {
    pieces.push_back(Rows(piece * 50, piece * 50 + 50));
    whole += pieces.back();
  }
  pieces.push_back("</table><p>Ende");
  whole += pieces.back();

  std::unique_ptr<CMarkupConversion> conversion = Conversion();
  ASSERT_TRUE(conversion->ConvertDocument(whole));
  const std::string path = folder_ / "whole.pdf";
  ASSERT_TRUE(conversion->SaveOutputFile(path));
  const std::string expected = test::ReadFile(path);
  ASSERT_GT(expected.size(), 10000u);
  EXPECT_TRUE(Converted(pieces, "pieces.pdf") == expected);
}

TEST_F(MarkupReadingThread, APieceThatNeedsTheWholeTextStopsTheThread) {
  std::vector<std::string> pieces = {kHead};
  for (int piece = 0; piece < 10; ++piece) pieces.push_back(Rows(piece * 50, piece * 50 + 50));
  pieces.push_back("<style name=\"S\"><bold></style>" + Rows(500, 550));
  for (int piece = 11; piece < 40; ++piece) pieces.push_back(Rows(piece * 50, piece * 50 + 50));
  pieces.push_back("</table>");
  EXPECT_TRUE(Converted(pieces, "pieces.pdf").empty());
}

TEST_F(MarkupReadingThread, AThreadLetGoWithPiecesWaitingEndsAfterThePieceItReads) {
  std::unique_ptr<CMarkupConversion> conversion = Conversion();
  ASSERT_EQ(conversion->ConvertDocumentPiece(kHead, false), PieceReading::kRead);
  auto thread = std::make_unique<CMarkupReadingThread>(*conversion);
  for (int piece = 0; piece < 20; ++piece) ASSERT_TRUE(thread->Push(Rows(piece * 200, piece * 200 + 200)));
  thread.reset();
  // The conversion is still whole: it can be let go, or asked again.
  thread = std::make_unique<CMarkupReadingThread>(*conversion);
  EXPECT_EQ(thread->Finish(), PieceReading::kRead);
}

}  // namespace
}  // namespace vexo
