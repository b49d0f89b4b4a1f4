/*
 * Runs compiled statements, arrays of words in which ip steps from one handler address to the
 * next. Execute resets the engine, makes it the thread's current one, runs the steps, and hands
 * out the result set and the error before it frees the rest of the run's memory. Tuples, sets,
 * level buffers, counters and slot texts come from the instance's local heap. The result set stays
 * alive after the run until FreeResult is called on it.
 */
#include "imdb/compiled/engine.h"

#include <algorithm>
#include <cstring>

#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// Handlers are called without arguments, so a step finds its engine through this pointer. Each
// thread has its own.
thread_local CImdbEngine* currentEngine = nullptr;

// Tuples of one chunk at most, so that an overlarge estimate does not take
// the heap at once.
constexpr uint32_t kMaxChunkTuples = 1u << 16;

ImdbOpHandler HandlerAt(const ImdbWord* at) { return reinterpret_cast<ImdbOpHandler>(*at); }

}  // namespace

CImdbEngine* ImdbCurrentEngine() { return currentEngine; }
void ImdbSetCurrentEngine(CImdbEngine* engine) { currentEngine = engine; }

// Works on any node that starts with two pointers: links[0] to the next node and links[1] to the
// previous one. A null after puts the node at the front. With A, B in the list, inserting X after
// A gives A, X, B; inserting after B also moves last. The node must not be in a list already,
// since its links are overwritten.
void ImdbListInsert(ImdbList* list, void* node, void* after) {
  auto** links = static_cast<void**>(node);
  if (after == nullptr) {
    links[0] = list->first;
    links[1] = nullptr;
    if (list->first) static_cast<void**>(list->first)[1] = node;
    list->first = node;
    if (!list->last) list->last = node;
  } else {
    auto** afterLinks = static_cast<void**>(after);
    links[0] = afterLinks[0];
    links[1] = after;
    if (afterLinks[0]) static_cast<void**>(afterLinks[0])[1] = node;
    afterLinks[0] = node;
    if (list->last == after) list->last = node;
  }
  ++list->count;
}

// A missing neighbour means that the node stood at that end, so the list's own pointer moves
// instead. The node's memory is not freed.
void ImdbListUnlink(ImdbList* list, void* node) {
  auto** links = static_cast<void**>(node);
  if (links[1]) {
    static_cast<void**>(links[1])[0] = links[0];
  } else {
    list->first = links[0];
  }
  if (links[0]) {
    static_cast<void**>(links[0])[1] = links[1];
  } else {
    list->last = links[1];
  }
  links[0] = links[1] = nullptr;
  --list->count;
}

// --- running ---------------------------------------------------------------

void CImdbEngine::Prepare(uint8_t* const* outerRows) {
  // The buffers are reset here without being freed, which relies on FreeRunState having released
  // their memory at the end of the last run.
  for (ImdbLevelBuffer& level : levels) {
    level.count = 0;
    level.capacity = kLevelBuiltIn;
    level.items = level.builtIn.data();
  }
  error = 0;
  current = nullptr;
  quantifier = 0;
  probeMode = 0;
  slotNext = 0;
  tableCount = 0;
  affectedRows = 0;
  levelBase = 0;
  intTop = intStack.data();
  operandTop = operands.data();
  // The end of the last run left the counters, candidates and slots it used
  // cleared; only what a statement used is cleared again.
  candidates.fill({});
  valueList.fill({});
  std::fill(slots.begin(), slots.begin() + std::min(slotsUsed, kOrdinarySlots), ImdbToken{});
  slotsUsed = 0;
  resultCacheOwner.fill(nullptr);
  resultCache.fill(nullptr);
  valueCacheOwner.fill(nullptr);
  valueCache.fill({});
  tokenArrays.fill(nullptr);
  tokenTables.fill(nullptr);
  partialSets.fill(nullptr);
  changesRun.clear();
  rows.fill(nullptr);
  rowArray = CurrentRows();
  // A caller's array must hold kMaxFromTables pointers, as that many are copied however few tables
  // are used.
  if (outerRows) std::copy(outerRows, outerRows + kMaxFromTables, OuterRows());
}

