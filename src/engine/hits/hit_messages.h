#pragma once

#include <cstdint>

#include "engine/hits/hit_executor.h"
#include "engine/run/data_pool.h"
#include "foundation/string_ex.h"
#include "workpaper/addons/error_object.h"

namespace vexo::engine {

// Message sources of the work-paper execution.
constexpr int32_t kSourceHitPreparation = 18;
constexpr int32_t kSourceFields = 20;
constexpr int32_t kSourceHit = 21;
constexpr int32_t kSourceWorkPaper = 37;
constexpr int32_t kSourceFieldStep = 38;

// The pool for message groups, or null when the run keeps no messages.
inline CDataPool* MessagePool(CDataPool& pool) { return pool.KeepsMessages() ? &pool : nullptr; }

// "Wert='%s'".
inline CStringEx ValueText(const CStringEx& value) { return "Wert='" + value + "'"; }

template <class Step>
bool CHitExecutor::Guarded(const char* keyword, Step step) {
  try {
    return step();
  } catch (int32_t code) {
    ReportFormatWorkerError(keyword, code);
  } catch (const CErrorObject& error) {
    ReportErrorObject(keyword, error);
  } catch (const CStringEx& text) {
    ReportErrorText(keyword, text);
  } catch (const std::string& text) {
    ReportErrorText(keyword, text);
  } catch (const char* text) {
    ReportErrorText(keyword, text != nullptr ? CStringEx(text) : CStringEx());
  } catch (...) {
    ReportErrorText(keyword, "");
  }
  return false;
}

}  // namespace vexo::engine
