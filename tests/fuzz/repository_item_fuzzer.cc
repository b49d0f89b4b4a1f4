// Reads outside bytes as every kind of item text and content text of a
// project, writes them back and reads the result again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/er_model_file.h"
#include "repository/ifs_file.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_file.h"

// Runs one input through each reader in turn and ignores what the loads return, so text that a
// reader refuses still reaches the saves and lookups behind it. Results are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string written;

  vexo::CDBStone stone(nullptr);
  stone.LoadFromString(text);
  stone.SaveToString(written);
  // Loads the saved text over what the first reading left in the same object.
  stone.LoadFromString(written);

  vexo::CDBStoneContainer container;
  container.LoadFromString(text);
  container.SaveToString(written);

  vexo::CDBTemplateFile db_template(nullptr);
  db_template.LoadFromString(text);
  db_template.SaveToString(written);

  vexo::CPropStoneFile prop_file(nullptr);
  prop_file.LoadFromString(text);
  prop_file.SaveToString(written);
  vexo::CPropStoneContainer prop_container;
  prop_container.LoadFromString(text);
  // Asks for 18 types: 0, 110, 220 and so on up to 1870. Each stone found is passed back as the
  // place to go on from, so the inner loop ends only on null.
  for (int32_t type = 0; type <= 1870; type += 110) {
    for (vexo::CPropStone* typed = prop_container.GetPropStoneByType(type, nullptr); typed != nullptr;
         typed = prop_container.GetPropStoneByType(type, typed)) {
    }
  }

  vexo::CERModelFile er(vexo::CStringEx(), false);
  er.SetXMLText(text);
  // No count is asked for: the walk relies on null for the first index past the last node.
  for (size_t i = 0; er.GetNode(i) != nullptr; ++i) {
  }
  vexo::CERModelFile eager(vexo::CStringEx(), true);
  eager.SetXMLText(text);
  eager.SetXMLText(eager.GetXMLText());

  vexo::CStoneFile stone_file(vexo::CStringEx(), true);
  stone_file.SetContentText(text);
  stone_file.SetXMLText(text);
  stone_file.RegenerateText();
  return 0;
}
