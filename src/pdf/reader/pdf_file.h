#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/pdf_text_operators.h"

namespace vexo::pdf {

class CPdfDocument;
class CPdfFile;
class CPdfFont;
class CPdfImportedFont;
class CPdfLayer;
class CPdfPage;
struct PdfImageRecord;
struct PdfWriterContext;

// One page of an opened file.
struct CPdfFilePage {
  int32_t object_number = -1;
  int64_t offset = -1;
  std::map<std::string, int32_t> font_names;  // resource name -> font object
  std::vector<std::u16string> page_texts;
};

// One object of an opened file, held as its text (head through "endobj"),
// with the objects reached from it through keys.
class CPdfFileObject {
 public:
  explicit CPdfFileObject(CPdfFile* owner) : owner_(owner) {}

  int Load(int32_t object_number);
  // The object that the key refers to, loaded on first use and kept.
  CPdfFileObject* GetChild(const std::string& key);
  // The integer behind the key; -1 when absent or not a number.
  [[nodiscard]] int64_t GetInteger(std::string_view key) const;
  bool GetEntry(std::string_view key, std::string_view opening, std::string_view closing, std::string& out) const;
  void ClearChildren() { children_.clear(); }

  [[nodiscard]] const std::string& text() const { return text_; }
  std::string& text() { return text_; }

 private:
  std::map<std::string, std::unique_ptr<CPdfFileObject>> children_;
  std::string text_;
  CPdfFile* owner_;
};

// One form field or widget of an opened file.
struct CPdfFileField {
  virtual ~CPdfFileField() = default;
  int kind = -1;     // 0 text, 1 radio button, 2 check box, 3 push button
  std::string type;  // the "/FT" name, as inherited
  int changed = 0;
  std::optional<std::string> value;  // text as UTF-8 with CR line breaks; buttons: a state name with "/"
  int32_t object_number = -1;
  int32_t generation = -1;
  std::string default_appearance;
  std::array<float, 3> background{-1, -1, -1};
  std::array<float, 3> border{-1, -1, -1};
  std::string appearance;  // the "/AP" dictionary's contents
  std::string font_name;
  int font_key = -1;
  int font_size = 0;
  int max_length = -1;
  std::string name;
  std::string own_name;  // the field's own part of the name, "/T"
  int renamed = 0;       // "/T" is written back
  std::vector<std::string> kid_names;
  int quadding = 0;
  float border_width = 1.0F;
  int32_t appearance_object = -1;
  int32_t appearance_generation = -1;
  int flags = 0;
  std::string on_state;
  std::string off_state;
  int page_number = -1;
  CPdfFile* file = nullptr;
  CPdfFileField* parent = nullptr;
  std::array<float, 4> rect{-1, -1, -1, -1};  // left, top, bottom, right
};

// Why a file could not be opened.
enum class PdfLoadError {
  kNone,
  kNoSuchFile,
  kUnreadable,
  kNoEndMarker,
  kBadStartXref,
  kCrossReferenceStream,
  kHybridFile,
  kBadCrossReference,
  kPrevCycle,
  kNoCatalog,
  kBadPageTree,
  kUnsupportedEncryption,
  kAesEncryption,
  kWrongPassword,
  kBadObject,
  kFieldCycle,
  kEmptyFile,
  kFieldTreeTooDeep,
};

[[nodiscard]] const char* DescribeLoadError(PdfLoadError error);

// How the content of a page reads.
enum class PageContent { kDecodable, kUndecodable, kTooLarge };
[[nodiscard]] const char* DescribePageContent(PageContent content);

// An existing PDF file taken into a document: its bytes stay in memory and
// objects are read as text at the offsets of its cross-reference tables.
// Classic cross-reference tables and the standard security handler with RC4
// (revisions 2 and 3) are read; cross-reference streams, object streams and
// other encryption are refused.
class CPdfFile {
 public:
  explicit CPdfFile(CPdfDocument* document = nullptr);
  ~CPdfFile();
  CPdfFile(const CPdfFile&) = delete;
  CPdfFile& operator=(const CPdfFile&) = delete;

  // Opens the file at `path`, decrypting it with the open password.
  int Load(const std::string& path);
  // The same on bytes in memory.
  int LoadBytes(std::string bytes, const std::string& name = {});
  [[nodiscard]] PdfLoadError GetLoadError() const { return load_error_; }

