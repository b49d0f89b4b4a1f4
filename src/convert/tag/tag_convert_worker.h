#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/tag/markup_values.h"
#include "convert/tag/reach_back_scan.h"
#include "convert/tag/tag_attributes.h"
#include "foundation/typed_value.h"
// add_on.h needs the format worker complete.
#include "workpaper/addons/add_on.h"
#include "workpaper/addons/convert_worker.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/replace_chain.h"

namespace vexo {

class CTagConvertAddOn;

// Where the reader is in its two readings of one text.
enum class ReadingState : int32_t {
  kFirstReading = 0,
  kInDefinition = 1,
  kSecondReading = 2,
  kSkippedDefinition = 3,
};

class CTagConvertWorker;
struct CTagRecord;
using TagHandler = bool (CTagConvertWorker::*)(const CTagAttributes& tag, const CTagRecord& record);

// One row of the tag table: the tag text, a kind that lets one handler serve
// several tags, and the handler.
struct CTagRecord {
  const char* text;
  int32_t kind;
  TagHandler handler;
};

// The markup reader: reads a text twice, first for the style definitions,
// then for the content, and drives the connected output converter tag by
// tag. Tables that handlers share belong to the worker, so a second worker
// leaves a running conversion alone.
class CTagConvertWorker : public CConvertWorkerFrom {
 public:
  static constexpr int32_t kTypeCode = 3;
  // Library runs nest no deeper; a run beyond is skipped and Convert fails.
  static constexpr int kMaxLibraryDepth = 32;
  // A library text that runs another twice doubles the work at each level,
  // so the runs of one conversion are counted too.
  static constexpr int64_t kMaxLibraryRuns = 10000;

  explicit CTagConvertWorker(CTagConvertAddOn* add_on);
  ~CTagConvertWorker() override;

  bool Convert(const std::string& markup, const std::string& position, int32_t mode) override;
  // The first piece is read twice, as a whole text is; the pieces after it
  // once, each tag checked on the way for what a first reading of the
  // whole text would have made of it. Only tags that add to the text where
  // it ends pass; any other, a style defined or a library, needs the whole
  // text.
  PieceReading ConvertPiece(std::string_view piece, bool last) override;
  CConvertWorkerFrom* Duplicate() override;

  [[nodiscard]] LengthUnit unit() const { return unit_; }
  [[nodiscard]] ReadingState reading_state() const { return state_; }
  [[nodiscard]] const std::map<std::string, std::string>& markup_library() const { return markup_library_; }
  [[nodiscard]] const std::map<std::string, std::string>& overset_texts() const { return overset_texts_; }

  // Handlers, one signature for all; the record gives the kind.
  bool OnTable(const CTagAttributes& tag, const CTagRecord& record);
  bool OnParagraphEnd(const CTagAttributes& tag, const CTagRecord& record);
  bool OnLineBreak(const CTagAttributes& tag, const CTagRecord& record);
  bool OnParagraphFormat(const CTagAttributes& tag, const CTagRecord& record);
  bool OnPageBody(const CTagAttributes& tag, const CTagRecord& record);
  bool OnPicture(const CTagAttributes& tag, const CTagRecord& record);
  bool OnFont(const CTagAttributes& tag, const CTagRecord& record);
  bool OnFontEnd(const CTagAttributes& tag, const CTagRecord& record);
  bool OnStyle(const CTagAttributes& tag, const CTagRecord& record);
  bool OnStyleEnd(const CTagAttributes& tag, const CTagRecord& record);
  bool OnCharacter(const CTagAttributes& tag, const CTagRecord& record);
  bool OnTabDefault(const CTagAttributes& tag, const CTagRecord& record);
  bool OnTabStop(const CTagAttributes& tag, const CTagRecord& record);
  bool OnTab(const CTagAttributes& tag, const CTagRecord& record);
  bool OnHeaderFooter(const CTagAttributes& tag, const CTagRecord& record);
  bool OnBody(const CTagAttributes& tag, const CTagRecord& record);
  bool OnCheckBox(const CTagAttributes& tag, const CTagRecord& record);
  bool OnBox(const CTagAttributes& tag, const CTagRecord& record);
  bool OnFrame(const CTagAttributes& tag, const CTagRecord& record);
  bool OnLine(const CTagAttributes& tag, const CTagRecord& record);
  bool OnTemplate(const CTagAttributes& tag, const CTagRecord& record);
  bool OnMargins(const CTagAttributes& tag, const CTagRecord& record);
  bool OnInformation(const CTagAttributes& tag, const CTagRecord& record);
  bool OnDocument(const CTagAttributes& tag, const CTagRecord& record);
  bool OnPageNumbers(const CTagAttributes& tag, const CTagRecord& record);
  bool OnPageNumber(const CTagAttributes& tag, const CTagRecord& record);
  bool OnBreak(const CTagAttributes& tag, const CTagRecord& record);
  bool OnWritePosition(const CTagAttributes& tag, const CTagRecord& record);
  bool OnSectionBreak(const CTagAttributes& tag, const CTagRecord& record);
  bool OnColumnBreak(const CTagAttributes& tag, const CTagRecord& record);
  bool OnSection(const CTagAttributes& tag, const CTagRecord& record);
  bool OnNoPageBreak(const CTagAttributes& tag, const CTagRecord& record);
  bool OnMergeField(const CTagAttributes& tag, const CTagRecord& record);
  bool OnField(const CTagAttributes& tag, const CTagRecord& record);
  bool OnFormField(const CTagAttributes& tag, const CTagRecord& record);
  bool OnPassword(const CTagAttributes& tag, const CTagRecord& record);
  bool OnLayer(const CTagAttributes& tag, const CTagRecord& record);
  bool OnBookmark(const CTagAttributes& tag, const CTagRecord& record);
  bool OnReference(const CTagAttributes& tag, const CTagRecord& record);
  bool OnAnchor(const CTagAttributes& tag, const CTagRecord& record);
  bool OnSearchPath(const CTagAttributes& tag, const CTagRecord& record);
  bool OnMetrics(const CTagAttributes& tag, const CTagRecord& record);
  bool OnClass(const CTagAttributes& tag, const CTagRecord& record);

