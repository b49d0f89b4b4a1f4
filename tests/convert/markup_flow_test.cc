// Markup that flows into its conversion in pieces, while the work paper that
// holds it is still filled, must give the document that the whole text
// gives, byte for byte; and markup that the pieces cannot keep to is
// converted whole, as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/converter_factories.h"
#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/tag_format_worker.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

// The markup converted whole, as the tag format worker converts a document.
std::string ConvertedWhole(const test::TempFolder& folder, const std::string& markup, std::vector<std::string>& said) {
  // The two workers are set up and switched in the same order as in ConvertedInPieces, so that a
  // difference between the two files points to the pieces and not to the setup.
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  writer.SetOnlyText(true);
  const bool converted = reader.Convert(markup, std::string(), 6);
  writer.SetOnlyText(false);
  reader.Disconnect();
  const std::string path = folder / "whole.pdf";
  // An empty string stands for a conversion or a save that failed, and `said` is then left as the
  // caller passed it.
  if (!converted || !writer.SaveOutputFile(path)) return {};
  // The reader's messages come first and the writer's after them. ConvertedInPieces gathers them
  // in the same order, since the test compares the two lists element by element.
  said = reader.messages;
  said.insert(said.end(), writer.messages.begin(), writer.messages.end());
  return test::ReadFile(path);
}

// The same in pieces of `size` bytes; empty when a piece needs the whole text.
std::string ConvertedInPieces(const test::TempFolder& folder, const std::string& markup, size_t size,
                              std::vector<std::string>& said) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  writer.SetOnlyText(true);
  // The piece that reaches the end of the text is the last, so `from` never passes the end and
  // substr cannot throw. With 1,200 bytes and a size of 500 the pieces start at 0, 500 and 1000,
  // and the third is last because 1500 >= 1200. With 1,000 bytes the second is last, and no empty
  // piece follows it. An empty markup gives one empty piece that is also the last.
  for (size_t from = 0;; from += size) {
    const bool last = from + size >= markup.size();
    const PieceReading reading = reader.ConvertPiece(std::string_view(markup).substr(from, size), last);
    // Asking for the whole text is an allowed answer, and the empty result passes it on to the
    // caller. Any other answer that is not kRead fails the test as well.
    if (reading != PieceReading::kRead) {
      EXPECT_EQ(reading, PieceReading::kNeedsWhole);
      return {};
    }
    if (last) break;
  }
  writer.SetOnlyText(false);
  reader.Disconnect();
  const std::string path = folder / "pieces.pdf";
  EXPECT_TRUE(writer.SaveOutputFile(path));
  said = reader.messages;
  said.insert(said.end(), writer.messages.begin(), writer.messages.end());
  return test::ReadFile(path);
}

// A price list of `categories` tables of 50 rows under a page-count footer.
std::string PriceListHead() {
  // The font and the paragraph settings are left open, so that they hold for the categories
  // appended after them. The footer shows the page count, which is settled only once the last page
  // is, long after the first pieces have been read.
  return "<document format=\"A4\"><metrics name=\"Millimeter\"><margins left=\"20\" right=\"20\" top=\"20\" "
         "bottom=\"20\"><footer><font name=\"Helvetica\" size=\"8\">page <pagenbr> of <pagenbrs></font></footer>"
         "<font name=\"Helvetica\" size=\"9\"><par spaceafter=\"4\"><font size=\"18\"><bold>Preisliste</bold>"
         "</font><p>";
}

// Product numbers are the category number times 100 plus the row, so category 7 holds 700 to 749
// and no two categories share a number. The test that looks for "Produkt 101 " relies on this: it
// is row 1 of category 1.
std::string Category(int number, const std::string& extra = std::string()) {
  std::string text = "<par spacebefore=\"6\" keepnext=\"1\"><anchor name=\"c" + std::to_string(number) +
                     "\"><font size=\"14\"><bold>Kategorie " + std::to_string(number) +
                     "</bold></font><p><table create=\"1,3\"><table rowcol=\"1,1\" cellwidth=\"30\" header=\"1\">Sku"
                     "<table rowcol=\"1,2\" cellwidth=\"90\">Name<table rowcol=\"1,3\" cellwidth=\"30\">Preis" +
                     extra;
  for (int row = 0; row < 50; ++row) {
    const std::string id = std::to_string(number * 100 + row);
    // Each row holds escaped angle brackets and an entity, so that small pieces also end in the
    // middle of an escape, an entity or a tag.
    text += "<table addrow keeprow><table rowcol=\"-1,1\">SKU-" + id + "<table rowcol=\"-1,2\">Produkt " + id +
            " mit \\<bold\\>Namen\\</bold\\> &amp; Text<table rowcol=\"-1,3\"><par align=\"right\">" +
            std::to_string(row % 97) + ",50";
  }
  return text + "</table>";
}