  void SetOpenPassword(std::string password) { open_password_ = std::move(password); }
  [[nodiscard]] const std::string& GetOpenPassword() const { return open_password_; }
  void SetPlacement(int placement) { placement_ = placement; }
  [[nodiscard]] int GetPlacement() const { return placement_; }
  void SetLayer(CPdfLayer* layer) { layer_ = layer; }
  [[nodiscard]] CPdfLayer* GetLayer() const { return layer_; }
  [[nodiscard]] const std::string& GetFileName() const { return file_name_; }

  // Whether the content of a page can be decoded, as laying it over another
  // page needs. One stream is copied as it is stored; several are joined
  // decoded, and then take at most 256 MB.
  static constexpr size_t kJoinedContentLimit = size_t{256} << 20;
  [[nodiscard]] PageContent CheckPageContent(int index) const;
  [[nodiscard]] bool CanDecodePage(int index) const { return CheckPageContent(index) == PageContent::kDecodable; }
  // A content stream of the page whose data are damaged under filters that
  // are read here is written anew as far as it decodes: readers show no
  // more of it, and a checker no longer finds it broken. A filter that is
  // not read here is left as it is, for readers that know it. Returns the
  // number of streams written anew.
  int MendDamagedContent(int index);
  // The damaged content streams of a page, by object number, each with what
  // its data decode to up to the fault.
  [[nodiscard]] std::vector<std::pair<int32_t, std::string>> DamagedContent(int index) const;

  // Pages in page-tree order.
  [[nodiscard]] int GetPageCount() const { return static_cast<int>(pages_.size()); }
  [[nodiscard]] const CPdfFilePage* GetPage(int index) const;
  // The media box of a page (from 0) in points: left, bottom, right, top;
  // nullopt when the page gives none that can be read.
  [[nodiscard]] std::optional<std::array<double, 4>> GetPageMediaBox(int index) const;
  // Page texts are not recorded: 0 and nothing.
  [[nodiscard]] int GetPageTextCount(int page) const;
  [[nodiscard]] const std::u16string* GetPageText(int page, int n) const;

  // Reading objects.
  [[nodiscard]] int64_t GetObjectOffset(int32_t object_number) const;
  int ReadObject(int64_t offset, std::string& out) const;
  [[nodiscard]] std::optional<std::string> CopyObject(int64_t offset) const;
  std::unique_ptr<CPdfFileObject> LoadObject(int32_t object_number);

  // Reading values.
  [[nodiscard]] std::optional<std::string> CopyDictionaryAt(int64_t offset) const;
  [[nodiscard]] static std::optional<std::string> CopyKeyDictionary(std::string_view text, std::string_view key);
  [[nodiscard]] std::optional<std::string> CopyTrailerAt(size_t& position) const;
  // The contents between an opening delimiter at `start` (white space
  // skipped) and its matching closing one.
  static bool ExtractBalanced(std::string_view text, size_t start, std::string_view opening, std::string_view closing,
                              std::string& out);
  [[nodiscard]] static std::optional<std::string> CopyBalanced(std::string_view text, size_t start,
                                                               std::string_view opening, std::string_view closing);
  [[nodiscard]] static std::optional<std::string> CopyKeyBalanced(std::string_view text, std::string_view key,
                                                                  std::string_view opening, std::string_view closing);
  // The contents of the value behind the key, following a reference when
  // asked to; true with an empty output when the key is absent.
  bool GetDictionaryEntry(std::string_view text, std::string_view key, std::string_view opening,
                          std::string_view closing, bool follow_references, std::string& out) const;
  static void SkipWhitespace(std::string_view text, size_t& position);
  [[nodiscard]] int64_t GetInheritedInteger(int32_t object_number, std::string_view key) const;
  [[nodiscard]] std::optional<std::string> GetInheritedString(int32_t object_number, std::string_view key) const;
  int ResolveKeyPath(int32_t object_number, std::string_view path, int32_t& object, size_t& position) const;

