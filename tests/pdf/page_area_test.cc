// Headers and footers repeat on every page of their section: the pages that
// take one share a single copy of its lines, and each still shows its own
// page number and whatever was set on it alone.
#include "pdf/document/page_area.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf_fixture.h"

namespace vexo::pdf {
namespace {

using test::PdfFixture;

struct PageAreaFixture : PdfFixture {
  PageAreaFixture() { document->SetFontWithSize("Helvetica", 12, 1252); }
  CPdfPage& Page(int number) { return *document->GetPage(number); }
  // The header of page 1: "Head", then a table of one row of `columns`
  // cells; null when either could not be made.
  CPdfTable* HeaderWithTable(int columns) {
    CPdfPageArea* header = Page(1).GetHeaderArea();
    if (header == nullptr) return nullptr;
    header->AddText("Head");
    int id = -1;
    CPdfTable* table =
        document->CreateTable(1, 1, columns, header->GetTextLeft(), header->GetTextTop(), 2000, 300, &id);
    return table != nullptr && header->InsertTable(table) ? table : nullptr;
  }
  // The text of each page, as pdftotext reads it.
  std::vector<std::string> PageTexts(const std::string& path) {
    std::vector<std::string> pages(1);
    for (const char c : test::PdfToText(path)) {
      if (c == '\f') {
        pages.emplace_back();
      } else {
        pages.back() += c;
      }
    }
    return pages;
  }
};

TEST(PdfPageAreas, PagesThatTakeAHeaderAndFooterShareOneCopyAndEachShowsItsOwnPageNumber) {
  constexpr int kBreaks = 40;
  for (const bool with_table : {false, true}) {
    SCOPED_TRACE(with_table ? "header with a table" : "header of text");
    PageAreaFixture fixture;
    CPdfPageArea* header = fixture.Page(1).GetHeaderArea();
    ASSERT_NE(header, nullptr);
    header->AddText("Page ");
    header->InsertPageField(PageField::kPageNumber);
    for (int line = 0; line < 30; ++line) {
      header->NewLine();
      header->AddText(("Line" + std::to_string(line)).c_str());
    }
    if (with_table) {
      int id = -1;
      CPdfTable* table =
          fixture.document->CreateTable(1, 1, 1, header->GetTextLeft(), header->GetTextTop(), 2000, 300, &id);
      header->InsertTable(table);
      table->GetCell(0, 0)->AddText("Cell");
      table->EndTable();
    }
    fixture.Page(1).GetFooterArea()->AddText("Foot");
    CPdfTextArea* body = fixture.Page(1).GetBodyArea();
    for (int n = 1; n <= kBreaks; ++n) {
      body->AddText(("Body" + std::to_string(n)).c_str());
      ASSERT_TRUE(fixture.document->BreakPage());
    }
    body->AddText("End");
    const std::string path = fixture.Save();
    ASSERT_EQ(fixture.document->GetPageCount(), kBreaks + 1);
    std::set<const CPdfPageArea*> headers, footers;
    for (int number = 1; number <= kBreaks + 1; ++number) {
      CPdfPage& page = fixture.Page(number);
      ASSERT_TRUE(page.HasHeader() && page.HasFooter()) << number;
      headers.insert(page.ShownHeader());
      footers.insert(page.ShownFooter());
      EXPECT_EQ(page.SharesHeader(), number > 1) << number;
      EXPECT_EQ(page.SharesFooter(), number > 1) << number;
    }
    // The first page's own areas, and one copy for all the others.
    EXPECT_EQ(headers.size(), 2u);
    EXPECT_EQ(footers.size(), 2u);
    EXPECT_EQ(test::QpdfProblems(path), "");
    const std::vector<std::string> pages = fixture.PageTexts(path);
    ASSERT_GE(pages.size(), static_cast<size_t>(kBreaks + 1));
    for (int number = 1; number <= kBreaks + 1; ++number) {
      const std::string& text = pages[static_cast<size_t>(number - 1)];
      EXPECT_NE(text.find("Page " + std::to_string(number) + "\n"), std::string::npos) << number << text;
      for (const char* word : {"Line0", "Line29", "Foot"}) EXPECT_NE(text.find(word), std::string::npos) << number;
      // Each page that shows the header shows its table.
      EXPECT_EQ(text.find("Cell") != std::string::npos, with_table) << number;
      const std::string own = number <= kBreaks ? "Body" + std::to_string(number) : "End";
      EXPECT_NE(text.find(own), std::string::npos) << number;
    }
  }
}

TEST(PdfPageAreas, AHeaderWhoseTableGrowsReachesThePagesMadeAfterAsItIsThen) {
  PageAreaFixture fixture;
  CPdfDocument& document = *fixture.document;
  CPdfTable* table = fixture.HeaderWithTable(1);
  ASSERT_NE(table, nullptr);
  CPdfTableCell* cell = table->GetCell(0, 0);
  cell->AddText("Cell");
  CPdfSection* section = document.FindSection(1);
  ASSERT_NE(document.CreatePage(2, section, 0), nullptr);
  const int before = fixture.Page(2).ShownHeader()->GetContentHeight();
  // The table grows through the area that shows it, not through its page.
  for (int line = 0; line < 5; ++line) {
    cell->NewLine();
    cell->AddText("More");
  }
  ASSERT_TRUE(cell->Relayout());
  const int grown = fixture.Page(1).ShownHeader()->GetContentHeight();
  ASSERT_GT(grown, before);
  ASSERT_NE(document.CreatePage(3, section, 0), nullptr);
  ASSERT_NE(document.CreatePage(4, section, 0), nullptr);
  // Each page took the header as it was when the page was made.
  EXPECT_EQ(fixture.Page(2).ShownHeader()->GetContentHeight(), before);
  EXPECT_EQ(fixture.Page(3).ShownHeader()->GetContentHeight(), grown);
  EXPECT_NE(fixture.Page(2).ShownHeader(), fixture.Page(3).ShownHeader());
  EXPECT_EQ(fixture.Page(3).ShownHeader(), fixture.Page(4).ShownHeader());
  for (int number = 2; number <= 4; ++number) EXPECT_TRUE(fixture.Page(number).SharesHeader()) << number;
  const std::string path = fixture.Save();
  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::vector<std::string> pages = fixture.PageTexts(path);
  ASSERT_GE(pages.size(), 4u);
  for (size_t page = 0; page < 4; ++page) EXPECT_NE(pages[page].find("Head"), std::string::npos) << page + 1;
}

TEST(PdfPageAreas, AHeaderChangedAfterAPageTookItReachesThePagesThatTakeItLaterAndNotThatOne) {
  PageAreaFixture fixture;
  CPdfDocument& document = *fixture.document;
  fixture.Page(1).GetHeaderArea()->AddText("Alpha");
  // A new section's first page takes the header of the page before it.
  ASSERT_TRUE(document.SectionBreak());
  ASSERT_EQ(document.GetPageCount(), 2);
  EXPECT_TRUE(fixture.Page(2).SharesHeader());
  // What is put into it is the second section's own header, which starts empty.
  fixture.Page(2).GetHeaderArea()->AddText(" Beta");
  EXPECT_FALSE(fixture.Page(2).SharesHeader());
  // The second section flows onto a further page when the document is saved.
  fixture.Page(2).GetBodyArea()->AddText("Two");
  ASSERT_TRUE(document.BreakPage());
  fixture.Page(2).GetBodyArea()->AddText("More");
  ASSERT_TRUE(document.SectionBreak());
  EXPECT_TRUE(fixture.Page(3).SharesHeader());
  // The third section took "Beta"; the page that the second section flows
  // onto takes what its first page holds when it is made.
  fixture.Page(2).GetHeaderArea()->AddText(" Gamma");
  fixture.Page(3).GetBodyArea()->AddText("Three");
  const std::string path = fixture.Save();
  ASSERT_EQ(document.GetPageCount(), 4);
  const std::vector<std::string> pages = fixture.PageTexts(path);
  ASSERT_GE(pages.size(), 4u);
  const struct {
    const char* header;
    std::vector<const char*> not_shown;
    const char* body;
  } expected[] = {{"Alpha", {"Beta"}, "Alpha"},
                  {"Beta Gamma", {"Alpha", "More"}, "Two"},
                  {"Beta Gamma", {"Alpha", "Two"}, "More"},
                  {"Beta", {"Alpha", "Gamma"}, "Three"}};
  for (size_t page = 0; page < 4; ++page) {
    const std::string& text = pages[page];
    EXPECT_NE(text.find(expected[page].header), std::string::npos) << page + 1 << text;
    for (const char* word : expected[page].not_shown) {
      EXPECT_EQ(text.find(word), std::string::npos) << page + 1 << text;
    }
    EXPECT_NE(text.find(expected[page].body), std::string::npos) << page + 1 << text;
  }
  EXPECT_TRUE(fixture.Page(3).SharesHeader());
  EXPECT_TRUE(fixture.Page(4).SharesHeader());
}

// The text of an area, run by run, with "|" for a tab.
std::string AreaText(const CPdfTextArea& area) {
  std::string text;
  for (const TextParagraph& paragraph : area.GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.tab_index >= 0) text += '|';
        if (const std::string* narrow = run.text.GetNarrow()) text += *narrow;
      }
    }
    text += '\n';
  }
  return text;
}

