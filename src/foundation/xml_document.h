#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/string_ex.h"
#include "foundation/xml_core.h"

namespace vexo {

// The code page in which callers give and take the values of documents that
// are UTF-8: 1252 until the host side sets it (to 65001) at start-up.
inline std::atomic<uint32_t> XmlLocalCodePage{1252};

// Options of AddChildElement and SetData.
enum XmlWriteOption : uint32_t {
  kXmlCData = 1,              // the value as a CDATA section
  kXmlBlankBeforeSlash = 4,   // "<a />" for an element without value
  kXmlKeepReferences = 8,     // escaping keeps existing entity references
  kXmlStartTagOnly = 0x10,    // "<a>" without end tag; refused with a value
  kXmlInsertBefore = 0x2000,  // before the current child, or first
};

// The one XML document class. Readers load a text and move the cursor of the
// engine (FindElement, FindChildElement, EnterElement, LeaveElement); writers
// start from a small template, add children and attributes, and save text().
// Every element is written on a line of its own with CR LF and no indentation.
//
// Values cross in the local code page: a document that declares UTF-8 (or was
// read from UTF-16) converts between its UTF-8 text and XmlLocalCodePage;
// the *Utf8 getters give UTF-8 from either kind of document.
class CXmlDocument : public CXmlCore {
 public:
  CXmlDocument() = default;
  ~CXmlDocument() override = default;
  CXmlDocument(const CXmlDocument&) = default;
  CXmlDocument& operator=(const CXmlDocument&) = default;

  bool SetDocument(const char* text);
  bool SetDocument(const std::string& text) { return SetDocument(text.c_str()); }
  // False when the file cannot be read (the result text then holds the
  // system's error text) or is not well-formed.
  bool LoadFile(const std::string& path);

  [[nodiscard]] bool is_utf8() const { return utf8_; }
  [[nodiscard]] CStringEx GetNodeName() const;

  bool AddChildElement(const char* name, const char* value, uint32_t options = 0);
  bool SetAttribute(const char* name, const char* value);
  bool SetAttribute(const char* name, int32_t value);
  // The value in double quotes as SetAttribute writes it into this document:
  // in its stored code page, escaped. Lets a writer stream elements in the
  // document's own form.
  [[nodiscard]] std::string QuotedAttribute(const char* value) const;
  [[nodiscard]] CStringEx GetAttribute(const char* name) const;
  [[nodiscard]] CStringEx GetAttributeUtf8(const char* name) const;
  [[nodiscard]] int32_t GetAttributeInt(const char* name) const;
  [[nodiscard]] CStringEx GetData() const;
  [[nodiscard]] CStringEx GetDataUtf8() const;
  bool SetData(const char* value, uint32_t options = 0);
  // The whole markup of an element, start tag to end tag, in UTF-8.
  [[nodiscard]] std::string ElementMarkupUtf8(int32_t index) const;

 private:
  bool ReadAttribute(const char* name, std::string& value) const;
  [[nodiscard]] std::string RawData() const;
  [[nodiscard]] uint32_t StoredCodePageOf(const std::string& value) const;
  [[nodiscard]] std::string ToLocal(std::string value) const;
  [[nodiscard]] std::string ToUtf8(std::string value) const;
  [[nodiscard]] std::string ToStored(const char* value) const;
  bool AddToEmpty(int32_t parent, std::string_view markup, int32_t& start);

  bool utf8_ = false;
};

// The encoding named by the XML declaration at the start of the text, or empty.
[[nodiscard]] CStringEx GetDeclaredEncoding(std::string_view text);

// Reads a file for a document. A UTF-16LE byte-order mark makes the text
// UTF-8, a UTF-8 mark is dropped; `note` tells what was read, or the system's
// error text when the file cannot be opened (then false).
bool ReadXmlFileText(const std::string& path, std::string& text, std::string& note);

// UTF-8 of the zero-terminated units; a surrogate without its partner becomes
// U+FFFD. Writes at most `buffer_size` bytes when a buffer is given; returns
// the full byte count.
int32_t Utf16ToUtf8(const char16_t* units, char* buffer, int32_t buffer_size);

}  // namespace vexo
