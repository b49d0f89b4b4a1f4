#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/typed_value.h"
#include "model/expression/variable_value_callback.h"
#include "platform/os/wrapper_store.h"
#include "repository/work_paper_fields.h"
#include "workpaper/addons/error_object.h"
#include "workpaper/worker/generated_file_info.h"

namespace vexo {

class CAddOnManager;
class CConversionProgress;
class CFormatAddOn;
class CERModelFile;
class CDBDefinition;
class CFormatWorkerWrapper;
class CPropStone;
class CWorkPaperAreaCopy;
class CWorkPaperConstantCopy;
class CWorkPaperKeyCopy;
class CWorkPaperTextCopy;
class CXmlDocument;

enum class WorkPaperType : int32_t { kStone = 1, kTemplate = 2 };

enum class SaveFormat : int32_t {
  kPropertyStone = 0,
  kRtf = 3,
  kTagMarkup = 4,
  kDatabase = 5,
  kPdf = 6,
  kInDesign = 16,
  kFdf = 17,
};

// How a worker reaches the project of the run.
class CProjectAccess {
 public:
  virtual CERModelFile* FindERModelFile(const std::string& name) = 0;
  virtual CDBDefinition* FindDBDefinition(const std::string& name) = 0;
  virtual std::string GetUser() = 0;
  virtual std::string GetProjectFolder() = 0;  // ends with its separator
  virtual std::string GetSessionId() = 0;

 protected:
  ~CProjectAccess() = default;
};

// The one interface through which the engine, the processors and the
// wrappers drive a work paper. Workers are made, copied and released only by
// their add-on through the registry; a child worker has one owner, the
// worker that holds it. Workers live in the wrapper store beside the
// wrappers they are made for.
class CFormatWorker : public CVariableValueCallBack, public CWrapperStoreAllocated {
 public:
  CFormatWorker(CFormatAddOn* add_on, int32_t type);
  ~CFormatWorker() override;
  CFormatWorker(const CFormatWorker&) = delete;
  CFormatWorker& operator=(const CFormatWorker&) = delete;

