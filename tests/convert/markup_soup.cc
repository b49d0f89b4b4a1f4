/*
 * Builds pseudo-random markup for tests from a seed, in two kinds. TagSoup strings together tags
 * drawn one by one, with no care for nesting or sensible values, while FlowingMarkup strings
 * together complete blocks whose words come in reading order. Both mark their text with numbered
 * words such as "w12x", which a test can look for in an output. Within a call all choices are
 * drawn from one SoupRandom, so adding, removing or moving a draw changes the markup that a given
 * seed yields from there on.
 */
#include "markup_soup.h"

#include <array>

namespace vexo::test {

// The state only moves on by a fixed odd step, so it runs through all 2^64 values before it
// repeats, and even a seed of 0 works. The mixing is done on a copy and does not feed back into
// the state.
uint64_t SoupRandom::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  // The products wrap modulo 2^64, which is defined for unsigned types, and the shifts carry the
  // well-mixed high bits down into the low ones.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

// Besides plain numbers these hold negative ones, a very large one, a fraction, a letter and an
// empty value, so that every numeric attribute also meets input it cannot use as it stands.
const char* const kNumbers[] = {"0", "1", "2", "3", "5", "-1", "-20", "99999999", "2000", "12.5", "x", ""};
// "3,3" and "5,5" lie outside every size in kSizes as created, and the zero and negative places
// are no ordinary cells, so cell tags often miss the table.
const char* const kCells[] = {"1,1", "2,1", "1,2", "2,2", "0,0", "1,0", "0,1", "5,5", "-1,0", "skip,skip", "3,3"};
// Zero and negative row counts stand beside ordinary sizes, and "1,70" makes a row far wider than
// the others.
const char* const kSizes[] = {"1,1", "2,2", "3,1", "1,3", "2,3", "0,1", "-1,1", "1,70"};
const char* const kColours[] = {"red", "RGB(1,2,3)", "CMYK(0,0,0,100)", "nocolour", "red,green"};
// 932 and 949 are multi-byte code pages, 65001 is UTF-8, and 99999 is no Windows code page.
const char* const kCodePages[] = {"1252", "1250", "1251", "1255", "1258", "932", "949", "65001", "99999"};

// `count` must not be zero, and the index relies on Below staying under it.
std::string Pick(SoupRandom& random, const char* const* values, size_t count) { return values[random.Below(count)]; }

// Takes the length from the array itself, so a list can grow without a count to keep in step. The
// call inside passes three arguments and so reaches the overload above, not this one again.
template <size_t N>
std::string Pick(SoupRandom& random, const char* const (&values)[N]) {
  return Pick(random, values, N);
}

std::string Number(SoupRandom& random) { return Pick(random, kNumbers); }

// The value goes in unescaped, so a quotation mark in it would end the attribute early. An empty
// value still writes the attribute, as in size="".
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// One tag of the markup with random attributes.
std::string RandomTag(SoupRandom& random) {
  // The bound and the cases belong together: 0 to 44 have cases of their own and 45 falls to the
  // default. A case added without raising the bound would not be drawn.
  switch (random.Below(46)) {
    case 0:
      return "<bold>";
    case 1:
      return "</bold>";
    case 2:
      return "<italic>";
    case 3:
      return "</italic>";
    case 4:
      return random.OneIn(2) ? "<underline>" : "</underline>";
    case 5:
      return random.OneIn(2) ? "<double>" : "<strike>";
    case 6:
      return "<font" + Attribute("codepage", Pick(random, kCodePages)) + Attribute("size", Number(random)) +
             Attribute("color", Pick(random, kColours)) + ">";
    case 7:
      return "</font>";
    case 8: {
      // Only four names are used, so styles are often defined twice, selected before they are
      // defined, or followed by themselves.
      const std::string name = "S" + std::to_string(random.Below(4));
      if (random.OneIn(2)) return "<style select=\"" + name + "\">";
      return "<style name=\"" + name + "\" type=\"" + (random.OneIn(2) ? "Paragraph" : "Character") + "\"" +
             Attribute("nextstyle", "S" + std::to_string(random.Below(4))) + "><bold></style>";
    }
    case 9:
      return "<p>";
    case 10:
      return "<l>";
    case 11:
      return "<tab>";
    case 12:
      return "<par" + Attribute("left", Number(random)) + Attribute("align", "center") +
             Attribute("spacebefore", Number(random)) + Attribute("pagebreak", Number(random)) + ">";
    case 13:
      return "<tabdef" + Attribute("pos", Number(random)) + ">";
    case 14:
      return random.OneIn(3) ? "<tab clear>" : "<tab" + Attribute("pos", Number(random)) + ">";
    case 15:
      return "<document" + Attribute("width", Number(random)) + Attribute("height", Number(random)) +
             (random.OneIn(2) ? Attribute("orientation", "landscape") : "") + ">";
    case 16:
      return "<margins" + Attribute("left", Number(random)) + Attribute("top", Number(random)) + ">";
    case 17:
      return "<section" + Attribute("numcols", Number(random)) + Attribute("pagenbr", Number(random)) + ">";
    case 18:
      return "<sectionbreak>";
    case 19:
      return "<pagebreak>";
    case 20:
      return "<columnbreak>";
    case 21:
      return random.OneIn(2) ? "<header>" : "</header>";
    case 22:
      return random.OneIn(2) ? "<footer>" : "</footer>";
    case 23:
      return random.OneIn(2) ? "<pagenbr>" : "<pagenbrs>";
    case 24:
      return random.OneIn(2) ? "<bodybegin>" : "<bodyend>";
    case 25:
      // The literal is split because a hex escape takes in every hex digit after it: the "e" would
      // be read as part of \xDF. The two bytes are "üß" in Windows-1252 and are not valid UTF-8.
      // The field name further down is split for the same reason.
      return "<information" +
             Attribute("title",
                       "Gr\xFC\xDF"
                       "e") +
             ">";
    case 26:
      return "<table" + Attribute("create", Pick(random, kSizes)) + ">";
    case 27:
      return "<table" + Attribute("rowcol", Pick(random, kCells)) + ">";
    case 28:
      return "<table" + Attribute("rowcol", Pick(random, kCells)) + " delete>";
    case 29:
      return "<table delete>";
    case 30: {
      static const char* const kWords[] = {"addrow", "addcell", "splitcell", "header", "keeprow"};
      return std::string("<table ") + Pick(random, kWords) + ">";
    }
    case 31:
      return "<table" + Attribute("cellwidth", Number(random)) + Attribute("rowheight", Number(random)) +
             Attribute("cellcolor", Pick(random, kColours)) + Attribute("valign", "middle") + ">";
    case 32:
      return "</table>";
    case 33:
      return random.OneIn(2) ? "<box" + Attribute("bgcolor", Pick(random, kColours)) + ">" : "</box>";
    case 34:
      return "<textframe" + Attribute("left", Number(random)) + Attribute("top", Number(random)) +
             Attribute("width", Number(random)) + Attribute("height", Number(random)) + ">";
    case 35:
      return random.OneIn(2) ? "</textframe>" : "<breakframe>";
    case 36:
      return "<line" + Attribute("x1", Number(random)) + Attribute("y1", Number(random)) +
             Attribute("x2", Number(random)) + Attribute("y2", Number(random)) + ">";
    case 37:
      return "<image name=\"chkboxNo.jpg\"" + Attribute("width", Number(random)) + ">";
    case 38:
      return "<field" +
             Attribute("name", random.OneIn(2) ? "PAGE"
                                               : "Stra\xDF"
                                                 "e") +
             ">";
    case 39:
      return "<mergefield" + Attribute("name", "n" + std::to_string(random.Below(3))) + ">";
    case 40:
      // Bookmarks draw their anchors from the same three names as the anchor tag, so a link may
      // find its target, come before it, or have none.
      return "<bookmark" + Attribute("name", "b" + std::to_string(random.Below(3))) +
             (random.OneIn(2) ? Attribute("anchor", "a" + std::to_string(random.Below(3))) : "") + ">";
    case 41:
      return "<anchor" + Attribute("name", "a" + std::to_string(random.Below(3))) + ">";
    case 42:
      return random.OneIn(2) ? "<nopagebreak>" : "</nopagebreak>";
    case 43:
      // A layer opened in a cell or a frame is not made; its text stays there.
      return random.OneIn(2) ? "<layer" + Attribute("name", "L" + std::to_string(random.Below(3))) + ">"
             : random.OneIn(2)
                 ? "</layer>"
                 : "<margins" + Attribute("right", Number(random)) + Attribute("bottom", Number(random)) + ">";
    case 44:
      return random.OneIn(2) ? "<reference" + Attribute("anchor", "a1") + ">" : "</reference>";
    default:
      // The first half opens a library and leaves it open, so the words after it may land inside.
      // The second closes one and names X0, whether or not X0 was ever defined.
      return random.OneIn(2) ? "<library name=\"X" + std::to_string(random.Below(2)) + "\">"
                             : "</library><library name=\"X0\" mode=\"1\"></library>";
  }
}

}  // namespace

