#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {
namespace host {
class CHostStream;
}

// One parameter of a project.
struct CExecParameter {
  CStringEx name;
  CStringEx value;
  CStringEx visible_name;
  bool visible = true;
  bool panel_visible = false;

  bool operator==(const CExecParameter&) const = default;
  void ReadWrite(host::CHostStream& stream);
};

// The texts of a project of a local catalog.
enum class LocalText : int32_t {
  kSymbolicName = 0,
  kComment = 1,
  kProjectFile = 2,
  kIFSName = 3,
  kXMLVersion = 4,
  kXMLFileName = 5,
  kDBForImport = 6,
  kLogFile = 7,
};
// The texts of a project of a remote catalog.
enum class RemoteText : int32_t {
  kSymbolicName = 0,
  kComment = 1,
  kServerName = 2,
  kServerPort = 3,
  kUser = 4,
  kPassword = 5,
  kProject = 6,
  kIFSName = 7,
  kXMLVersion = 8,
  kXMLFileName = 9,
  kLogFile = 10,
};

// A project's texts and its parameters. The texts are indexed by the enum of
// its kind; stored passwords are sealed in the stream.
template <class TextIndex, int32_t kTextCount>
class CExecEntry {
 public:
  static constexpr int32_t kCount = kTextCount;

  CExecEntry() { Reset(); }
  void Reset();
  [[nodiscard]] const CStringEx& Get(TextIndex index) const { return texts_[static_cast<size_t>(index)]; }
  void Set(TextIndex index, const CStringEx& text) { texts_[static_cast<size_t>(index)] = text; }
  [[nodiscard]] const CStringEx& GetText(int32_t index) const { return texts_[static_cast<size_t>(index)]; }
  void SetText(int32_t index, const CStringEx& text) { texts_[static_cast<size_t>(index)] = text; }
  [[nodiscard]] std::vector<CExecParameter>& Parameters() { return parameters_; }
  [[nodiscard]] const std::vector<CExecParameter>& Parameters() const { return parameters_; }
  bool operator==(const CExecEntry&) const = default;
  // "name=value;" for every parameter in order; a ";" or "\" inside a value
  // is written "\;" or "\\" so that it cannot end the value.
  [[nodiscard]] CStringEx GetParameterString() const;
  // False when a sealed password could not be made or opened.
  bool ReadWrite(host::CHostStream& stream);

 private:
  std::array<CStringEx, kTextCount> texts_;
  std::vector<CExecParameter> parameters_;
};

using CLocalExecEntry = CExecEntry<LocalText, 8>;
using CRemoteExecEntry = CExecEntry<RemoteText, 11>;

// A catalog: name, comment and projects.
template <class Entry>
class CCatalog {
 public:
  CStringEx name;
  CStringEx comment;

  [[nodiscard]] int32_t GetProjectCount() const { return static_cast<int32_t>(projects_.size()); }
  // A copy of project n; a fresh entry outside the list.
  [[nodiscard]] Entry GetProject(int32_t n) const;
  [[nodiscard]] const Entry* FindProject(int32_t n) const;
  // Copies the entry in when n is valid and the entry differs.
  void SetProject(int32_t n, const Entry& entry);
  void AddProject(const Entry& entry) { projects_.push_back(entry); }
  [[nodiscard]] const std::vector<Entry>& Projects() const { return projects_; }
  bool operator==(const CCatalog&) const = default;
  bool ReadWrite(host::CHostStream& stream);

 private:
  std::vector<Entry> projects_;
};

using CLocalCatalog = CCatalog<CLocalExecEntry>;
using CRemoteCatalog = CCatalog<CRemoteExecEntry>;

}  // namespace vexo