  // A qualified name ("Products.Stock") is looked up whole, as the run
  // recorded it.
  bool GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) override;
  virtual std::string GetProvider() { return Provider; }
  virtual std::string GetDBName() { return DBName; }
  virtual std::string GetFileShowName() { return FileShowName; }
  virtual std::string GetFile() { return File; }
  virtual std::string GetFolder() { return Folder; }
  virtual int32_t GetFormat() { return Format; }
  virtual int32_t GetTemplateTarget() { return TemplateTarget; }
  virtual void SetTemplateTarget(int32_t value) { TemplateTarget = value; }
  virtual int32_t GetSaveTemplateInFormat() { return SaveTemplateInFormat; }
  virtual void SetSaveTemplateInFormat(int32_t value) { SaveTemplateInFormat = value; }
  virtual int32_t GetType() { return Type; }
  virtual std::string GetAddOnValue() { return AddOnValue; }
  virtual void SetAddOnValue(std::string value) { AddOnValue = std::move(value); }
  virtual int32_t GetCopyType() { return CopyType; }
  virtual void SetCopyType(int32_t value) { CopyType = value; }
  virtual int32_t GetProcessingMode() { return ProcessingMode; }
  virtual void SetProcessingMode(int32_t value) { ProcessingMode = value; }
  virtual std::string GetTokenToReplace() { return TokenToReplace; }
  virtual void SetTokenToReplace(std::string value) { TokenToReplace = std::move(value); }
  virtual std::string GetTagProperty() { return TagProperty; }
  virtual void SetTagProperty(std::string value) { TagProperty = std::move(value); }
  virtual std::string GetName() { return Name; }
  virtual void SetName(std::string value) { Name = std::move(value); }
  virtual std::string GetComment() { return Comment; }
  virtual void SetComment(std::string value) { Comment = std::move(value); }
  virtual void SetFileTarget(std::string folder, std::string file, std::string file_show_name);
  virtual void SetDBTarget(std::string er_model_name, std::string symbolic_db_name, std::string db_name,
                           std::string file_show_name);
  virtual bool SetData(const std::string& text) = 0;
  virtual std::string GetData() = 0;
  virtual bool IsSaveFormatAccepted(int32_t code) = 0;
  virtual int32_t GetDefaultSaveFormat() = 0;
  virtual bool InsertWorkPaper(CFormatWorker* child, bool& not_found, int32_t& inserted, int32_t& inserted_total) = 0;
  virtual bool ReplaceTextField(const std::string& token, const std::string& value) = 0;
  virtual bool ReplaceAreaField(const std::string& marker, bool remove) = 0;
  virtual bool ReplaceLinkField() = 0;
  virtual bool ReplaceGraphicField() = 0;
  virtual bool IsFieldInArea(const std::string& marker, const std::string& token) = 0;
  virtual bool InsertText_Front(const std::string& text);
  virtual bool InsertText_Tail(const std::string& text);
  virtual bool ResetOutputState() { return true; }
  virtual void BeforeRelease() {}
  virtual void OnAddOnRelease(size_t count) = 0;
  virtual CAddOnManager* GetAddOnManager() = 0;
  virtual bool HasPropertyData() = 0;
  virtual CPropStone* GetPropertyData() { return nullptr; }
  virtual bool PrepareOutput() = 0;
  virtual bool WriteOutputFile(CGeneratedFileList& files) = 0;
  virtual bool WriteOutputDatabase(CGeneratedFileList& files) = 0;
  virtual bool WriteStage1(CXmlDocument& xml);
  virtual bool SaveToString(std::string& text);
  virtual bool CleanUpWorkPaper(const std::vector<std::string>& tokens) = 0;
  // Told by a run whose work paper goes whole to its output file once it is
  // filled and cleaned of `clean_up`, and whose own fields replace nothing:
  // the work paper may hand what is final of its text to the conversion
  // while it is still filled. Whatever comes after that it cannot keep to
  // makes it take the whole text back, so the output stays the same.
  virtual void LetMarkupFlow(const std::vector<std::string>& /*clean_up*/) {}
  // Without a wrapper the worker keeps its own items and child workers.
  virtual bool ReadStage1(CFormatWorkerWrapper* wrapper, CXmlDocument& xml);
  virtual bool ReadStage2(CFormatWorkerWrapper* wrapper, CXmlDocument& xml);
  virtual bool ReadLists(CFormatWorkerWrapper* wrapper, CXmlDocument& xml);
  virtual bool WriteData(CXmlDocument& xml);
  virtual bool WriteStage2(CXmlDocument& xml);
  virtual bool WriteLists(CXmlDocument& xml);
  virtual CFormatWorker* Duplicate() = 0;
  virtual void SetFormat(int32_t value) { Format = value; }
  virtual void SetCallbackContext(void* status_interface, CProjectAccess* project_access);
  // The run's progress sink, handed on to the markup conversion.
  virtual void SetCallbackFlag(CConversionProgress* owner_value) { output_flag_ = owner_value; }
  virtual bool GetWorkerVariable(const std::string& name, CTypedValue& value);

  // What the conversion of the last output left out, each told once, and
  // whether it refused something that the markup asked for (a template, or a
  // page of one); handed out once.
  struct OutputNotes {
    std::vector<std::string> messages;
    bool refused = false;
  };
  OutputNotes TakeOutputNotes() { return std::exchange(output_notes_, {}); }

  // Keeps a duplicate of the worker as a child; false when none can be made.
  bool AddChildWorker(CFormatWorker* worker);
  [[nodiscard]] size_t GetChildCount() const { return children_.size(); }
  [[nodiscard]] CFormatWorker* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  bool CopyTo(CFormatWorker* target);

