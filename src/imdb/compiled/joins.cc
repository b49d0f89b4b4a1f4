// Candidate lists, join terms, partial join sets and the finished join set.
// A term joins the rows of two FROM positions; its sides are rows of a
// table (all of them or its candidates) or the members of a partial set.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "imdb/compiled/operand.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/store_base.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// Turns the FROM positions of a query into one set of tuples, each holding a row pointer per
// position. RateJoinTerm picks a term's two columns into joinColumns and scores it; RunJoinTerm
// hands it to a TermRun, which creates, extends, filters or consumes entries of partialSets.
// FinishJoin then multiplies the remaining partial sets and the positions still missing into
// `current`, or lets BuildJoinSet make the whole product when there is no partial set. Failures
// are reported through a zero, false or null return, mostly with the shared `error` set. A TermRun
// that evaluates steps saves and restores `ip`, which those steps share with the caller.
constexpr uint32_t kKeepLeft = 0x10;
// Either bit makes a term keep the unmatched rows of side B; kKeepLeft does the same for side A.
constexpr uint32_t kKeepRightMarks = 0x20 | 0x40;
// The number of pairs from which an equality term hashes its partner side.
constexpr uint64_t kHashPairs = 5000;
// The union of the three marks, 0x10 | 0x20 | 0x40, tested when it does not matter which side is
// kept.
constexpr uint32_t kOuterMarks = 0x70;
// This and kTermMultiKey live in a term's flags and are taken from B's keyFlags. The side
// constants below reuse the value 4 but live in a token's joinFlags, so the two groups must not be
// mixed.
constexpr uint32_t kTermEvaluated = 4;
constexpr uint32_t kTermMultiKey = 8;
constexpr uint32_t kSideInSet = 1;
constexpr uint32_t kSideCandidates = 2;
constexpr uint32_t kSidePlain = 4;
// A multi-key term packs its columns one byte each into a 64-bit integer, so eight is the most
// that fit.
constexpr uint32_t kMaxKeyPairs = 8;
// A term that needs a new set while all slots of partialSets are taken fails with kErrorLimit.
constexpr uint32_t kMaxPartialSets = 16;

}  // namespace

// --- candidate lists ---------------------------------------------------------------

int CImdbEngine::GrowCandidateList(uint32_t t) {
  // The new array is filled before the old one is released, so a failed allocation leaves the list
  // as it was. From an empty slot the capacities run 64, 128, 256; after a shrink to 100 rows the
  // next step is 200.
  ImdbCandidates& slot = candidates[t];
  const uint32_t capacity = slot.capacity ? slot.capacity * 2 : 64;
  auto* grown = static_cast<uint8_t**>(instance->AllocLocal(capacity * kRowPointerBytes));
  if (!grown) {
    error = kErrorOutOfMemory;
    return 0;
  }
  if (slot.rows) {
    std::copy(slot.rows, slot.rows + slot.count, grown);
    instance->FreeLocal(slot.rows);
  }
  slot.rows = grown;
  slot.capacity = capacity;
  return 1;
}

int CImdbEngine::AddCandidateRow(uint32_t t, uint8_t* row) {
  ImdbCandidates& slot = candidates[t];
  if (slot.count == slot.capacity && !GrowCandidateList(t)) return 0;
  slot.rows[slot.count++] = row;
  return 1;
}

// Clears the slot's table along with its rows. The joins test that table pointer to see whether a
// position is restricted, so afterwards the position stands for all rows of its table.
void CImdbEngine::DropCandidates(uint32_t t) {
  ImdbCandidates& slot = candidates[t];
  if (slot.rows) instance->FreeLocal(slot.rows);
  slot = {};
}

void CImdbEngine::ShrinkCandidates(uint32_t t) {
  ImdbCandidates& slot = candidates[t];
  if (slot.capacity <= 64 || slot.count == slot.capacity) return;
  // The table pointer stays set here, so an emptied list still means that no row qualifies, not
  // that every row does. AddCandidateRow can start the list again from capacity 0.
  if (slot.count == 0) {
    instance->FreeLocal(slot.rows);
    slot.rows = nullptr;
    slot.capacity = 0;
    return;
  }
  // Keeping the larger array is sound when no smaller one can be had.
  auto* kept = static_cast<uint8_t**>(instance->AllocLocal(slot.count * kRowPointerBytes));
  if (!kept) return;
  std::copy(slot.rows, slot.rows + slot.count, kept);
  instance->FreeLocal(slot.rows);
  slot.rows = kept;
  slot.capacity = slot.count;
}

// Removes duplicates in place and keeps the first of each value in order: 3, 5, 3, 7 becomes 3, 5,
// 7 and *count drops to 3. Each value is compared with the kept ones, so the cost can grow with
// the square of the count.
void CImdbEngine::DistinctValues(const ImdbToken** values, int32_t storageClass, uint32_t* count) {
  if (*count < 2) return;
  auto same = [storageClass](const ImdbToken* a, const ImdbToken* b) {
    switch (storageClass) {
      case kClassInteger:
      case kClassCounter:
        return a->integer == b->integer;
      case kClassText:
        // A missing text equals nothing, not even another missing text, so such values are all
        // kept.
        return a->length == b->length && a->text && b->text &&
               std::memcmp(a->text, b->text, static_cast<size_t>(a->length)) == 0;
      case kClassDouble:
        return a->real == b->real;
      default:
        return false;
    }
  };
  uint32_t kept = 0;
  for (uint32_t i = 0; i < *count; ++i) {
    bool seen = false;
    for (uint32_t j = 0; j < kept && !seen; ++j) seen = same(values[j], values[i]);
    if (!seen) values[kept++] = values[i];
  }
  *count = kept;
}

// Finds the first pushed column reference that has a table position. `*out` is not written when
// there is none, so the caller must set it beforehand. The steps must end in a stop word, as
// nothing else bounds the loop.
void CImdbEngine::FindTableColumnRef(const ImdbToken** out, const ImdbWord* from) {
  const ImdbWord push = ImdbHandlerWord(kOpPush), stop = ImdbHandlerWord(kOpStop);
  for (const ImdbWord* at = from; *at != stop;) {
    if (*at == push) {
      const auto* value = reinterpret_cast<const ImdbToken*>(at[1]);
      if (IsColumnRef(value) && value->tablePos >= 0) {
        *out = value;
        return;
      }
      // A push is followed by its operand word; stepping over both keeps a token address from
      // being read as a handler.
      at += 2;
    } else {
      ++at;
    }
  }
}

// --- rows and members ----------------------------------------------------------------

uint8_t* CImdbEngine::NullRow(const CImdbTable* table) const { return instance->StoreOf(table).SideRow(table); }

// Alias 0 stands for none, and a position that is its own alias needs no second write. Keeping
// both entries equal lets a row be read through either position.
void CImdbEngine::SetCurrentRow(uint32_t position, uint8_t* row) {
  rowArray[position] = row;
  const int32_t alias = rowAliases[position];
  if (alias != 0 && alias != static_cast<int32_t>(position)) rowArray[alias] = row;
}

// Empty positions are installed too, so a null pointer in the member replaces a current row set
// before. TermRun::Matches orders its calls around this.
void CImdbEngine::InstallTuple(ImdbTuple* member, uint32_t positions) {
  uint8_t** rowsOf = member->Rows();
  for (uint32_t p = 0; p < positions; ++p) SetCurrentRow(p, rowsOf[p]);
}

// The copy takes all row pointers of the member and follows it directly in the list. A walk from
// the end of the set can therefore add copies without meeting them again.
ImdbTuple* CImdbEngine::CopyTupleAfter(CImdbCursor* set, ImdbTuple* member, uint32_t hint) {
  ImdbTuple* copy = AllocTuple(set, hint);
  if (!copy) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  std::memcpy(copy->Rows(), member->Rows(), tupleRowBytes);
  ImdbListInsert(set, copy, member);
  return copy;
}

bool CImdbEngine::AppendCurrentRows(CImdbCursor* set, uint32_t hint) {
  ImdbTuple* member = AllocTuple(set, hint);
  if (!member) {
    error = kErrorOutOfMemory;
    return false;
  }
  std::memcpy(member->Rows(), CurrentRows(), tupleRowBytes);
  ImdbListInsert(set, member, set->last);
  return true;
}

