#include "foundation/regional_settings.h"

#include <mutex>

#include "platform/os/thread_slot.h"

namespace vexo {
namespace {

// The process's slot, -1 while there is none. Written only by the owner at
// start-up and shut-down.
std::atomic<int32_t> g_tls_index{-1};

struct OwnerHolder {
  std::mutex mutex;
  std::unique_ptr<CRegionalSettings> owner;
};

OwnerHolder& Owner() {
  static OwnerHolder holder;
  return holder;
}

}  // namespace

const CRegionalSettingsRecord& DefaultRegionalSettings() {
  static const CRegionalSettingsRecord defaults;
  return defaults;
}

CRegionalSettingsRef CRegionalSettingsRef::TakeFromThread() {
  const int32_t index = g_tls_index.load(std::memory_order_acquire);
  if (index == -1) return {};
  std::shared_ptr<void> published = TlsGetValue(index);
  if (!published) return {};
  return CRegionalSettingsRef(std::static_pointer_cast<CRegionalSettingsRecord>(std::move(published)));
}

CRegionalSettings::CRegionalSettings(RegionalSettingsMode mode)
    : mode_(mode), own_(std::make_shared<CRegionalSettingsRecord>()) {
  switch (mode_) {
    case RegionalSettingsMode::kOwner:
      if (GetTlsIndex() == -1) {
        const int32_t index = TlsAlloc();
        if (index != kTlsOutOfIndexes) {
          allocated_index_ = index;
          SetTlsIndex(index);
        }
      }
      break;
    case RegionalSettingsMode::kSource:
      break;
    case RegionalSettingsMode::kReader:
      SetThreadRecord(CRegionalSettingsRef::TakeFromThread());
      break;
  }
}

CRegionalSettings::~CRegionalSettings() {
  const int32_t index = GetTlsIndex();
  switch (mode_) {
    case RegionalSettingsMode::kOwner:
      if (index != -1 && index == allocated_index_) {
        TlsFree(index);
        SetTlsIndex(-1);
      }
      break;
    case RegionalSettingsMode::kSource:
      // Withdraw only our own record: another source may have published since.
      if (index != -1 && TlsGetValue(index) == own_) TlsSetValue(index, {});
      break;
    case RegionalSettingsMode::kReader:
      break;
  }
}

int32_t CRegionalSettings::GetTlsIndex() const { return g_tls_index.load(std::memory_order_acquire); }

std::atomic<int32_t>* CRegionalSettings::GetTlsIndexAddress() const { return &g_tls_index; }

void CRegionalSettings::SetTlsIndex(int32_t index) { g_tls_index.store(index, std::memory_order_release); }

void CRegionalSettings::SetThreadRecord(CRegionalSettingsRef record) { thread_record_ = std::move(record); }

bool CRegionalSettings::Publish() {
  const int32_t index = GetTlsIndex();
  return index != -1 && TlsSetValue(index, std::weak_ptr<void>(own_));
}

CRegionalSettingsRecord CRegionalSettings::GetCurrentRecord() const {
  const CRegionalSettingsRecord* taken = thread_record_.GetTaken();
  return taken != nullptr ? *taken : *own_;
}

template <typename Field>
Field CRegionalSettings::Read(Field CRegionalSettingsRecord::*field) const {
  const CRegionalSettingsRecord* taken = thread_record_.GetTaken();
  return (taken != nullptr ? *taken : *own_).*field;
}

int32_t CRegionalSettings::GetLongDateFormat() const { return Read(&CRegionalSettingsRecord::long_date_format); }

bool CRegionalSettings::GetYearWithCentury() const { return Read(&CRegionalSettingsRecord::year_with_century); }

CStringEx CRegionalSettings::GetDateSeparator() const { return Read(&CRegionalSettingsRecord::date_separator); }

CStringEx CRegionalSettings::GetTimeSeparator() const { return Read(&CRegionalSettingsRecord::time_separator); }

CStringEx CRegionalSettings::GetDecimalSymbol() const { return Read(&CRegionalSettingsRecord::decimal_symbol); }

CStringEx CRegionalSettings::GetDigitGroupingSymbol() const {
  return Read(&CRegionalSettingsRecord::digit_grouping_symbol);
}

template <typename Write>
void CRegionalSettings::WriteBoth(Write write) {
  CRegionalSettingsRecord* taken = thread_record_.GetTaken();
  if (taken != nullptr && taken != own_.get()) write(*taken);
  write(*own_);
}

void CRegionalSettings::SetLongDateFormat(int32_t format) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.long_date_format = format; });
}

void CRegionalSettings::SetYearWithCentury(bool with_century) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.year_with_century = with_century; });
}

void CRegionalSettings::SetDateSeparator(std::string_view separator) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.date_separator = separator; });
}

void CRegionalSettings::SetTimeSeparator(std::string_view separator) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.time_separator = separator; });
}

void CRegionalSettings::SetDecimalSymbol(std::string_view symbol) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.decimal_symbol = symbol; });
}

void CRegionalSettings::SetDigitGroupingSymbol(std::string_view symbol) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.digit_grouping_symbol = symbol; });
}

void CRegionalSettings::SetUseCountOfDigitsAfterDecimal(bool use) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.use_count_of_digits_after_decimal = use; });
}

void CRegionalSettings::SetCountOfDigitsAfterDecimal(int32_t count) {
  WriteBoth([&](CRegionalSettingsRecord& r) { r.count_of_digits_after_decimal = count; });
}

void CreateRegionalSettings() {
  OwnerHolder& holder = Owner();
  std::lock_guard lock(holder.mutex);
  if (!holder.owner) holder.owner = std::make_unique<CRegionalSettings>(RegionalSettingsMode::kOwner);
}

void DestroyRegionalSettings() {
  OwnerHolder& holder = Owner();
  std::lock_guard lock(holder.mutex);
  holder.owner.reset();
}

}  // namespace vexo
