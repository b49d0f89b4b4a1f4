#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/string_ex.h"

namespace vexo {

// The regional form of numbers and dates: the unit that a project publishes
// for the thread that loaded it.
struct CRegionalSettingsRecord {
  int32_t long_date_format = 2;  // a LongDateFormat code (date_time.h)
  bool year_with_century = true;
  CStringEx date_separator = ".";
  CStringEx time_separator = ":";
  CStringEx decimal_symbol = ",";
  CStringEx digit_grouping_symbol = ".";
  // Carried with the settings; no formatting reads them.
  bool use_count_of_digits_after_decimal = false;
  int32_t count_of_digits_after_decimal = 2;
};

// The settings in force where nothing is published.
[[nodiscard]] const CRegionalSettingsRecord& DefaultRegionalSettings();

// What a reader takes from its thread: the record published there, if any.
// The hold is shared, so the record stays valid for as long as anyone reads
// it, also after its source has withdrawn it. Copying costs no allocation.
class CRegionalSettingsRef {
 public:
  CRegionalSettingsRef() = default;

  [[nodiscard]] static CRegionalSettingsRef TakeFromThread();

  // The taken record; the defaults when nothing was published.
  [[nodiscard]] const CRegionalSettingsRecord& Get() const { return record_ ? *record_ : DefaultRegionalSettings(); }
  // The taken record for writing; null when nothing was published.
  [[nodiscard]] CRegionalSettingsRecord* GetTaken() const { return record_.get(); }

  // Whether both took the same publication (or both took none).
  [[nodiscard]] bool SameAs(const CRegionalSettingsRef& other) const { return record_ == other.record_; }

 private:
  explicit CRegionalSettingsRef(std::shared_ptr<CRegionalSettingsRecord> record) : record_(std::move(record)) {}

  std::shared_ptr<CRegionalSettingsRecord> record_;
};

// The operations through which settings are tied to a thread-local slot.
class CThreadSettingsBase {
 public:
  virtual ~CThreadSettingsBase() = default;
  [[nodiscard]] virtual int32_t GetTlsIndex() const = 0;
  [[nodiscard]] virtual std::atomic<int32_t>* GetTlsIndexAddress() const = 0;
  virtual void SetTlsIndex(int32_t index) = 0;
  virtual void SetThreadRecord(CRegionalSettingsRef record) = 0;
  [[nodiscard]] virtual CRegionalSettingsRecord* GetRecord() = 0;
};

enum class RegionalSettingsMode : int32_t {
  kOwner = 0,   // holds the process's slot from start-up to shut-down
  kSource = 1,  // a project's settings, published for the thread that loaded it
  kReader = 2,  // answers from what its thread had published when it was made
};

// Regional settings in one of three roles. Every instance has its own record
// with the defaults. A source publishes that record in the calling thread's
// slot and, when it dies, withdraws it from that slot if it is still the one
// published there. A reader takes the record published for its thread at
// construction and answers from it, from its own record when there was none
// (nothing published, or the process has no slot). It sees every later change
// made through that source, but not a later publication by another; the
// record stays valid while the reader lives, even after its source is gone.
class CRegionalSettings : public CThreadSettingsBase {
 public:
  explicit CRegionalSettings(RegionalSettingsMode mode);
  ~CRegionalSettings() override;
  CRegionalSettings(const CRegionalSettings&) = delete;
  CRegionalSettings& operator=(const CRegionalSettings&) = delete;

  [[nodiscard]] int32_t GetTlsIndex() const override;
  [[nodiscard]] std::atomic<int32_t>* GetTlsIndexAddress() const override;
  void SetTlsIndex(int32_t index) override;
  void SetThreadRecord(CRegionalSettingsRef record) override;
  [[nodiscard]] CRegionalSettingsRecord* GetRecord() override { return own_.get(); }

  // Puts this instance's record into the calling thread's slot; false when
  // the process has no slot.
  bool Publish();

  [[nodiscard]] int32_t GetLongDateFormat() const;
  [[nodiscard]] bool GetYearWithCentury() const;
  [[nodiscard]] CStringEx GetDateSeparator() const;
  [[nodiscard]] CStringEx GetTimeSeparator() const;
  [[nodiscard]] CStringEx GetDecimalSymbol() const;
  [[nodiscard]] CStringEx GetDigitGroupingSymbol() const;
  // All fields in force, as the getters answer them.
  [[nodiscard]] CRegionalSettingsRecord GetCurrentRecord() const;

  // Each writes the taken record (when there is one) and the own record.
  void SetLongDateFormat(int32_t format);
  void SetYearWithCentury(bool with_century);
  void SetDateSeparator(std::string_view separator);
  void SetTimeSeparator(std::string_view separator);
  void SetDecimalSymbol(std::string_view symbol);
  void SetDigitGroupingSymbol(std::string_view symbol);
  void SetUseCountOfDigitsAfterDecimal(bool use);
  void SetCountOfDigitsAfterDecimal(int32_t count);

 private:
  template <typename Field>
  Field Read(Field CRegionalSettingsRecord::*field) const;
  template <typename Write>
  void WriteBoth(Write write);

  RegionalSettingsMode mode_;
  std::shared_ptr<CRegionalSettingsRecord> own_;
  CRegionalSettingsRef thread_record_;
  int32_t allocated_index_ = -1;  // the slot that this owner allocated
};

// The process's owner instance: made by start-up, deleted by shut-down. A
// second call to CreateRegionalSettings keeps the first instance.
void CreateRegionalSettings();
void DestroyRegionalSettings();

}  // namespace vexo