// --- keys -------------------------------------------------------------------------------

namespace {

// Continues from `h`, so several key columns can be chained. The arithmetic wraps at 32 bits and
// bytes count as signed: the text AB from 0 gives 65 * 31 + 66 = 2081, while a byte 0xFF adds -1.
uint32_t HashBytes(uint32_t h, const void* bytes, size_t n) {
  const auto* p = static_cast<const signed char*>(bytes);
  for (size_t i = 0; i < n; ++i) h = h * 31 + static_cast<uint32_t>(static_cast<int32_t>(p[i]));
  return h;
}

// Integers, counters and binary slots compare by their eight stored bytes, the same bytes that
// HashRowKey hashes; the other classes go through ColumnsEqual.
bool KeyValuesEqual(const uint8_t* a, const uint8_t* b, int32_t storageClass, uint32_t columnA, uint32_t columnB,
                    uint32_t offsetA, uint32_t offsetB) {
  switch (storageClass) {
    case kClassInteger:
    case kClassCounter:
    case kClassBinary:
      return std::memcmp(a + offsetA, b + offsetB, 8) == 0;
    default:
      return CImdbEngine::ColumnsEqual(a, b, columnA, columnB, offsetA, offsetB, storageClass) != 0;
  }
}

}  // namespace

// Keys that compare equal must hash alike, or a bucket lookup would miss them. NULL columns and
// classes outside 1 to 6 add nothing, so a key of NULLs alone hashes to 0 and the later comparison
// decides about it. Each column has its own entry in rowsOf, so a key may span several rows.
uint32_t CImdbEngine::HashRowKey(const uint8_t* const* rowsOf, const int32_t* classes, const uint32_t* offsets,
                                 const uint32_t* columns, uint32_t n) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* row = rowsOf[i];
    if (classes[i] < 1 || classes[i] > 6 || IsColumnNull(row, columns[i])) continue;
    if (classes[i] == kClassText) {
      uint32_t length = 0;
      const char* text = GetRowString(row, offsets[i], &length);
      h = HashBytes(h, text, std::strlen(text));
    } else if (classes[i] == kClassBoolean) {
      h = h * 31 + static_cast<uint32_t>(GetRowBit(row, columns[i]));
    } else if (classes[i] == kClassDouble) {
      // Equal doubles hash alike: -0.0 is 0.0.
      const double d = GetRowDouble(row, offsets[i]) + 0.0;
      h = HashBytes(h, &d, sizeof d);
    } else {
      h = HashBytes(h, row + offsets[i], 8);
    }
  }
  return h;
}

// Two NULLs in a column count as equal and a NULL differs from any value, in contrast to
// EqualJoinKeys. With n of 0 the keys are equal.
int CImdbEngine::EqualRowKeys(const uint8_t* const* rows1, const uint8_t* const* rows2, const int32_t* classes,
                              const uint32_t* offsets, const uint32_t* columns, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (classes[i] < 1 || classes[i] > 6) continue;
    const bool null1 = IsColumnNull(rows1[i], columns[i]), null2 = IsColumnNull(rows2[i], columns[i]);
    if (null1 != null2) return 0;
    if (null1) continue;
    if (!KeyValuesEqual(rows1[i], rows2[i], classes[i], columns[i], columns[i], offsets[i], offsets[i])) return 0;
  }
  return 1;
}

// A NULL on either side fails the pair, even against another NULL, as SQL equality in a join asks.
// Both sides share one class list, so the caller must make sure that the column classes agree;
// TermRun compares mixed classes on a path of its own.
int CImdbEngine::EqualJoinKeys(const uint8_t* const* rowsA, const uint8_t* const* rowsB, const int32_t* classes,
                               const uint32_t* offsetsA, const uint32_t* offsetsB, const uint32_t* columnsA,
                               const uint32_t* columnsB, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (IsColumnNull(rowsA[i], columnsA[i]) || IsColumnNull(rowsB[i], columnsB[i])) return 0;
    if (classes[i] < 1 || classes[i] > 6) continue;
    if (!KeyValuesEqual(rowsA[i], rowsB[i], classes[i], columnsA[i], columnsB[i], offsetsA[i], offsetsB[i])) return 0;
  }
  return 1;
}

// --- hash tables ----------------------------------------------------------------------------

namespace {

// Chains the nodes into one bucket a node by the hash of their key.
void HashNodes(const ImdbHashKey& key, ImdbHashTable* table) {
  // One bucket exists even without nodes, because a lookup takes the hash modulo the number of
  // buckets.
  const size_t buckets = std::max<size_t>(1, table->nodes.size());
  table->heads.assign(buckets, ImdbHashTable::kNoNode);
  table->next.assign(table->nodes.size(), ImdbHashTable::kNoNode);
  std::vector<const uint8_t*> rowsOf(key.n);
  // From the last node back, so that each bucket lists its nodes in order.
  for (size_t i = table->nodes.size(); i-- > 0;) {
    // All key columns of a node lie in its one row, so each entry of the list is the same pointer.
    std::fill(rowsOf.begin(), rowsOf.end(), table->nodes[i].row);
    const uint32_t bucket =
        CImdbEngine::HashRowKey(rowsOf.data(), key.classes, key.offsets, key.columns, key.n) % buckets;
    // Puts the node at the head of its chain. As the walk runs backwards, nodes 2 and 5 of one
    // bucket end up chained as 2, then 5.
    table->next[i] = table->heads[bucket];
    table->heads[bucket] = static_cast<uint32_t>(i);
  }
}

}  // namespace

// Each node pairs a member with its row at `position`. The nodes hold plain member pointers, so
// the set must outlive the table. With `hash` false they remain a simple list for a nested loop.
bool CImdbEngine::BuildHashFromSet(const CImdbCursor* set, uint32_t position, const ImdbHashKey& key, bool hash,
                                   ImdbHashTable* out) {
  out->nodes.reserve(set->count);
  for (void* m = set->first; m; m = CImdbCursor::Next(m)) {
    auto* member = static_cast<ImdbTuple*>(m);
    out->nodes.push_back({member->Rows()[position], member});
  }
  if (hash) HashNodes(key, out);
  return true;
}

// Nodes without a member tell the later steps that the partner is a lone row and not part of a
// set.
bool CImdbEngine::BuildHashFromCandidates(uint32_t position, const ImdbHashKey& key, bool hash, ImdbHashTable* out) {
  const ImdbCandidates& slot = candidates[position];
  out->nodes.reserve(slot.count);
  for (uint32_t i = 0; i < slot.count; ++i) out->nodes.push_back({slot.rows[i], nullptr});
  if (hash) HashNodes(key, out);
  return true;
}

bool CImdbEngine::BuildHashFromTable(const CImdbTable* table, const ImdbHashKey& key, bool hash, ImdbHashTable* out) {
  out->nodes.reserve(table->count);
  for (uint8_t* row = instance->FirstRow(table); row; row = instance->NextRow(table, row))
    out->nodes.push_back({row, nullptr});
  if (hash) HashNodes(key, out);
  return true;
}

void CImdbEngine::FreeHashTable(ImdbHashTable* table) {
  table->nodes = {};
  table->heads = {};
  table->next = {};
}

// --- rating ---------------------------------------------------------------------------------

void CImdbEngine::FindJoinColumns(ImdbJoinTerm* term) {
  // A term whose start and end coincide has no steps to search, and joinColumns keeps what it
  // held.
  if (term->start == term->end) return;
  const ImdbWord push = ImdbHandlerWord(kOpPush);
  ImdbToken* a = nullptr;
  ImdbToken* b = nullptr;
  // Takes the first column reference as A and the first one of another position as B: for a.x +
  // a.y = b.z these are a.x and b.z. `end` is inclusive, so a push counts only while its operand
  // word still lies within the term.
  for (ImdbWord* at = term->start; at <= term->end && !b;) {
    if (*at == push && at + 1 <= term->end) {
      auto* value = reinterpret_cast<ImdbToken*>(at[1]);
      if (IsColumnRef(value) && value->tablePos >= 0) {
        if (!a) {
          a = value;
        } else if (value->tablePos != a->tablePos) {
          b = value;
        }
      }
      at += 2;
    } else {
      ++at;
    }
  }
  // B is null when the references name a single position; RateJoinTerm then stops with flags of 0,
  // and TermRun::Run does nothing for such a term.
  joinColumns = {a, b};
}

