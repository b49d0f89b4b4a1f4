/*
 * Reads markup from front to back and turns it into calls on the output: ReadOnce sends the text
 * between tags through SendText and each tag through DispatchTag to its handler. A whole text is
 * read twice by ConvertMarkup, so that the output learns what the first reading found before the
 * second begins. ConvertPiece takes a text in pieces and reads only the first one twice; later
 * pieces are watched tag by tag, and a tag that does not fit ends the reading with kNeedsWhole.
 * Libraries run through Run, which calls ConvertMarkup again one level deeper; depth_ tells the
 * levels apart.
 */
#include "convert/tag/tag_convert_worker.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "convert/tag/tag_table.h"

namespace vexo {

namespace {

constexpr size_t kLibraryLength = 8;  // "<library"
constexpr const char* kLibraryEnd = "</library>";
constexpr int32_t kNestedMode = 6;
constexpr int32_t kDocumentMode = 6;  // as a conversion reads a document's whole text

// What a first reading of markup with escapes reads instead: the escapes
// taken out, one kind after the other.
std::vector<std::pair<std::string, std::string>> Unescapes() { return {{"\\<", "<"}, {"\\>", ">"}, {"\\\"", "\""}}; }

// The line template of the overflow table: "%s" takes the next text, "%%"
// gives "%"; nothing else is interpreted.
std::string FillLineTemplate(const std::string& line, const std::string& first, const std::string& second) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && i + 1 < line.size()) {
      if (line[i + 1] == 's') {
        // "%s: %s%%" with A and B gives "A: B%"; a third "%s" gives nothing, and the texts put in
        // are not searched for "%" again.
        out += used == 0 ? first : used == 1 ? second : std::string();
        ++used;
        ++i;
        continue;
      }
      if (line[i + 1] == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

}  // namespace

CTagConvertWorker::CTagConvertWorker(CTagConvertAddOn* add_on) : CConvertWorkerFrom(kTypeCode), add_on_(add_on) {}

CTagConvertWorker::~CTagConvertWorker() = default;

CConvertWorkerFrom* CTagConvertWorker::Duplicate() { return std::make_unique<CTagConvertWorker>(add_on_).release(); }

bool CTagConvertWorker::Convert(const std::string& markup, const std::string& position, int32_t mode) {
  return ConvertMarkup(markup, position, mode);
}

bool CTagConvertWorker::ConvertMarkup(const std::string& markup, const std::string& position, int32_t mode) {
  CConvertWorkerTo* out = output();
  if (out == nullptr) return false;
  // Only the outermost reading resets the counters, reports progress and removes temporary files;
  // nested runs leave all that to it.
  const bool outermost = depth_ == 0;
  if (outermost) {
    depth_exceeded_ = false;
    runs_ = 0;
  }
  // The caller's text is read where it stands unless it holds escapes; a
  // library's text is read from a copy, since the libraries it runs may
  // define it anew while it is read.
  std::string unescaped;
  const bool in_place = outermost && markup.find('\\') == std::string::npos;
  if (!in_place) {
    unescaped = markup;
    UnescapeMarkup(unescaped);
  }
  const std::string& text = in_place ? markup : unescaped;
  out->StartConversion(position, mode);
  CConversionProgress* sink = outermost ? progress() : nullptr;
  if (sink != nullptr) sink->Begin();
  bool ok = true;
  state_ = ReadingState::kFirstReading;
  if (outermost) {
    reach_back_ = CReachBackScan();
    out->ApplyStyle(static_cast<int32_t>(StyleEvent::kFirstRead), nullptr);
  }
  try {
    ok = ReadOnce(text, false);
    if (ok) {
      if (outermost) {
        // Told between the readings, as the output needs it before the second one to know whether
        // full pages may be let go.
        out->SetMarkupReachesBack(reach_back_.ReachesBack());
        out->SetLayersOpenOnce(reach_back_.LayersEndAsTheyStand());
        reach_back_ = CReachBackScan();  // and its names are let go
      }
      state_ = ReadingState::kSecondReading;
      if (outermost) out->ApplyStyle(static_cast<int32_t>(StyleEvent::kSecondRead), nullptr);
      ok = ReadOnce(text, true);
    }
  } catch (const std::bad_alloc&) {
    // The converter runs inside the host: memory that runs out fails the
    // conversion, whose output is then not asked for, and ends nothing else.
    if (!outermost) throw;
    messages.push_back("the memory ran out while the markup was converted");
    ok = false;
  }
  state_ = ReadingState::kSecondReading;
  if (sink != nullptr) sink->End();
  if (outermost) {
    for (const std::string& file : temporary_files_) std::remove(file.c_str());
    temporary_files_.clear();
    // RunLibraryBlock drops what Run returns, so this flag is what makes a refused library fail
    // the whole conversion.
    if (depth_exceeded_) ok = false;
  }
  return ok;
}

// Wants the pieces in order, with last set on the final one. Between calls reading_pieces_,
// piece_rest_ and unescape_ hold the state; a reading that ends, by the last piece or by a result
// other than kRead, clears them, and the next call starts anew.
PieceReading CTagConvertWorker::ConvertPiece(std::string_view piece, bool last) {
  CConvertWorkerTo* out = output();
  if (out == nullptr || depth_ != 0) return PieceReading::kFailed;
  PieceReading result = PieceReading::kRead;
  try {
    const bool first = !reading_pieces_;
    if (first) {
      reading_pieces_ = true;
      depth_exceeded_ = false;
      runs_ = 0;
      needs_whole_ = false;
      checking_tags_ = false;
      piece_rest_.clear();
      unescape_ = std::make_unique<CReplaceChain>(Unescapes());
      out->StartConversion(std::string(), kDocumentMode);
      if (progress() != nullptr) progress()->Begin();
      state_ = ReadingState::kFirstReading;
      reach_back_ = CReachBackScan();
      out->ApplyStyle(static_cast<int32_t>(StyleEvent::kFirstRead), nullptr);
    }
    // The unread end of the piece before goes in front: when "ab<bo" is followed by "ld>", the
    // first call leaves "<bo" and the next reads "<bold>".
    std::string text = std::move(piece_rest_);
    piece_rest_.clear();
    text += unescape_->Push(piece);
    if (last) text += unescape_->Finish();
    size_t stopped = text.size();
    bool ok = true;
    // The first piece gets both readings, but what the output is told rests on this piece alone.
    // That holds for later pieces only because checking_tags_ then makes DispatchTag stop at a tag
    // that would break it.
    if (first) {
      ok = ReadOnce(text, false, last, &stopped);
      if (ok && reach_back_.ReachesBack()) needs_whole_ = true;
      if (ok && !needs_whole_) {
        out->SetMarkupReachesBack(false);
        out->SetLayersOpenOnce(reach_back_.LayersEndAsTheyStand());
        state_ = ReadingState::kSecondReading;
        out->ApplyStyle(static_cast<int32_t>(StyleEvent::kSecondRead), nullptr);
        size_t second_stop = text.size();
        ok = ReadOnce(text, true, last, &second_stop);
        // piece_rest_ is cut at one offset, so both readings must stop at the same place.
        if (second_stop != stopped) needs_whole_ = true;
        checking_tags_ = true;
      }
    } else {
      ok = ReadOnce(text, true, last, &stopped);
    }
    // Asked before ok, because ReadOnce also returns false when it stops for needs_whole_.
    if (needs_whole_) {
      result = PieceReading::kNeedsWhole;
    } else if (!ok) {
      result = PieceReading::kFailed;
    } else {
      piece_rest_.assign(text, stopped, std::string::npos);
    }
  } catch (const std::bad_alloc&) {
    messages.push_back("the memory ran out while the markup was converted");
    result = PieceReading::kFailed;
  }
  if (last || result != PieceReading::kRead) {
    state_ = ReadingState::kSecondReading;
    if (progress() != nullptr) progress()->End();
    for (const std::string& file : temporary_files_) std::remove(file.c_str());
    temporary_files_.clear();
    if (depth_exceeded_ && result == PieceReading::kRead) result = PieceReading::kFailed;
    reading_pieces_ = false;
    checking_tags_ = false;
    needs_whole_ = false;
    unescape_.reset();
    std::string().swap(piece_rest_);
  }
  return result;
}

bool CTagConvertWorker::SendText(const std::string& text, size_t from, size_t to) {
  if (to <= from) return true;
  if (state_ == ReadingState::kFirstReading && depth_ == 0)
    reach_back_.NoteText(std::string_view(text).substr(from, to - from));
  if (!Output()) return true;
  const std::string decoded = DecodeTextEntities(std::string_view(text).substr(from, to - from));
  if (decoded.empty()) return true;
  return output()->InsertText(decoded, 2);
}

bool CTagConvertWorker::ReadOnce(const std::string& text, bool second, bool whole, size_t* stopped) {
  CConversionProgress* sink = depth_ == 0 && !reading_pieces_ ? progress() : nullptr;
  const uint64_t length = text.size();
  size_t pending_start = 0;
  // Kept from one "<" to the next, so that a text with many "<" and no ">" is searched to its end
  // once and not for each of them.
  size_t next_close = 0;  // the first ">" at or after the last search, npos when none is left
  bool close_known = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '<') {
        i += 2;
        continue;
      }
      if (i + 1 == text.size() && !whole) break;  // the next piece may begin with "<"
    }
    if (c != '<') {
      ++i;
      continue;
    }
    if (!SendText(text, pending_start, i)) return false;
    pending_start = i;
    if (!close_known || (next_close != std::string::npos && next_close < i)) {
      next_close = text.find('>', i);
      close_known = true;
    }
    if (next_close == std::string::npos) {
      if (!whole) break;  // its ">" may come with the next piece
      ++i;
      pending_start = i;
      continue;
    }
    size_t p = next_close;
    // Read where it stands: most tags are read once and let go.
    const std::string_view tag(text.data() + i, p - i + 1);
    // A second "<" shows that the stretch is no tag: it goes in as text, brackets included,
    // without passing through DecodeTextEntities.
    if (tag.find('<', 1) != std::string::npos) {
      if (Output()) output()->InsertText(std::string(tag), 2);
    } else if (!DispatchTag(tag) && tag.size() >= kLibraryLength &&
               strncasecmp(tag.data(), "<library", kLibraryLength) == 0) {
      // A library's text is found anywhere behind it, and runs what it will.
      if (reading_pieces_) needs_whole_ = true;
      if (needs_whole_) return false;
      if (state_ == ReadingState::kFirstReading && depth_ == 0) reach_back_.Note("<library");
      std::string body;
      const size_t end = text.find(kLibraryEnd, p);
      if (end != std::string::npos) {
        body = text.substr(p + 1, end - p - 1);
        // The end mark has 10 characters, so end + 9 is its ">" and reading goes on right behind
        // it. Without an end mark the body stays empty and reading goes on behind the opening tag.
        p = end + 9;
      }
      RunLibraryBlock(std::string(tag), body);
    }
    if (needs_whole_) return false;
    if (sink != nullptr && length > 0) {
      // Each reading fills one half of 1000: byte 50 of 200 gives 125 in the first and 625 in the
      // second.
      sink->SetPosition(static_cast<int32_t>(static_cast<uint64_t>(p) * 500 / length + (second ? 500 : 0)));
    }
    i = p + 1;
    pending_start = i;
  }
  // Text after the last tag is held back as well, so that it goes out in one stretch with what the
  // next piece adds.
  if (!whole) {
    *stopped = pending_start;
    return true;
  }
  return SendText(text, pending_start, text.size());
}

