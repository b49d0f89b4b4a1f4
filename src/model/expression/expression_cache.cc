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
    : cache_(cache), text_(text), symbols_(symbols), values_(values) {
  evaluator_ = cache_.Borrow(KeyView{text_, symbols_, values_});
  built_ = evaluator_ != nullptr;
  if (!built_) evaluator_ = std::make_unique<CExpressionEvaluator>(cache_.script_context_code_, cache_.callback_);
}

CExpressionCache::Lease::~Lease() {
  if (built_) cache_.GiveBack(KeyView{text_, symbols_, values_}, std::move(evaluator_));
}

std::unique_ptr<CExpressionEvaluator> CExpressionCache::Borrow(const KeyView& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  return std::move(found->second);
}

void CExpressionCache::GiveBack(const KeyView& key, std::unique_ptr<CExpressionEvaluator> evaluator) {
  auto found = entries_.find(key);
  if (found != entries_.end()) {
    // A nested evaluation may have put its own back meanwhile; either serves.
    found->second = std::move(evaluator);
    return;
  }
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_.emplace(Key{std::string(key.text), std::string(key.symbols), std::string(key.values)}, std::move(evaluator));
}

}  // namespace vexo