// Marks where the side's rows come from and returns an estimate of their number. Partial sets are
// searched first, since a position that has been joined is represented by its members and no
// longer by its candidates or table.
uint32_t CImdbEngine::EstimateJoinSide(ImdbToken* side) {
  const auto position = static_cast<uint32_t>(side->tablePos);
  side->joinFlags &= ~(kSideInSet | kSideCandidates | kSidePlain);
  for (CImdbCursor* set : partialSets) {
    if (set && set->tables[position]) {
      side->joinFlags |= kSideInSet;
      return set->count;
    }
  }
  const auto* table = static_cast<const CImdbTable*>(side->object);
  if (candidates[position].table == table) {
    side->joinFlags |= kSideCandidates;
    return candidates[position].count;
  }
  side->joinFlags |= kSidePlain;
  return table->count + table->count2;
}

// Leaves joinColumns set for the run that follows. The score is -1 for a plain equality, the
// number of pairs for a multi-key term, and 10000 more for each outer mark: a term with three key
// pairs and one mark gets 10003.
void CImdbEngine::RateJoinTerm(ImdbJoinTerm* term) {
  term->flags = 0;
  FindJoinColumns(term);
  ImdbToken* a = joinColumns[0];
  ImdbToken* b = joinColumns[1];
  if (!a || !b) return;
  const uint32_t estimateA = EstimateJoinSide(a);
  const uint32_t estimateB = EstimateJoinSide(b);
  // The larger side serves as a guess at the size of the result and is passed on to AllocTuple.
  term->hint = std::max(estimateA, estimateB);
  const uint32_t keyFlags = b->keyFlags & 0xFF;
  if (keyFlags & kTermEvaluated) term->flags |= kTermEvaluated;
  term->score = (b->joinFlags & kOuterMarks) ? 0.0 : -1.0;
  if (keyFlags & kTermMultiKey) {
    term->flags |= kTermMultiKey;
    uint32_t pairs = 0;
    // Each non-zero byte of the packed word is one key column; the first zero byte ends the list.
    for (auto word = static_cast<uint64_t>(a->integer); word & 0xFF; word >>= 8) ++pairs;
    term->score = pairs;
  }
  for (uint32_t mark : {0x20u, 0x10u, 0x40u}) {
    if (b->joinFlags & mark) {
      term->flags |= mark;
      term->score += 10000;
    }
  }
  // Makes the side that already sits in a set side A, so that TermRun extends that set instead of
  // opening another. Terms with an outer mark keep their order, because left and right differ
  // there.
  const bool plain = term->flags == 0 || (term->flags & kTermMultiKey);
  if (plain && !(term->flags & kOuterMarks) && !(a->joinFlags & kSideInSet) && (b->joinFlags & kSideInSet))
    std::swap(joinColumns[0], joinColumns[1]);
}

// --- running a term ---------------------------------------------------------------------------

namespace {

// Runs one join term over sides A and B, taken from joinColumns. B is collected as a list of
// partners or reached through an index, and each row or member of A is matched against it. The
// result lands in A's set, or in a new one when A has none.
class TermRun {
 public:
  TermRun(CImdbEngine& e, ImdbJoinTerm& term, int kind) : e_(e), term_(term), kind_(kind) {}

  // The order of steps matters. Gathering may change which sets hold the sides, so the set indexes
  // are looked up after it. Unmatched rows of B are added before B's set is released, since the
  // partner nodes point into that set. A term without two join columns succeeds and changes
  // nothing.
  int Run() {
    const ImdbToken* a = e_.joinColumns[0];
    const ImdbToken* b = e_.joinColumns[1];
    if (!a || !b) return 1;
    h_ = static_cast<uint32_t>(a->tablePos);
    o_ = static_cast<uint32_t>(b->tablePos);
    tableA_ = static_cast<CImdbTable*>(a->object);
    tableB_ = static_cast<CImdbTable*>(b->object);
    keepLeft_ = (term_.flags & kKeepLeft) != 0;
    keepRight_ = (term_.flags & kKeepRightMarks) != 0;
    if ((keepLeft_ || keepRight_ || NamesThirdPosition()) && !GatherEarlierSide()) return 0;
    setA_ = SetIndexOf(h_);
    setB_ = SetIndexOf(o_);
    if (!Keys(a, b)) return 0;
    CImdbCursor* result = nullptr;
    // With both sides in one set the pairs already exist, so the members are tested in place.
    if (setA_ >= 0 && setA_ == setB_) {
      result = e_.partialSets[setA_];
      if (!FilterSameSet(result)) return 0;
    } else {
      CollectPartners(kind_ != kEvaluated && !mixed_);
      result = setA_ >= 0 ? JoinIntoSet() : JoinIntoNewSet();
      if (!result) return 0;
    }
    // The mask records the positions whose unmatched rows an earlier term has kept, so they are
    // not added twice. It is updated further down, because this test must see the state left by
    // earlier terms.
    if (keepRight_ && !(result->outerMask & (uint64_t{1} << o_)) && !KeepRight(result)) return 0;
    ReleaseSetOfB();
    if (keepLeft_) result->outerMask |= uint64_t{1} << h_;
    if (keepRight_) result->outerMask |= uint64_t{1} << o_;
    return e_.error == 0;
  }

  static constexpr int kEqui = 0;
  static constexpr int kMulti = 1;
  static constexpr int kEvaluated = 2;

 private:
  // An outer join keeps or extends the rows of everything written before
  // its later table: those positions are joined into one set first, so that
  // a table crossed in later does not multiply the rows the join added.
  // FROM positions count in written order, so the tables written before a
  // position stand at lower positions.
  bool GatherEarlierSide() {
    // The set that holds the earlier position is the one that grows; without such a set, one is
    // made from that position's candidates or whole table.
    const uint32_t later = std::max(h_, o_), earlier = std::min(h_, o_);
    const int laterSet = SetIndexOf(later);
    int setIndex = SetIndexOf(earlier);
    if (setIndex < 0) {
      for (uint32_t i = 0; i < kMaxPartialSets && setIndex < 0; ++i)
        if (!e_.partialSets[i]) setIndex = static_cast<int>(i);
      if (setIndex < 0) {
        e_.error = kErrorLimit;
        return false;
      }
      CImdbCursor* set = e_.NewSet();
      if (!set) return false;
      set->tableCount = e_.tableCount;
      e_.partialSets[setIndex] = set;
      CImdbTable* table = earlier == h_ ? tableA_ : tableB_;
      const ImdbCandidates& slot = e_.candidates[earlier];
      std::vector<uint8_t*> rowsOf;
      if (slot.table == table) {
        rowsOf.assign(slot.rows, slot.rows + slot.count);
      } else {
        for (uint8_t* row = e_.instance->FirstRow(table); row; row = e_.instance->NextRow(table, row))
          rowsOf.push_back(row);
      }
      set->tables[earlier] = table;
      for (uint8_t* row : rowsOf) {
        ImdbTuple* member = e_.AllocTuple(set, static_cast<uint32_t>(rowsOf.size()));
        if (!member) {
          e_.error = kErrorOutOfMemory;
          return false;
        }
        // Positions not joined yet must read as null, since Matches and KeepRight test the
        // pointers to tell filled positions from empty ones.
        std::memset(member->Rows(), 0, e_.tupleRowBytes);
        member->Rows()[earlier] = row;
        ImdbListInsert(set, member, set->last);
      }
    }
    CImdbCursor* set = e_.partialSets[setIndex];
    // True when exactly one side is kept and it is the earlier one, for example keepLeft_ alone
    // with h_ = 0 and o_ = 2.
    const bool keepsEarlierOnly = keepLeft_ != keepRight_ && (keepLeft_ ? h_ : o_) == earlier;
    for (uint32_t p = 0; p < later; ++p) {
      // A position that a later term joins may wait for that term when the
      // join keeps its earlier side alone (a LEFT join); rows that a RIGHT or
      // FULL join adds need every earlier position, to extend it with NULLs.
      if (set->tables[p] || (keepsEarlierOnly && Pending(p, later))) continue;
      const int other = SetIndexOf(p);
      // The later table's own set stays apart, since it forms the other side of this join.
      if (other >= 0 && other == laterSet) continue;
      if (other >= 0) {
        // The merge copies the other set's row pointers into `set`, so the other set can be freed
        // and its slot used again.
        if (!e_.MergeJoinSets(set, e_.partialSets[other])) return false;
        e_.FreeResult(e_.partialSets[other]);
        e_.partialSets[other] = nullptr;
      } else if (e_.tables[p] && !e_.AddTableToJoinSet(set, p)) {
        return false;
      }
    }
    return true;
  }

