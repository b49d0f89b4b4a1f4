#pragma once

#include "repository/work_paper_fields.h"

namespace vexo {

// "VisibilityPreprocess" below the current element, one
// "VisibilityPreprocess_Value" per entry in name order; also when empty.
bool WriteVisibilityPreprocess(const VisibilityValues& values, CXmlDocument& document);
// Reads the container after the current child into the map; entries of
// other names stay.
bool ReadVisibilityPreprocess(VisibilityValues& values, CXmlDocument& document);

// A key with what a run found for it, as a format worker keeps it.
class CWorkPaperKeyCopy : public CWorkPaperKey {
 public:
  CWorkPaperKeyCopy() : CWorkPaperKey(static_cast<int32_t>(FieldOwnerKind::kResultCopy), {}, nullptr) {}
  CWorkPaperKeyCopy(const CWorkPaperKeyCopy& other) : CWorkPaperKeyCopy() { CopyFrom(&other); }
  ~CWorkPaperKeyCopy() override;

  void CopyFrom(const CWorkPaperKeyCopy* source);
  void CopyKeyFrom(const CWorkPaperKey* source) { CWorkPaperKey::CopyFrom(source); }
  [[nodiscard]] CStringEx GetKeyResult() const { return KeyResult; }
  [[nodiscard]] CStringEx GetTagPropertyResult() const { return TagPropertyResult; }

  // An outer "Key" with the results, holding the inner key and the values.
  bool WriteXML(CXmlDocument& document) const override;
  // False without an inner "Key"; the results read stay set.
  bool ReadXML(CXmlDocument& document) override;

  VisibilityValues values;
  CStringEx KeyResult;
  CStringEx TagPropertyResult;
};

// A text with its evaluated content and tag property.
class CWorkPaperTextCopy : public CWorkPaperText {
 public:
  CWorkPaperTextCopy() : CWorkPaperText(static_cast<int32_t>(FieldOwnerKind::kResultCopy), {}, nullptr) {}
  CWorkPaperTextCopy(const CWorkPaperTextCopy& other) : CWorkPaperTextCopy() { CopyFrom(&other); }
  ~CWorkPaperTextCopy() override;

  void CopyFrom(const CWorkPaperTextCopy* source);
  void CopyTextFrom(const CWorkPaperText* source) { CWorkPaperText::CopyFrom(source); }
  [[nodiscard]] CStringEx GetContentTextResult() const { return ContentTextResult; }
  [[nodiscard]] CStringEx GetTagPropertyResult() const { return TagPropertyResult; }

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  VisibilityValues values;
  CStringEx ContentTextResult;
  CStringEx TagPropertyResult;
};

// An area with the values recorded for its visibility.
class CWorkPaperAreaCopy : public CWorkPaperArea {
 public:
  CWorkPaperAreaCopy() : CWorkPaperArea(static_cast<int32_t>(FieldOwnerKind::kResultCopy), {}, nullptr) {}
  CWorkPaperAreaCopy(const CWorkPaperAreaCopy& other) : CWorkPaperAreaCopy() { CopyFrom(&other); }
  ~CWorkPaperAreaCopy() override;

  void CopyFrom(const CWorkPaperAreaCopy* source);
  void CopyAreaFrom(const CWorkPaperArea* source) { CWorkPaperArea::CopyFrom(source); }

  bool WriteXML(CXmlDocument& document) const override;
  bool ReadXML(CXmlDocument& document) override;

  VisibilityValues values;
};

}  // namespace vexo