  // Cross-reference sections, linearization, streams.
  int ReadXrefSection(std::string_view section, int64_t section_offset);
  // 0 when the dictionary is damaged (an "/H" array of over four numbers).
  int ReadLinearization(int32_t object_number, int64_t offset);
  // Decoded data of the streams named by a list of references.
  int ReadContentStreams(std::string_view references, std::vector<std::string>& out) const;
  // The decoded data of the stream object that starts at `offset`, and the
  // size it decodes to; its data as stored, with its filters.
  [[nodiscard]] std::optional<std::string> ReadStreamData(int64_t offset) const;
  [[nodiscard]] std::optional<size_t> MeasureStreamAt(int64_t offset) const;
  [[nodiscard]] std::optional<std::pair<std::string, std::vector<std::string>>> StoredStream(int64_t offset) const;
  [[nodiscard]] std::optional<std::pair<std::string, std::vector<std::string>>> StoredStreamOf(
      std::string_view object) const;

  // Edits. An edited object keeps its place in the output; new objects
  // follow the file's own bytes. Offsets are worked out once, by GetOutput.
  [[nodiscard]] std::optional<std::string> GetObjectText(int32_t object_number) const;
  void ReplaceObject(int32_t object_number, std::string text);
  // An object of the file or one added: not a free one.
  [[nodiscard]] bool HasObject(int32_t object_number) const;
  // A new object from its value (and stream); gives its number.
  int32_t AppendObject(std::string_view body);
  void AppendObjectText(int32_t object_number, std::string text);

  // The document's own pages, fonts and information in this file.
  int PlaceDocumentPage(const CPdfPage& page);
  int AddBlankPage(const CPdfPage& page);
  // Layers of the document in this file: the group object (made once), the
  // page resource that names it, the pages of this file put on the file's
  // layer, and the document's optional-content properties merged into the
  // catalog's.
  int AppendLayerObject(CPdfLayer& layer);
  // The name under which the page's resources list the layer's group: its
  // own, or a free one when the page uses that name for something else.
  std::optional<std::string> AddLayerResource(int32_t page_object, CPdfLayer& layer);
  std::optional<std::string> AddPropertyEntry(std::string& resources, CPdfLayer& layer);
  int WrapPagesInLayer();
  int WrapPageInLayer(int32_t page_object, CPdfLayer& layer);
  int MergeOCProperties(const std::string& properties);
  // A document font that a field uses joins the form's default fonts.
  int AddFormFont(const std::string& resource_name, int32_t object_number);
  // The form of a file copied in (references already renumbered) joins
  // this file's form; the form is made when this file has none.
  // With `kept_fields`, only the top fields among those (imported numbers)
  // join it.
  int MergeAcroForm(const CPdfFile& source, int32_t shift, const std::set<int32_t>* kept_fields = nullptr);
  // Edits the form dictionary where it stands, made when there is none.
  bool EditForm(const std::function<bool(std::string&)>& edit);
  int AddDocumentFont(CPdfFont& font);
  int AppendImageObjects(PdfImageRecord& image);
  int AppendFontObjects(CPdfFont& font);
  // Copies another file into this one by its placement: 0 appends its pages,
  // p > 0 lays them over pages p, p + 1 ... (appending behind the last),
  // a negative one lays its first page over pages 1 to `page_count`.
  int MergeFile(const CPdfFile& source, int page_count);
  int OverlayPage(int base_page, const CPdfFile& source, int page_index);
  // Imports a file of which only the first page is shown: only the fields of
  // that page join the form. Before its first overlay or append.
  int ImportFirstPageForm(const CPdfFile& source);
  int AppendSourcePage(const CPdfFile& source, int page_index);
  // The document's outline items after this file's own, pointing to their
  // pages here, and its links on their pages.
  int AppendDocumentOutline(PdfWriterContext& context);
  int AppendDocumentLinks(PdfWriterContext& context);
  // A destination that names a copied page which no page of the output
  // shows goes to the page that shows it: `shown_on`, noted once for each
  // copied page. A source that is the very file of this one shows each page
  // on this file's page of the same index.
  void AliasPage(int32_t copied_page, int32_t shown_on);
  int AliasSourcePages(const CPdfFile& source);
  // Puts a list of annotation references in front of the page's own
  // annotations and names the page as their "/P"; 1 on success.
  int AddAnnotationsToPage(int base_page, const std::string& annotations);
  int SetAnnotationParents(const std::string& annotations, std::string_view key, int base_page);