  // Whether the term's condition names a FROM position beside its two
  // sides: those positions need their rows joined in before the pairs are
  // tested, or the condition would read no row of them.
  [[nodiscard]] bool NamesThirdPosition() const {
    if (kind_ != kEvaluated || !term_.start) return false;
    const ImdbWord push = ImdbHandlerWord(kOpPush);
    for (const ImdbWord* at = term_.start; at <= term_.end;) {
      if (*at != push || at + 1 > term_.end) {
        ++at;
        continue;
      }
      const auto* value = reinterpret_cast<const ImdbToken*>(at[1]);
      if (IsColumnRef(value) && value->tablePos >= 0 && static_cast<uint32_t>(value->tablePos) != h_ &&
          static_cast<uint32_t>(value->tablePos) != o_)
        return true;
      at += 2;
    }
    return false;
  }

  // Whether a join term that has not run yet joins a position to another
  // position written before `later`; such a position is joined by that
  // term, not crossed in.
  bool Pending(uint32_t position, uint32_t later) const {
    const ImdbWord push = ImdbHandlerWord(kOpPush);
    std::vector<int32_t> positions;
    auto joinsEarlier = [&]() {
      const bool has = std::find(positions.begin(), positions.end(), static_cast<int32_t>(position)) != positions.end();
      bool other = false;
      for (int32_t q : positions)
        other = other || (q != static_cast<int32_t>(position) && q > static_cast<int32_t>(later));
      // The references noted so far belong to the term just passed, so the list is emptied before
      // the next one is read.
      positions.clear();
      return has && other;
    };
    auto note = [&](ImdbWord word) {
      const auto* value = reinterpret_cast<const ImdbToken*>(word);
      if (IsColumnRef(value) && value->tablePos >= 0) positions.push_back(value->tablePos);
    };
    // Single terms that follow this one in the step list.
    const ImdbWord equi = ImdbHandlerWord(kOpEquiJoinTerm), evaluated = ImdbHandlerWord(kOpEvaluatedJoinTerm),
                   stop = ImdbHandlerWord(kOpStop);
    if (e_.ip) {
      // Pushes and join terms are followed from the current step on; the first step of another
      // kind ends the walk.
      for (const ImdbWord* at = e_.ip;;) {
        if (*at == push) {
          note(at[1]);
          at += 2;
        } else if (*at == equi) {
          if (joinsEarlier()) return true;
          ++at;
        } else if (*at == evaluated) {
          // An evaluated term carries its steps inline up to a stop word, which is stepped over
          // afterwards.
          for (++at; *at != stop; at += *at == push ? 2 : 1)
            if (*at == push) note(at[1]);
          if (joinsEarlier()) return true;
          ++at;
        } else {
          break;
        }
      }
    }
    positions.clear();
    for (const ImdbJoinTerm& term : e_.terms) {
      if (!term.start || &term == &term_) continue;
      for (const ImdbWord* at = term.start; at <= term.end;) {
        if (*at == push && at + 1 <= term.end) {
          note(at[1]);
          at += 2;
        } else {
          ++at;
        }
      }
      if (joinsEarlier()) return true;
    }
    return false;
  }

  // Between terms a position belongs to at most one partial set, so the first hit is the right
  // one; -1 means that no set holds it.
  int SetIndexOf(uint32_t position) const {
    for (uint32_t i = 0; i < kMaxPartialSets; ++i) {
      CImdbCursor* set = e_.partialSets[i];
      if (set && set->tables[position]) return static_cast<int>(i);
    }
    return -1;
  }

  // Each byte of a packed word is a column number plus one, lowest byte first, and zero ends the
  // list. The word 0x0301 gives columns 0 and 2. The shorter of the two lists sets the number of
  // pairs.
  bool Keys(const ImdbToken* a, const ImdbToken* b) {
    if (kind_ == kMulti) {
      auto wordA = static_cast<uint64_t>(a->integer), wordB = static_cast<uint64_t>(b->integer);
      for (n_ = 0; n_ < kMaxKeyPairs && (wordA & 0xFF) && (wordB & 0xFF); ++n_, wordA >>= 8, wordB >>= 8) {
        columnsA_[n_] = static_cast<uint32_t>(wordA & 0xFF) - 1;
        columnsB_[n_] = static_cast<uint32_t>(wordB & 0xFF) - 1;
      }
    } else {
      n_ = 1;
      columnsA_[0] = static_cast<uint32_t>(a->column);
      columnsB_[0] = static_cast<uint32_t>(b->column);
    }
    for (uint32_t i = 0; i < n_; ++i) {
      classes_[i] = static_cast<int32_t>(tableA_->storageClass[columnsA_[i]]);
      const auto classB = static_cast<int32_t>(tableB_->storageClass[columnsB_[i]]);
      // Values of two classes may be stored differently, so equal values need not hash alike. The
      // flag turns hashing and LookUp off and sends the pairs to the column-by-column comparison
      // in Matches.
      if (classes_[i] != classB) mixed_ = true;
      offsetsA_[i] = tableA_->slotOffset[columnsA_[i]];
      offsetsB_[i] = tableB_->slotOffset[columnsB_[i]];
    }
    return true;
  }

  // B's side as a hash table: its set's members, its candidates or its
  // table's rows, hashed on B's key when the term compares keys.
  void CollectPartners(bool hash) {
    const ImdbHashKey key{n_, classes_, offsetsB_, columnsB_};
    // The index probe is considered first, since it avoids collecting B at all; hash_.nodes then
    // starts empty and grows by the rows found.
    if (kind_ == kEvaluated && ProbeFits()) {
      probed_ = true;
      return;
    }
    // A plain table whose join column has an index is looked up per left
    // row instead of being read whole (unless its unmatched rows are kept).
    if (hash && kind_ == kEqui && setB_ < 0 && e_.candidates[o_].table != tableB_ && !keepRight_ &&
        (TestBit(tableB_->uniqueColumns, columnsB_[0]) || TestBit(tableB_->multiColumns, columnsB_[0])) &&
        classes_[0] != kClassBoolean && classes_[0] != kClassBinary) {
      // KeepRight walks hash_.nodes, which in this mode holds just the rows looked up; that is why
      // a kept right side rules the index out.
      indexed_ = true;
      return;
    }
    // Below 5,000 pairs the loops are cheaper than a hash table; a multi-key
    // term always hashes. An evaluated term that leads with the equality of
    // its two columns hashes on them, as an equality term does.
    const bool leading = LeadsWithEquality();
    hash = hash || leading;
    // Two sides of 70 rows make 4,900 pairs and use the loops; sides of 100 and 50 make exactly
    // 5,000 and use a hash table.
    if (hash && (kind_ == kEqui || leading) && SideSize(setA_, h_, tableA_) * SideSize(setB_, o_, tableB_) < kHashPairs)
      hash = false;
    if (setB_ >= 0) {
      e_.BuildHashFromSet(e_.partialSets[setB_], o_, key, hash, &hash_);
    } else if (e_.candidates[o_].table == tableB_) {
      e_.BuildHashFromCandidates(o_, key, hash, &hash_);
    } else {
      e_.BuildHashFromTable(tableB_, key, hash, &hash_);
    }
    // Recorded after the size test, because PartnersOf must not read buckets that were never
    // built.
    hashed_ = hash;
  }

