#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workpaper/addons/convert_worker.h"

namespace vexo {

class CAddOnManager;
class CConversionProgress;

enum class MarkupOutput : int32_t { kRtf = 0, kPdf = 1, kInDesign = 2, kFdf = 3 };

// One conversion of tag markup into an output format, through the tag
// reader and an output converter that the registry makes. Reports by its
// results only; the registry and the converters may throw their codes.
class CMarkupConversion {
 public:
  explicit CMarkupConversion(CConversionProgress* progress) : progress_(progress) {}
  // Releases what Release has not.
  ~CMarkupConversion();
  CMarkupConversion(const CMarkupConversion&) = delete;
  CMarkupConversion& operator=(const CMarkupConversion&) = delete;

  bool SetAddOnManager(CAddOnManager* manager);
  // False for an output type without a code, or when either converter
  // cannot be made; converters made before stay until Release.
  bool CreateWorkers(int32_t output_type);
  bool SetPassword(const std::string& owner, const std::string& user, int32_t permissions);
  bool SetDocumentInfo(int32_t kind, const std::string& text);
  // The reader's own result.
  bool Convert(const std::string& markup);
  // Converts the document's whole markup, after which no text follows: the
  // output may let go of each page once it is full.
  bool ConvertDocument(const std::string& markup);
  // The same, for a document's whole markup that comes in pieces; `last`
  // ends it. After kNeedsWhole, nothing of it counts: the workers are made
  // anew and the joined text converted whole.
  PieceReading ConvertDocumentPiece(std::string_view piece, bool last);
  // Tells, before ConvertDocument, the path that SaveOutputFile will be
  // given: the output may write what is final into that file as it goes.
  void SetOutputFile(const std::string& path);
  bool SaveOutputFile(const std::string& path);
  // The document as a block of exactly its size.
  bool GetOutputBuffer(std::unique_ptr<uint8_t[]>& buffer, int64_t& length);
  bool GetOutputText(std::string& text);
  // What the workers left out so far, the reader's first; empty without
  // workers. Taken before Release.
  [[nodiscard]] std::vector<std::string> GetMessages() const;
  // True when a message tells of what the markup asked for and did not get:
  // a template refused, or a page of one not laid over others. The output
  // is made all the same; the conversion counts as failed.
  [[nodiscard]] bool Refused() const;
  bool Release();

 private:
  CAddOnManager* manager_ = nullptr;
  CConversionProgress* progress_;
  CConvertWorkerFrom* input_ = nullptr;
  CConvertWorkerTo* output_ = nullptr;
  int32_t output_code_ = 0;
};

}  // namespace vexo