  // The form: the form dictionary's text (empty when the file has none; 0
  // when it cannot be read), its default resources and appearance.
  int GetAcroForm(std::string& out) const;
  bool GetAcroFormResources(std::string& out) const;
  bool GetAcroFormAppearance(std::string& out) const;
  // Each field learns the page whose annotations list its widget.
  int AssignFieldPages();
  // The fields by reading position, as a key of page (from the end), top
  // and left, for the fields of this file; nothing here reads it yet.
  int BuildTabOrder();
  [[nodiscard]] const std::map<std::string, std::string>& GetTabOrder() const { return tab_order_; }
  // A button's on and off states from its appearance dictionary's contents.
  int GetAppearanceStates(std::string_view appearances, std::string& on, std::string& off) const;

  // Fonts of the file by key: the object number of a font dictionary; 0 to
  // -13 the standard fonts by index; -20 and below the document's fonts.
  [[nodiscard]] CPdfFont* GetFont(int key) const;
  int LoadStandardFont(int index);
  // The font dictionary object read into a font, once; null for a font that
  // cannot be read (the file stays usable without it).
  CPdfFont* ImportFont(int32_t object_number);
  // The font that a page's resources name.
  CPdfFont* GetPageFont(int page_index, const std::string& name);
  bool ReadToUnicode(std::string_view font_text, CPdfImportedFont& font) const;
  bool ReadEncoding(std::string_view font_text, CPdfImportedFont& font) const;
  bool ReadFontDescriptor(std::string_view font_text, CPdfImportedFont& font) const;
  bool ReadDescendantFont(std::string_view font_text, CPdfImportedFont& font) const;
  // A default-appearance font: one of the form's default fonts, else a
  // standard font by its form name.
  bool FindFormFont(const std::string& name, int& key);

  // Form fields by their full name.
  int SetFieldValue(const std::string& name, const std::string& value);
  [[nodiscard]] const char* GetFieldValue(const std::string& name) const;
  int MoveField(const std::string& name, long dx, long dy);
  int MoveAllFields(long dx, long dy);
  int SetFieldPage(int32_t object_number, int page_number);
  // 1 when the value would not fit the text field.
  [[nodiscard]] int FieldValueOverflows(const std::string& name, const std::string& value) const;
  [[nodiscard]] const CPdfFileField* GetField(const std::string& name) const;
  // The field's font, from its own default appearance or as given later.
  [[nodiscard]] CPdfFont* GetFieldFont(const std::string& name) const;
  // Gives the field and its widgets a font of the document; a negative size
  // keeps theirs.
  int SetFieldFont(const std::string& name, CPdfFont& font, float size);
  // Copies the fields into a file that this one was copied into; a field of
  // the target with a clashing name is renamed.
  int MergeFieldsInto(CPdfFile& target) const;
  [[nodiscard]] const std::map<std::string, std::unique_ptr<CPdfFileField>>& GetFields() const { return fields_; }
  // Takes copies of the source's fields: those whose objects (raised by
  // `shift`) are keys of `numbers`, under the numbers given there, or all of
  // them when `numbers` is empty. A field of this file with a clashing name
  // is renamed.
  bool TakeFieldCopies(const CPdfFile& source, int32_t shift, const std::map<int32_t, int32_t>& numbers,
                       int page_number);
  // Line feeds and the escapes "\\r" and "\\n" become carriage returns.
  static void NormalizeLineBreaks(std::string& text);
  // A fresh load of the same file takes over the other's changed fields.
  int TakeFieldChanges(const CPdfFile& other);
  // Rewrites every changed field, a text field with a new appearance.
  int WriteChangedFields();

  // Text operators of content streams: the handler tables, the text state
  // and the text objects that the showing operators made, top down.
  [[nodiscard]] const std::map<std::string, PdfOperatorHandler>& GetTextOperators() const { return text_operators_; }
  [[nodiscard]] const std::map<std::string, PdfOperatorHandler>& GetStateOperators() const { return state_operators_; }
  PdfTextState& GetTextState() { return text_state_; }
  // A text object of the token shown in the current state; null for an
  // empty token.
  CPdfTextObject* AddToObjects(const std::string& token);
  [[nodiscard]] const std::multimap<PdfTextMatrix, CPdfTextObject, TextPositionOrder>& GetTextObjects() const {
    return text_objects_;
  }