  // Whether only pairs whose columns A and B are equal can match: the
  // condition is a chain of conjuncts, without OR or NOT, whose first is the
  // equality of A and B. Its pairs are then found through a hash table on
  // those columns and tested by the whole condition.
  [[nodiscard]] bool LeadsWithEquality() const {
    // The shortest fitting term is push, column, push, column, equality: five words with `end` on
    // the last, hence start + 4. Mixed classes are refused because their equal values could fall
    // into different buckets.
    if (kind_ != kEvaluated || mixed_ || !term_.start || term_.end < term_.start + 4) return false;
    const ImdbWord push = ImdbHandlerWord(kOpPush);
    const ImdbWord* at = term_.start;
    if (at[0] != push || at[2] != push) return false;
    const auto* first = reinterpret_cast<const ImdbToken*>(at[1]);
    const auto* second = reinterpret_cast<const ImdbToken*>(at[3]);
    const ImdbToken* a = e_.joinColumns[0];
    const ImdbToken* b = e_.joinColumns[1];
    if (!((first == a && second == b) || (first == b && second == a))) return false;
    bool equality = false;
    // Each outer family lists its comparisons in the same order as the plain one, so the distance
    // from kOpLess to kOpEqual finds its equality.
    for (const uint32_t op : {uint32_t{kOpEqual}, kOpLeftOuterLess + (kOpEqual - kOpLess),
                              kOpRightOuterLess + (kOpEqual - kOpLess), kOpFullOuterLess + (kOpEqual - kOpLess)})
      equality = equality || at[4] == ImdbHandlerWord(op);
    if (!equality) return false;
    // OR or NOT could accept a pair whose two columns differ, and such a pair need not share a
    // bucket.
    for (const ImdbWord* w = at + 5; w <= term_.end; w += *w == push ? 2 : 1)
      if (*w == ImdbHandlerWord(kOpOr) || *w == ImdbHandlerWord(kOpNot)) return false;
    return true;
  }

  // The members, candidates or rows of one side.
  [[nodiscard]] uint64_t SideSize(int set, uint32_t position, const CImdbTable* table) const {
    if (set >= 0) return e_.partialSets[set]->count;
    if (e_.candidates[position].table == table) return e_.candidates[position].count;
    return table->count;
  }

  void RowsFor(const uint8_t* row, const uint8_t** out) const {
    for (uint32_t i = 0; i < n_; ++i) out[i] = row;
  }

  // Whether a left row (and, for evaluated terms, its member) matches a
  // partner; false with `error` set stops the term.
  bool Matches(ImdbTuple* leftMember, const uint8_t* rowA, const ImdbHashNode& partner, bool* hit) {
    // An evaluated condition reads its columns through the current rows, so both sides are
    // installed before its steps run.
    if (kind_ == kEvaluated) {
      if (leftMember) e_.InstallTuple(leftMember, e_.tableCount);
      // A partner's member leaves A's position empty: A's row goes in after it.
      if (partner.member) e_.InstallTuple(partner.member, e_.tableCount);
      e_.SetCurrentRow(h_, const_cast<uint8_t*>(rowA));
      e_.SetCurrentRow(o_, partner.row);
      if (leftMember) {
        // A member of A's set keeps its own rows where both sets are filled.
        for (uint32_t p = 0; p < e_.tableCount; ++p)
          if (leftMember->Rows()[p] && !(partner.member && partner.member->Rows()[p]))
            e_.SetCurrentRow(p, leftMember->Rows()[p]);
      }
      // Running the steps moves `ip`, which the caller still needs at its own place in the step
      // list.
      ImdbWord* saved = e_.ip;
      e_.RunSteps(term_.start);
      e_.ip = saved;
      if (e_.error) return false;
      // The result is taken off the stack for every pair, so results do not pile up; a missing or
      // zero result is no match.
      const ImdbToken* value = e_.Pop();
      *hit = value && value->integer != 0;
      return true;
    }
    const uint8_t* keyA[kMaxKeyPairs];
    const uint8_t* keyB[kMaxKeyPairs];
    RowsFor(rowA, keyA);
    RowsFor(partner.row, keyB);
    if (mixed_) {
      // Numeric columns of two classes compare as doubles.
      *hit = true;
      for (uint32_t i = 0; i < n_ && *hit; ++i) {
        if (CImdbEngine::IsColumnNull(rowA, columnsA_[i]) || CImdbEngine::IsColumnNull(partner.row, columnsB_[i])) {
          *hit = false;
          break;
        }
        // Classes may differ in one pair of columns and agree in the next. Equal classes use
        // ColumnsEqual, two numeric ones compare as doubles so that integer 5 meets 5.0, and other
        // combinations do not match.
        const auto classB = static_cast<int32_t>(tableB_->storageClass[columnsB_[i]]);
        if (classes_[i] == classB) {
          *hit = KeyValuesEqualAt(rowA, partner.row, i);
        } else if (IsNumeric(classes_[i]) && IsNumeric(classB)) {
          *hit = AsReal(rowA, classes_[i], offsetsA_[i]) == AsReal(partner.row, classB, offsetsB_[i]);
        } else {
          *hit = false;
        }
      }
      return true;
    }
    *hit = CImdbEngine::EqualJoinKeys(keyA, keyB, classes_, offsetsA_, offsetsB_, columnsA_, columnsB_, n_) != 0;
    return true;
  }

  static bool IsNumeric(int32_t c) { return c == kClassInteger || c == kClassCounter || c == kClassDouble; }
  static double AsReal(const uint8_t* row, int32_t c, uint32_t offset) {
    return c == kClassDouble ? CImdbEngine::GetRowDouble(row, offset)
                             : static_cast<double>(CImdbEngine::GetRowInt64(row, offset));
  }
  bool KeyValuesEqualAt(const uint8_t* a, const uint8_t* b, uint32_t i) const {
    return CImdbEngine::ColumnsEqual(a, b, columnsA_[i], columnsB_[i], offsetsA_[i], offsetsB_[i], classes_[i]) != 0;
  }

  // The partners of a left row, in B's order; false on an error.
  bool PartnersOf(ImdbTuple* leftMember, const uint8_t* rowA, std::vector<uint32_t>* out) {
    // `out` receives indexes into hash_.nodes rather than pointers, because LookUp and Probe
    // append nodes and a growing vector can move them.
    out->clear();
    bool hit = false;
    if (indexed_) return LookUp(rowA, out);
    if (probed_) return Probe(leftMember, rowA, out);
    if (hashed_) {
      // A's key is hashed with its own columns and offsets but the shared classes, which leads to
      // the bucket of equal B values. Unequal keys can share a bucket, so each node in it is still
      // tested.
      const uint8_t* keyA[kMaxKeyPairs];
      RowsFor(rowA, keyA);
      const uint32_t bucket =
          CImdbEngine::HashRowKey(keyA, classes_, offsetsA_, columnsA_, n_) % static_cast<uint32_t>(hash_.heads.size());
      for (uint32_t i = hash_.heads[bucket]; i != ImdbHashTable::kNoNode; i = hash_.next[i]) {
        if (!Matches(leftMember, rowA, hash_.nodes[i], &hit)) return false;
        if (hit) out->push_back(i);
      }
      return true;
    }
    for (uint32_t i = 0; i < hash_.nodes.size(); ++i) {
      if (!Matches(leftMember, rowA, hash_.nodes[i], &hit)) return false;
      if (hit) out->push_back(i);
    }
    return true;
  }

  // Whether an evaluated term can look B up through an index: B is a plain
  // table whose unmatched rows are not kept, and the term is an equality
  // between one integer column of B that has an index and a value computed,
  // by arithmetic and functions, from the other positions alone.
  bool ProbeFits() {
    // Candidates or a set restrict B, and the index would also find rows outside them.
    if (setB_ >= 0 || keepRight_ || e_.candidates[o_].table == tableB_) return false;
    const ImdbWord push = ImdbHandlerWord(kOpPush), stop = ImdbHandlerWord(kOpStop);
    const ImdbWord equal = ImdbHandlerWord(kOpEqual);
    const ImdbWord leftEqual = ImdbHandlerWord(kOpLeftOuterLess + (kOpEqual - kOpLess));
    auto computes = [](ImdbWord word) {
      for (uint32_t op = kOpAdd; op <= kOpMod; ++op)
        if (word == ImdbHandlerWord(op)) return true;
      for (uint32_t op = kOpLtrim; op <= kOpRegindex; ++op)
        if (word == ImdbHandlerWord(op)) return true;
      return false;
    };
    const ImdbToken* column = nullptr;
    ImdbWord last = 0;
    for (const ImdbWord* at = term_.start; *at != stop; last = *at, at += *at == push ? 2 : 1) {
      // A step after the equality means that the equality is not the whole condition, as in a.x =
      // b.y AND a.z = 1, so such a term is refused.
      if (at > term_.end || last == equal || last == leftEqual) return false;
      if (*at == push) {
        const auto* value = reinterpret_cast<const ImdbToken*>(at[1]);
        if (IsSubselect(value)) return false;
        if (IsColumnRef(value) && value->tablePos == static_cast<int32_t>(o_)) {
          // A second use of B's columns would make the value to look up depend on the row being
          // sought.
          if (column) return false;
          column = value;
        }
      } else if (*at != equal && *at != leftEqual && !computes(*at)) {
        return false;
      }
    }
    if (!column || (last != equal && last != leftEqual) || column->object != tableB_) return false;
    const auto c = static_cast<uint32_t>(column->column);
    const auto storageClass = static_cast<int32_t>(tableB_->storageClass[c]);
    // Probe builds integer keys alone, so a column of another class cannot be looked up this way.
    if (storageClass != kClassInteger && storageClass != kClassCounter) return false;
    if (!TestBit(tableB_->uniqueColumns, c) && !TestBit(tableB_->multiColumns, c)) return false;
    probeColumn_ = c;
    return true;
  }

