// The FROM list and the join steps: they name the FROM tables, plan and run
// the join terms, and filter the joined tuples.

#include <cstring>

#include "imdb/compiled/handlers.h"
#include "imdb/compiled/operand.h"

namespace vexo::imdb::compiled {

namespace {

// The word just after the stop step that ends the block at `from`.
ImdbWord* SkipBlock(ImdbWord* from) {
  const ImdbWord stop = ImdbHandlerWord(kOpStop), push = ImdbHandlerWord(kOpPush);
  ImdbWord* at = from;
  while (*at != stop) at += *at == push ? 2 : 1;
  return at + 1;
}

// The last word of the block at `from`, before its stop step.
ImdbWord* BlockEnd(ImdbWord* from) { return SkipBlock(from) - 2; }

}  // namespace

ImdbWord* ImdbSkipBlock(ImdbWord* from) { return SkipBlock(from); }

int ImdbOpFromList() {
  CImdbEngine& e = *ImdbCurrentEngine();
  uint32_t count = 0;
  // Pairs of {table, alias index}, the alias on top, down to an empty entry.
  for (;;) {
    const ImdbWord alias = e.PopWord();
    const ImdbWord table = e.PopWord();
    if (table == 0) break;
    if (count == kMaxFromTables) {
      e.error = kErrorLimit;
      return 0;
    }
    e.rowAliases[count] = static_cast<int32_t>(static_cast<intptr_t>(alias));
    e.tables[count] = reinterpret_cast<CImdbTable*>(table);
    ++count;
  }
  e.tableCount = count;
  return 1;
}

int ImdbOpPlanJoins() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const ImdbWord stop = ImdbHandlerWord(kOpStop);
  e.terms.fill({});
  uint32_t count = 0;
  // The step is followed by a stop word; each term starts after a stop word
  // and ends before the next; a stop word followed by 0 ends the sequence.
  ImdbWord* at = e.ip;
  while (*at == stop && at[1] != 0) {
    if (count == kMaxJoinTerms) {
      e.error = kErrorLimit;
      return 0;
    }
    ImdbJoinTerm& term = e.terms[count++];
    term.start = at + 1;
    term.end = BlockEnd(term.start);
    at = term.end + 1;
  }
  for (;;) {
    ImdbJoinTerm* best = nullptr;
    double bestScore = -1e257;
    for (uint32_t i = 0; i < count; ++i) {
      ImdbJoinTerm& term = e.terms[i];
      if (!term.start) continue;
      e.RateJoinTerm(&term);
      if (term.score > bestScore) {
        bestScore = term.score;
        best = &term;
      }
    }
    if (!best) break;
    e.RateJoinTerm(best);
    const int ok = e.RunJoinTerm(best);
    best->start = nullptr;
    if (!ok || e.error) return 0;
  }
  // The run goes on behind the stop word and the 0 word that end the terms.
  e.ip = at + 2;
  return 1;
}

int ImdbOpNewJoinSet() {
  CImdbEngine& e = *ImdbCurrentEngine();
  CImdbCursor* set = e.NewSet();
  if (!set) return 0;
  set->tableCount = e.tableCount;
  for (uint32_t p = 0; p < e.tableCount; ++p) set->tables[p] = e.tables[p];
  e.FreeResult(e.current);
  e.current = set;
  return 1;
}

int ImdbOpBuildJoinSet() {
  CImdbEngine& e = *ImdbCurrentEngine();
  return e.BuildJoinSet();
}

int ImdbOpFinishJoin() {
  CImdbEngine& e = *ImdbCurrentEngine();
  if (e.current) return 1;
  return e.FinishJoin();
}

int ImdbOpFilterTuples() {
  CImdbEngine& e = *ImdbCurrentEngine();
  if (!e.current && !e.FinishJoin()) return 0;
  ImdbWord* block = e.ip;
  CImdbCursor* set = e.current;
  if (!set->first) {
    e.ip = SkipBlock(block);
    return 1;
  }
  for (void* m = set->first; m;) {
    auto* member = static_cast<ImdbTuple*>(m);
    void* next = member->next;
    e.InstallTuple(member, e.tableCount);
    e.RunSteps(block);
    if (e.error) return 0;
    const ImdbToken* value = e.Pop();
    if (!value || value->integer == 0) ImdbListUnlink(set, member);
    m = next;
  }
  return 1;
}

int ImdbOpEquiJoinTerm() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* right = e.Pop();
  ImdbToken* left = e.Pop();
  ImdbJoinTerm& term = e.terms[0];
  term = {};
  e.joinColumns = {left, right};
  e.RateJoinTerm(&term);
  term.filteredSides = true;
  return e.EquiJoin(&term);
}

int ImdbOpEvaluatedJoinTerm() {
  CImdbEngine& e = *ImdbCurrentEngine();
  e.terms.fill({});
  ImdbJoinTerm& term = e.terms[0];
  term.start = e.ip;
  term.end = BlockEnd(e.ip);
  ImdbWord* after = term.end + 2;
  e.RateJoinTerm(&term);
  term.flags |= 4;
  term.filteredSides = true;
  const int ok = e.EvaluatedJoin(&term);
  e.ip = after;
  return ok;
}

}  // namespace vexo::imdb::compiled
