#pragma once

namespace vexo {

// The polymorphic root of module objects, model items and format workers.
class CSyncEngineBase {
 public:
  CSyncEngineBase() = default;
  CSyncEngineBase(const CSyncEngineBase&) = default;
  CSyncEngineBase& operator=(const CSyncEngineBase&) = default;
  virtual ~CSyncEngineBase() = default;
};

}  // namespace vexo
