/*
 * Writes XML text from the node rows of a view, either one subtree without layout or a whole
 * document with tabs and line ends. Both writers walk the rows in order and hold back the ">" of a
 * start tag and its text, because attribute rows follow their element. Levels that stay equal or
 * fall tell them which end tags are due. The document form sends names and text through the code
 * page conversion, which the subtree form leaves out.
 */
#include "imdb/storage/xml_writer.h"

#include <vector>

#include "imdb/storage/text_helpers.h"
#include "imdb/storage/xml_table.h"

namespace vexo::imdb {
namespace {

// The export's escaping also writes TAB, LF and CR as references, and the
// text in the code page that the declaration names.
void AppendExported(std::string_view text, bool escape, std::string& out) {
  if (!escape) {
    out.append(text);
    return;
  }
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\t':
        escaped += "&#9;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        ImdbAppendXmlEscaped(std::string_view(&c, 1), escaped);
    }
  }
  // Conversion comes after escaping: it adds references such as "&#8364;", whose "&" would
  // otherwise be escaped again.
  ImdbAppendLatin1(escaped, true, out);
}

void Tabs(int32_t count, std::string& out) {
  for (int32_t i = 0; i < count; ++i) out.push_back('\t');
}

}  // namespace

// Decodes one UTF-8 sequence at a time. The bytes C3 A9 give code E9 and go out as that single
// byte; E2 82 AC give 8364, which becomes "&#8364;" or stays as its three bytes.
void ImdbAppendLatin1(std::string_view text, bool references, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = bytes[i];
    size_t length = 0;
    uint32_t code = 0;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      code = b & 0x07;
    }
    // The length is tested before the following bytes are read, so a sequence cut off by the end
    // of the text counts as invalid.
    bool valid = length > 0 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Overlong forms and surrogates are no valid UTF-8.
    if (valid && ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                  (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
      valid = false;
    if (!valid) {
      // Only the first byte is copied; decoding starts afresh at the next one, so valid text
      // behind a bad byte is still found.
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (code <= 0xFF) {
      out.push_back(static_cast<char>(code));
    } else if (references) {
      out += "&#" + std::to_string(code) + ";";
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

// For an attribute node the range holds that row alone, and the output is just its name and quoted
// value with a blank in front.
void ImdbSerializeNode(const CImdbXmlView& view, uint32_t node, bool escape, std::string& out) {
  struct Open {
    int32_t level;
    int32_t token;
  };
  std::vector<Open> open;
  bool tagOpen = false;
  std::string_view pendingText;
  auto finishTag = [&] {
    if (!tagOpen) return;
    out.push_back('>');
    if (escape)
      ImdbAppendXmlEscaped(pendingText, out);
    else
      out.append(pendingText);
    tagOpen = false;
  };
  const uint32_t end = view.End(node);
  for (uint32_t i = node; i < end; ++i) {
    const ImdbXmlNodeRef& row = view[i];
    if (row.attribute) {
      out.push_back(' ');
      out.append(view.Name(row.token));
      out += "=\"";
      if (escape)
        ImdbAppendXmlEscaped(row.value, out);
      else
        out.append(row.value);
      out.push_back('"');
      continue;
    }
    finishTag();
    // An element of the same or a lower level ends the open ones: after levels 1, 2, 3 a row of
    // level 2 closes two elements and leaves the first open.
    while (!open.empty() && open.back().level >= row.level) {
      out += "</";
      out.append(view.Name(open.back().token));
      out.push_back('>');
      open.pop_back();
    }
    out.push_back('<');
    out.append(view.Name(row.token));
    open.push_back({row.level, row.token});
    tagOpen = true;
    pendingText = row.hasValue ? row.value : std::string_view();
  }
  finishTag();
  while (!open.empty()) {
    out += "</";
    out.append(view.Name(open.back().token));
    out.push_back('>');
    open.pop_back();
  }
}

std::string ImdbWriteXmlDocument(const CImdbXmlView& view, bool escape) {
  std::string out;
  if (view.size() == 0) return out;
  if (escape) out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
  auto name = [&](int32_t token) {
    std::string_view text = view.Name(token);
    if (escape) {
      std::string latin;
      // References are off here because XML allows no character reference inside a name.
      ImdbAppendLatin1(text, false, latin);
      out += latin;
    } else {
      out.append(text);
    }
  };
  std::vector<int32_t> open;  // token ids; the depth is the level
  int32_t previous = 0;
  bool tagOpen = false;
  std::string_view pendingText;
  auto finishTag = [&] {
    if (!tagOpen) return;
    out.push_back('>');
    AppendExported(pendingText, escape, out);
    tagOpen = false;
  };
  auto openElement = [&](const ImdbXmlNodeRef& row) {
    open.push_back(row.token);
    pendingText = row.hasValue ? row.value : std::string_view();
    Tabs(row.level - 1, out);
    out.push_back('<');
    name(row.token);
    tagOpen = true;
    previous = row.level;
  };
  auto closeTop = [&] {
    out += "</";
    name(open.back());
    out += ">\r\n";
    open.pop_back();
  };
  for (size_t i = 0; i < view.size(); ++i) {
    const ImdbXmlNodeRef& row = view[i];
    const int32_t level = row.level;
    if (level == previous && row.attribute) {
      out.push_back(' ');
      name(row.token);
      out += "=\"";
      AppendExported(row.value, escape, out);
      out.push_back('"');
    } else if (level == previous) {
      finishTag();
      if (!open.empty()) closeTop();
      openElement(row);
    } else if (level > previous) {
      if (tagOpen) {
        out.push_back('>');
        // Only a parent without text puts its first child on a new line.
        if (!pendingText.empty())
          AppendExported(pendingText, escape, out);
        else if (previous > 0)
          out += "\r\n";
        tagOpen = false;
      }
      openElement(row);
    } else {
      finishTag();
      // Going from level 3 to level 2 closes two elements. The first end tag stands on the line of
      // its own start tag and gets no tabs; the second starts a new line and gets one.
      for (int32_t l = previous; l >= level && !open.empty(); --l) {
        if (l != previous) Tabs(l - 1, out);
        closeTop();
      }
      openElement(row);
    }
  }
  finishTag();
  // With three elements open, the end tags get no tabs, one tab and none: the innermost finishes
  // its own line, and the others stand at their depth.
  int32_t level = static_cast<int32_t>(open.size());
  while (!open.empty()) {
    closeTop();
    if (!open.empty()) Tabs(level - 2, out);
    --level;
  }
  return out;
}

}  // namespace vexo::imdb
