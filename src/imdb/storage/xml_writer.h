#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::imdb {

class CImdbXmlView;

// XML text of a node and its subtree, without indentation; attribute values
// and texts are escaped when `escape` is set.
void ImdbSerializeNode(const CImdbXmlView& view, uint32_t node, bool escape, std::string& out);

// The document form of SAVE: one element a line, indented by tabs, CR LF
// line ends, attributes after the name in row order, an element's text right
// after its start tag. With `escape` (XML text mode 2) the declaration names
// ISO-8859-1: text and values are written in that code page, characters
// beyond it as character references, and TAB, LF, CR, quotes, "&", "<" and
// ">" as references or entities. Without it neither declaration nor escaping.
std::string ImdbWriteXmlDocument(const CImdbXmlView& view, bool escape);

// UTF-8 text as ISO-8859-1 bytes; characters beyond that code page become
// character references when `references`, else stay as UTF-8. Bytes that are
// no valid UTF-8 stay as they are.
void ImdbAppendLatin1(std::string_view text, bool references, std::string& out);

}  // namespace vexo::imdb