int CImdbEngine::Execute(ImdbWord* statement, uint32_t* errorOut, CImdbCursor** resultOut, uint8_t* const* outerRows) {
  // A subselect whose statement was never compiled runs nothing.
  if (!statement) {
    *errorOut = kErrorLimit;
    if (resultOut) *resultOut = nullptr;
    return 0;
  }
  Prepare(outerRows);
  tupleRowBytes = static_cast<uint32_t>(statement[0]);
  code = statement + 1;
  // Execute can be entered while another engine is running on this thread; that one has to be
  // current again afterwards.
  CImdbEngine* saved = currentEngine;
  currentEngine = this;
  running = true;
  RunStatement();
  *resultOut = current;
  *errorOut = error;
  currentEngine = saved;
  // The order matters. While current still names the result, FreeRunState leaves that set alone
  // among the partial joins, and while running is still true, the sets it frees become spares,
  // which its last loop releases.
  FreeRunState();
  running = false;
  current = nullptr;
  return error == 0;
}

int CImdbEngine::RunList() {
  for (;;) {
    ImdbOpHandler handler = HandlerAt(ip);
    // ip moves on before the call, so the handler finds it on the word behind its own and can read
    // or move it from there.
    ++ip;
    if (!handler()) break;
  }
  return error == 0;
}

void CImdbEngine::RunStatement() {
  ip = code;
  RunList();
  // A second list may follow the first one's stop step; a third never runs.
  if (error == 0 && *ip == ImdbHandlerWord(kOpPush)) RunList();
}

// Starts again at slot 0 and so reuses the slots of the pass before, whereas RunStepsFrom keeps
// those already taken. Neither restores ip, so a caller that is itself inside a list has to save
// its own.
int CImdbEngine::RunSteps(ImdbWord* steps) {
  slotNext = 0;
  return RunStepsFrom(steps);
}

int CImdbEngine::RunStepsFrom(ImdbWord* steps) {
  ip = steps;
  return RunList();
}

// --- stacks ----------------------------------------------------------------

ImdbWord* CImdbEngine::Push(ImdbWord word) {
  if (operandTop == operands.data() + operands.size()) {
    if (!error) error = kErrorLimit;
    return nullptr;
  }
  *operandTop = word;
  return operandTop++;
}

ImdbWord CImdbEngine::PopWord() {
  if (operandTop == operands.data()) return 0;
  return *--operandTop;
}

int CImdbEngine::PushInt(int32_t n) {
  // Unlike in Push, a full stack shows only in the return value; error stays as it is.
  if (intTop == intStack.data() + intStack.size()) return 0;
  *intTop++ = n;
  return 1;
}

int32_t CImdbEngine::PopInt() {
  if (intTop == intStack.data()) return 0;
  return *--intTop;
}

// --- sets and tuples ---------------------------------------------------------

ImdbTuple* CImdbEngine::AllocTuple(CImdbCursor* set, uint32_t hint) {
  const uint32_t size = tupleRowBytes + kTupleLinkBytes;
  if (ImdbTupleChunk* chunk = set->chunks) {
    // lastUsed is the start of the last tuple handed out, not of the free space. The next tuple
    // starts one size further on and must also end within the chunk.
    uint8_t* next = chunk->lastUsed + size;
    if (next + size <= chunk->end) {
      chunk->lastUsed = next;
      ++set->chunkTuples;
      return reinterpret_cast<ImdbTuple*>(next);
    }
  }
  // Room for the tuples still expected; past the estimate, chunks grow with
  // the tuples handed out so far.
  const uint64_t handed = set->chunkTuples;
  // With a hint of 100000 the first chunk gets 65536 tuples, the cap, and the second the remaining
  // 34464. After that the next gets 100000 / 4 = 25000. With no hint and no tuples yet, the clamp
  // raises 0 to 1.
  const uint64_t expected = hint > handed ? hint - handed : handed / 4;
  const uint64_t tuples = std::clamp<uint64_t>(expected, 1, kMaxChunkTuples);
  const uint64_t bytes = sizeof(ImdbTupleChunk) + tuples * size;
  auto* chunk = static_cast<ImdbTupleChunk*>(instance->AllocLocal(static_cast<uint32_t>(bytes)));
  if (!chunk) return nullptr;
  chunk->previous = set->chunks;
  chunk->lastUsed = reinterpret_cast<uint8_t*>(chunk + 1);
  chunk->end = reinterpret_cast<uint8_t*>(chunk) + bytes;
  set->chunks = chunk;
  ++set->chunkTuples;
  return reinterpret_cast<ImdbTuple*>(chunk->lastUsed);
}