  // Edits of a dictionary text. A key that is absent goes in front of the
  // anchor key; without an anchor nothing is inserted (and that is no
  // failure); an anchor that is not there fails. 1 on success.
  static int SetIntegerEntry(std::string& text, std::string_view key, std::string_view anchor, long value);
  static int SetReferenceEntry(std::string& text, std::string_view key, std::string_view anchor, long number,
                               long generation);
  static int ReplaceReferenceAt(std::string& text, size_t position, long number, long generation);
  // The string's bytes as given (a C text when `length` is negative).
  static int SetStringEntry(std::string& text, std::string_view key, std::string_view anchor, const char* value,
                            long length);
  static int SetNameEntry(std::string& text, std::string_view key, std::string_view anchor, std::string_view name);
  static int AddEntry(std::string& text, std::string_view key, std::string_view anchor, std::string_view value);
  static int SetColorEntry(std::string& text, std::string_view key, std::string_view anchor,
                           const std::array<float, 3>& color);
  // Given in the library's order, written in the PDF order.
  static int SetRectEntry(std::string& text, std::string_view key, std::string_view anchor, float left, float top,
                          float bottom, float right);
  // Arrays of references: the bytes added, 0 on failure.
  static int WrapReferenceInArray(std::string& text, size_t position);
  static int InsertIntoReferenceArray(std::string& text, size_t position, std::string_view insert, bool at_start);
  static int AddReferenceToArray(std::string& text, size_t position, long number, bool at_start);
  // Inserts right behind the opening delimiter at `position`.
  static bool InsertAfter(std::string& text, size_t position, std::string_view opening, std::string_view closing,
                          std::string_view insert);
  // Gives every resource of one category's dictionary contents a new name
  // "/VexoName__n", and its uses in the content streams with it.
  int RenameResources(std::string& resources, std::vector<std::string>& streams);

  // The file's final bytes as an incremental update, made once.
  const std::string* GetOutput();
  // Whether a written file opens with each password (with none when the
  // owner password is empty).
  [[nodiscard]] static PdfLoadError CheckReadable(const std::string& bytes, const std::string& owner_password,
                                                  const std::string& user_password);
  // The same, leaving the file read in `check`.
  static PdfLoadError ReadBack(const std::string& bytes, const std::string& owner_password,
                               const std::string& user_password, CPdfFile& check);
  // Where a file read back from this one's output differs from what the
  // merge wrote: the page count, each page's object, its decoded content and
  // its resources. Empty when it does not.
  [[nodiscard]] std::string DescribeReadBackDifference(const CPdfFile& again) const;
  // Why the last GetOutput gave nothing, and the copied file that it stems
  // from (null: this one).
  [[nodiscard]] const std::string& GetOutputError() const { return output_error_; }
  [[nodiscard]] const CPdfFile* GetOutputCulprit() const { return output_culprit_; }
  // Whether the last GetOutput gave nothing because the file opened but read
  // otherwise than it was written.
  [[nodiscard]] bool OutputReadsOtherwise() const { return output_reads_otherwise_; }

  // Stored offsets at and behind `position` move by `delta`.
  int ShiftOffsets(int64_t position, int64_t delta);

  [[nodiscard]] const std::string& contents() const { return contents_; }
  [[nodiscard]] int32_t GetSize() const { return size_; }
  [[nodiscard]] int32_t GetRootObject() const { return root_object_; }
  [[nodiscard]] int32_t GetInfoObject() const { return info_object_; }
  [[nodiscard]] int32_t GetPageTreeObject() const { return page_tree_object_; }
  [[nodiscard]] int32_t GetEncryptionObject() const { return encryption_object_; }
  [[nodiscard]] int32_t GetLinearizationObject() const { return linearization_object_; }
  [[nodiscard]] const std::string& GetFileIdentifier() const { return file_identifier_; }
  [[nodiscard]] const std::map<int32_t, int64_t>& GetXrefMap() const { return xref_map_; }
  [[nodiscard]] const std::map<int, int64_t>& GetXrefSections() const { return xref_sections_; }
  [[nodiscard]] CPdfFileObject* GetCatalog() const { return catalog_.get(); }

