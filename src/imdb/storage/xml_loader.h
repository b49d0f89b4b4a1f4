#pragma once

#include <expat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imdb/storage/image_layout.h"
#include "imdb/storage/xml_files.h"

namespace vexo::imdb {

class CImdbInstance;

// Turns XML text into node rows of an XML table, appended behind its last
// row: one row per element and per attribute, in document order. An
// element's VALUE is the text between its start tag and its first child's
// start tag or its end tag, without the white space at its start; other text
// is dropped. Its attributes follow it in the reverse of their order in the
// start tag. POSITION counts same-named elements under one parent.
//
// A node path limits what is loaded: "/a/b" loads each b under the root a as
// a top node with its subtree, "//n" every n wherever it stands.
class CImdbXmlLoader {
 public:
  CImdbXmlLoader(CImdbInstance& db, CImdbTable* table);
  ~CImdbXmlLoader();
  CImdbXmlLoader(const CImdbXmlLoader&) = delete;
  CImdbXmlLoader& operator=(const CImdbXmlLoader&) = delete;

  // Starts a document; `nodePath` is empty or begins with "/". With
  // `wrapped` the text is the content of a wrapper element, so it may hold
  // several top elements. The position counters carry on from the last
  // document unless `freshCounters`.
  bool Begin(std::string_view nodePath, bool wrapped, bool freshCounters = true);
  // Hands a piece of the document to the parser. Returns 0 with the code in
  // `Error` on a parse fault or lack of memory; the rows made so far stay.
  int Feed(const char* data, size_t length, bool final);
  // Parses a whole file, always closing with a final piece.
  int LoadFile(const std::string& nativePath);

  [[nodiscard]] uint32_t Error() const { return error_; }
  [[nodiscard]] uint32_t RowsAdded() const { return rowsAdded_; }

 private:
  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* self, const XML_Char* name);
  static void XMLCALL OnText(void* self, const XML_Char* text, int length);
  void Start(const char* name, const char** attributes);
  void End(const char* name);
  void Text(const char* text, int length);
  bool Flush();
  bool Append(uint8_t* row);
  int32_t Bump(size_t depth, uint32_t token);
  void ClearCounters(size_t depth);
  void Fail(uint32_t code);

  struct Pending {
    int64_t level = 0;
    int64_t token = 0;
    int64_t position = 0;
    std::string path;
  };

  CImdbInstance& db_;
  CImdbTable* table_;
  XML_Parser parser_ = nullptr;
  uint32_t error_ = 0;
  uint32_t rowsAdded_ = 0;
  bool wrapped_ = false;
  std::string nodePath_;
  std::string filterPath_;
  size_t depth_ = 1;
  std::string path_;
  std::vector<size_t> components_;
  std::string text_;
  bool afterTag_ = true;
  bool pending_ = false;
  Pending element_;
  std::vector<uint8_t*> attributes_;
  std::vector<std::unordered_map<uint32_t, int32_t>> counters_;
};

// LOAD of files into an XML table: every name in turn, every file of a name
// with its own parser. 0 with `error` set.
int ImdbLoadXmlFiles(CImdbInstance& db, CImdbTable* table, const std::vector<std::string>& names, uint32_t* error);

}  // namespace vexo::imdb
