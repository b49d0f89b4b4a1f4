#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "repository/out_entry.h"
#include "workpaper/worker/generated_file_info.h"

namespace vexo {
class CHitEntry;
}

namespace vexo::engine {

// What a run reports to its caller. Handles are opaque values that the
// listener hands out and gets back later; 0 means "none".
class CExecutionListener {
 public:
  virtual ~CExecutionListener() = default;

  virtual bool OnRunStart() = 0;
  // A message under the message of `parent` (top level for 0); returns the
  // new message's handle.
  virtual uint32_t OnMessage(uint32_t parent, const COutEntry& entry) = 0;
  virtual bool SetMessageSource(uint32_t handle, int32_t source) = 0;
  virtual bool SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) = 0;
  virtual bool AppendMessageText(uint32_t handle, const CStringEx& text) = 0;
  virtual bool OnHit(const CHitEntry& hit, bool realised) = 0;
  virtual bool OnResultFile(const CStringEx& name, const CGeneratedFileInfo& file) = 0;
  virtual void OnIFSStart(const CStringEx& ifs_name) = 0;
  virtual void OnIFSEnd(const CStringEx& ifs_name) = 0;
  virtual void PushProgressRange(int32_t steps) = 0;
  virtual void PopProgressRange() = 0;
  virtual void StepProgress() = 0;
  virtual void OnProgressStatus(uint32_t value, uint32_t maximum, const CStringEx& text, const CStringEx& ifs_name,
                                const CStringEx& ifs_name_for_third_party) = 0;
};

// The executor's own listener: it forwards every report to the caller's
// listener and counts errors and warnings on the way. Without a target every
// operation answers false or 0.
class CListenerForwarder final : public CExecutionListener {
 public:
  void SetTarget(CExecutionListener* target) { target_ = target; }
  [[nodiscard]] CExecutionListener* GetTarget() const { return target_; }
  void ClearCounts() { warning_count_ = error_count_ = 0; }
  [[nodiscard]] int32_t GetWarningCount() const { return warning_count_; }
  [[nodiscard]] int32_t GetErrorCount() const { return error_count_; }

  bool OnRunStart() override;
  uint32_t OnMessage(uint32_t parent, const COutEntry& entry) override;
  bool SetMessageSource(uint32_t handle, int32_t source) override;
  bool SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) override;
  bool AppendMessageText(uint32_t handle, const CStringEx& text) override;
  bool OnHit(const CHitEntry& hit, bool realised) override;
  bool OnResultFile(const CStringEx& name, const CGeneratedFileInfo& file) override;
  void OnIFSStart(const CStringEx& ifs_name) override;
  void OnIFSEnd(const CStringEx& ifs_name) override;
  void PushProgressRange(int32_t steps) override;
  void PopProgressRange() override;
  void StepProgress() override;
  void OnProgressStatus(uint32_t value, uint32_t maximum, const CStringEx& text, const CStringEx& ifs_name,
                        const CStringEx& ifs_name_for_third_party) override;

 private:
  int32_t warning_count_ = 0;
  int32_t error_count_ = 0;
  CExecutionListener* target_ = nullptr;
};

// Message types of a record.
enum class MessageType : int32_t { kError = 0, kCountedError = 1, kWarning = 2, kInformation = 3 };

}  // namespace vexo::engine