TEST(MarkupPieces, PiecesGiveTheDocumentOfTheWholeTextOrAskForIt) {
  test::TempFolder folder;
  std::vector<std::pair<std::string, std::string>> inputs;
  std::string list = PriceListHead();
  // A category takes more than 8,000 bytes, so 30 of them make roughly 250,000, and even pieces of
  // 64 KB cut the list several times. What is appended as "late" therefore comes when earlier
  // pieces have already been converted.
  for (int c = 1; c <= 30; ++c) list += Category(c);
  inputs.emplace_back("price list", list);
  // Whatever reaches back, or defines what text before it uses, comes late.
  inputs.emplace_back("late header", list + "<header>late</header>" + Category(31));
  inputs.emplace_back("late style", list + "<style name=\"S\"><bold></style>" + Category(31));
  inputs.emplace_back("late library", list + "<library name=\"L\">x</library>" + Category(31));
  for (const auto& entry : fs::directory_iterator(MARKUP_CORPUS)) {
    const std::string markup = test::ReadFile(entry.path().string());
    if (markup.find("<image") != std::string::npos || markup.find("<template") != std::string::npos) continue;
    inputs.emplace_back(entry.path().filename().string(), markup);
  }
  int in_pieces = 0;
  for (const auto& [name, markup] : inputs) {
    std::vector<std::string> said_whole;
    const std::string whole = ConvertedWhole(folder, markup, said_whole);
    // Pieces of one byte cut at every possible place, 17 bytes cut tags at shifting places, and
    // the larger sizes hold many whole tags. Small seeds fit into a single piece at the larger
    // sizes.
    for (size_t size : {size_t{1}, size_t{17}, size_t{500}, size_t{64 * 1024}}) {
      std::vector<std::string> said;
      const std::string pieces = ConvertedInPieces(folder, markup, size, said);
      // Falling back to the whole text is no failure here. The checks by name below, and the count
      // at the end, keep the test from passing because everything fell back.
      if (pieces.empty()) continue;
      ++in_pieces;
      // The files are compared inside EXPECT_TRUE, so that a mismatch prints the name and the size
      // and not the bytes of two PDF files.
      EXPECT_TRUE(pieces == whole) << name << " in pieces of " << size;
      EXPECT_EQ(said, said_whole) << name << " in pieces of " << size;
    }
    if (name == "price list") {
      std::vector<std::string> said;
      EXPECT_FALSE(ConvertedInPieces(folder, markup, 64 * 1024, said).empty());
    }
    // The "late" inputs must be refused in pieces: the header, style or library comes after text
    // that was already converted, so a result here would mean the reader took it in without asking
    // for the whole.
    if (name.rfind("late ", 0) == 0) {
      std::vector<std::string> said;
      EXPECT_TRUE(ConvertedInPieces(folder, markup, 64 * 1024, said).empty()) << name;
    }
  }
  EXPECT_GT(in_pieces, 20);
}

// Counts the conversions begun: one begins while the work paper is filled
// when its text flows.
class BeginCounter : public CConversionProgress {
 public:
  void Begin() override { ++begun; }
  void SetPosition(int32_t) override {}
  void End() override {}
  int begun = 0;
};

