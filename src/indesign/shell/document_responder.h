#pragma once

#include <string>
#include <vector>

#include "platform/host/host_services.h"

namespace vexo {

// The service "XML Database Connector Service" (implementation 0xE431E): the
// six document and story signals whose responder it offers.
class CResponderServiceProvider : public host::CServiceProvider {
 public:
  using host::CServiceProvider::CServiceProvider;
  [[nodiscard]] std::string GetName() const override;
  [[nodiscard]] host::MessageID GetDefaultServiceID() const override;
  [[nodiscard]] std::vector<host::MessageID> GetServiceIDs() const override;
};

// Attaches the document observers of a new or opened document and of a new
// story, and detaches them before a document closes and before a story goes
// (implementation 0xE431D).
class CDocumentResponder : public host::CResponder {
 public:
  using host::CResponder::CResponder;
  void Respond(const host::CSignalData& signal) override;
};

}  // namespace vexo