bool CTagConvertWorker::DispatchTag(std::string_view tag) {
  // Every tag text starts with "<": its next letter rules out most of the table at once.
  for (const CTagCandidate& candidate : TagCandidates(tag.size() > 1 ? tag[1] : '\0')) {
    const CTagRecord& record = *candidate.record;
    // The first row whose text begins the tag wins, so the order of rows that share a beginning
    // matters.
    if (tag.size() < candidate.length || strncasecmp(tag.data(), record.text, candidate.length) != 0) continue;
    if (record.handler == nullptr) return false;
    if (state_ == ReadingState::kFirstReading && depth_ == 0) reach_back_.Note(record.text);
    // Checked before the handler runs, so a refused tag leaves nothing in the output; true only
    // ends the dispatch, and ReadOnce then stops at needs_whole_.
    if (checking_tags_ && depth_ == 0) {
      reach_back_.Note(record.text);
      if (reach_back_.ReachesBack() || !CReachBackScan::AddsWhereTheTextEnds(record.text)) {
        needs_whole_ = true;
        return true;
      }
    }
    // For an exact row the handler is given the row's own text, so it sees nothing else that the
    // tag holds.
    const CTagAttributes attributes(candidate.exact ? std::string_view(record.text) : std::string_view(tag));
    return (this->*record.handler)(attributes, record);
  }
  return false;
}