  // Each adds a copy; null adds nothing.
  void AddConstant(const CWorkPaperConstantCopy* item);
  void AddKey(const CWorkPaperKeyCopy* item);
  void AddText(const CWorkPaperTextCopy* item);
  void AddArea(const CWorkPaperAreaCopy* item);
  [[nodiscard]] size_t GetConstantCount() const { return constants_.size(); }
  [[nodiscard]] size_t GetKeyCount() const { return keys_.size(); }
  [[nodiscard]] size_t GetTextCount() const { return texts_.size(); }
  [[nodiscard]] size_t GetAreaCount() const { return areas_.size(); }
  [[nodiscard]] CWorkPaperKeyCopy* GetKey(size_t i) const;
  [[nodiscard]] CWorkPaperTextCopy* GetText(size_t i) const;
  [[nodiscard]] CWorkPaperAreaCopy* GetArea(size_t i) const;
  void GetConstantNames(std::vector<std::string>& names) const;

  // The value of an item's visibility condition; an empty one is true.
  bool EvaluateKeyVisibility(const CWorkPaperKeyCopy* key, CTypedValue& value);
  bool EvaluateTextVisibility(const CWorkPaperTextCopy* text, CTypedValue& value);
  bool EvaluateAreaVisibility(const CWorkPaperAreaCopy* area, CTypedValue& value);
  // False when the expression cannot be read or evaluated; the evaluator's
  // answers 101 to 104 give false, true, "" and 0.
  bool EvaluateExpression(int32_t mode, CTypedValue& value, const CExpression& expression);

  // Lookups in the property children, the last one first.
  bool FindPropertyValue(int32_t type_code, CTypedValue& value, int32_t property_code);
  bool GetPdfPermissionFlags(CTypedValue& scratch, int32_t& flags);
  void AddCopyFileOutputs(CGeneratedFileList& files);
  bool FindFreePropertyValue(CTypedValue& value, const std::string& name);
  bool HasNonPropChildWorker();

  void SetTreeStartElementtyp(std::string value) { TreeStartElementtyp = std::move(value); }
  void ResetTreeStartVariables();

  // The add-on that made this worker; it alone releases it.
  [[nodiscard]] CFormatAddOn* add_on() const { return add_on_; }
  // Set while the worker is held as a child of another worker.
  [[nodiscard]] bool owned_by_parent() const { return owned_by_parent_; }
  void set_owned_by_parent(bool owned) { owned_by_parent_ = owned; }

  int32_t Format = 0;
  int32_t Type;
  int32_t TemplateTarget = 0;
  int32_t SaveTemplateInFormat = 0;
  int32_t CopyType = 0;
  int32_t ProcessingMode = 0;
  std::string AddOnValue, TokenToReplace, TagProperty, Name, Comment, FileShowName, Folder, File, ERModelName,
      SymbolicDBName, DBName, Provider;
  int32_t TreeStartActiontyp = 0;
  std::string TreeStartElementtyp = "Undefined";
  bool TextFocusActive = false;

 protected:
  void* status_interface_ = nullptr;
  CProjectAccess* project_access_ = nullptr;
  CConversionProgress* output_flag_ = nullptr;
  std::string error_text_;
  CErrorObject error_object_;
  std::vector<CFormatWorker*> children_;
  std::vector<std::unique_ptr<CWorkPaperConstantCopy>> constants_;
  std::vector<std::unique_ptr<CWorkPaperKeyCopy>> keys_;
  std::vector<std::unique_ptr<CWorkPaperTextCopy>> texts_;
  std::vector<std::unique_ptr<CWorkPaperAreaCopy>> areas_;
  const VisibilityValues* current_item_values_ = nullptr;
  OutputNotes output_notes_;

 private:
  void ReleaseChildren();
  bool ReadChildWorker(CXmlDocument& xml);
  bool ReadChildWrapper(CFormatWorkerWrapper* wrapper, CXmlDocument& xml);

  CFormatAddOn* add_on_;
  bool owned_by_parent_ = false;
};

}  // namespace vexo