TEST(PdfPageAreas, AFooterLaidOutAgainOnOnePageOfASavedDocumentAddsNothingToTheOtherPages) {
  // Each change lays the footer's last paragraph out again; the text that it
  // sets again stays in its own area.
  const struct {
    const char* name;
    std::function<void(CPdfPageArea&)> change;
  } changes[] = {
      {"tab stop", [](CPdfPageArea& area) { area.AddTabStop(TabKind::kRight, 3000); }},
      {"tab stop taken back", [](CPdfPageArea& area) { area.RemoveTabStop(TabKind::kLeft, 1500); }},
      {"indents", [](CPdfPageArea& area) { area.SetIndents(400, 200, 100); }},
      {"line spacing", [](CPdfPageArea& area) { area.SetLineSpacing(60); }},
      {"all stops", [](CPdfPageArea& area) { area.SetTabStops(nullptr, 0); }},
      {"default stops", [](CPdfPageArea& area) { area.SetDefaultTabs(500, ','); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    PageAreaFixture fixture;
    CPdfPageArea* footer = fixture.Page(1).GetFooterArea();
    ASSERT_NE(footer, nullptr);
    footer->AddTabStop(TabKind::kLeft, 1500);
    footer->AddText("Left\tRight words");
    CPdfTextArea* body = fixture.Page(1).GetBodyArea();
    for (int n = 1; n <= 3; ++n) {
      body->AddText(("Body" + std::to_string(n)).c_str());
      if (n < 3) {
        ASSERT_TRUE(fixture.document->BreakPage());
      }
    }
    fixture.Save();
    ASSERT_EQ(fixture.document->GetPageCount(), 3);
    const std::string before = AreaText(*fixture.Page(1).ShownFooter());
    ASSERT_EQ(before, "Left|Right words\n");
    change(*fixture.Page(1).GetFooterArea());
    for (int number = 1; number <= 3; ++number) {
      EXPECT_EQ(AreaText(*fixture.Page(number).ShownFooter()), before) << number;
    }
  }
}

TEST(PdfPageAreas, AChangeToAFooterOfASavedDocumentReachesEveryPageAndThePagesThatSharedItShareTheResult) {
  const struct {
    const char* name;
    std::function<void(CPdfPageArea&)> change;
  } changes[] = {
      {"tab stop", [](CPdfPageArea& area) { area.AddTabStop(TabKind::kRight, 3000); }},
      {"lines that make it grow",
       [](CPdfPageArea& area) {
         for (int line = 0; line < 4; ++line) {
           area.NewLine();
           area.AddText("More\tfooter");
         }
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    PageAreaFixture fixture;
    fixture.Page(1).GetFooterArea()->AddText("Left\tRight words");
    CPdfTextArea* body = fixture.Page(1).GetBodyArea();
    for (int n = 1; n <= 5; ++n) {
      body->AddText(("Body" + std::to_string(n)).c_str());
      if (n < 5) {
        ASSERT_TRUE(fixture.document->BreakPage());
      }
    }
    fixture.Save();
    ASSERT_EQ(fixture.document->GetPageCount(), 5);
    CPdfPageArea* changed = fixture.Page(2).GetFooterArea();
    change(*changed);
    const std::string expected = AreaText(*changed);
    const PdfBox rect = changed->GetRect();
    const PdfBox body_rect = fixture.Page(2).GetBodyArea()->GetRect();
    for (int number = 1; number <= 5; ++number) {
      const CPdfPageArea& footer = *fixture.Page(number).ShownFooter();
      EXPECT_EQ(AreaText(footer), expected) << number;
      EXPECT_EQ(footer.GetRect().top, rect.top) << number;
      EXPECT_EQ(fixture.Page(number).GetBodyArea()->GetRect().bottom, body_rect.bottom) << number;
    }
    // The pages behind the changed one showed one copy before and show one now.
    EXPECT_TRUE(fixture.Page(3).SharesFooter());
    EXPECT_EQ(fixture.Page(3).ShownFooter(), fixture.Page(5).ShownFooter());
  }
}

TEST(PdfPageAreas, CopiesOfHeadersBeyondTheirBoundAreNotMadeAndThePagesShowWhatIsSetLater) {
  PageAreaFixture fixture;
  CPdfDocument& document = *fixture.document;
  CPdfPageArea* header = fixture.Page(1).GetHeaderArea();
  ASSERT_NE(header, nullptr);
  header->AddText("Head");
  for (int line = 0; line < 30; ++line) {
    header->NewLine();
    header->AddText(("Line" + std::to_string(line)).c_str());
  }
  CPdfDocument::PageAreaCopies& copies = *document.GetPageAreaCopies();
  const int64_t one = header->ContentBytes();
  // Room for two copies: the one that pages share, and one of a page's own.
  copies.limit = one * 5 / 2;
  CPdfSection* section = document.FindSection(1);
  for (int number = 2; number <= 4; ++number) ASSERT_NE(document.CreatePage(number, section, 0), nullptr);
  EXPECT_EQ(copies.bytes, one);
  ASSERT_NE(fixture.Page(2).GetHeaderArea(), nullptr);
  EXPECT_EQ(copies.bytes, 2 * one);
  // Page 3 finds no room for its own copy: it gets a new header, and so does page 4.
  ASSERT_NE(fixture.Page(3).GetHeaderArea(), nullptr);
  EXPECT_FALSE(fixture.Page(3).SharesHeader());
  fixture.Page(3).GetHeaderArea()->AddText("Later");
  EXPECT_EQ(copies.refused, 2);
  // When the last page that shares a copy lets it go, so does the count.
  EXPECT_EQ(copies.bytes, one);
  fixture.Page(1).GetBodyArea()->AddText("Body");
  const std::string path = fixture.Save();
  const std::vector<std::string> messages = document.GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(
      messages[0].rfind("2 headers and footers are not copied to their pages, for the copies would take more than ", 0),
      0u)
      << messages[0];
  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::vector<std::string> pages = fixture.PageTexts(path);
  ASSERT_GE(pages.size(), 4u);
  for (size_t page = 0; page < 4; ++page) {
    SCOPED_TRACE(page + 1);
    const bool copied = page < 2;
    EXPECT_EQ(pages[page].find("Head") != std::string::npos, copied) << pages[page];
    EXPECT_EQ(pages[page].find("Line29") != std::string::npos, copied);
    EXPECT_NE(pages[page].find("Later"), std::string::npos);
  }
}

TEST(PdfPageAreas, TablesThatHeadersRepeatBeyondTheirBoundAreLeftOutOnTheLaterPagesAndTold) {
  PageAreaFixture fixture;
  CPdfDocument& document = *fixture.document;
  CPdfTable* table = fixture.HeaderWithTable(2);
  ASSERT_NE(table, nullptr);
  table->GetCell(0, 0)->AddText("Left");
  table->GetCell(0, 1)->AddText("Right");
  // The first page writes the table; two more pages may repeat its two cells.
  document.SetRepeatedTableCellLimit(4);
  CPdfSection* section = document.FindSection(1);
  for (int number = 2; number <= 5; ++number) ASSERT_NE(document.CreatePage(number, section, 0), nullptr);
  const std::string path = fixture.Save();
  EXPECT_EQ(document.GetMessages(),
            std::vector<std::string>{
                "the tables of headers and footers are left out on 2 pages: repeated on every page they would pass 4 "
                "cells"});
  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::vector<std::string> pages = fixture.PageTexts(path);
  ASSERT_GE(pages.size(), 5u);
  for (size_t page = 0; page < 5; ++page) {
    SCOPED_TRACE(page + 1);
    EXPECT_NE(pages[page].find("Head"), std::string::npos);
    for (const char* word : {"Left", "Right"}) EXPECT_EQ(pages[page].find(word) != std::string::npos, page < 3);
  }
}

// A header made before the paper, its orientation or the margins change moves with the
// page's top: it stands at the top of every page of the new format.
TEST(PdfPageAreas, AHeaderMadeBeforeAPaperOrientationOrMarginChangeStandsAtTheTopOfEveryPage) {
  struct Case {
    const char* name;
    std::function<int(CPdfPage&)> change;
    double height;  // of the page in points, as the file gives it
  };
  const std::vector<Case> cases = {
      {"landscape", [](CPdfPage& page) { return page.SetOrientation(2); }, 595},
      {"A3", [](CPdfPage& page) { return page.SetPaperSize(8, 0, 0); }, 1191},
      {"A5", [](CPdfPage& page) { return page.SetPaperSize(11, 0, 0); }, 595},
      {"given size", [](CPdfPage& page) { return page.SetPaperSize(0, 8000, 6000); }, 300},
      {"margins", [](CPdfPage& page) { return page.SetMargins(800, 200, 700, 300); }, 842},
      {"landscape and margins",
       [](CPdfPage& page) { return page.SetOrientation(2) != 0 && page.SetMargins(100, 100, 100, 100) != 0; }, 595},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    PageAreaFixture fixture;
    CPdfDocument& document = *fixture.document;
    CPdfPageArea* header = fixture.Page(1).GetHeaderArea();
    ASSERT_NE(header, nullptr);
    header->AddText("Top");
    fixture.Page(1).GetBodyArea()->AddText("One");
    ASSERT_TRUE(document.BreakPage());
    CPdfPage& current = fixture.Page(document.GetCurrentPageNumber());
    current.GetBodyArea()->AddText("Two");
    ASSERT_TRUE(test_case.change(current));
    const std::string path = fixture.Save();
    EXPECT_EQ(test::QpdfProblems(path), "");
    const std::vector<test::WordBox> words = test::WordBoxes(path);
    for (const int page : {1, 2}) {
      SCOPED_TRACE(page);
      const test::WordBox* top = nullptr;
      const test::WordBox* body = nullptr;
      for (const test::WordBox& word : words) {
        if (word.page != page) continue;
        if (word.word == "Top") top = &word;
        if (word.word == (page == 1 ? "One" : "Two")) body = &word;
      }
      ASSERT_NE(top, nullptr);
      ASSERT_NE(body, nullptr);
      EXPECT_GT(top->y_min, 20);
      EXPECT_LT(top->y_max, 60);
      EXPECT_GT(body->y_min, top->y_max - 1);
      EXPECT_LT(body->y_max, test_case.height);
    }
  }
}

}  // namespace
}  // namespace vexo::pdf
