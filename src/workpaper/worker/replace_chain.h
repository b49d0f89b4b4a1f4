#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo {

// Pass after pass, every occurrence of each pass's token replaced as
// `ReplaceAll` replaces it over a whole text, for a text that comes in
// pieces. Each pass holds back the last bytes that may begin an occurrence
// which the next piece completes, so a token that spans two pieces is
// replaced as if the text had come whole.
class CReplaceChain {
 public:
  // Each pair is a token and its replacement; empty tokens replace nothing.
  explicit CReplaceChain(std::vector<std::pair<std::string, std::string>> passes);

  // The text of `piece` and those before it that no later piece can change.
  [[nodiscard]] std::string Push(std::string_view piece);
  // What was held back, once no piece follows.
  [[nodiscard]] std::string Finish();

 private:
  struct Pass {
    std::string token;
    std::string with;
    std::string held;  // may begin an occurrence
  };
  std::vector<Pass> passes_;
};

}  // namespace vexo
