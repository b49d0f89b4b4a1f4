#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vexo {

// Where a wrapper's row stands in the panel's tree: a short text that every
// listing writes into every wrapper, so it is kept in the wrapper itself
// unless it is longer than a tree of four levels below the root needs.
class CClientAddress {
 public:
  CClientAddress() = default;
  CClientAddress(const CClientAddress& other) { *this = other.view(); }
  CClientAddress& operator=(const CClientAddress& other) {
    if (this != &other) *this = other.view();
    return *this;
  }
  CClientAddress& operator=(std::string_view text) {
    if (text.size() <= kInline) {
      // The text may be this address's own: copied before the spill goes.
      std::copy(text.begin(), text.end(), inline_);
      inline_[text.size()] = '\0';
      size_ = static_cast<unsigned char>(text.size());
      spill_.reset();
    } else if (spill_ != nullptr) {
      spill_->assign(text);
    } else {
      spill_ = std::make_unique<std::string>(text);
    }
    return *this;
  }
  CClientAddress& operator=(const std::string& text) { return *this = std::string_view(text); }
  CClientAddress& operator=(const char* text) { return *this = std::string_view(text); }

  [[nodiscard]] std::string_view view() const {
    return spill_ != nullptr ? std::string_view(*spill_) : std::string_view(inline_, size_);
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] const char* c_str() const { return spill_ != nullptr ? spill_->c_str() : inline_; }
  [[nodiscard]] bool empty() const { return view().empty(); }

  friend bool operator==(const CClientAddress& address, std::string_view text) { return address.view() == text; }

 private:
  static constexpr size_t kInline = 38;
  char inline_[kInline + 1] = {};
  unsigned char size_ = 0;
  std::unique_ptr<std::string> spill_;  // a longer text
};

}  // namespace vexo