// Holds the registry that makes and releases the format workers and the folder they write to.
// Publish runs the same filling with and without flowing, and the test compares the two files.
class MarkupFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.SetConvertAddOnFactories(ConverterFactories());
    registry_.LoadAddOns();
  }

  // Inserts `text` at `token` through a child work paper. The token must outlast each insertion,
  // because Publish puts 160 categories in at the same one; it is named to CleanUpWorkPaper only
  // at the end.
  void Insert(CFormatWorker* parent, const std::string& text, int32_t copy_type = 2,
              const std::string& token = "$$Categories") {
    CFormatWorker* child = registry_.CreateFormatWorker(3, 1);
    child->SetData(text);
    child->SetCopyType(copy_type);
    child->SetTokenToReplace(token);
    bool not_found = false;
    int32_t inserted = 0;
    int32_t total = 0;
    EXPECT_TRUE(parent->InsertWorkPaper(child, not_found, inserted, total));
    registry_.ReleaseFormatWorker(child);
  }

  // Fills a price list, with `late` done after most of it is in, and
  // writes it; with `flow` its text may flow while it is filled. Tells
  // whether a conversion had begun before `late`.
  std::string Publish(bool flow, const std::function<void(CFormatWorker*)>& late, bool& began,
                      const std::vector<std::string>& clean_up = {"$$Categories"}) {
    CFormatWorker* paper = registry_.CreateFormatWorker(3, 2);
    // The closing "Ende" stands behind the token, so it can follow only when the last category is
    // in.
    paper->SetData(PriceListHead() + "$$Categories<p>Ende");
    const std::string name = flow ? "flow.pdf" : "whole.pdf";
    paper->SetFileTarget(folder_.path().string(), name, "");
    paper->SetSaveTemplateInFormat(6);
    BeginCounter progress;
    paper->SetCallbackFlag(&progress);
    // The token where text will still be inserted is named before the first insertion, so that the
    // text in front of it can flow from the start.
    if (flow) paper->LetMarkupFlow({"$$Categories"});
    // Enough for several pieces to have flowed before the change.
    for (int c = 1; c <= 150; ++c) Insert(paper, Category(c));
    // Read before `late` runs and before the output is written, because writing the file converts
    // the text in either mode and would hide whether anything had flowed.
    began = progress.begun > 0;
    late(paper);
    // Ten more categories follow the change, so the paper must also go on filling correctly after
    // it.
    for (int c = 151; c <= 160; ++c) Insert(paper, Category(c));
    CGeneratedFileList files;
    bool written = false;
    // An exception is turned into a test failure here, so that the paper is still released below
    // and the remaining cases run.
    try {
      EXPECT_TRUE(paper->CleanUpWorkPaper(clean_up));
      written = paper->WriteOutputFile(files);
    } catch (...) {
      ADD_FAILURE() << "the output was not written";
    }
    registry_.ReleaseFormatWorker(paper);
    return written ? test::ReadFile(folder_ / name) : std::string();
  }

  CAddOnManager registry_;
  test::TempFolder folder_;
};

TEST_F(MarkupFlow, AWorkPaperThatFlowsWritesTheDocumentOfTheWholeText) {
  struct Case {
    const char* name;
    std::function<void(CFormatWorker*)> late;
    std::vector<std::string> clean_up;
  };
  // Each case touches text that has probably been converted by then: it replaces it, reads it
  // back, inserts before or inside it, or adds markup that belongs ahead of it. The last one
  // changes nothing while filling, but names at clean-up a text that stands in an early category.
  const std::vector<Case> cases = {
      {"nothing", [](CFormatWorker*) {}, {"$$Categories"}},
      {"a text field",
       [](CFormatWorker* paper) { paper->ReplaceTextField("Preisliste", "Price <list>"); },
       {"$$Categories"}},
      {"the text read",
       [](CFormatWorker* paper) { EXPECT_NE(paper->GetData().find("Produkt 101 "), std::string::npos); },
       {"$$Categories"}},
      {"a stone put in front", [this](CFormatWorker* paper) { Insert(paper, "<p>Vorwort<p>", 5); }, {"$$Categories"}},
      {"a stone at another token",
       [this](CFormatWorker* paper) { Insert(paper, "<bold>Neu</bold>", 2, "Preisliste"); },
       {"$$Categories"}},
      {"a header after the body",
       [this](CFormatWorker* paper) { Insert(paper, "<header>Kopf</header>"); },
       {"$$Categories"}},
      {"a style defined late",
       [this](CFormatWorker* paper) { Insert(paper, "<style name=\"S\"><bold></style><p>x"); },
       {"$$Categories"}},
      {"another clean-up", [](CFormatWorker*) {}, {"$$Categories", "Kategorie 7"}},
  };
  for (const Case& c : cases) {
    bool began_whole = false;
    bool began = false;
    const std::string whole = Publish(false, c.late, began_whole, c.clean_up);
    const std::string flowed = Publish(true, c.late, began, c.clean_up);
    // Publish returns an empty string on failure, and two empty strings would compare equal below,
    // so the size is checked first.
    ASSERT_GT(whole.size(), 10000u) << c.name;
    EXPECT_FALSE(began_whole) << c.name;
    EXPECT_TRUE(began) << c.name << ": nothing flowed before the change";
    EXPECT_TRUE(flowed == whole) << c.name;
  }
}

}  // namespace
}  // namespace vexo
