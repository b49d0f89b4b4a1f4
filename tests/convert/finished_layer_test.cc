// A layer that the markup opens once is written into its page as it ends, and
// keeps only what the save reads of it. The file must be the one that the
// save alone makes of the same markup, and its messages the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "markup_soup.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/pdf_fixture.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

struct Converted {
  std::string bytes;
  std::vector<std::string> messages;
  int settled = 0;  // layers written as they ended
  int layers = 0;
};

// With `whole`, the caller says that the markup is the document's only text,
// as the conversion driver does: only then may a layer be finished as it ends.
Converted Convert(const std::string& markup, bool whole) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(whole);
  reader.Convert(markup, "", 6);
  reader.Disconnect();
  Converted out;
  const pdf::CPdfDocument& document = *writer.document();
  out.layers = document.GetLayerCount();
  for (int i = 0; i < out.layers; ++i) out.settled += document.GetLayer(i)->IsSettled() ? 1 : 0;
  int64_t length = 0;
  writer.GetOutputBuffer(6, nullptr, length);
  out.bytes.resize(static_cast<size_t>(length));
  if (length > 0) writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(out.bytes.data()), length);
  out.messages = reader.messages;
  out.messages.insert(out.messages.end(), writer.messages.begin(), writer.messages.end());
  return out;
}

// Converts both ways; returns how many layers were finished as they ended.
int ExpectTheSameFile(const std::string& markup) {
  const Converted finished = Convert(markup, true);
  const Converted saved = Convert(markup, false);
  EXPECT_EQ(saved.settled, 0) << markup;
  EXPECT_FALSE(finished.bytes.empty()) << markup;
  EXPECT_TRUE(finished.bytes == saved.bytes) << markup;
  EXPECT_EQ(finished.messages, saved.messages) << markup;
  return finished.settled;
}

const std::string kPicture =
    (std::filesystem::path(VEXO_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "png_image" / "rgba16.png").string();
const std::string kTemplate =
    (std::filesystem::path(VEXO_SOURCE_DIR) / "tests" / "convert" / "reach_back" / "lean_text.pdf").string();

TEST(FinishedLayers, ALayerWrittenAsItEndsGivesTheFileThatTheSaveWouldMake) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += "<layer name=\"m" + std::to_string(i) + "\">w" + std::to_string(i) + "</layer>";
  std::string long_text = "<layer name=\"long\">";
  for (int i = 0; i < 3000; ++i) long_text += "word" + std::to_string(i) + " ";
  long_text += "</layer>main";
  struct Case {
    std::string markup;
    int settled;
  };
  const std::vector<Case> cases = {
      {"<layer name=\"a\">w</layer><layer name=\"b\">v</layer>main", 2},
      {many + "main", 200},
      {"<layer name=\"e\"></layer>x", 1},
      // Opened again, by the markup or by a library that it runs: kept whole to the save.
      {"<layer name=\"a\">x</layer>y<layer name=\"a\">z</layer>after", 0},
      {"<layer name=\"a\">x</layer><library name=\"r\"><layer name=\"a\">z</layer></library>y"
       "<library name=\"r\" mode=\"1\">",
       0},
      {"<layer name=\"a\">x</layer><library name=\"r\">q</library><layer name=\"b\">y</layer>", 0},
      // What the save still changes: numbers, breaks, overflow, tables, frames, headers, bookmarks.
      {"a<pagebreak>b<layer name=\"f\">P<pagenbr> of <pagenbrs></layer>", 0},
      {"<layer name=\"a\">x<pagebreak>y<pagebreak>z</layer>main", 0},
      {long_text, 0},
      {"<layer name=\"a\"><table create=\"2,2\">c<table rowcol=\"2,2\">d</table>after</layer>main", 0},
      {"<layer name=\"a\"><textframe left=\"10\" top=\"10\" width=\"40\" height=\"20\">in frame</textframe>t</layer>",
       0},
      {"<layer name=\"a\"><header>head</header>body<footer>foot</footer></layer>main", 0},
      {"<layer name=\"a\"><font size=\"2000\">H</font></layer>text", 0},
      {"<layer name=\"a\">x", 0},
      {"<table create=\"1,2\">cell<layer name=\"a\">in cell</layer><table rowcol=\"1,2\">c2</table>", 0},
      // Links, anchors, pictures, fonts and colours are written where they stand.
      {"<layer name=\"a\"><reference name=\"http://example.org/\">web</reference> text <anchor name=\"A\">anc "
       "<reference anchor=\"A\">back</reference></layer>b<pagebreak><reference anchor=\"A\">to a</reference>"
       "<layer name=\"b\"><reference anchor=\"A\">in b</reference></layer>",
       2},
      {"<layer name=\"a\">pic<picture name=\"" + kPicture + "\"> and <picture name=\"" + kPicture +
           "\" zoom=\"50\"></layer>main",
       1},
      {"main<layer name=\"a\"><font face=\"Times New Roman\" size=\"20\"><bold>big</bold></font> <font size=\"5\" "
       "color=\"red\">small</font></layer>after<font size=\"30\">X</font><layer name=\"b\">font state</layer>tail",
       2},
      // A column break on a page of one column takes the layer's text on to a
      // second page: such a layer is written with the document.
      {"<layer name=\"a\">a<columnbreak>b</layer>c", 0},
      {"<layer name=\"a\">x<p>y<tab>z<tab pos=\"30\">w<par align=\"right\">right</layer>", 1},
      // The tree of layers, their properties, and what the document does with them after.
      {"<layer name=\"p\">parent<layer name=\"c\" parent=\"p\">child</layer>more</layer>main", 1},
      {"<layer name=\"p\">x</layer><layer name=\"c\" parent=\"p\">child</layer><layer name=\"g\" parent=\"c\">g"
       "</layer>",
       3},
      {"<layer name=\"a\">x<layer name=\"b\">y</layer>z</layer>", 1},
      {"main<layer name=\"p\" group=\"g1\" defstate=\"off\" locked=\"on\" intent=\"Reference\">parent</layer>"
       "<layer name=\"q\" group=\"g1\">q</layer><layer name=\"(paren)\">x</layer>",
       3},
      // Bookmarks are the document's.
      {"<layer name=\"a\"><anchor name=\"A\">x<bookmark name=\"bm\" anchor=\"A\"></layer>main", 1},
      {"<document format=\"A3\">x<layer name=\"a\">y</layer>main", 1},
      // A paper or orientation set after a layer may turn its page: the layers are laid out on the save.
      {"<layer name=\"a\">x</layer><document orientation=\"landscape\">main<pagebreak>two<layer name=\"b\">y</layer>",
       0},
      {"<layer name=\"a\">secret</layer><password user=\"u\" master=\"m\" permission=\"print\">main", 1},
      {"<layer name=\"a\">x</layer><template name=\"" + kTemplate + "\" layer=\"a\">main", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup.substr(0, 300));
    EXPECT_EQ(ExpectTheSameFile(c.markup), c.settled);
  }
}