CImdbCursor* CImdbEngine::NewSet() {
  void* block = nullptr;
  // A spare is bare memory whose cursor has been destroyed, so it needs the same construction
  // below as a new block.
  for (void*& spare : spareSets) {
    if (!spare) continue;
    block = spare;
    spare = nullptr;
    break;
  }
  if (!block) block = instance->AllocLocal(sizeof(CImdbCursor));
  if (!block) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  // Default-initialised: the column descriptors are written as columns are
  // added.
  return new (block) CImdbCursor;
}

// A set holds its rows in one of three ways: in chunks, where the tuples go with their chunk; as
// single nodes, freed one by one; or borrowed, where the rows stay and only the cursor goes.
void CImdbEngine::FreeResult(CImdbCursor* set) {
  if (!set) return;
  instance->ReleaseTaken(&set->taken);
  if (set->chunks) {
    for (ImdbTupleChunk* chunk = set->chunks; chunk;) {
      ImdbTupleChunk* previous = chunk->previous;
      instance->FreeLocal(chunk);
      chunk = previous;
    }
  } else if (!(set->flags & kSetBorrows)) {
    for (void* member = set->first; member;) {
      void* next = static_cast<void**>(member)[0];
      instance->FreeLocal(member);
      member = next;
    }
  }
  set->~CImdbCursor();
  // During a run the block is kept for NewSet. Outside a run, or with all spare places taken, it
  // is freed at once.
  if (running) {
    for (void*& spare : spareSets) {
      if (spare) continue;
      spare = set;
      return;
    }
  }
  instance->FreeLocal(set);
}

// bytes includes the links at the start, which are left unset in the copy because the source's
// links belong to its own list. ImdbListInsert fills them in.
void* CImdbEngine::CopyRow(const void* node, uint32_t bytes) {
  void* copy = instance->AllocLocal(bytes);
  if (!copy) return nullptr;
  std::memcpy(static_cast<uint8_t*>(copy) + kTupleLinkBytes, static_cast<const uint8_t*>(node) + kTupleLinkBytes,
              bytes - kTupleLinkBytes);
  return copy;
}

// --- rows ----------------------------------------------------------------------

int32_t CImdbEngine::GetColumnType(const CImdbTable* table, uint32_t n) {
  return static_cast<int32_t>(table->storageClass[n]);
}

// Takes type words and the kinds of computed values alike. A counter counts as a plain integer
// here, whereas GetColumnType reports the class stored in the table, so LoadColumnValue tests for
// both.
int32_t CImdbEngine::GetStorageClass(int32_t typeToken) {
  switch (typeToken) {
    case kTypeTime:
    case kTypeSmallInt:
    case kTypeShort:
    case kTypeLong:
    case kTypeInteger:
    case kTypeInt:
    case kTypeDateTime:
    case kTypeDate:
    case kTypeCounter:
    case kValueInteger:
    case kValueUnsettled:
      return kClassInteger;
    case kTypeLongBinary:
    case kTypeBlob:
      return kClassBinary;
    case kTypeGuid:
    case kTypeVarchar:
    case kTypeText:
    case kTypeCharacter:
    case kTypeChar:
    case kValueText:
      return kClassText;
    case kTypeSingle:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeReal:
    case kValueDouble:
      return kClassDouble;
    case kTypeYesNo:
    case kTypeBool:
    case kTypeBoolean:
      return kClassBoolean;
    case kValueNull:
      return kClassNull;
    default:
      return kClassNone;
  }
}