 private:
  // Object numbers beyond this are damage: the numbers that a merge adds
  // must not overflow.
  static constexpr int64_t kObjectNumberLimit = INT32_MAX / 2;
  PdfLoadError Open();
  PdfLoadError ReadCrossReferences();
  void RaiseSizeToNumbersInUse();
  // The file's objects that refer to objects that it lacks: the output
  // writes those references as null.
  std::set<int32_t> refers_to_missing_;
  PdfLoadError Decrypt();
  bool ReadPageTree(int32_t node, std::vector<int32_t>& path);
  bool ReadPageFonts(std::string_view page, int32_t page_object, CPdfFilePage& record);
  // A value that reads as null: "null", or a reference to an object that
  // the file does not hold.
  [[nodiscard]] bool IsNullValue(std::string_view value) const;
  // The value of a page attribute that may be inherited from the tree.
  [[nodiscard]] std::optional<std::string> InheritedEntry(int32_t page_object, std::string_view key) const;
  // The same, from the page's object text as it is already read.
  [[nodiscard]] std::optional<std::string> InheritedEntryOf(int32_t page_object, std::string_view page_text,
                                                            std::string_view key) const;
  // What an inner node of the page tree hands down, kept from the walk: its
  // own values of the inheritable keys (nullopt: absent, empty: damaged)
  // and its parent. An edit of the node drops its record.
  struct TreeNode {
    int32_t parent = -1;
    std::map<std::string, std::optional<std::string>, std::less<>> entries;
  };
  void RememberTreeNode(int32_t node, std::string_view text);
  std::map<int32_t, TreeNode> tree_nodes_;
  // The stream's data as stored, located by its "/Length".
  [[nodiscard]] std::optional<std::pair<size_t, size_t>> StreamExtent(std::string_view object_text) const;
  [[nodiscard]] int64_t StreamLength(std::string_view object_text) const;
  // Where the object that starts at `offset` ends, and where its stream data
  // lies (npos when it has none).
  struct ObjectExtent {
    size_t end = 0;
    size_t data_begin = std::string::npos;
    size_t data_end = std::string::npos;
  };
  [[nodiscard]] std::optional<ObjectExtent> MeasureObject(int64_t offset, int depth) const;

  PdfLoadError ReadFields();
  // Form fields nest at most this deep, as page trees do.
  static constexpr size_t kFieldTreeDepth = 256;
  PdfLoadError ReadField(int32_t object_number, const std::string& parent_name, CPdfFileField* parent,
                         const std::string& inherited_type, int inherited_flags,
                         const std::string& inherited_appearance, std::set<int32_t>& seen, size_t depth);
  std::optional<std::string> BuildFieldAppearance(const CPdfFileField& field);
  // The field of that name steps aside under a name that neither file uses.
  bool MakeRoomForField(const std::string& name, const CPdfFile& other);
  // A record of this file for the target, its objects raised by `shift`.
  std::unique_ptr<CPdfFileField> CopyFieldRecord(const CPdfFileField& field, CPdfFile& target, int32_t shift) const;
  // The lines of a multi-line field's value at a size, within a width.
  static std::vector<std::u16string> BreakFieldLines(const CPdfFont& font, const std::u16string& value, double size,
                                                     double limit);
  std::map<std::string, std::unique_ptr<CPdfFileField>> fields_;
  std::multimap<int32_t, CPdfFileField*> fields_by_object_;  // the records of fields_ by object
  std::map<std::string, std::string> tab_order_;
  std::map<std::string, PdfOperatorHandler> text_operators_;
  std::map<std::string, PdfOperatorHandler> state_operators_;
  PdfTextState text_state_;
  static int InsertInFront(std::string& text, std::string_view key, std::string_view anchor, std::string_view value);
  static int SetArrayEntry(std::string& text, std::string_view key, std::string_view anchor,
                           const std::string& numbers);
  void InstallTextOperators();
  std::multimap<PdfTextMatrix, CPdfTextObject, TextPositionOrder> text_objects_;
  std::map<int, std::shared_ptr<CPdfFont>> fonts_;
  std::set<int32_t> failed_fonts_;
  std::string form_fonts_;  // the form's default fonts, "/DR" "/Font"
  std::map<int, int32_t> standard_font_objects_;
  // The object that an appearance stream names for the field's font.
  int32_t FieldFontObject(const CPdfFileField& field);
  int kid_counter_ = 0;

