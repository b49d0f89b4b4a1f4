#include "indesign/ui/panel_row_data.h"

#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

CPanelRowData::CPanelRowData(CFormatWorkerWrapper& value_and_status) {
  // A pattern that does not read gives rows without properties.
  if (CFormatWorker* worker = value_and_status.worker()) pattern_.LoadFromString(worker->GetData());
}

void CPanelRowData::Add(const Row& row) {
  CPropStone stone(pattern_.GetStone());
  stone.SetPropertyValue("ElementID", CTypedValue(std::string_view(row.element_id)));
  stone.SetPropertyValue("Status", CTypedValue(row.status));
  stone.SetPropertyValue("Type", CTypedValue(std::string_view(row.type)));
  stone.SetPropertyValue("Value", CTypedValue(std::string_view(row.value)));
  if (row.old_value) stone.SetPropertyValue("OldValue", CTypedValue(std::string_view(*row.old_value)));
  if (row.language) stone.SetPropertyValue("Language", CTypedValue(*row.language));
  rows_.AddPropStone(&stone);
  ++count_;
}

std::string CPanelRowData::GetText() const {
  std::string text;
  rows_.SaveToString(text);
  return text;
}

}  // namespace vexo
