#include "indesign/ui/exec_entries.h"

#include "engine/run/parameter_text.h"
#include "indesign/ui/password_protection.h"
#include "platform/host/host_stream.h"

namespace vexo {
namespace {

void Transfer(host::CHostStream& stream, CStringEx& text) {
  std::string value = text;
  stream.ReadWrite(value);
  if (stream.IsReading()) text = value;
}

// A password goes sealed into the stream and comes back clear; an older clear
// text in the stream is taken as it stands.
bool TransferPassword(host::CHostStream& stream, CStringEx& text) {
  std::string value;
  if (stream.IsWriting()) {
    // Without a key nothing is stored rather than the clear text.
    const bool sealed = CPasswordProtection::Protect(text, value);
    if (!sealed) value.clear();
    stream.ReadWrite(value);
    return sealed;
  }
  stream.ReadWrite(value);
  std::string clear;
  const bool opened = CPasswordProtection::Unprotect(value, clear);
  text = clear;
  return opened;
}

void Transfer(host::CHostStream& stream, int32_t& count, size_t size) {
  count = static_cast<int32_t>(size);
  stream.ReadWrite(count);
  if (count < 0 || stream.Failed()) count = 0;
}

}  // namespace

void CExecParameter::ReadWrite(host::CHostStream& stream) {
  Transfer(stream, name);
  Transfer(stream, value);
  Transfer(stream, visible_name);
  stream.ReadWrite(visible);
  stream.ReadWrite(panel_visible);
}

template <class TextIndex, int32_t kTextCount>
void CExecEntry<TextIndex, kTextCount>::Reset() {
  for (CStringEx& text : texts_) text.clear();
  // A fresh local entry has its log file off.
  if constexpr (std::is_same_v<TextIndex, LocalText>) texts_[static_cast<size_t>(LocalText::kLogFile)].assign(1, '0');
  parameters_.clear();
}

template <class TextIndex, int32_t kTextCount>
CStringEx CExecEntry<TextIndex, kTextCount>::GetParameterString() const {
  CStringEx text;
  for (const CExecParameter& parameter : parameters_) {
    text += parameter.name + "=" + engine::EscapeParameterValue(parameter.value) + ";";
  }
  return text;
}

template <class TextIndex, int32_t kTextCount>
bool CExecEntry<TextIndex, kTextCount>::ReadWrite(host::CHostStream& stream) {
  bool sound = true;
  for (int32_t i = 0; i < kTextCount; ++i) {
    if constexpr (std::is_same_v<TextIndex, RemoteText>) {
      if (i == static_cast<int32_t>(RemoteText::kPassword)) {
        sound = TransferPassword(stream, texts_[static_cast<size_t>(i)]) && sound;
        continue;
      }
    }
    Transfer(stream, texts_[static_cast<size_t>(i)]);
  }
  int32_t count = 0;
  Transfer(stream, count, parameters_.size());
  if (stream.IsReading()) {
    parameters_.clear();
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
      CExecParameter parameter;
      parameter.ReadWrite(stream);
      parameters_.push_back(parameter);
    }
  } else {
    for (CExecParameter& parameter : parameters_) parameter.ReadWrite(stream);
  }
  return sound;
}

template <class Entry>
Entry CCatalog<Entry>::GetProject(int32_t n) const {
  const Entry* found = FindProject(n);
  return found == nullptr ? Entry() : *found;
}

template <class Entry>
const Entry* CCatalog<Entry>::FindProject(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= projects_.size()) return nullptr;
  return &projects_[static_cast<size_t>(n)];
}

template <class Entry>
void CCatalog<Entry>::SetProject(int32_t n, const Entry& entry) {
  if (n < 0 || static_cast<size_t>(n) >= projects_.size()) return;
  if (!(projects_[static_cast<size_t>(n)] == entry)) projects_[static_cast<size_t>(n)] = entry;
}

template <class Entry>
bool CCatalog<Entry>::ReadWrite(host::CHostStream& stream) {
  Transfer(stream, name);
  Transfer(stream, comment);
  int32_t count = 0;
  Transfer(stream, count, projects_.size());
  bool sound = true;
  if (stream.IsReading()) {
    projects_.clear();
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
      Entry entry;
      sound = entry.ReadWrite(stream) && sound;
      projects_.push_back(entry);
    }
  } else {
    for (Entry& entry : projects_) sound = entry.ReadWrite(stream) && sound;
  }
  return sound;
}

template class CExecEntry<LocalText, 8>;
template class CExecEntry<RemoteText, 11>;
template class CCatalog<CLocalExecEntry>;
template class CCatalog<CRemoteExecEntry>;

}  // namespace vexo
