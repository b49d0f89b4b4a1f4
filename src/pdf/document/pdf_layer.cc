/*
 * Gives a layer its fonts and images by forwarding those calls to the owning document, so a font,
 * size or style set through a layer changes the owner's current state as well. The rest works on
 * the tree of layers: lookup and depth follow the child and parent pointers, and three writers
 * turn a layer into PDF text. Those writers replace what their output string held, and the object
 * number must be set before the group object or the order entry is written.
 */
#include "pdf/document/pdf_layer.h"

#include "pdf/writer/annotation.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"

namespace vexo::pdf {

// The pointer is kept without ownership and followed untested by the forwarding methods, so the
// owner must be non-null and still alive whenever they are called.
CPdfLayer::CPdfLayer(CPdfDocument* owner) : owner_(owner) {}
CPdfLayer::~CPdfLayer() = default;

CPdfFont* CPdfLayer::SetFont(const char* name) { return owner_->SetFont(name); }
CPdfFont* CPdfLayer::SetFontWithSize(const char* name, float size, int code_page) {
  return owner_->SetFontWithSize(name, size, code_page);
}
CPdfFont* CPdfLayer::PreloadFont(const char* name) { return owner_->PreloadFont(name); }
CPdfFont* CPdfLayer::PreloadFontKeepSize(const char* name, int ignored) {
  return owner_->PreloadFontKeepSize(name, ignored);
}
int CPdfLayer::IgnoreValue(int ignored) { return owner_->IgnoreValue(ignored); }
int CPdfLayer::SetFontSize(float points) { return owner_->SetFontSize(points); }
float CPdfLayer::GetFontSize() const { return owner_->GetFontSize(); }
float CPdfLayer::GetFontSizeTwipsAlias() const { return owner_->GetFontSizeTwipsAlias(); }
long CPdfLayer::GetLineHeight() const { return owner_->GetLineHeight(); }
long CPdfLayer::GetLineHeightOf(int font_index) const { return owner_->GetLineHeightOf(font_index); }
long CPdfLayer::GetAscentAtSize() const { return owner_->GetAscentAtSize(); }
long CPdfLayer::GetDescentAtSize() const { return owner_->GetDescentAtSize(); }
int CPdfLayer::GetFontCount() const { return owner_->GetFontCount(); }
int CPdfLayer::SetFontStyle(int code) { return owner_->SetFontStyle(code); }
CPdfFont* CPdfLayer::GetCurrentFont() const { return owner_->GetCurrentFont(); }
int CPdfLayer::GetCurrentFontIndex() const { return owner_->GetCurrentFontIndex(); }
void CPdfLayer::SetCurrentFontIndex(int index) { owner_->SetCurrentFontIndex(index); }
float CPdfLayer::GetFontSizeTwips() const { return owner_->GetFontSizeTwips(); }
void CPdfLayer::SetFontSizeTwips(float size) { owner_->SetFontSizeTwips(size); }
int CPdfLayer::GetStyleFlags() const { return owner_->GetStyleFlags(); }
void CPdfLayer::SetStyleFlags(int flags) { owner_->SetStyleFlags(flags); }
int CPdfLayer::GetCodePage() const { return owner_->GetCodePage(); }
int CPdfLayer::SetCodePage(int code_page) { return owner_->SetCodePage(code_page); }
CPdfFont* CPdfLayer::GetFont(int index) const { return owner_->GetFont(index); }
PdfImageRecord* CPdfLayer::AddImage(const char* path) { return owner_->AddImage(path); }
int CPdfLayer::GetImageCount() const { return owner_->GetImageCount(); }
PdfImageRecord* CPdfLayer::GetImage(int index) const { return owner_->GetImage(index); }

// Searches depth first, the layer itself before its children, so of several layers with the same
// name the first in that order is returned.
CPdfLayer* CPdfLayer::FindLayer(const std::string& name) {
  if (name == name_) return this;
  for (CPdfLayer* child : children_) {
    if (CPdfLayer* found = child->FindLayer(name)) return found;
  }
  return nullptr;
}

// Climbs the parent links from this layer, which counts as within itself. A null argument gives
// false, since the loop ends before it would compare null.
bool CPdfLayer::LiesWithin(const CPdfLayer* layer) const {
  for (const CPdfLayer* up = this; up != nullptr; up = up->parent_) {
    if (up == layer) return true;
  }
  return false;
}

// Depths below follow from this one: a call with 3 gives the children 4 and their children 5.
// Heights and parent links stay as they were.
void CPdfLayer::SetDepth(int depth) {
  depth_ = depth;
  for (CPdfLayer* child : children_) child->SetDepth(depth + 1);
}

int CPdfLayer::GetObjectText(std::string& out) const {
  out = PdfFormat("%ld 0 obj << /Type /OCG ", static_cast<long>(object_number_.number));
  if (design_intent_ == 1) out += "/Intent /Design ";
  out += "/Name (";
  std::string bytes = name_;
  // Encryption must come before escaping: encrypted bytes can contain parentheses or backslashes,
  // which would otherwise break the literal string.
  if (!bytes.empty()) EncryptIfNeeded(owner_->GetWriterContext(), bytes, object_number_.number);
  out += EscapePdfString(bytes);
  out += ")>> endobj\n";
  return 1;
}

int CPdfLayer::GetMarkedContent(int page_number, std::string& out, std::vector<int>* marked) const {
  out.clear();
  std::string inner;
  bool any = false;
  // A settled layer answers from its kept content for page 1 alone; for other pages only its
  // children can add something.
  if (settled_ != nullptr) {
    if (page_number == 1) {
      inner += settled_->content;
      any = true;
    }
  } else if (const CPdfPage* page = GetPage(page_number)) {
    inner += page->GetContent();
    any = true;
  }
  inner += "\n";
  // A child's content is kept inside this layer's marks even on pages that
  // this layer itself does not have.
  for (const CPdfLayer* child : children_) {
    std::string text;
    if (child->GetMarkedContent(page_number, text, marked)) {
      inner += text;
      any = true;
    }
  }
  if (!any) return 0;
  out = "/OC /" + property_name_ + " BDC\n" + inner + "\nEMC\n";
  // Children have added their indexes by now, so a layer 2 around a child 5 yields 5, then 2.
  if (marked != nullptr) marked->push_back(index_);
  return 1;
}

// A layer's children follow its reference in brackets: object 7 with children 8 and 9 gives "7 0 R
// [ 8 0 R 9 0 R ] ".
int CPdfLayer::GetLayerOrder(std::string& out) const {
  out = PdfFormat("%ld 0 R ", static_cast<long>(object_number_.number));
  if (!children_.empty()) {
    out += "[ ";
    for (const CPdfLayer* child : children_) {
      std::string text;
      child->GetLayerOrder(text);
      out += text;
    }
    out += "] ";
  }
  return 1;
}

}  // namespace vexo::pdf