  // The partners of a left row through B's index: the term runs once with
  // the probe mode set, its equality hands over its column and value, and
  // the index rows that hold the value are checked by the term itself. A
  // row whose equality does not take up the probe is matched against every
  // row of B.
  bool Probe(ImdbTuple* leftMember, const uint8_t* rowA, std::vector<uint32_t>* out) {
    if (leftMember) e_.InstallTuple(leftMember, e_.tableCount);
    e_.SetCurrentRow(h_, const_cast<uint8_t*>(rowA));
    // No row of B is chosen yet, but the steps still name its column, so the NULL row stands in.
    e_.SetCurrentRow(o_, e_.NullRow(tableB_));
    ImdbWord* saved = e_.ip;
    // The value -1 offers the probe and 1 afterwards says that the equality took it. The mode goes
    // back to 0 before anything else is evaluated, so that Matches gets ordinary comparison
    // results.
    e_.probeMode = -1;
    e_.RunSteps(term_.start);
    e_.ip = saved;
    const bool taken = e_.probeMode == 1;
    e_.probeMode = 0;
    if (e_.error) return false;
    std::vector<uint8_t*> rows;
    bool scan = !taken;
    if (taken) {
      // The value was pushed last and comes off first. Both operands leave the stack here, before
      // the early returns below.
      const ImdbToken* value = e_.Pop();
      const ImdbToken* column = e_.Pop();
      ImdbKeyValue key;
      key.storageClass = static_cast<ImdbStorageClass>(tableB_->storageClass[probeColumn_]);
      // Without one of B's columns in the column's place there is no key to look up, and all rows
      // are tested instead.
      if (!column || column->tablePos != static_cast<int32_t>(o_) || !value) {
        scan = true;
      } else if (value->kind == kValueInteger || value->kind == kValueBoolean) {
        key.integer = value->integer;
      } else if (value->kind == kValueDouble) {
        // Compared as doubles: only a whole number in range meets an integer.
        if (!(value->real >= -9.2e18 && value->real <= 9.2e18) || value->real != std::trunc(value->real)) return true;
        // A value of 5.0 looks up key 5, while 5.5 has already returned without partners. The
        // range test above keeps the cast within int64_t and also turns NaN away.
        key.integer = static_cast<int64_t>(value->real);
      } else if (value->kind == kValueNull) {
        // Equality with NULL holds for no row, so an empty list is the full answer and not an
        // error.
        return true;
      } else {
        scan = true;
      }
      if (!scan) {
        if (TestBit(tableB_->uniqueColumns, probeColumn_)) {
          if (uint8_t* row = e_.instance->FindUniqueRow(tableB_, probeColumn_, key)) rows.push_back(row);
        } else {
          rows = e_.instance->FindIndexedRows(tableB_, probeColumn_, key);
        }
      }
    } else {
      e_.PopWord();  // the comparison's own result
    }
    if (scan) {
      rows.clear();
      for (uint8_t* row = e_.instance->FirstRow(tableB_); row; row = e_.instance->NextRow(tableB_, row))
        rows.push_back(row);
    }
    bool hit = false;
    for (uint8_t* row : rows) {
      if (!Matches(leftMember, rowA, ImdbHashNode{row, nullptr}, &hit)) return false;
      if (!hit) continue;
      out->push_back(static_cast<uint32_t>(hash_.nodes.size()));
      hash_.nodes.push_back({row, nullptr});
    }
    return true;
  }

  // The rows of B's index that hold A's value, as new nodes.
  bool LookUp(const uint8_t* rowA, std::vector<uint32_t>* out) {
    const uint32_t columnA = columnsA_[0], columnB = columnsB_[0];
    // NULL matches nothing, so the row simply has no partners; true reports that no error
    // occurred.
    if (CImdbEngine::IsColumnNull(rowA, columnA)) return true;
    ImdbKeyValue key;
    key.storageClass = static_cast<ImdbStorageClass>(tableB_->storageClass[columnB]);
    // The value is read by A's class and the key is labelled with B's; the two agree, since mixed
    // classes do not take this path.
    switch (classes_[0]) {
      case kClassInteger:
      case kClassCounter:
        key.integer = CImdbEngine::GetRowInt64(rowA, offsetsA_[0]);
        break;
      case kClassDouble:
        key.real = CImdbEngine::GetRowDouble(rowA, offsetsA_[0]);
        break;
      case kClassText:
        key.text = CImdbEngine::GetRowString(rowA, offsetsA_[0], &key.length);
        break;
      default:
        return true;
    }
    auto add = [&](uint8_t* row) {
      out->push_back(static_cast<uint32_t>(hash_.nodes.size()));
      hash_.nodes.push_back({row, nullptr});
    };
    // A unique column gives one row or none, so the list lookup is needed for the other indexed
    // columns alone.
    if (TestBit(tableB_->uniqueColumns, columnB)) {
      if (uint8_t* row = e_.instance->FindUniqueRow(tableB_, columnB, key)) add(row);
      return true;
    }
    for (uint8_t* row : e_.instance->FindIndexedRows(tableB_, columnB, key)) add(row);
    return true;
  }

  // Writes B's side of a partner into a member: the partner's rows, or the
  // NULL rows of B's side when `partner` is null.
  void WriteB(ImdbTuple* member, const ImdbHashNode* partner) {
    // With B in a set, the partner brings the rows of every position of that set, and a missing
    // partner gives them all NULL rows. The node has a member in that case, because the index
    // paths are barred for a side in a set.
    uint8_t** rowsOf = member->Rows();
    if (setB_ >= 0) {
      CImdbCursor* set = e_.partialSets[setB_];
      for (uint32_t p = 0; p < e_.tableCount; ++p) {
        if (!set->tables[p]) continue;
        rowsOf[p] = partner ? partner->member->Rows()[p] : e_.NullRow(set->tables[p]);
      }
    } else {
      rowsOf[o_] = partner ? partner->row : e_.NullRow(tableB_);
    }
  }

  // Marks B's positions as filled in the target. SetIndexOf finds them there afterwards, and
  // FinishJoin does not cross them in again.
  void AdoptTablesOfB(CImdbCursor* target) {
    if (setB_ >= 0) {
      CImdbCursor* set = e_.partialSets[setB_];
      for (uint32_t p = 0; p < kMaxFromTables; ++p)
        if (set->tables[p]) target->tables[p] = set->tables[p];
    } else {
      target->tables[o_] = tableB_;
    }
  }

  // What the keep-right pass adds once: a member of B's set, with all of its
  // rows, or a row of B's table.
  static const void* KeyOf(const ImdbHashNode& node) {
    // Two members can hold the same row of B, so a member's own address tells them apart.
    return node.member ? static_cast<const void*>(node.member) : node.row;
  }

  // Only a join that keeps B's unmatched rows needs to know the matched ones.
  void NoteMatched(const std::vector<uint32_t>& found) {
    if (!keepRight_) return;
    for (uint32_t i : found) matched_.insert(KeyOf(hash_.nodes[i]));
  }

  void ReleaseSetOfB() {
    if (setB_ < 0 || setB_ == setA_) return;
    e_.FreeResult(e_.partialSets[setB_]);
    e_.partialSets[setB_] = nullptr;
    setB_ = -1;
  }