bool CTagConvertWorker::Run(const std::string& name, const std::string& markup) {
  const bool too_deep = depth_ >= kMaxLibraryDepth;
  // Without these bounds a library that runs itself would not end. A run asked for at depth_ 32 is
  // refused, as is the 10,001st; a run refused for its depth is not counted.
  if (too_deep || ++runs_ > kMaxLibraryRuns) {
    depth_exceeded_ = true;
    static_assert(kMaxLibraryDepth == 32 && kMaxLibraryRuns == 10000, "the message names the bounds");
    AddMessageOnce(messages, "the library " + name + " is not run: " +
                                 (too_deep ? "libraries run within each other 32 deep at most"
                                           : "libraries run 10,000 times at most in one text"));
    return false;
  }
  // The depth comes back also when memory that runs out ends the nested reading.
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(++d) {}
    ~Nesting() { --depth; }
  } nesting(depth_);
  return ConvertMarkup(markup, std::string(), kNestedMode);
}

bool CTagConvertWorker::RunLibraryBlock(const std::string& tag, const std::string& body) {
  if (!Output()) return true;
  const CTagAttributes attributes(tag);
  const std::string name = attributes.Part("name=");
  // Stored before "mode=" is looked at, so one tag can define a library and run it; a tag without
  // a body leaves the stored text as it is.
  if (attributes.Has("name=") && !body.empty()) markup_library_[name] = body;
  if (!attributes.Has("mode=")) return true;
  const int32_t mode = ParseInteger(attributes.Part("mode="));
  if (name == "OvTableIf") {
    if (overset_texts_.empty()) return true;
    Run("OvTableBegin", markup_library_["OvTableBegin"]);
    // Read after OvTableBegin has run, which may define the line anew, and copied so that the line
    // runs themselves cannot change it.
    const std::string line = markup_library_["OvTableLine"];
    // A copy: a nested run may add entries.
    const std::map<std::string, std::string> texts = overset_texts_;
    for (const auto& [field, stored] : texts) Run("OvTableLine", FillLineTemplate(line, field, stored));
    Run("OvTableEnd", markup_library_["OvTableEnd"]);
    return true;
  }
  // A name that was never defined gets an empty entry here and runs an empty text, which still
  // counts as a run.
  if (mode != 0 && !name.empty()) Run(name, markup_library_[name]);
  return true;
}

