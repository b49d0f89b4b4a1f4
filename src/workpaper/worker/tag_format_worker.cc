/*
 * Fills a markup template with the contents of child work papers and writes it as markup or
 * through a conversion. For PDF the finished front part of the text can go to the conversion while
 * children are still being inserted; this is the flow. InsertByCopyType asks whether the flow can
 * bear a change, makes it, then hands on what is finished. Anything that needs the whole text
 * calls TakeBackFlow first, as `content_` holds just the rest while text has flowed. Pieces
 * waiting in `front_` must likewise be joined by Content() before `content_` is read.
 */
#include "workpaper/worker/tag_format_worker.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"
#include "platform/os/scratch_file.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/addons/markup_conversion.h"
#include "workpaper/addons/markup_reading_thread.h"
#include "workpaper/worker/markup_text.h"
#include "workpaper/worker/replace_chain.h"

namespace vexo {

namespace {

// InsertAt carries these out. A number outside the list is handled like kBeforeEvery, since it
// lands in the default branch there.
enum CopyType : int32_t {
  kReplaceFirst = 0,
  kReplaceEvery = 1,
  kBeforeFirst = 2,
  kBeforeEvery = 3,
  kAppend = 4,
  kPrepend = 5,
  kAppendWhenFound = 6,
};

constexpr int32_t kPropertyFormat = 5;
constexpr int32_t kPdfDocument = 330;
constexpr int32_t kWordDocument = 220;

// Maps a property code to the kind that SetDocumentInfo is called with: by the row {332, 1} the
// text of property 332 is passed as kind 1.
struct PropertyToInfo {
  int32_t property;
  int32_t kind;
};
constexpr PropertyToInfo kPdfInfo[] = {{332, 1}, {333, 7}, {334, 6}, {335, 8}, {336, 9}, {337, 10}};
constexpr PropertyToInfo kWordInfo[] = {{222, 1}, {223, 7}, {224, 6}, {228, 8}, {227, 3}, {229, 2}, {225, 5}};

struct ConversionKind {
  int32_t save_format;
  int32_t output_type;
  const char* name;
};
// The output type goes to CreateWorkers and the name into the message when no worker is there. Tag
// markup has no row, because WriteOutputFile writes it without a conversion.
constexpr ConversionKind kConversions[] = {
    {static_cast<int32_t>(SaveFormat::kRtf), 0, "RTF"},
    {static_cast<int32_t>(SaveFormat::kPdf), 1, "PDF"},
    {static_cast<int32_t>(SaveFormat::kInDesign), 2, "InDesign"},
    {static_cast<int32_t>(SaveFormat::kFdf), 3, "FDF"},
};

const ConversionKind* ConversionOf(int32_t save_format) {
  for (const ConversionKind& kind : kConversions) {
    if (kind.save_format == save_format) return &kind;
  }
  return nullptr;
}

[[noreturn]] void Throw(int32_t code) { throw code; }

// True when a component of the stored path is "..".
bool LeavesFolder(const std::string& file) {
  size_t start = 0;
  // Whole components are compared: "a/../b" is caught, "a..b/c" and "..a" are not. Both slashes
  // count as separators on any platform.
  while (start <= file.size()) {
    size_t end = file.find_first_of("/\\", start);
    if (end == std::string::npos) end = file.size();
    if (file.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string ValueText(const CTypedValue& value) { return value.GetText(); }

std::vector<std::pair<std::string, std::string>> Removals(const std::vector<std::string>& tokens) {
  std::vector<std::pair<std::string, std::string>> passes;
  passes.reserve(tokens.size());
  for (const std::string& token : tokens) passes.emplace_back(token, std::string());
  return passes;
}

}  // namespace

// The text that has gone to the conversion while the work paper is filled.
// What went is kept as it stood in a scratch file, so that the whole text
// can be taken back when something comes that the flow cannot keep to.
struct CTagFormatWorker::Flow {
  explicit Flow(const std::vector<std::string>& clean_up) : tokens(clean_up), cleaner(Removals(clean_up)) {
    for (const std::string& token : tokens) longest = std::max(longest, token.size());
  }

  std::vector<std::string> tokens;  // of the clean-up, and the places of insertions
  // Length in bytes of the longest token, and at least 1, so that the sum in FlowFinishedText also
  // works with no tokens: the cut is then the end of the text.
  size_t longest = 1;
  CReplaceChain cleaner;
  // Holds the pieces before cleaning; the cleaned text would not do for taking back, as tokens
  // would be missing from it.
  CScratchFile raw;
  // Bytes moved from the front of `content_` into `raw`. The whole text is these bytes followed by
  // `content_`.
  uint64_t flowed = 0;
  bool cleaned = false;  // the clean-up was asked for, with these tokens
  std::unique_ptr<CMarkupConversion> conversion;
  CConversionProgress* progress = nullptr;  // begun with the conversion
  // Reads the pieces after the first one; it ends before the conversion.
  std::unique_ptr<CMarkupReadingThread> reader;
};

CTagFormatWorker::CTagFormatWorker(CTagFormatAddOn* add_on, int32_t type)
    : CFormatWorker(add_on, type), tag_add_on_(add_on) {
  Format = kFormat;
}

CTagFormatWorker::~CTagFormatWorker() = default;

// Ends the reading thread and the conversion with the flow, before the worker is released.
void CTagFormatWorker::BeforeRelease() { flow_.reset(); }

std::string CTagFormatWorker::GetData() {
  TakeBackFlow();
  return Content();
}

bool CTagFormatWorker::SetData(const std::string& text) {
  // The flow is dropped, not taken back, because the text it held is being replaced anyway.
  flow_.reset();
  Changed();
  front_.clear();
  content_ = text;
  return true;
}

bool CTagFormatWorker::IsSaveFormatAccepted(int32_t code) {
  return code == 3 || code == 4 || code == 6 || code == 8 || (code >= 16 && code <= 21);
}

CAddOnManager* CTagFormatWorker::GetAddOnManager() {
  return tag_add_on_ == nullptr ? nullptr : tag_add_on_->registry();
}

// Children take one of three ways. Those of processing mode 1 or the property format are kept and
// counted, and their text is not inserted. One to be saved as InDesign writes its own file, is
// kept, and then goes on to the insertion as well. The others are inserted as text.
bool CTagFormatWorker::InsertWorkPaper(CFormatWorker* child, bool& not_found, int32_t& inserted,
                                       int32_t& inserted_total) {
  if (child == nullptr) Throw(kNullChildWorkPaper);
  // The settings of the output are taken from the children when the
  // conversion starts, and other children keep the clean-up from running.
  if (child->GetProcessingMode() == 1 || child->GetFormat() == kPropertyFormat ||
      child->GetSaveTemplateInFormat() == static_cast<int32_t>(SaveFormat::kInDesign)) {
    // A conversion already got its settings when it was created, so it has to start again. A flow
    // without a conversion can stay, as nothing was passed to it yet.
    if (flow_ != nullptr && flow_->conversion != nullptr) TakeBackFlow();
  }
  if (child->GetProcessingMode() == 1 || child->GetFormat() == kPropertyFormat) {
    AddChildWorker(child);
    ++inserted;
    ++inserted_total;
    return true;
  }
  if (child->GetSaveTemplateInFormat() == static_cast<int32_t>(SaveFormat::kInDesign)) {
    CGeneratedFileList own;
    if (!child->WriteOutputFile(own)) {
      error_object_ = CErrorObject(20, "Indesign Dokument", "Fehler beim Erstellen eines Dokumentes aufgetretern",
                                   "Das verlangte Indesign-Dokument konnte nicht gespeichert werden.");
      throw CErrorObject(error_object_);
    }
    AddChildWorker(child);
  }
  // Format 0 is accepted beside the worker's own format.
  if (child->GetFormat() != Format && child->GetFormat() != 0) Throw(kChildOfOtherFormat);
  InsertByCopyType(child->GetData(), child->GetTokenToReplace(), child->GetCopyType(), not_found, inserted,
                   inserted_total);
  return true;
}

void CTagFormatWorker::InsertByCopyType(const std::string& child_content, const std::string& token, int32_t copy_type,
                                        bool& not_found, int32_t& inserted, int32_t& inserted_total) {
  // Must come before the insertion, which sees just `content_`: a token that matters in the part
  // that has flowed would be missed.
  if (flow_ != nullptr && !FlowTakes(copy_type, token)) TakeBackFlow();
  InsertAt(child_content, token, copy_type, not_found, inserted, inserted_total);
  FlowFinishedText();
}

void CTagFormatWorker::InsertAt(const std::string& child_content, const std::string& token, int32_t copy_type,
                                bool& not_found, int32_t& inserted, int32_t& inserted_total) {
  auto count = [&](int32_t n) {
    inserted += n;
    inserted_total += n;
  };
  if (copy_type == kPrepend) {
    Changed();
    // Set aside instead of moving the whole text each time. Content() joins the pieces last one
    // first: "A" and then "B" put before "x" give "BAx".
    front_.push_back(child_content);
    count(1);
    return;
  }
  const size_t first = token.empty() ? std::string::npos : FirstOccurrence(token);
  // kAppend goes on without a token. For the other types an empty or absent token changes nothing
  // and is reported through `not_found`.
  if (first == std::string::npos && copy_type != kAppend) {
    not_found = true;
    return;
  }
  std::string& content = Content();
  // A match can begin at most one token length before the changed place.
  auto search_from = [&token](size_t changed) { return changed >= token.size() ? changed - token.size() + 1 : 0; };
  // Where the token first occurs after a change at `at` that inserted
  // `length` bytes; with `was_only`, whether that one is the only one.
  auto remember = [&](size_t at, size_t length, bool was_only) {
    first_token_ = token;
    first_at_ = content.find(token, search_from(at));
    only_ = Only::kUnknown;
    if (!was_only || first_at_ == std::string::npos) return;
    // Behind the window the text held no occurrence before, so just the inserted bytes and their
    // edges are searched. With a 3-byte token and 5 bytes inserted at 10 the window ends at 21, or
    // at the end of the text if that comes first.
    const size_t window_end = std::min(content.size(), at + length + 2 * token.size());
    const bool another = first_at_ + 1 < window_end &&
                         std::string_view(content).substr(first_at_ + 1, window_end - first_at_ - 1).find(token) !=
                             std::string_view::npos;
    only_ = another ? Only::kNo : Only::kYes;
  };
  // True for kReplaceEvery, kBeforeEvery and unlisted numbers; kPrepend has already returned.
  const bool every = copy_type == kReplaceEvery || (copy_type != kReplaceFirst && copy_type != kBeforeFirst &&
                                                    copy_type != kAppend && copy_type != kAppendWhenFound);
  // Spares a pass over the whole text and keeps the remembered place usable, so that many children
  // for one token do not each cost a full search.
  if (every && OnlyOccurrence(token)) {
    // One occurrence: the change is local to it.
    if (copy_type == kReplaceEvery) {
      content.replace(first, token.size(), child_content);
    } else {
      content.insert(first, child_content);
    }
    remember(first, child_content.size(), true);
    count(1);
    return;
  }
  switch (copy_type) {
    case kReplaceFirst:
      content.replace(first, token.size(), child_content);
      remember(first, child_content.size(), false);
      count(1);
      return;
    case kReplaceEvery:
      Changed();
      count(static_cast<int32_t>(ReplaceAll(content, token, child_content)));
      return;
    case kBeforeFirst:
      // The token stays behind the inserted text, so children come out in the order they were
      // inserted: "T" becomes "AT" and then "ABT".
      content.insert(first, child_content);
      remember(first, child_content.size(), false);
      count(1);
      return;
    case kAppend:
    case kAppendWhenFound: {
      const size_t old_size = content.size();
      content += child_content;
      // Appending moves nothing, so a place found earlier still holds, but the new tail may bring
      // a second occurrence. If there was none, the first can just be in the tail or across the
      // seam.
      if (first != std::string::npos) {
        first_token_ = token;
        first_at_ = first;
        only_ = Only::kUnknown;
      } else {
        remember(old_size, child_content.size(), false);
      }
      count(1);
      return;
    }
    // Puts the child before each token and keeps the token: "xTyT" with "c" becomes "xcTycT" and
    // counts 2. The scan goes on behind the token, so inserted text is not searched.
    default: {
      std::string out;
      out.reserve(content.size() + child_content.size());
      size_t from = 0;
      int32_t n = 0;
      for (size_t at = first; at != std::string::npos; at = content.find(token, from)) {
        out.append(content, from, at - from);
        out += child_content;
        out.append(content, at, token.size());
        from = at + token.size();
        ++n;
      }
      out.append(content, from, std::string::npos);
      content = std::move(out);
      Changed();
      count(n);
      return;
    }
  }
}

std::string& CTagFormatWorker::Content() {
  if (!front_.empty()) {
    std::string joined;
    size_t size = content_.size();
    for (const std::string& piece : front_) size += piece.size();
    joined.reserve(size);
    for (auto it = front_.rbegin(); it != front_.rend(); ++it) joined += *it;
    joined += content_;
    content_ = std::move(joined);
    front_.clear();
  }
  return content_;
}

// Remembers the place for one token, and also that there is none. Whoever edits the text has to
// renew or drop that memory, or the next insertion lands at a stale offset.
size_t CTagFormatWorker::FirstOccurrence(const std::string& token) {
  if (token != first_token_) {
    first_token_ = token;
    first_at_ = Content().find(token);
    only_ = Only::kUnknown;
  }
  return first_at_;
}

bool CTagFormatWorker::OnlyOccurrence(const std::string& token) {
  const size_t first = FirstOccurrence(token);
  if (first == std::string::npos) return false;
  // Searched from one byte further, so overlapping matches count as more than one: "aa" in "aaa"
  // is not an only occurrence and takes the general way.
  if (only_ == Only::kUnknown) only_ = content_.find(token, first + 1) == std::string::npos ? Only::kYes : Only::kNo;
  return only_ == Only::kYes;
}

bool CTagFormatWorker::ReplaceTextField(const std::string& token, const std::string& value) {
  TakeBackFlow();
  Content();
  // An absent token is thrown as an error here, whereas the insertion of a child reports it by a
  // flag.
  if (token.empty() || content_.find(token) == std::string::npos) Throw(kTextFieldNotFound);
  Changed();
  ReplaceAll(content_, token, EscapeMarkup(value));
  return true;
}

bool CTagFormatWorker::ReplaceAreaField(const std::string& marker, bool remove) {
  TakeBackFlow();
  Content();
  if (marker.empty() || content_.find(marker) == std::string::npos) Throw(kAreaFieldNotFound);
  // Keeps what stands between the markers and takes out just the markers, by replacing them with
  // an empty value.
  if (!remove) return ReplaceTextField(marker, std::string());
  Changed();
  std::string out;
  out.reserve(content_.size());
  size_t from = 0;
  for (;;) {
    const size_t open = content_.find(marker, from);
    if (open == std::string::npos) break;
    out.append(content_, from, open - from);
    // Markers pair up from left to right and go with what they enclose: "aMbMcMd" becomes "acd",
    // the third M having no partner.
    const size_t close = content_.find(marker, open + 1);
    if (close == std::string::npos) {
      from = open + marker.size();  // a lone marker goes alone
      break;
    }
    from = close + marker.size();
  }
  out.append(content_, from, std::string::npos);
  content_ = std::move(out);
  return true;
}

bool CTagFormatWorker::ReplaceLinkField() { Throw(kLinkFieldNotSupported); }

bool CTagFormatWorker::ReplaceGraphicField() { Throw(kGraphicFieldNotSupported); }

// Looks at the first pair of markers alone. True needs at least one token and all of them wholly
// between the two; a single one outside makes it false.
bool CTagFormatWorker::IsFieldInArea(const std::string& marker, const std::string& token) {
  TakeBackFlow();
  Content();
  if (marker.empty() || token.empty()) return false;
  const size_t open = content_.find(marker);
  if (open == std::string::npos) return false;
  const size_t inside = open + marker.size();
  const size_t close = content_.find(marker, inside);
  if (close == std::string::npos) return false;
  bool any = false;
  for (size_t at = content_.find(token); at != std::string::npos; at = content_.find(token, at + 1)) {
    if (at < inside || at + token.size() > close) return false;
    any = true;
  }
  return any;
}

bool CTagFormatWorker::InsertText_Front(const std::string& text) {
  TakeBackFlow();
  Content();
  Changed();
  content_.insert(0, EscapeMarkup(text));
  return true;
}

bool CTagFormatWorker::InsertText_Tail(const std::string& text) {
  TakeBackFlow();
  Content();
  Changed();
  content_ += EscapeMarkup(text);
  return true;
}

bool CTagFormatWorker::CleanUpWorkPaper(const std::vector<std::string>& tokens) {
  // The cleaner was built from its own tokens in their order, so another list, or the same tokens
  // in another order, needs the whole text. A second clean-up does too.
  if (flow_ != nullptr && flow_->conversion != nullptr && !flow_->cleaned && tokens == flow_->tokens) {
    // The flow cleans the rest as it hands it on.
    flow_->cleaned = true;
    return true;
  }
  TakeBackFlow();
  Content();
  Changed();
  for (const std::string& token : tokens) ReplaceAll(content_, token, "");
  return true;
}

void CTagFormatWorker::LetMarkupFlow(const std::vector<std::string>& clean_up) {
  flow_.reset();
  // Without a flow the worker simply keeps its whole text until the output is written.
  if (SaveTemplateInFormat != static_cast<int32_t>(SaveFormat::kPdf) || GetAddOnManager() == nullptr) return;
  flow_ = std::make_unique<Flow>(clean_up);
}

bool CTagFormatWorker::FlowTakes(int32_t copy_type, const std::string& token) const {
  if (flow_->cleaned) return false;
  // Nothing has left `content_` yet, so any change is still possible.
  if (flow_->flowed == 0) return true;
  if (copy_type == kPrepend) return false;
  if (copy_type == kAppend) return true;  // the text grows at its end alone
  if (token.empty()) return true;         // found nowhere: nothing changes
  // FlowFinishedText cuts before the first of the flow's own tokens, so the flowed part is known
  // to hold none of these. Of another token that is not known.
  if (std::find(flow_->tokens.begin(), flow_->tokens.end(), token) == flow_->tokens.end()) return false;
  // What flowed holds none of the tokens; an insertion far enough behind its
  // end makes none that reaches into it.
  const size_t first = content_.find(token);
  // With a longest token of 8 bytes a place at 7 passes and one at 6 does not: 7 bytes kept in
  // front are enough to hold the beginning of any token that the insertion might complete.
  return first == std::string::npos || first + 1 >= flow_->longest;
}

void CTagFormatWorker::FlowFinishedText() {
  // Pieces in `front_` belong before everything else, so nothing may flow until they are joined.
  if (flow_ == nullptr || flow_->cleaned || !front_.empty()) return;
  // With no token left this stays at the end of the text, and the cut still keeps the last
  // `longest` - 1 bytes, which appended text might complete to a token.
  size_t first = content_.size();
  for (const std::string& token : flow_->tokens) first = std::min(first, content_.find(token));
  // A token may begin in the last bytes before the first place.
  const size_t cut = first + 1 > flow_->longest ? first + 1 - flow_->longest : 0;
  if (cut < kFlowPiece) return;
  if (flow_->conversion == nullptr) {
    // The progress is told here, on the caller's thread, not by the reader.
    auto conversion = std::make_unique<CMarkupConversion>(nullptr);
    conversion->SetAddOnManager(GetAddOnManager());
    if (!conversion->CreateWorkers(static_cast<int32_t>(MarkupOutput::kPdf))) {
      // No text is lost: without a conversion nothing has flowed.
      flow_.reset();  // the conversion at the end says why
      return;
    }
    PassPdfSettings(*conversion);
    // The file that the save will be given, as far as it is known now: the
    // pages let go go straight into it, and a save elsewhere reads them back.
    // Its folder is made now, as the save would make it, so that a first run
    // writes its pages into the file as well; where it cannot be made, the
    // pages wait in a scratch file and the save says why.
    if (const std::string path = OutputPath(); !path.empty() && (Folder.empty() || CreateDirectoryPath(Folder, true))) {
      conversion->SetOutputFile(path);
    }
    flow_->conversion = std::move(conversion);
    flow_->progress = output_flag_;
    if (flow_->progress != nullptr) flow_->progress->Begin();
  }
  const std::string_view piece(content_.data(), cut);
  uint64_t offset = 0;
  // Stored before anything is converted, so that the piece can be had back. If storing fails,
  // `content_` and `flowed` are still as they were and taking back restores the earlier pieces.
  if (!flow_->raw.Append(piece, offset)) {
    TakeBackFlow();
    return;
  }
  // The first piece may hold any tag and is read here; those after it go to
  // the reading thread, whose reader stops before any tag but those that add
  // to the text.
  std::string cleaned = flow_->cleaner.Push(piece);
  PieceReading reading = PieceReading::kRead;
  if (flow_->flowed == 0) {
    reading = flow_->conversion->ConvertDocumentPiece(cleaned, false);
  } else {
    if (flow_->reader == nullptr) {
      try {
        flow_->reader = std::make_unique<CMarkupReadingThread>(*flow_->conversion);
      } catch (const std::system_error&) {
        // No thread to be had: the piece is read here, in its turn.
      }
    }
    if (flow_->reader == nullptr) {
      reading = flow_->conversion->ConvertDocumentPiece(cleaned, false);
    } else if (!flow_->reader->Push(std::move(cleaned))) {
      reading = PieceReading::kNeedsWhole;
    }
  }
  // `piece` is a view into `content_`, so the erase waits until the scratch file and the cleaner
  // have had it.
  content_.erase(0, cut);
  // Counted before a possible TakeBackFlow below: the piece is in `raw` and no longer in
  // `content_`, and without the count it would be missing from the restored text.
  flow_->flowed += cut;
  Changed();
  if (reading != PieceReading::kRead) TakeBackFlow();
}

void CTagFormatWorker::TakeBackFlow() {
  if (flow_ == nullptr) return;
  const std::unique_ptr<Flow> flow = std::move(flow_);
  // The reader goes first because its thread works on the conversion.
  flow->reader.reset();
  flow->conversion.reset();
  if (flow->progress != nullptr) flow->progress->End();
  if (flow->flowed > 0) {
    Content();
    std::string whole;
    whole.reserve(flow->flowed + content_.size());
    if (!flow->raw.ReadTo(0, flow->flowed, [&whole](std::string_view bytes) { whole += bytes; })) {
      ThrowText("Der Text des Arbeitsblatts konnte nicht wieder gelesen werden.");
    }
    // The stored pieces come before the rest. Nothing can wait in `front_` at this point, since
    // InsertByCopyType takes the flow back before it prepends to a text that has flowed.
    whole += content_;
    content_ = std::move(whole);
    Changed();
  }
  // CleanUpWorkPaper had left the work to the flow and reported success, so the promised clean-up
  // is made up for on the whole text.
  if (flow->cleaned) {
    Content();
    for (const std::string& token : flow->tokens) ReplaceAll(content_, token, "");
  }
}

// Null means that the caller has to convert the whole text itself, which `content_` then holds
// again. A conversion returned with `converted` false has failed for good and is not tried a
// second time.
std::unique_ptr<CMarkupConversion> CTagFormatWorker::FinishFlow(bool& converted) {
  converted = false;
  if (flow_ == nullptr) return nullptr;
  if (flow_->conversion == nullptr || !flow_->cleaned || !front_.empty()) {
    TakeBackFlow();
    return nullptr;
  }
  if (flow_->reader != nullptr) {
    // The last piece is read on this thread, so the reader has to be through with those before it.
    const PieceReading reading = flow_->reader->Finish();
    flow_->reader.reset();
    if (reading != PieceReading::kRead) {
      TakeBackFlow();
      return nullptr;
    }
  }
  std::string rest = flow_->cleaner.Push(content_);
  // The cleaner holds back bytes that might begin a token. No piece follows, so they are let go
  // here; without this the end of the text could be missing.
  rest += flow_->cleaner.Finish();
  const PieceReading reading = flow_->conversion->ConvertDocumentPiece(rest, true);
  if (reading == PieceReading::kNeedsWhole) {
    TakeBackFlow();
    return nullptr;
  }
  converted = reading == PieceReading::kRead;
  if (flow_->progress != nullptr) flow_->progress->End();
  std::unique_ptr<CMarkupConversion> conversion = std::move(flow_->conversion);
  flow_.reset();
  return conversion;
}

CFormatWorker* CTagFormatWorker::Duplicate() {
  auto copy = std::make_unique<CTagFormatWorker>(tag_add_on_, GetType());
  if (!CopyTo(copy.get())) throw static_cast<int32_t>(kDuplicateNotCopied);
  // GetData takes back a running flow, so duplicating a worker ends its flow.
  copy->SetData(GetData());
  return copy.release();
}

// Messages are thrown as CStringEx, codes as int32_t and the InDesign failure as CErrorObject, so
// callers meet three types of exception.
void CTagFormatWorker::ThrowText(std::string text) {
  error_text_ = std::move(text);
  throw CStringEx(error_text_);
}

// "out" and "a.pdf" give "out/a.pdf", and a folder that ends in a slash gets no second one.
// Without a folder the file name is used as it stands, and may be empty.
std::string CTagFormatWorker::OutputPath() const {
  if (!Folder.empty() && LeavesFolder(File)) Throw(kOutputNotWritable);
  if (Folder.empty()) return File;
  const char last = Folder.back();
  return (last == '\\' || last == '/') ? Folder + File : Folder + "/" + File;
}

bool CTagFormatWorker::WriteOutputFile(CGeneratedFileList& files) {
  const int32_t format = SaveTemplateInFormat;
  // A PDF leaves the flow running for Convert to finish; the other formats need the whole text in
  // `content_`.
  if (format != static_cast<int32_t>(SaveFormat::kPdf)) TakeBackFlow();
  Content();
  const ConversionKind* conversion = ConversionOf(format);
  if (conversion == nullptr && format != static_cast<int32_t>(SaveFormat::kTagMarkup)) {
    ThrowText("Dateiformat wird nicht unterstützt.");
  }
  const std::string path = OutputPath();
  if (path.empty()) Throw(kOutputNotWritable);
  if (!Folder.empty() && !CreateDirectoryPath(Folder, true)) Throw(kOutputNotWritable);
  if (conversion == nullptr) {
    if (!ReplaceFile(path, content_)) ThrowNotWritten();
  } else {
    Convert(path, format);
  }
  // Reached just when the file was written, since the failures above throw.
  files.push_back(CGeneratedFileInfo{path, FileShowName, SaveTemplateInFormat, 0, TagProperty, 0});
  AddCopyFileOutputs(files);
  return true;
}

void CTagFormatWorker::Convert(const std::string& path, int32_t format) {
  // Relies on the caller having found a row for `format`; there is no test for null here.
  const ConversionKind& kind = *ConversionOf(format);
  const bool pdf = format == static_cast<int32_t>(SaveFormat::kPdf);
  const bool rtf = format == static_cast<int32_t>(SaveFormat::kRtf);
  bool converted = false;
  std::unique_ptr<CMarkupConversion> made = FinishFlow(converted);
  if (made == nullptr) {
    made = std::make_unique<CMarkupConversion>(output_flag_);
    made->SetAddOnManager(GetAddOnManager());
    if (!made->CreateWorkers(kind.output_type)) {
      ThrowText(std::string("Konvert Worker für '") + kind.name + "' ist nicht vorhanden.");
    }
    if (pdf || format == static_cast<int32_t>(SaveFormat::kInDesign)) PassPdfSettings(*made);
    if (pdf) made->SetOutputFile(path);
    converted = made->ConvertDocument(content_);
  }
  CMarkupConversion& conversion = *made;
  // Taken before the throw, so that the notes can be read after a failed conversion too.
  output_notes_ = {conversion.GetMessages(), conversion.Refused()};
  if (!converted) Throw(kOutputNotWritable);
  // Templates are merged as the file is written: what the save refuses or
  // leaves out is told with what the conversion did.
  const auto save = [&](const std::string& file) {
    const bool saved = conversion.SaveOutputFile(file);
    output_notes_ = {conversion.GetMessages(), conversion.Refused()};
    return saved;
  };
  if (!pdf && !rtf) {
    // The converter writes the file itself: next to the old one, then over it.
    const std::string neighbour = path + ".vexo-new";
    // If the save fails, the rename is not tried. Either way the unfinished neighbour is removed
    // and an existing file at `path` is left as it was.
    if (!save(neighbour) || std::rename(NativePath(neighbour).c_str(), NativePath(path).c_str()) != 0) {
      (void)RemoveFile(neighbour);
      Throw(kOutputNotWritable);
    }
    return;
  }
  if (pdf) {
    // The file goes to disk as it is made, through a neighbour of its own.
    if (!save(path)) Throw(kOutputNotWritable);
    return;
  }
  // The properties have to be passed before the output text is fetched in the next step.
  PassWordProperties(conversion);
  std::string bytes;
  if (!conversion.GetOutputText(bytes)) Throw(kOutputNotWritable);
  if (!ReplaceFile(path, bytes)) ThrowNotWritten();
}

void CTagFormatWorker::ThrowNotWritten() {
  ThrowText("Die Datei '" + NativePath(File) + "' konnte nicht vollständig geschrieben werden.");
}

// Has to run before the text is converted. Both Convert and the flow call it right after creating
// the workers.
void CTagFormatWorker::PassPdfSettings(CMarkupConversion& conversion) {
  CTypedValue value;
  std::string permission_password;
  std::string opening_password;
  if (FindPropertyValue(kPdfDocument, value, 340)) permission_password = ValueText(value);
  if (FindPropertyValue(kPdfDocument, value, 339)) opening_password = ValueText(value);
  int32_t flags = 0;
  CTypedValue scratch;
  GetPdfPermissionFlags(scratch, flags);
  if (!permission_password.empty()) conversion.SetPassword(permission_password, opening_password, flags);
  for (const PropertyToInfo& info : kPdfInfo) {
    // Properties that are missing or empty are passed over, so no blank entry is set.
    if (FindPropertyValue(kPdfDocument, value, info.property) && !ValueText(value).empty()) {
      conversion.SetDocumentInfo(info.kind, ValueText(value));
    }
  }
}

void CTagFormatWorker::PassWordProperties(CMarkupConversion& conversion) {
  CTypedValue value;
  for (const PropertyToInfo& info : kWordInfo) {
    if (FindPropertyValue(kWordDocument, value, info.property) && !ValueText(value).empty()) {
      conversion.SetDocumentInfo(info.kind, ValueText(value));
    }
  }
}

CFormatWorker* CTagFormatAddOn::CreateWorker(int32_t type) {
  auto worker = std::make_unique<CTagFormatWorker>(this, type);
  // Taken before the move empties `worker`. The add-on holds the worker from then on, and callers
  // just borrow it.
  CFormatWorker* made = worker.get();
  RegisterWorker(std::move(worker));
  return made;
}

CFormatAddOn* CreateTagFormatAddOn(CAddOnManager* registry) { return new CTagFormatAddOn(registry); }

}  // namespace vexo