  // The object of the page of that index; -1 when there is none.
  [[nodiscard]] long PageObjectAt(int index) const;
  // The last top item of an outline root's chain; -1 when it has none.
  [[nodiscard]] int32_t LastOutlineItem(std::string_view root) const;
  bool AddPageToTree(int32_t page_object);
  bool FlushPageTree();
  std::vector<int32_t> pending_kids_;
  std::map<int32_t, int64_t> miscounted_nodes_;  // node -> the pages found under it
  // The page's content runs between q and Q, and the stream after it.
  int AddContentReference(int32_t page_object, int32_t stream);
  // The references of the page's content streams, as a list without brackets.
  [[nodiscard]] std::optional<std::string> ContentReferences(int32_t page_object) const;
  // The same for a page's text; `dropped` tells that references to objects
  // that are not there were left out.
  std::optional<std::string> PageContentReferences(std::string_view page, bool& dropped) const;
  int SetContentReferences(int32_t page_object, const std::string& references);
  // The marked-content streams that open and close a layer, made once.
  std::pair<int32_t, int32_t> LayerStreams(const std::string& property);
  std::map<std::string, std::pair<int32_t, int32_t>> layer_marks_;
  std::map<const CPdfLayer*, int32_t> layer_objects_;
  // The file's named destinations, by name ("/name", looked up in the
  // catalog's "/Dests") or by string ("(" and its bytes, from the "/Names"
  // tree), each as the explicit destination array that it names.
  [[nodiscard]] std::map<std::string, std::string> NamedDestinations() const;
  [[nodiscard]] std::optional<std::string> ExplicitDestination(std::string_view value, int depth) const;
  void CollectNameTree(std::string_view node, int depth, std::set<int32_t>& seen,
                       std::map<std::string, std::string>& out) const;
  // The source's objects under numbers raised by the returned shift; once
  // for each source.
  std::optional<int32_t> ImportObjects(const CPdfFile& source);
  std::optional<std::string> CopyPageObject(const CPdfFile& source, int page_index, int32_t shift);
  // The source imported, and on its first import its fields and form taken
  // into this file's.
  std::optional<int32_t> ImportSource(const CPdfFile& source);
  // The annotations that a page of a copied file brings to page object
  // `page_object` (the `page_number`th) of this file, as a list of
  // references: the imported ones the first time the page is used, then
  // copies of them and of the fields they belong to, so that no annotation
  // stands on two pages.
  std::optional<std::string> PageAnnotations(const CPdfFile& source, int page_index, int32_t shift, int32_t page_object,
                                             int page_number);
  std::set<std::pair<const CPdfFile*, int>> annotated_pages_;
  // Copies of fields that join the form's "/Fields", in one edit.
  std::vector<int32_t> pending_fields_;
  bool FlushFormFields();
  // By field name, the first suffix that may still be free.
  std::map<std::string, long> next_renames_;
  std::map<const CPdfFile*, int32_t> imported_;
  std::set<int32_t> appended_pages_;
  std::set<int32_t> mended_streams_;                         // damaged streams written anew, once each
  std::set<std::pair<const CPdfFile*, int>> checked_pages_;  // source pages looked over for damage
  // Writes stream object `number` anew with `data`, stored plain; true the
  // first time for that object.
  bool WriteMendedStream(int32_t number, const std::string& data);
  std::map<std::pair<const CPdfFile*, int>, int32_t> overlay_forms_;
  // The streams "q" and "Q" that wrap a page's own content, made once.
  int32_t AddSaveStateStream();
  int32_t AddRestoreStateStream();
  // The page's resources as an inline dictionary, with its fonts inline.
  // The text of the page object may be given where it is read already.
  std::optional<std::string> FlatResources(int32_t page_object, const std::string* page_text = nullptr) const;
  bool WriteInfoObject();
  std::map<int32_t, int32_t> page_aliases_;
  // Destinations of copied objects that name a page outside the page tree
  // name the page that shows it; without one, the page of the annotation.
  bool RetargetDestinations();
  // Added objects that neither the trailer nor a page reaches are not
  // written: the pages of a copied file that no page shows, and what only
  // they use.
  void DropUnreachedObjects();
  bool AssembleOutput();
  // An object text with each reference to an object that the output does
  // not hold written as null.
  [[nodiscard]] std::string NullMissingReferences(std::string_view text) const;
  // Encrypts an object text of the output under the document's key.
  std::optional<std::string> EncryptObject(std::string_view text) const;
  bool PrepareOutputEncryption();
  std::string output_key_;         // the output's document key; empty: not encrypted
  std::string output_identifier_;  // hexadecimal, when the trailer gets a new /ID
  int32_t output_encryption_object_ = -1;