  // Replaces each member of A's set by one member per partner. The walk runs from the last member
  // back: copies go in behind the member and are not met again, and `previous` is read before the
  // member can be unlinked.
  CImdbCursor* JoinIntoSet() {
    CImdbCursor* set = e_.partialSets[setA_];
    std::vector<uint32_t> found;
    for (void* m = set->last; m;) {
      auto* member = static_cast<ImdbTuple*>(m);
      void* previous = member->prev;
      if (!PartnersOf(member, member->Rows()[h_], &found)) return nullptr;
      NoteMatched(found);
      if (found.empty()) {
        if (keepLeft_) {
          WriteB(member, nullptr);
        } else {
          ImdbListUnlink(set, member);
        }
      } else {
        // For partners 4, 7 and 9 the copies take 9, then 7, each placed right after the member,
        // which takes 4 itself; the set then reads 4, 7, 9.
        for (size_t k = found.size(); k-- > 1;) {
          ImdbTuple* copy = e_.CopyTupleAfter(set, member, term_.hint);
          if (!copy) return nullptr;
          WriteB(copy, &hash_.nodes[found[k]]);
        }
        WriteB(member, &hash_.nodes[found[0]]);
      }
      m = previous;
    }
    AdoptTablesOfB(set);
    return set;
  }

  // Serves a side A that is in no set. The new set goes into its slot before it is filled, so
  // partialSets still holds it when a later allocation fails.
  CImdbCursor* JoinIntoNewSet() {
    int slot = -1;
    for (uint32_t i = 0; i < kMaxPartialSets && slot < 0; ++i)
      if (!e_.partialSets[i] && static_cast<int>(i) != setB_) slot = static_cast<int>(i);
    if (slot < 0) {
      e_.error = kErrorLimit;
      return nullptr;
    }
    CImdbCursor* set = e_.NewSet();
    if (!set) return nullptr;
    e_.partialSets[slot] = set;
    set->tableCount = e_.tableCount;
    set->tables[h_] = tableA_;
    AdoptTablesOfB(set);
    std::vector<uint32_t> found;
    const auto joinRow = [&](uint8_t* rowA) {
      if (!PartnersOf(nullptr, rowA, &found)) return false;
      if (found.empty() && !keepLeft_) return true;
      NoteMatched(found);
      // A left row without partners gets here only when it is kept, and then yields one member
      // with B's NULL rows.
      const size_t count = found.empty() ? 1 : found.size();
      for (size_t k = 0; k < count; ++k) {
        ImdbTuple* member = e_.AllocTuple(set, term_.hint);
        if (!member) {
          e_.error = kErrorOutOfMemory;
          return false;
        }
        std::memset(member->Rows(), 0, e_.tupleRowBytes);
        member->Rows()[h_] = rowA;
        WriteB(member, found.empty() ? nullptr : &hash_.nodes[found[k]]);
        ImdbListInsert(set, member, set->last);
      }
      return true;
    };
    // A's rows are walked where they stand; the steps of a term do not
    // change the table or the candidate list.
    const ImdbCandidates& candidatesA = e_.candidates[h_];
    if (candidatesA.table == tableA_) {
      for (uint32_t i = 0; i < candidatesA.count; ++i)
        if (!joinRow(candidatesA.rows[i])) return nullptr;
    } else {
      for (uint8_t* row = e_.instance->FirstRow(tableA_); row; row = e_.instance->NextRow(tableA_, row))
        if (!joinRow(row)) return nullptr;
    }
    return set;
  }

  // Members are handled in runs that share A's row, and a left join keeps one member per run
  // without a match. This supposes that members with the same row of A stand next to each other; a
  // split run would be judged in pieces.
  bool FilterSameSet(CImdbCursor* set) {
    bool hit = false;
    for (void* m = set->first; m;) {
      // A run: the members that share A's row.
      auto* head = static_cast<ImdbTuple*>(m);
      uint8_t* rowA = head->Rows()[h_];
      // The run is read to its end before anything is unlinked, so `m` already points past the
      // members that may go.
      std::vector<ImdbTuple*> run;
      for (; m && static_cast<ImdbTuple*>(m)->Rows()[h_] == rowA; m = CImdbCursor::Next(m))
        run.push_back(static_cast<ImdbTuple*>(m));
      bool any = false;
      std::vector<ImdbTuple*> failing;
      for (ImdbTuple* member : run) {
        if (!Matches(member, rowA, ImdbHashNode{member->Rows()[o_], nullptr}, &hit)) return false;
        if (hit) {
          any = true;
          if (keepRight_) matched_.insert(member->Rows()[o_]);  // B's rows stand alone here
        } else {
          failing.push_back(member);
        }
      }
      // If three members of a run all fail, one survives with B's NULL row to stand for A's row,
      // and the other two are unlinked.
      if (!any && keepLeft_ && !failing.empty()) {
        failing.back()->Rows()[o_] = e_.NullRow(tableB_);
        failing.pop_back();
      }
      for (ImdbTuple* member : failing) ImdbListUnlink(set, member);
    }
    // KeepRight reads hash_.nodes, which CollectPartners does not fill on this path. A candidate
    // list replaces the table's rows, since rows excluded earlier must not come back as unmatched
    // ones.
    if (keepRight_) {
      for (uint8_t* row = e_.instance->FirstRow(tableB_); row; row = e_.instance->NextRow(tableB_, row))
        hash_.nodes.push_back({row, nullptr});
      const ImdbCandidates& slot = e_.candidates[o_];
      if (slot.table == tableB_) {
        hash_.nodes.clear();
        for (uint32_t i = 0; i < slot.count; ++i) hash_.nodes.push_back({slot.rows[i], nullptr});
      }
    }
    return true;
  }

  // Every row of B's side that no member holds is added once, with the NULL
  // rows of the other positions.
  bool KeepRight(CImdbCursor* set) {
    for (const ImdbHashNode& partner : hash_.nodes) {
      if (matched_.count(KeyOf(partner))) continue;
      ImdbTuple* member = e_.AllocTuple(set, term_.hint);
      if (!member) {
        e_.error = kErrorOutOfMemory;
        return false;
      }
      uint8_t** rowsOf = member->Rows();
      std::memset(rowsOf, 0, e_.tupleRowBytes);
      // Each position of the set starts with a NULL row, and B's own rows then replace theirs.
      // Positions outside the set stay null for later joins to fill.
      for (uint32_t p = 0; p < e_.tableCount; ++p)
        if (set->tables[p]) rowsOf[p] = e_.NullRow(set->tables[p]);
      if (partner.member) {
        for (uint32_t p = 0; p < e_.tableCount; ++p)
          if (partner.member->Rows()[p]) rowsOf[p] = partner.member->Rows()[p];
      }
      rowsOf[o_] = partner.row;
      ImdbListInsert(set, member, set->last);
    }
    return true;
  }

  CImdbEngine& e_;
  ImdbJoinTerm& term_;
  int kind_;
  // The FROM positions of sides A and B.
  uint32_t h_ = 0, o_ = 0;
  CImdbTable* tableA_ = nullptr;
  CImdbTable* tableB_ = nullptr;
  // At most one of hashed_, indexed_ and probed_ is set; with none of them PartnersOf tests each
  // node in turn.
  bool keepLeft_ = false, keepRight_ = false, mixed_ = false, hashed_ = false, indexed_ = false, probed_ = false;
  uint32_t probeColumn_ = 0;
  // Indexes into partialSets, or -1 for a side that is not in a set.
  int setA_ = -1, setB_ = -1;
  uint32_t n_ = 0;
  // The classes of A's key columns, which hold for B's as well unless mixed_ is set.
  int32_t classes_[kMaxKeyPairs] = {};
  uint32_t offsetsA_[kMaxKeyPairs] = {}, offsetsB_[kMaxKeyPairs] = {};
  uint32_t columnsA_[kMaxKeyPairs] = {}, columnsB_[kMaxKeyPairs] = {};
  ImdbHashTable hash_;
  // The members or rows of B that found a match, as KeyOf names them; filled only when the right
  // side is kept.
  std::unordered_set<const void*> matched_;
};

}  // namespace

