#pragma once

#include <cstdint>

#include "foundation/string_ex.h"

namespace vexo {

// One message record: an error code, the message type and source given at
// construction, and six texts, empty until set.
class COutEntry {
 public:
  COutEntry(int32_t type, int32_t source) : type(type), source(source) {}

  int32_t error_code = 0;
  int32_t type;
  int32_t source;
  CStringEx module;
  CStringEx entity;
  CStringEx work_paper;
  CStringEx keyword;
  CStringEx text;
  CStringEx description;
};

// Receives message records; the record stays owned by the caller.
class CExecutionListener {
 public:
  virtual ~CExecutionListener() = default;
  virtual void OnMessage(int32_t kind, const COutEntry& entry) = 0;
};

}  // namespace vexo
