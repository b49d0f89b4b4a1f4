#pragma once

#include "foundation/delimited_text_reader.h"
#include "foundation/string_ex.h"
#include "platform/host/host_services.h"

namespace vexo {

// The reader of the one import dialog that exists, for the preview list;
// null while there is none.
[[nodiscard]] CDelimitedTextReader* ImportTextSource();

// The import dialog's behaviour: the file, the delimiter, the preview and
// the import.
class CImportDialogObserver : public host::CDialogObserver {
 public:
  explicit CImportDialogObserver(host::CHostObject* owner);
  ~CImportDialogObserver() override;

  void AutoAttach() override;
  void AutoDetach() override;
  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override;

  void ReloadPreview();
  void ChooseImportFile();
  void ImportCsvIntoSQLite();

 private:
  [[nodiscard]] host::CWidget* Widget(uint32_t id) const;

  CStringEx import_file_;
  CDelimitedTextReader reader_;
  bool ready_ = false;
};

}  // namespace vexo
