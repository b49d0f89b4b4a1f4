#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workpaper/addons/add_on.h"
#include "workpaper/worker/format_worker.h"

namespace vexo {

class CMarkupConversion;

// Integer codes that format workers throw.
enum WorkerError : int32_t {
  kNullChildWorkPaper = 10009,
  kProcessingNotAllowed = 10010,
  kChildOfOtherFormat = 10011,
  kTextFieldNotFound = 10012,
  kAreaFieldNotFound = 10013,
  kTextFieldNotSupported = 10016,
  kAreaFieldNotSupported = 10017,
  kLinkFieldNotSupported = 10018,
  kGraphicFieldNotSupported = 10019,
  kOutputNotWritable = 10020,
};

class CTagFormatAddOn;

// The work paper of format 3: tag markup with field tokens, area markers and
// the tokens of stones still to be inserted.
class CTagFormatWorker : public CFormatWorker {
 public:
  static constexpr int32_t kFormat = 3;

  CTagFormatWorker(CTagFormatAddOn* add_on, int32_t type);
  ~CTagFormatWorker() override;

  bool SetData(const std::string& text) override;
  std::string GetData() override;
  bool IsSaveFormatAccepted(int32_t code) override;
  int32_t GetDefaultSaveFormat() override { return static_cast<int32_t>(SaveFormat::kTagMarkup); }
  bool InsertWorkPaper(CFormatWorker* child, bool& not_found, int32_t& inserted, int32_t& inserted_total) override;
  bool ReplaceTextField(const std::string& token, const std::string& value) override;
  bool ReplaceAreaField(const std::string& marker, bool remove) override;
  bool ReplaceLinkField() override;
  bool ReplaceGraphicField() override;
  bool IsFieldInArea(const std::string& marker, const std::string& token) override;
  bool InsertText_Front(const std::string& text) override;
  bool InsertText_Tail(const std::string& text) override;
  void OnAddOnRelease(size_t) override {}
  CAddOnManager* GetAddOnManager() override;
  bool HasPropertyData() override { return false; }
  bool PrepareOutput() override { return true; }
  // Writes nothing over an earlier file unless the whole output is ready.
  bool WriteOutputFile(CGeneratedFileList& files) override;
  bool WriteOutputDatabase(CGeneratedFileList&) override { return false; }
  bool CleanUpWorkPaper(const std::vector<std::string>& tokens) override;
  void LetMarkupFlow(const std::vector<std::string>& clean_up) override;
  void BeforeRelease() override;
  CFormatWorker* Duplicate() override;

  // The size of the text that the flow hands on at once, at the least. The
  // first piece is read on the caller's thread before the reading thread
  // starts, and the last after it ends: small pieces keep both short.
  static constexpr size_t kFlowPiece = 64 * 1024;

 private:
  void InsertByCopyType(const std::string& child_content, const std::string& token, int32_t copy_type, bool& not_found,
                        int32_t& inserted, int32_t& inserted_total);
  void InsertAt(const std::string& child_content, const std::string& token, int32_t copy_type, bool& not_found,
                int32_t& inserted, int32_t& inserted_total);
  [[nodiscard]] std::string OutputPath() const;
  void Convert(const std::string& path, int32_t format);
  // Hands the text before the first place that an insertion or the
  // clean-up can still change to the conversion, once there is enough of it.
  void FlowFinishedText();
  // Whether an insertion of `copy_type` at `token` changes nothing that
  // has flowed, nor anything that the clean-up of what has flowed looks at.
  [[nodiscard]] bool FlowTakes(int32_t copy_type, const std::string& token) const;
  // The whole text again, as it would stand without the flow.
  void TakeBackFlow();
  // The flow's conversion, once it took the rest of the text, with whether
  // it converted it; null when the text must be converted whole.
  std::unique_ptr<CMarkupConversion> FinishFlow(bool& converted);
  void PassPdfSettings(CMarkupConversion& conversion);
  void PassWordProperties(CMarkupConversion& conversion);
  [[noreturn]] void ThrowText(std::string text);
  [[noreturn]] void ThrowNotWritten();

  // Where the token of the last insertion first occurs; stones inserted one
  // after the other at one token then need no search from the start.
  [[nodiscard]] size_t FirstOccurrence(const std::string& token);
  // Whether the first occurrence is the only one.
  [[nodiscard]] bool OnlyOccurrence(const std::string& token);
  void Changed() { first_token_.clear(); }
  // Stones put in front wait in `front_` until the content is read.
  std::string& Content();

  std::string content_;
  std::vector<std::string> front_;
  CTagFormatAddOn* tag_add_on_;
  std::string first_token_;
  size_t first_at_ = std::string::npos;
  enum class Only { kUnknown, kYes, kNo } only_ = Only::kUnknown;
  struct Flow;
  std::unique_ptr<Flow> flow_;
};

class CTagFormatAddOn : public CFormatAddOn {
 public:
  using CFormatAddOn::CFormatAddOn;
  CFormatWorker* CreateWorker(int32_t type) override;
};

CFormatAddOn* CreateTagFormatAddOn(CAddOnManager* registry);

}  // namespace vexo