// Converts a column of the current row to the wanted class. Numbers fill both integer and real:
// 2.9 read as an integer gives 2 and 2.0. Booleans come out as kValueInteger, and a null takes
// along the column's type word.
int CImdbEngine::LoadColumnValue(ImdbToken* out, int32_t wantedClass, const ImdbToken* columnRef) {
  const uint8_t* row = RowOf(columnRef);
  const auto* table = static_cast<const CImdbTable*>(columnRef->object);
  const auto column = static_cast<uint32_t>(columnRef->column);
  if (wantedClass == kClassBinary) return 1;
  if (IsColumnNull(row, column)) {
    out->kind = kValueNull;
    out->nullType = table->typeToken[column];
    return 1;
  }
  const int32_t source = GetColumnType(table, column);
  const uint32_t offset = table->slotOffset[column];
  const bool integer = source == kClassInteger || source == kClassCounter;
  switch (wantedClass) {
    case kClassInteger:
    case kClassCounter:
    case kClassBoolean:
      out->kind = kValueInteger;
      if (integer) {
        out->integer = GetRowInt64(row, offset);
      } else if (source == kClassDouble) {
        out->integer = static_cast<int64_t>(GetRowDouble(row, offset));
      } else if (source == kClassBoolean) {
        out->integer = GetRowBit(row, column);
      } else {
        error = kErrorSubselectType;
      }
      out->real = static_cast<double>(out->integer);
      return 1;
    case kClassDouble:
      out->kind = kValueDouble;
      if (integer) {
        out->real = static_cast<double>(GetRowInt64(row, offset));
      } else if (source == kClassDouble) {
        out->real = GetRowDouble(row, offset);
      } else if (source == kClassBoolean) {
        out->real = GetRowBit(row, column) ? 1.0 : 0.0;
      } else {
        error = kErrorSubselectType;
        return 0;
      }
      out->integer = static_cast<int64_t>(out->real);
      return 1;
    case kClassText:
      if (source != kClassText) {
        error = kErrorSubselectType;
        return 1;
      }
      {
        uint32_t length = 0;
        out->kind = kValueText;
        // The text is not copied here, unlike in SetSlotText, which gives a slot a text of its
        // own.
        out->text = const_cast<char*>(GetRowString(row, offset, &length));
        out->length = static_cast<int32_t>(length);
      }
      return 1;
    default:
      return 1;
  }
}

// --- level buffers and counters ----------------------------------------------

void CImdbEngine::AddToLevelBuffer(uint32_t k, ImdbWord item) {
  ImdbLevelBuffer& level = levels[k];
  if (level.count == level.capacity) {
    const uint32_t capacity = level.capacity * 2;
    auto* grown = static_cast<ImdbWord*>(instance->AllocLocal(capacity * sizeof(ImdbWord)));
    if (!grown) {
      error = kErrorOutOfMemory;
      return;
    }
    // The built-in array is part of the level and is never freed. If the allocation above fails,
    // the old items stay in place.
    std::copy(level.items, level.items + level.count, grown);
    if (level.items != level.builtIn.data()) instance->FreeLocal(level.items);
    level.items = grown;
    level.capacity = capacity;
  }
  level.items[level.count++] = item;
}

void CImdbEngine::ResetLevelBuffers() {
  for (uint32_t k = levelBase; k < levelBase + 2 && k < kLevelBuffers; ++k) {
    ImdbLevelBuffer& level = levels[k];
    if (level.items != level.builtIn.data()) instance->FreeLocal(level.items);
    level.items = level.builtIn.data();
    level.count = 0;
    level.capacity = kLevelBuiltIn;
  }
}

uint32_t CImdbEngine::BumpCounter(uint32_t k, uint32_t n) {
  ImdbCounterArray& array = counters[k];
  if (n >= array.capacity) {
    // A new array asked for n = 1000 grows 256, 512, 1024. For n = 256 it takes 512, since index
    // 256 needs 257 entries.
    uint32_t capacity = array.capacity ? array.capacity : 256;
    while (capacity <= n) capacity *= 2;
    auto* grown = static_cast<uint32_t*>(instance->AllocLocal(capacity * sizeof(uint32_t)));
    if (!grown) {
      error = kErrorOutOfMemory;
      return 0;
    }
    // The new part is cleared too, so that no counter starts from garbage.
    std::fill(grown, grown + capacity, 0u);
    if (array.entries) {
      std::copy(array.entries, array.entries + array.capacity, grown);
      instance->FreeLocal(array.entries);
    }
    array.entries = grown;
    array.capacity = capacity;
  }
  return ++array.entries[n];
}

