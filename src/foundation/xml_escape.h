#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Replaces '<', '&' and '>' by their entities; in attribute mode also the
// apostrophe and the double quote, and tab, line feed and carriage return by
// character references, which a reader keeps as they are. With `keep_references` an '&' that begins
// a reference (&name; or &#...;) is left as it stands.
[[nodiscard]] std::string EscapeXmlText(std::string_view text, bool attribute_mode, bool keep_references);

// Decodes the five predefined entities and numeric references. Anything else,
// a reference to 0 or beyond U+10FFFF included, is copied unchanged.
[[nodiscard]] std::string UnescapeXmlText(std::string_view bytes);

// A CDATA section that holds any text: each "]]>" is split over two sections.
[[nodiscard]] std::string WrapCData(std::string_view text);

}  // namespace vexo
