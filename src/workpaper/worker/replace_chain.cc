#include "workpaper/worker/replace_chain.h"

#include <algorithm>

namespace vexo {

namespace {

// Replaces every occurrence in `text` and appends the result to `out`, up to
// what may still begin an occurrence; that stays in `text` unless `whole`.
void ReplaceInto(std::string& text, const std::string& token, const std::string& with, bool whole, std::string& out) {
  size_t from = 0;
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + token.size();
  }
  // Every place before the last token's length was searched in vain.
  size_t keep_from = text.size();
  if (!whole) keep_from = text.size() - std::min(text.size(), token.size() - 1);
  if (keep_from < from) keep_from = from;
  out.append(text, from, keep_from - from);
  text.erase(0, keep_from);
}

}  // namespace

CReplaceChain::CReplaceChain(std::vector<std::pair<std::string, std::string>> passes) {
  for (auto& [token, with] : passes) {
    if (!token.empty()) passes_.push_back(Pass{std::move(token), std::move(with), std::string()});
  }
}

std::string CReplaceChain::Push(std::string_view piece) {
  std::string text(piece);
  for (Pass& pass : passes_) {
    pass.held += text;
    text.clear();
    ReplaceInto(pass.held, pass.token, pass.with, false, text);
  }
  return text;
}

std::string CReplaceChain::Finish() {
  std::string text;
  for (Pass& pass : passes_) {
    pass.held += text;
    text.clear();
    ReplaceInto(pass.held, pass.token, pass.with, true, text);
  }
  return text;
}

}  // namespace vexo