  std::map<int32_t, std::string> replaced_;
  std::map<int32_t, std::string> appended_;
  std::string output_;
  std::string output_error_;
  bool output_reads_otherwise_ = false;
  const CPdfFile* output_culprit_ = nullptr;
  // The copied file that an added object came from; null for this file's.
  [[nodiscard]] const CPdfFile* SourceOf(int32_t object_number) const;

  std::map<int, CPdfFilePage> pages_;
  std::set<int32_t> page_objects_;
  // Every offset that a table lists, older copies of objects included.
  std::set<int64_t> listed_offsets_;
  std::map<int, int64_t> xref_sections_;
  std::map<int32_t, int64_t> xref_map_;
  std::unique_ptr<CPdfFileObject> catalog_;
  int32_t info_object_ = -1;
  int64_t catalog_offset_ = -1;
  int32_t root_object_ = -1;
  int64_t page_tree_offset_ = -1;
  int32_t page_tree_object_ = -1;
  int32_t size_ = -1;
  int32_t object_number_shift_ = 0;
  int64_t last_object_section_ = -1;
  int32_t linearization_object_ = -1;
  int64_t linearized_length_ = -1;
  int64_t first_page_end_ = -1;
  int64_t main_xref_offset_ = -1;
  std::array<int64_t, 4> hint_offsets_{-1, -1, -1, -1};
  std::string contents_;
  std::string file_name_;
  int finished_ = 0;
  int32_t encryption_object_ = -1;
  std::unique_ptr<CPdfFileObject> encryption_;
  std::string open_password_;
  int32_t stored_size_ = -1;  // the "/Size" of the file as it was read
  std::string file_key_;      // the key that decrypted the file
  // Whether a password (the owner's or the user's) gives that key.
  [[nodiscard]] bool GivesFileKey(const std::string& password) const;
  std::string file_identifier_;
  bool identifier_damaged_ = false;  // an "/ID" that is not a pair of strings
  int placement_ = 0;
  std::array<int32_t, 2> wrapping_streams_{-1, -1};
  int32_t rename_counter_ = 0;
  std::array<int32_t, 2> layer_streams_{-1, -1};
  CPdfLayer* layer_ = nullptr;
  CPdfDocument* document_;
  PdfLoadError load_error_ = PdfLoadError::kNone;
};

// Key lookup over a text from `start`: the key's position, -1 when absent.
[[nodiscard]] int64_t FindKey(std::string_view text, std::string_view key);
[[nodiscard]] int64_t FindKeyFrom(std::string_view text, size_t start, std::string_view key);
// The position right behind the key when its value is a number, or an array.
[[nodiscard]] int64_t FindNumberKey(std::string_view text, std::string_view key);
[[nodiscard]] int64_t FindArrayKey(std::string_view text, std::string_view key);

// Rewrites the offsets of the cross-reference table at `begin` in place,
// through `moved`; false when the table is damaged or an offset outgrows
// its ten digits.
bool RewriteXrefEntries(std::string& bytes, size_t begin, const std::function<int64_t(int64_t)>& moved);

// An object text with its strings (written back as literal strings) and its
// stream data, between `data_begin` and `data_end` (npos without a stream),
// run through RC4 under the document key.
std::string CryptObjectText(std::string_view text, size_t data_begin, size_t data_end, std::string_view key,
                            int32_t number, int32_t generation);

// Inflates zlib data in steps, up to a limit of 1 GiB; 0 on bad data.
int InflateString(std::string& bytes);

}  // namespace vexo::pdf
