/*
 * Maps an ID's kind and number to a readable name, and falls back to hexadecimal text for a number
 * without one. SetIdName and IdName share one table, which starts out with names of the host's
 * own.
 */
#include "platform/host/host_ids.h"

#include <map>
#include <utility>

namespace vexo::host {
namespace {

// Built at the first call and never freed, so names stay available while other statics are
// destroyed. The kind is part of the key because numbers repeat across kinds: 0x607 is both an
// interface and a class here.
std::map<std::pair<IdKind, uint32_t>, std::string>& Names() {
  static auto* names = new std::map<std::pair<IdKind, uint32_t>, std::string>{
      {{IdKind::kInterface, 0x104}, "IID_IREGISTRY"},
      {{IdKind::kInterface, 0x108}, "IID_IEVENTHANDLER"},
      {{IdKind::kInterface, 0x11A}, "IID_IOBSERVER"},
      {{IdKind::kInterface, 0x149}, "IID_ISTARTUPSHUTDOWN"},
      {{IdKind::kInterface, 0x601}, "IID_IPANELVIEW"},
      {{IdKind::kInterface, 0x602}, "IID_ICONTROLDATA"},
      {{IdKind::kInterface, 0x607}, "IID_IPANELCONTROLDATA"},
      {{IdKind::kInterface, 0x62A}, "IID_IDIALOGCONTROLLER"},
      {{IdKind::kInterface, 0x66B}, "IID_ITREEVIEWMGR"},
      {{IdKind::kInterface, 0x672}, "IID_ITREEVIEWWIDGETMGR"},
      {{IdKind::kInterface, 0x673}, "IID_ITREEVIEWHIERARCHYADAPTER"},
      {{IdKind::kInterface, 0x7502}, "IID_IDRAGDROPSOURCE"},
      {{IdKind::kInterface, 0xD201}, "IID_IACTIONCOMPONENT"},
      {{IdKind::kClass, 0x101}, "kSessionBoss"},
      {{IdKind::kClass, 0x201}, "kTextStoryBoss"},
      {{IdKind::kClass, 0x2201}, "kWorkspaceBoss"},
      {{IdKind::kClass, 0x63E}, "kDialogBoss"},
      {{IdKind::kClass, 0x617}, "kPalettePanelBoss"},
      {{IdKind::kClass, 0x6AD}, "kTreeViewWidgetBoss"},
      {{IdKind::kClass, 0x6AC}, "kTreeNodeWidgetBoss"},
      {{IdKind::kClass, 0x607}, "kButtonWidgetBoss"},
      {{IdKind::kWidget, 0x602}, "kOKButtonWidgetID"},
      {{IdKind::kWidget, 0x603}, "kCancelButton_WidgetID"},
      {{IdKind::kProtocol, 0x637}, "IID_ILISTCONTROLDATA"},
      {{IdKind::kProtocol, 0x62B}, "IID_ITRISTATECONTROLDATA"},
      {{IdKind::kProtocol, 0x1007}, "IID_ITEXTCONTROLDATA"},
      {{IdKind::kMessage, 0x775}, "kListSelectionChangedMessage"},
      {{IdKind::kMessage, 0x768}, "kTrueStateMessage"},
      {{IdKind::kMessage, 0x767}, "kFalseStateMessage"},
      {{IdKind::kAction, 0x1}, "kSeparatorActionID"},
  };
  return *names;
}

}  // namespace

std::string HexText(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The body runs before the test so that 0 gives "0x0". Digits come lowest first and go in front:
  // 0x2A yields A, then 2.
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// A second name for the same ID replaces the first, built-in names included.
void SetIdName(IdKind kind, uint32_t value, std::string_view name) { Names()[{kind, value}] = std::string(name); }

std::string IdName(IdKind kind, uint32_t value) {
  // A lookup with find leaves the table unchanged, where operator[] would add an empty name for an
  // unknown ID.
  const auto found = Names().find({kind, value});
  return found == Names().end() ? HexText(value) : found->second;
}

}  // namespace vexo::host