std::string TagSoup(uint64_t seed, size_t tags) {
  SoupRandom random(seed);
  std::string markup;
  // This word repeats the number of the first one in the loop below, so "w0x" can occur twice in
  // the soup.
  if (random.OneIn(4)) markup += "<layer name=\"L0\">w0x</layer>";
  for (size_t i = 0; i < tags; ++i) {
    markup += RandomTag(random);
    // The closing "x" keeps one word from being found inside another: "w1x" does not occur in
    // "w12x", though "w1" would.
    markup += "w" + std::to_string(i) + "x ";
  }
  return markup;
}

std::string FlowingMarkup(uint64_t seed, size_t& words) {
  SoupRandom random(seed);
  std::string markup;
  words = 0;
  // Counts through the caller's `words`, so on return it holds the number of words written, and
  // they run from w0x to one below that number without a gap.
  const auto word = [&] { return "w" + std::to_string(words++) + "x "; };
  // Gives 3 to 14 blocks.
  const size_t blocks = 3 + random.Below(12);
  for (size_t b = 0; b < blocks; ++b) {
    switch (random.Below(6)) {
      case 0: {
        // A table read row by row; each cell holds a word or two.
        const size_t rows = 1 + random.Below(3);
        const size_t columns = 1 + random.Below(3);
        markup += "<table create=\"" + std::to_string(rows) + "," + std::to_string(columns) + "\">";
        for (size_t r = 1; r <= rows; ++r) {
          for (size_t c = 1; c <= columns; ++c) {
            // The first cell gets no rowcol tag, as its word follows the create tag directly. The
            // others are visited row by row, which keeps the word numbers rising in reading order.
            if (r > 1 || c > 1) markup += "<table rowcol=\"" + std::to_string(r) + "," + std::to_string(c) + "\">";
            markup += word();
            if (random.OneIn(3)) markup += word();
          }
        }
        markup += "</table>";
        break;
      }
      case 1:
        markup += "<box>";
        markup += word();
        markup += word();
        markup += "</box>";
        break;
      case 2:
        markup += "<bold>";
        markup += word();
        markup += "<italic>";
        markup += word();
        markup += "</italic></bold>";
        markup += word();
        markup += "<p>";
        break;
      case 3:
        // The sizes run from 8 to 27, so unlike the soup this stays within values that can be set
        // as they are.
        markup += "<font size=\"" + std::to_string(8 + random.Below(20)) + "\">";
        markup += word();
        markup += word();
        markup += "</font><p>";
        break;
      case 4:
        markup += "<par left=\"" + std::to_string(random.Below(30)) + "\">";
        markup += word();
        markup += "<tab>";
        markup += word();
        markup += "<l>";
        markup += word();
        markup += "<p>";
        break;
      default: {
        // A plain paragraph of 1 to 30 words, for the one draw in six that has no case of its own.
        const size_t count = 1 + random.Below(30);
        for (size_t i = 0; i < count; ++i) markup += word();
        markup += "<p>";
        break;
      }
    }
  }
  return markup;
}

}  // namespace vexo::test