int32_t CTagConvertWorker::Length(const CTagAttributes& tag, std::string_view name, int32_t absent) const {
  if (!tag.Has(name)) return absent;
  return ParseLength(tag.Part(name), unit_);
}

CStyleDefinition* CTagConvertWorker::Current() { return style_manager().GetCurrentStyle(); }

CStyleDefinition* CTagConvertWorker::InDefinition() { return style_manager().GetStyleInDefinition(); }

void CTagConvertWorker::ApplyStyle(StyleEvent kind, CStyleDefinition* style) {
  output()->ApplyStyle(static_cast<int32_t>(kind), style);
}

void CTagConvertWorker::SaveSelection() { style_manager().SaveSelection(); }

void CTagConvertWorker::RestoreSelection() { style_manager().RestoreSelection(); }

// Workers keep a pointer to their add-on, so they are let go while it still stands.
CTagConvertAddOn::~CTagConvertAddOn() { ReleaseAllWorkers(); }

CConvertWorkerFrom* CTagConvertAddOn::CreateWorker() {
  auto worker = std::make_unique<CTagConvertWorker>(this);
  // The pointer is taken before the move, since worker is empty afterwards; a refused registration
  // throws an int code and not an exception object.
  CConvertWorkerFrom* made = worker.get();
  if (!AddWorker(std::move(worker))) throw static_cast<int32_t>(kWorkerNotRegistered);
  return made;
}

CConvertFromAddOn* CreateTagConvertAddOn(CAddOnManager* registry) {
  return std::make_unique<CTagConvertAddOn>(registry).release();
}

bool DestroyTagConvertAddOn(CConvertFromAddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDestroy);
  std::unique_ptr<CConvertFromAddOn> owned(add_on);
  return true;
}

}  // namespace vexo
