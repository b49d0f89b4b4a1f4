// Layers in a merged file: the document's optional-content groups, the pages
// of a file attached on a layer, and the catalog's optional-content
// properties.
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

namespace {

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

// /Length counts only the data, not the line break before endstream: "EMC\n" gives /Length 4.
std::string PlainStream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

// Writes the layer's optional-content group at most once per file. layer_objects_ is keyed by the
// layer's address, so later calls for the same object find the entry and add nothing.
int CPdfFile::AppendLayerObject(CPdfLayer& layer) {
  if (const auto found = layer_objects_.find(&layer); found != layer_objects_.end()) return 1;
  // The output is encrypted as a whole, so the name goes in as it is.
  std::string body = "<< /Type /OCG ";
  if (layer.GetDesignIntent() == 1) body += "/Intent /Design ";
  body += "/Name (" + EscapePdfString(layer.GetName()) + ") >>";
  const int32_t number = AppendObject(body);
  layer.SetObjectNumber({number});
  layer_objects_[&layer] = number;
  return 1;
}

// Lists the layer in the /Properties of a resource text that the caller holds, and returns the
// name, slash included, that content must use after /OC. Nothing is stored here; the caller puts
// the text back into its page.
std::optional<std::string> CPdfFile::AddPropertyEntry(std::string& resources, CPdfLayer& layer) {
  if (!AppendLayerObject(layer)) return std::nullopt;
  const std::string reference = Reference(layer_objects_.at(&layer));
  std::string properties;
  if (FindDictKey(resources, "/Properties") &&
      !GetDictionaryEntry(resources, "/Properties", "<<", ">>", true, properties)) {
    return std::nullopt;
  }
  // The entry comes back without its brackets, so they are put round it again before it is
  // searched or edited.
  properties = "<<" + properties + ">>";
  const std::string own = "/" + layer.GetPropertyName();
  std::string name = own;
  // Tries the layer's own name, then name_1, name_2 and so on. A name that already leads to this
  // very group is reused, so a second call adds no duplicate; a name taken by anything else is
  // passed over.
  for (int n = 1;; ++n) {
    const auto span = FindValueSpan(properties, name);
    if (!span) break;
    if (properties.substr(span->first, span->second - span->first) == reference) return name;  // listed already
    name = own + "_" + std::to_string(n);
  }
  if (!SetDictionaryValue(properties, name, reference) || !SetDictionaryValue(resources, "/Properties", properties)) {
    return std::nullopt;
  }
  return name;
}

// The page gets a flattened resource dictionary of its own, so the new name does not reach other
// pages that inherit the same resources. The page is replaced only after every edit has worked.
std::optional<std::string> CPdfFile::AddLayerResource(int32_t page_object, CPdfLayer& layer) {
  auto text = GetObjectText(page_object);
  auto resources = FlatResources(page_object);
  if (!text || !resources) return std::nullopt;
  auto name = AddPropertyEntry(*resources, layer);
  if (!name || !SetDictionaryValue(*text, "/Resources", *resources)) return std::nullopt;
  ReplaceObject(page_object, std::move(*text));
  return name;
}

std::pair<int32_t, int32_t> CPdfFile::LayerStreams(const std::string& property) {
  auto& marks = layer_marks_[property];
  // A pair that the lookup has just created holds zeros, which means not written yet. Afterwards
  // all pages that use the same property name share the two streams.
  if (marks.first <= 0) {
    marks.first = AppendObject(PlainStream("/OC " + property + " BDC\n"));
    marks.second = AppendObject(PlainStream("EMC\n"));
  }
  return marks;
}

int CPdfFile::WrapPageInLayer(int32_t page_object, CPdfLayer& layer) {
  const auto references = ContentReferences(page_object);
  if (!references) return 0;
  const auto name = AddLayerResource(page_object, layer);
  if (!name) return 0;
  const auto [begin, end] = LayerStreams(*name);
  // With content 7 and marks 20 and 21 the page gets [ 20 0 R 7 0 R 21 0 R ]. The name must be in
  // the page's resources first, since the opening mark refers to it.
  return SetContentReferences(page_object, Reference(begin) + " " + *references + " " + Reference(end));
}

int CPdfFile::WrapPagesInLayer() {
  if (layer_ == nullptr) return 1;
  for (const auto& [index, page] : pages_) {
    if (!WrapPageInLayer(page.object_number, *layer_)) return 0;
  }
  return 1;
}

// Takes the inside of an /OCProperties dictionary, without its brackets. The catalog is replaced
// only once all lists are joined, so a failure leaves it as it was.
int CPdfFile::MergeOCProperties(const std::string& properties) {
  if (properties.empty()) return 1;
  auto catalog = GetObjectText(root_object_);
  if (!catalog) return 0;
  std::string own;
  if (!GetDictionaryEntry(*catalog, "/OCProperties", "<<", ">>", true, own)) return 0;
  if (own.empty()) {
    if (!SetDictionaryValue(*catalog, "/OCProperties", "<< " + properties + " >>")) return 0;
    ReplaceObject(root_object_, std::move(*catalog));
    return 1;
  }
  // The document's groups come first in each list of the file's: the groups,
  // and the default configuration's order, states, locks and radio groups.
  const std::string ours = "<<" + properties + ">>";
  std::string merged = "<<" + own + ">>";
  // Ours [5 0 R] and theirs [2 0 R] become [ 5 0 R 2 0 R ]. When ours is empty, the file's entry
  // is not touched.
  auto join = [&](std::string& into, const std::string& from, const char* key) {
    std::string theirs;
    std::string mine;
    if (!GetDictionaryEntry(from, key, "[", "]", true, mine)) return false;
    if (mine.empty()) return true;
    if (!GetDictionaryEntry(into, key, "[", "]", true, theirs)) return false;
    return SetDictionaryValue(into, key, "[ " + mine + " " + theirs + " ]");
  };
  if (!join(merged, ours, "/OCGs")) return 0;
  std::string our_default;
  std::string their_default;
  if (!GetDictionaryEntry(ours, "/D", "<<", ">>", true, our_default) ||
      !GetDictionaryEntry(merged, "/D", "<<", ">>", true, their_default)) {
    return 0;
  }
  our_default = "<<" + our_default + ">>";
  their_default = "<<" + their_default + ">>";
  // Only these lists of the default configuration are joined; for other keys in /D the file's own
  // values stay.
  for (const char* key : {"/Order", "/ON", "/OFF", "/Locked", "/RBGroups"}) {
    if (!join(their_default, our_default, key)) return 0;
  }
  if (!SetDictionaryValue(merged, "/D", their_default) || !SetDictionaryValue(*catalog, "/OCProperties", merged)) {
    return 0;
  }
  ReplaceObject(root_object_, std::move(*catalog));
  return 1;
}

}  // namespace vexo::pdf
