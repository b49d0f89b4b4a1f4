#include "model/expression/expression_cache.h"

#include <functional>
#include <utility>

namespace vexo {

std::size_t CExpressionCache::KeyHash::operator()(const KeyView& key) const {
  const std::hash<std::string_view> hash;
  std::size_t seed = hash(key.text);
  for (const std::string_view part : {key.symbols, key.values}) {
    seed ^= hash(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

CExpressionCache::Lease::Lease(CExpressionCache& cache, std::string_view text, std::string_view symbols,
                               std::string_view values)
    : cache_(cache), text_(text), symbols_(symbols), values_(values), start_(cache.start_) {
  slot_ = cache_.Find(KeyView{text_, symbols_, values_});
  if (slot_ != nullptr) evaluator_ = std::move(*slot_);
  built_ = evaluator_ != nullptr;
  if (!built_) evaluator_ = std::make_unique<CExpressionEvaluator>(cache_.script_context_code_, cache_.callback_);
}

CExpressionCache::Lease::~Lease() {
  if (built_) cache_.GiveBack(*this, std::move(evaluator_));
}

std::unique_ptr<CExpressionEvaluator>* CExpressionCache::Find(const KeyView& key) {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void CExpressionCache::GiveBack(const Lease& lease, std::unique_ptr<CExpressionEvaluator> evaluator) {
  // A nested evaluation may have put its own back meanwhile; either serves.
  if (lease.slot_ != nullptr && lease.start_ == start_) {
    *lease.slot_ = std::move(evaluator);
    return;
  }
  const KeyView key{lease.text_, lease.symbols_, lease.values_};
  if (std::unique_ptr<CExpressionEvaluator>* slot = Find(key)) {
    *slot = std::move(evaluator);
    return;
  }
  if (entries_.size() >= kMaxEntries) {
    entries_.clear();
    ++start_;
  }
  entries_.emplace(Key{std::string(key.text), std::string(key.symbols), std::string(key.values)}, std::move(evaluator));
}

}  // namespace vexo
