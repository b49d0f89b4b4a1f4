/*
 * Wraps the host's ID numbers in types, so that passing a class ID where an interface ID belongs
 * does not compile. HostId carries the number and, as its template argument, the kind; NameOf
 * hands both to IdName, which reads the table that SetIdName writes. The constants under ids are
 * typed the same way and can be used wherever such an ID is expected.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::host {

// The kinds of ID that the host and its plug-ins exchange. The same number
// means unrelated things in different kinds, so each kind is its own type.
enum class IdKind : int32_t {
  kPlugIn,
  kClass,
  kInterface,
  kImplementation,
  kWidget,
  kAction,
  kProtocol,
  kMessage,
  kView,
};

// No implicit conversion leads here from a plain integer or from an ID of another kind. The
// defaulted comparison also supplies ==, by which CHostObject::Find matches interfaces.
template <IdKind K>
class HostId {
 public:
  static constexpr IdKind kKind = K;
  constexpr HostId() = default;
  constexpr explicit HostId(uint32_t value) : value_(value) {}
  [[nodiscard]] constexpr uint32_t value() const { return value_; }
  // Zero, which a default-constructed ID holds, stands for no ID.
  [[nodiscard]] constexpr bool IsValid() const { return value_ != 0; }
  constexpr auto operator<=>(const HostId&) const = default;

 private:
  uint32_t value_ = 0;
};

using PlugInID = HostId<IdKind::kPlugIn>;
using ClassID = HostId<IdKind::kClass>;
using InterfaceID = HostId<IdKind::kInterface>;
using ImplementationID = HostId<IdKind::kImplementation>;
using WidgetID = HostId<IdKind::kWidget>;
using ActionID = HostId<IdKind::kAction>;
using ProtocolID = HostId<IdKind::kProtocol>;
using MessageID = HostId<IdKind::kMessage>;
using ViewID = HostId<IdKind::kView>;

// Every ID has a name: the host names its own, a plug-in names its IDs when it
// registers. An unnamed ID reads as its number in hexadecimal.
void SetIdName(IdKind kind, uint32_t value, std::string_view name);
[[nodiscard]] std::string IdName(IdKind kind, uint32_t value);
template <IdKind K>
[[nodiscard]] std::string NameOf(HostId<K> id) {
  return IdName(K, id.value());
}
[[nodiscard]] std::string HexText(uint32_t value);

// The call operator is the template, so one hasher serves every kind. The kind does not enter the
// hash: equal numbers of two kinds hash alike.
struct HostIdHash {
  template <IdKind K>
  size_t operator()(HostId<K> id) const {
    return id.value();
  }
};

// The host's own numbers that plug-ins rely on.
namespace ids {
// The table in host_ids.cc repeats many of these numbers, so a value changed here needs the same
// change there to keep its name.
inline constexpr InterfaceID kRegistryInterface{0x104};
inline constexpr InterfaceID kObserverInterface{0x11A};
inline constexpr InterfaceID kEventHandlerInterface{0x108};
inline constexpr InterfaceID kStartupShutdownInterface{0x149};
inline constexpr InterfaceID kPanelViewInterface{0x601};
inline constexpr InterfaceID kControlDataInterface{0x602};
inline constexpr InterfaceID kPanelControlDataInterface{0x607};
inline constexpr InterfaceID kDialogControllerInterface{0x62A};
inline constexpr InterfaceID kTreeViewManagerInterface{0x66B};
inline constexpr InterfaceID kTreeWidgetManagerInterface{0x672};
inline constexpr InterfaceID kTreeAdapterInterface{0x673};
// RunDrag looks this interface up by the literal 0x7502, so the two have to stay equal.
inline constexpr InterfaceID kDragDropSourceInterface{0x7502};
inline constexpr InterfaceID kActionComponentInterface{0xD201};

inline constexpr ClassID kRootClass{0x101};
inline constexpr ClassID kStoryClass{0x201};
inline constexpr ClassID kWorkspaceClass{0x2201};
inline constexpr ClassID kDialogClass{0x63E};
inline constexpr ClassID kPanelClass{0x617};
inline constexpr ClassID kTreeViewClass{0x6AD};
inline constexpr ClassID kTreeNodeClass{0x6AC};
inline constexpr ClassID kButtonClass{0x607};

inline constexpr WidgetID kOkButton{0x602};
inline constexpr WidgetID kCancelButton{0x603};

// Equal numbers of different kinds are separate IDs: 0x1007 is a protocol here and a message
// below.
inline constexpr ProtocolID kListDataProtocol{0x637};
inline constexpr ProtocolID kTriStateProtocol{0x62B};
inline constexpr ProtocolID kTextProtocol{0x1007};
inline constexpr ProtocolID kTreeViewProtocol{0x66A};
inline constexpr ProtocolID kTreeNodeProtocol{0x66B};
inline constexpr ProtocolID kDocumentListProtocol{0xE01};

inline constexpr MessageID kSelectionChanged{0x775};
inline constexpr MessageID kTurnedOn{0x768};
inline constexpr MessageID kTurnedOff{0x767};
inline constexpr MessageID kTextChanged{0x1007};
inline constexpr MessageID kDocumentListChanged{0xE0A};

inline constexpr ActionID kSeparatorAction{1};
}  // namespace ids

}  // namespace vexo::host