// Tag soup of every tag, each layer of it named once, and flowing text with
// layers between its paragraphs: tables, frames, headers, breaks and fields
// around and inside the layers.
TEST(FinishedLayers, GeneratedMarkupGivesTheSameFileWhetherItsLayersAreFinishedOrNot) {
  const std::regex layer_name("<layer name=\"L(\\d)\"");
  const std::regex library("<library");
  int settled = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    std::string soup = std::regex_replace(test::TagSoup(seed, 80), library, "<nolibrary");
    std::string named;
    int n = 0;
    for (std::sregex_iterator it(soup.begin(), soup.end(), layer_name), end; it != end; ++it) {
      named += it->prefix().str() + "<layer name=\"L" + (*it)[1].str() + "_" + std::to_string(n++) + "\"";
      if (std::next(it) == end) named += it->suffix().str();
    }
    if (n == 0) named = soup;
    SCOPED_TRACE("soup " + std::to_string(seed) + ": " + named.substr(0, 2000));
    settled += ExpectTheSameFile(named);
    size_t words = 0;
    std::string flowing = test::FlowingMarkup(seed, words);
    test::SoupRandom random(seed);
    std::string layered;
    for (size_t at = 0, next = 0, i = 0; at < flowing.size(); at = next, ++i) {
      next = flowing.find("<p>", at + 1);
      next = next == std::string::npos ? flowing.size() : next + 3;
      layered += flowing.substr(at, next - at);
      if (random.OneIn(2)) {
        layered += "<layer name=\"F" + std::to_string(i) + "\"" +
                   (i > 0 && random.OneIn(3) ? " parent=\"F" + std::to_string(i - 1) + "\"" : std::string()) + ">w" +
                   std::to_string(i) + (random.OneIn(4) ? " <font size=\"14\">big</font>" : "") + "</layer>";
      }
    }
    SCOPED_TRACE("flowing " + std::to_string(seed) + ": " + layered.substr(0, 2000));
    settled += ExpectTheSameFile(layered);
  }
  // The generators make layers that are finished, not only layers kept whole.
  EXPECT_GT(settled, 100);
}

TEST(FinishedLayers, AFinishedLayerShowsItsTextOverTheDocumentsPage) {
  test::TempFolder folder;
  const std::string markup =
      "main text<layer name=\"a\">first layer</layer><layer name=\"b\" parent=\"a\">second layer</layer>";
  const Converted finished = Convert(markup, true);
  ASSERT_EQ(finished.settled, 2);
  const std::string path = folder.Write("layers.pdf", finished.bytes);
  EXPECT_EQ(pdf::test::QpdfProblems(path), "");
  const std::string text = pdf::test::PdfToText(path);
  // The layers' lines lie over the document's: pdftotext reads them apart, word by word.
  for (const char* wanted : {"main", "text", "first", "second", "layer"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << ": " << text;
  }
}

}  // namespace
}  // namespace vexo