// The evaluated flag goes first, because comparing keys alone would skip the term's own condition.
// A null term reports failure without setting `error`.
int CImdbEngine::RunJoinTerm(ImdbJoinTerm* term) {
  if (!term) return 0;
  if (term->flags & kTermEvaluated) return EvaluatedJoin(term);
  if (term->flags & kTermMultiKey) return MultiKeyJoin(term);
  return EquiJoin(term);
}

int CImdbEngine::EquiJoin(ImdbJoinTerm* term) { return TermRun(*this, *term, TermRun::kEqui).Run(); }
int CImdbEngine::MultiKeyJoin(ImdbJoinTerm* term) { return TermRun(*this, *term, TermRun::kMulti).Run(); }
int CImdbEngine::EvaluatedJoin(ImdbJoinTerm* term) { return TermRun(*this, *term, TermRun::kEvaluated).Run(); }

// --- finishing ----------------------------------------------------------------------------------

namespace {

// The partners of position t: its candidates, or all rows of its table.
std::vector<uint8_t*> RowsOfPosition(CImdbEngine& e, uint32_t t, CImdbTable** table) {
  std::vector<uint8_t*> out;
  const ImdbCandidates& slot = e.candidates[t];
  // The table pointer decides, not the row count: a list with a table but no rows means that no
  // row qualifies, and the table is not read.
  if (slot.table) {
    *table = slot.table;
    out.assign(slot.rows, slot.rows + slot.count);
    return out;
  }
  *table = e.tables[t];
  if (!*table) return out;
  out.reserve((*table)->count);
  for (uint8_t* row = e.instance->FirstRow(*table); row; row = e.instance->NextRow(*table, row)) out.push_back(row);
  return out;
}

}  // namespace

// Crosses the set with the rows of position t: 3 members and 2 rows give 6 members. Without rows
// the set becomes empty.
int CImdbEngine::AddTableToJoinSet(CImdbCursor* set, uint32_t t) {
  CImdbTable* table = nullptr;
  const std::vector<uint8_t*> partners = RowsOfPosition(*this, t, &table);
  set->tables[t] = table;
  const uint32_t hint = std::max<uint32_t>(set->count, static_cast<uint32_t>(partners.size()));
  for (void* m = set->last; m;) {
    auto* member = static_cast<ImdbTuple*>(m);
    void* previous = member->prev;
    if (partners.empty()) {
      ImdbListUnlink(set, member);
    } else {
      for (size_t k = partners.size(); k-- > 1;) {
        ImdbTuple* copy = CopyTupleAfter(set, member, hint);
        if (!copy) return 0;
        copy->Rows()[t] = partners[k];
      }
      member->Rows()[t] = partners[0];
    }
    m = previous;
  }
  return 1;
}

// Forms the product in `a`: 2 members and 3 in `b` give 6. The positions of `b` are overwritten in
// each member, so the two sets must not share positions. `b` is only read, and the caller frees
// it.
int CImdbEngine::MergeJoinSets(CImdbCursor* a, CImdbCursor* b) {
  for (uint32_t p = 0; p < kMaxFromTables; ++p)
    if (b->tables[p]) a->tables[p] = b->tables[p];
  const uint32_t hint = std::max(a->count, b->count);
  for (void* m = a->last; m;) {
    auto* member = static_cast<ImdbTuple*>(m);
    void* previous = member->prev;
    if (!b->first) {
      // The product with an empty set is empty, also beside an outer join:
      // the rows that a join keeps are null-extended by its own term.
      ImdbListUnlink(a, member);
    } else {
      auto write = [&](ImdbTuple* target, ImdbTuple* from) {
        for (uint32_t p = 0; p < tableCount; ++p)
          if (b->tables[p]) target->Rows()[p] = from->Rows()[p];
      };
      std::vector<ImdbTuple*> others;
      for (void* n = CImdbCursor::Next(b->first); n; n = CImdbCursor::Next(n))
        others.push_back(static_cast<ImdbTuple*>(n));
      // Inserting backwards keeps the order of `b` behind each member of `a`.
      for (size_t k = others.size(); k-- > 0;) {
        ImdbTuple* copy = CopyTupleAfter(a, member, hint);
        if (!copy) return 0;
        write(copy, others[k]);
      }
      write(member, static_cast<ImdbTuple*>(b->first));
    }
    m = previous;
  }
  // Positions whose rows either set has kept stay recorded, so TermRun::Run does not add those
  // rows again.
  a->outerMask |= b->outerMask;
  return 1;
}

// `current` takes the set before rows are added, so it is still reachable after a failure. In the
// result the seed's rows vary slowest, followed by the other positions in ascending order.
int CImdbEngine::BuildJoinSet() {
  CImdbCursor* set = NewSet();
  if (!set) return 0;
  set->tableCount = tableCount;
  current = set;
  int seed = -1;
  for (uint32_t p = 0; p < tableCount; ++p) {
    // The shortest candidate list starts the product, and the lowest position wins a tie: counts
    // of 40, 7 and 7 at positions 0 to 2 make position 1 the seed.
    if (candidates[p].table && (seed < 0 || candidates[p].count < candidates[seed].count)) seed = static_cast<int>(p);
  }
  if (seed < 0) seed = 0;
  if (tableCount == 0) return 1;
  // The seed's rows are taken where they stand: its candidates, or its
  // table's chain.
  const ImdbCandidates& slot = candidates[seed];
  CImdbTable* table = slot.table ? slot.table : tables[seed];
  set->tables[seed] = table;
  if (table) {
    const uint32_t hint = slot.table ? slot.count : table->count;
    const auto add = [&](uint8_t* row) {
      ImdbTuple* member = AllocTuple(set, hint);
      if (!member) {
        error = kErrorOutOfMemory;
        return false;
      }
      std::memset(member->Rows(), 0, tupleRowBytes);
      member->Rows()[seed] = row;
      ImdbListInsert(set, member, set->last);
      return true;
    };
    if (slot.table) {
      for (uint32_t i = 0; i < slot.count; ++i)
        if (!add(slot.rows[i])) return 0;
    } else {
      for (uint8_t* row = instance->FirstRow(table); row; row = instance->NextRow(table, row))
        if (!add(row)) return 0;
    }
  }
  for (uint32_t p = 0; p < tableCount; ++p) {
    if (static_cast<int>(p) != seed && !AddTableToJoinSet(set, p)) return 0;
  }
  return 1;
}

// The first partial set absorbs the others, and each slot is emptied on the way, so partialSets is
// clear afterwards even when a merge fails.
int CImdbEngine::FinishJoin() {
  ImdbWord* saved = ip;
  CImdbCursor* set = nullptr;
  int ok = 1;
  for (uint32_t i = 0; i < kMaxPartialSets; ++i) {
    if (!partialSets[i]) continue;
    if (!set) {
      set = partialSets[i];
    } else {
      // After a failed merge the remaining sets are no longer merged, but they are still freed.
      ok = ok && MergeJoinSets(set, partialSets[i]);
      FreeResult(partialSets[i]);
    }
    partialSets[i] = nullptr;
  }
  if (!set) {
    ok = BuildJoinSet();
  } else {
    current = set;
    for (uint32_t p = 0; p < tableCount && ok; ++p)
      if (!set->tables[p]) ok = AddTableToJoinSet(set, p);
  }
  if (current) current->tableCount = tableCount;
  ip = saved;
  return ok && error == 0;
}

// Goes one position deeper per call and runs the steps at the last one, once per combination of
// rows. It reads whole tables, not candidates, and `current` must already hold a set for the
// matches. *evaluatedOut stays untouched when no combination is reached, for example when a table
// is empty.
int CImdbEngine::NestedLoopJoin(uint32_t depth, ImdbWord* steps, int* evaluatedOut) {
  CImdbTable* table = tables[depth];
  if (!table) return 1;
  for (uint8_t* row = instance->FirstRow(table); row; row = instance->NextRow(table, row)) {
    SetCurrentRow(depth, row);
    if (depth + 1 < tableCount) {
      if (!NestedLoopJoin(depth + 1, steps, evaluatedOut)) return 0;
      continue;
    }
    RunSteps(steps);
    *evaluatedOut = 1;
    // After an error the stack may hold no result, so it is left unread.
    if (error) return 0;
    const ImdbToken* value = Pop();
    if (value && value->integer != 0 && !AppendCurrentRows(current, table->count)) return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
