#pragma once

#include <cstdint>

#include "indesign/resources/plug_in_ids.h"
#include "platform/host/host_services.h"

namespace vexo {

// Attached to a tree view or one of its rows; hears nothing it acts on. The
// host attaches each view and row observer it finds, so the plug-in's trees
// carry one.
template <uint32_t kProtocol>
class CSilentWidgetObserver : public host::CObserver {
 public:
  using host::CObserver::CObserver;
  void AutoAttach() override {
    if (auto* widget = dynamic_cast<host::CWidget*>(GetOwner())) {
      widget->GetSubject().AttachObserver(this, host::ProtocolID{kProtocol});
    }
  }
  void AutoDetach() override {
    if (auto* widget = dynamic_cast<host::CWidget*>(GetOwner())) {
      widget->GetSubject().DetachObserver(this, host::ProtocolID{kProtocol});
    }
  }
  void Update(host::MessageID, host::CSubject*, host::ProtocolID, void*) override {}
};
using CSilentTreeViewObserver = CSilentWidgetObserver<0x66A>;
using CSilentTreeNodeObserver = CSilentWidgetObserver<0x66B>;

// Every event of a row goes to the host's stock tree-node handler of the row.
class CTreeRowEventForwarder : public host::CEventHandler {
 public:
  using host::CEventHandler::CEventHandler;
  bool LButtonDn() override {
    return Forward([](host::CEventHandler& h) { return h.LButtonDn(); });
  }
  bool LButtonUp() override {
    return Forward([](host::CEventHandler& h) { return h.LButtonUp(); });
  }
  bool ButtonDblClk() override {
    return Forward([](host::CEventHandler& h) { return h.ButtonDblClk(); });
  }
  bool KeyDown(int32_t key) override {
    return Forward([key](host::CEventHandler& h) { return h.KeyDown(key); });
  }

 private:
  template <class Call>
  bool Forward(Call call) {
    auto* stock = GetOwner()->FindAs<host::CEventHandler>(ids::kStockTreeNodeHandlerInterface);
    return stock != nullptr && stock != this && call(*stock);
  }
};

}  // namespace vexo
