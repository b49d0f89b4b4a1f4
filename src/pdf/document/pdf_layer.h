#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"

namespace vexo::pdf {

// A layer of optional content: a private document with pages of its own,
// whose content is laid over the owner's pages of the same number inside
// marked content that names the layer. Fonts and images are the owner's.
class CPdfLayer : public CPdfDocument {
 public:
  explicit CPdfLayer(CPdfDocument* owner);
  ~CPdfLayer() override;

  CPdfFont* SetFont(const char* name) override;
  CPdfFont* SetFontWithSize(const char* name, float size, int code_page) override;
  CPdfFont* PreloadFont(const char* name) override;
  CPdfFont* PreloadFontKeepSize(const char* name, int ignored) override;
  int IgnoreValue(int ignored) override;
  int SetFontSize(float points) override;
  [[nodiscard]] float GetFontSize() const override;
  [[nodiscard]] float GetFontSizeTwipsAlias() const override;
  [[nodiscard]] long GetLineHeight() const override;
  [[nodiscard]] long GetLineHeightOf(int font_index) const override;
  [[nodiscard]] long GetAscentAtSize() const override;
  [[nodiscard]] long GetDescentAtSize() const override;
  [[nodiscard]] int GetFontCount() const override;
  int SetFontStyle(int code) override;
  [[nodiscard]] CPdfFont* GetCurrentFont() const override;
  [[nodiscard]] int GetCurrentFontIndex() const override;
  void SetCurrentFontIndex(int index) override;
  [[nodiscard]] float GetFontSizeTwips() const override;
  void SetFontSizeTwips(float size) override;
  [[nodiscard]] int GetStyleFlags() const override;
  void SetStyleFlags(int flags) override;
  [[nodiscard]] int GetCodePage() const override;
  int SetCodePage(int code_page) override;
  [[nodiscard]] CPdfFont* GetFont(int index) const override;
  PdfImageRecord* AddImage(const char* path) override;
  [[nodiscard]] int GetImageCount() const override;
  [[nodiscard]] PdfImageRecord* GetImage(int index) const override;
  [[nodiscard]] CPdfLayer* FindLayer(const std::string& name) override;

  void SetGroup(const char* name) {
    if (name != nullptr) group_ = name;
  }
  void SetParentName(const char* name) {
    if (name != nullptr) parent_name_ = name;
  }
  void SetDefaultState(int on) { default_state_ = on; }
  [[nodiscard]] int GetDefaultState() const { return default_state_; }
  void SetDesignIntent(int value) { design_intent_ = value; }
  [[nodiscard]] int GetDesignIntent() const { return design_intent_; }
  void SetLocked(int value) { locked_ = value; }
  [[nodiscard]] int IsLocked() const { return locked_; }
  void AddChild(CPdfLayer* layer) {
    if (layer != nullptr) children_.push_back(layer);
  }
  // The most layers on a path from a layer without a parent down to this
  // one, this one included.
  [[nodiscard]] int GetDepth() const { return depth_; }
  // The most layers on a path from this one down, this one included.
  [[nodiscard]] int GetHeight() const { return height_; }
  // Whether this layer lies below `layer`, or is it.
  [[nodiscard]] bool LiesWithin(const CPdfLayer* layer) const;
  [[nodiscard]] const std::string& GetPropertyName() const { return property_name_; }
  [[nodiscard]] const std::string& GetParentName() const { return parent_name_; }
  [[nodiscard]] const std::string& GetGroup() const { return group_; }
  [[nodiscard]] const std::string& GetName() const { return name_; }
  [[nodiscard]] PdfObjectId GetObjectNumber() const { return object_number_; }
  void SetObjectNumber(PdfObjectId id) { object_number_ = id; }
  [[nodiscard]] const std::vector<CPdfLayer*>& GetChildren() const { return children_; }
  // Whether the layer's page was written when it was finished: it then has
  // no pages, areas or writer's record of its own, only what the save reads.
  [[nodiscard]] bool IsSettled() const { return settled_ != nullptr; }

  // The optional-content-group object.
  int GetObjectText(std::string& out) const;
  // "/OC /name BDC", the layer's page and its children's, "EMC"; 0 when
  // neither the layer nor a child has that page. `marked` receives the
  // number of each layer whose marks the text holds.
  int GetMarkedContent(int page_number, std::string& out, std::vector<int>* marked = nullptr) const;
  int GetLayerOrder(std::string& out) const;

 private:
  friend class CPdfDocument;

  CPdfDocument* owner_;
  std::string parent_name_;
  std::string group_;
  int default_state_ = 1;
  std::vector<CPdfLayer*> children_;
  PdfObjectId object_number_;
  std::string name_;
  std::string property_name_;
  int design_intent_ = 0;
  int locked_ = 0;
  // This layer now lies `depth` deep; its children follow.
  void SetDepth(int depth);

  int depth_ = 1;
  int height_ = 1;
  CPdfLayer* parent_ = nullptr;
  int index_ = 0;  // among the owner's layers

  // What a settled layer keeps of its page 1, its only one.
  struct SettledPage {
    std::string content;
    std::vector<int> fonts, images;
    // The links that the page names, in its order, with their places set.
    std::vector<std::unique_ptr<PdfAnnotation>> annotations;
    std::vector<std::string> messages;
    int width = 0;  // of the page's section, for the owner's page that it makes
    int height = 0;
    int saved = 0;  // what writing the page answered
  };
  std::unique_ptr<SettledPage> settled_;
};

}  // namespace vexo::pdf
