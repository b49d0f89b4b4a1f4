#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/expression/expression_evaluator.h"
#include "model/expression/variable_value_callback.h"

namespace vexo {

// The built tokens of the expressions that one owner evaluates again and again
// (a field's content for every hit), kept by their three lists so that each
// distinct expression is read once. Only an expression whose lists build is
// kept: one that does not is built anew by each caller, which reports it where
// it is used. At most kMaxEntries distinct expressions are kept; past that the
// table starts over.
class CExpressionCache {
 public:
  static constexpr std::size_t kMaxEntries = 4096;

  // An evaluator lent out of the cache, or one built afresh: it goes back to
  // the cache when the lease ends, once its tokens were built. A nested
  // evaluation of the same expression while it is lent builds its own.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    // True when the evaluator's tokens are built; else the caller builds them
    // with Evaluate and calls MarkBuilt when that succeeded.
    [[nodiscard]] bool built() const { return built_; }
    void MarkBuilt() { built_ = true; }
    [[nodiscard]] CExpressionEvaluator& evaluator() { return *evaluator_; }

   private:
    friend class CExpressionCache;
    Lease(CExpressionCache& cache, std::string_view text, std::string_view symbols, std::string_view values);

    CExpressionCache& cache_;
    std::string_view text_;
    std::string_view symbols_;
    std::string_view values_;
    std::unique_ptr<CExpressionEvaluator> evaluator_;
    // The entry it was lent from, while the table has not started over.
    std::unique_ptr<CExpressionEvaluator>* slot_ = nullptr;
    uint64_t start_ = 0;
    bool built_ = false;
  };

  // The callback is not owned and may be null; every evaluator is made with it.
  CExpressionCache(int32_t script_context_code, CVariableValueCallBack* callback)
      : script_context_code_(script_context_code), callback_(callback) {}

  // The views must outlive the lease.
  [[nodiscard]] Lease Take(std::string_view text, std::string_view symbols, std::string_view values) {
    return Lease(*this, text, symbols, values);
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Key {
    std::string text;
    std::string symbols;
    std::string values;
  };
  struct KeyView {
    std::string_view text;
    std::string_view symbols;
    std::string_view values;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& key) const;
    std::size_t operator()(const Key& key) const { return (*this)(KeyView{key.text, key.symbols, key.values}); }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView View(const Key& key) { return {key.text, key.symbols, key.values}; }
    static KeyView View(const KeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const KeyView x = View(a);
      const KeyView y = View(b);
      return x.text == y.text && x.symbols == y.symbols && x.values == y.values;
    }
  };

  // The entry's slot, or null when the expression is not kept.
  std::unique_ptr<CExpressionEvaluator>* Find(const KeyView& key);
  void GiveBack(const Lease& lease, std::unique_ptr<CExpressionEvaluator> evaluator);

  int32_t script_context_code_;
  CVariableValueCallBack* callback_;
  // An entry whose evaluator is lent out holds null until it comes back.
  std::unordered_map<Key, std::unique_ptr<CExpressionEvaluator>, KeyHash, KeyEqual> entries_;
  uint64_t start_ = 0;  // counts the times the table started over
};

}  // namespace vexo