 private:
  bool ConvertMarkup(const std::string& markup, const std::string& position, int32_t mode);
  // Reads `text` from its start. Unless `whole`, it stops where the next
  // piece may go on: before a text run that the text ends in, or a tag whose
  // ">" is not there yet; `stopped` tells where.
  bool ReadOnce(const std::string& text, bool second, bool whole = true, size_t* stopped = nullptr);
  bool SendText(const std::string& text, size_t from, size_t to);
  bool DispatchTag(std::string_view tag);
  bool RunLibraryBlock(const std::string& tag, const std::string& body);
  // Runs the markup of the named library; beyond the depth or the count of
  // runs it is skipped, the caller is told which and why, and the conversion
  // fails.
  bool Run(const std::string& name, const std::string& markup);

  [[nodiscard]] bool Output() const { return state_ == ReadingState::kSecondReading; }
  [[nodiscard]] int32_t Length(const CTagAttributes& tag, std::string_view name, int32_t absent) const;
  [[nodiscard]] CStyleDefinition* Current();
  [[nodiscard]] CStyleDefinition* InDefinition();
  void ApplyStyle(StyleEvent kind, CStyleDefinition* style);
  void CloseAttributes(int32_t mask);
  void OpenScope();
  void CloseScope();
  void SaveSelection();
  void RestoreSelection();
  std::string NextFrameName();
  // The path of a file that the markup names: the whole value, or its first
  // comma part when only that names a file; under the search path when
  // neither exists as given.
  [[nodiscard]] std::string ResolveFileName(const std::string& value, bool join_with_separator) const;
  // The path of a picture that the markup names, or "" when there is no such
  // file: the caller is told once that it is left out.
  std::string FindPicture(const std::string& name);
  [[nodiscard]] bool InsertPicture(const CTagAttributes& tag);
  [[nodiscard]] bool InsertSymbol(const CTagAttributes& tag);

  CTagConvertAddOn* add_on_;
  LengthUnit unit_ = LengthUnit::kMillimetre;
  ReadingState state_ = ReadingState::kSecondReading;
  int depth_ = 0;
  int64_t runs_ = 0;
  bool page_break_pending_ = false;  // a <par pagebreak= that "<p>" takes back
  bool depth_exceeded_ = false;
  CReachBackScan reach_back_;  // of the outermost text's first reading
  // Markup read in pieces: the unescaping that the whole text would have
  // had, what the last piece left to read, and whether the second reading
  // checks each tag as the first reading would have.
  std::unique_ptr<CReplaceChain> unescape_;
  std::string piece_rest_;
  bool reading_pieces_ = false;
  bool checking_tags_ = false;
  bool needs_whole_ = false;
  using MarkupLibrary = std::map<std::string, std::string>;
  using OversetTexts = std::map<std::string, std::string>;
  using FieldFitStates = std::map<std::string, CTypedValue>;
  using FieldNameCounters = std::map<std::string, std::string>;
  MarkupLibrary markup_library_;
  OversetTexts overset_texts_;
  FieldFitStates field_fit_states_;
  FieldNameCounters field_name_counters_;
  // Header and footer scopes that are open, so that a closing tag pops only
  // the scope that its own opening tag made.
  std::vector<int32_t> open_areas_;
  std::vector<std::string> temporary_files_;
};

// The add-on of the markup reader, convert-from code 3.
class CTagConvertAddOn : public CConvertFromAddOn {
 public:
  explicit CTagConvertAddOn(CAddOnManager* registry) : CConvertFromAddOn(registry) {}
  ~CTagConvertAddOn() override;

  CConvertWorkerFrom* CreateWorker() override;
};

CConvertFromAddOn* CreateTagConvertAddOn(CAddOnManager* registry);
bool DestroyTagConvertAddOn(CConvertFromAddOn* add_on);

}  // namespace vexo