void CImdbEngine::ClearCounters(uint32_t k) {
  ImdbCounterArray& array = counters[k];
  if (array.entries) std::fill(array.entries, array.entries + array.capacity, 0u);
}

// --- value slots ---------------------------------------------------------------

ImdbToken* CImdbEngine::TakeSlot() {
  if (slotNext >= kOrdinarySlots) {
    if (!error) error = kErrorLimit;
    return nullptr;
  }
  NoteSlot(slotNext);
  ImdbToken* slot = &slots[slotNext++];
  // RunSteps starts over at slot 0, so the slot may still own a text from the pass before. Its
  // kind and numbers stay old until the caller sets them.
  ReleaseSlotText(slot);
  slot->missingNode = 0;
  return slot;
}

void CImdbEngine::ReleaseSlotText(ImdbToken* slot) {
  if (slot->kind == kValueText && slot->text) instance->FreeLocal(slot->text);
  slot->text = nullptr;
  slot->length = 0;
}

bool CImdbEngine::SetSlotText(ImdbToken* slot, const char* text, uint32_t length) {
  // The old text is freed before the copy is made, so text must not point into this slot's own
  // text.
  ReleaseSlotText(slot);
  auto* copy = static_cast<char*>(instance->AllocLocal(length + 1));
  if (!copy) {
    slot->kind = kValueNull;
    error = kErrorOutOfMemory;
    return false;
  }
  if (length) std::memcpy(copy, text, length);
  copy[length] = 0;
  slot->kind = kValueText;
  slot->text = copy;
  slot->length = static_cast<int32_t>(length);
  slot->integer = 0;
  slot->real = 0;
  return true;
}

void CImdbEngine::SetSlotNull(ImdbToken* slot, int32_t nullType) {
  ReleaseSlotText(slot);
  slot->kind = kValueNull;
  slot->nullType = nullType;
  slot->integer = 0;
  slot->real = 0;
}

// --- the end of a run ------------------------------------------------------------

void CImdbEngine::FreeRunState() {
  for (ImdbLevelBuffer& level : levels) {
    if (level.items && level.items != level.builtIn.data()) instance->FreeLocal(level.items);
    level.items = level.builtIn.data();
    level.count = 0;
    level.capacity = kLevelBuiltIn;
  }
  // Every counter array, not only those up to the first that was never
  // made: a later one made alone would otherwise be lost.
  for (ImdbCounterArray& array : counters) {
    if (!array.entries) continue;
    instance->FreeLocal(array.entries);
    array = {};
  }
  // Every list, not only those of the FROM positions: a restriction may have
  // made one before a failure left `tableCount` short.
  for (ImdbCandidates& slot : candidates) {
    if (slot.rows) instance->FreeLocal(slot.rows);
    slot = {};
  }
  // Only slots below slotsUsed are visited, so that count has to cover each slot that was given a
  // text.
  for (uint32_t i = 0; i < slotsUsed; ++i) {
    ImdbToken& slot = slots[i];
    if (slot.kind == kValueText && slot.text) instance->FreeLocal(slot.text);
    slot.text = nullptr;
    slot.kind = 0;
  }
  for (CImdbCursor*& cached : resultCache) {
    FreeResult(cached);
    cached = nullptr;
  }
  resultCacheOwner.fill(nullptr);
  for (ImdbToken& value : valueCache) {
    if (value.kind == kValueText && value.text) instance->FreeLocal(value.text);
    value = {};
  }
  valueCacheOwner.fill(nullptr);
  // Partial joins that a failed run left behind.
  for (CImdbCursor*& set : partialSets) {
    // The result may also stand in this list; it has been handed to the caller and must survive.
    if (set != current) FreeResult(set);
    set = nullptr;
  }
  for (void*& array : tokenArrays) {
    if (!array) continue;
    instance->FreeLocal(array);
    array = nullptr;
  }
  // Comes last, because the FreeResult calls above leave their blocks here.
  for (void*& spare : spareSets) {
    if (!spare) continue;
    instance->FreeLocal(spare);
    spare = nullptr;
  }
}

}  // namespace vexo::imdb::compiled
