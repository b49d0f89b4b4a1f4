// The XQuery FOR, LET, WHERE and RETURN builders. They compile the variable
// list, one block per FOR or LET clause (its binding, restrictions,
// predicates and place in the tuple list), the WHERE clause with its
// optimizer, the filters that are left, the RETURN row and result tables.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/xml_table.h"

namespace vexo::imdb::compiled {

namespace {

constexpr int32_t kTermNever = -1;
constexpr uint32_t kMaxReturnItems = 255;
constexpr uint32_t kLongestTableName = 64;
constexpr int32_t kFromOffset = 32;

enum ImdbXqBuilderError : uint32_t {
  kErrPredicateOr = 540,
  kErrNoVariable = 541,
  kErrNodesFromScalar = 549,
  kErrTooManyReturnItems = 550,
  kErrTooManyCreateColumns = 551,
  kErrXmlCreateNeedsString = 552,
  kErrTableNameTooLong = 1000,
};

enum ImdbResultTableKind : int64_t {
  kResultPrivateSql = 1,
  kResultPrivateXml = 2,
  kResultSharedSql = 3,
  kResultSharedXml = 4,
};

ImdbToken* TokenAt(const ImdbWord* word) { return reinterpret_cast<ImdbToken*>(word[1]); }
ImdbWord* Next(ImdbWord* word) { return word + ((*word == kOpPush || *word == kBlockXmlText) ? 2 : 1); }

bool EndsTerm(uint32_t op) { return op >= kOpLess && op <= kOpNotBetween && op != 51; }

bool IsXmlPath(const ImdbToken* token) {
  return token && token->code == kName && token->table && (token->table->flags & kTableXml);
}

// The restriction step of a comparison code.
uint32_t ForRestriction(uint32_t op) {
  switch (op) {
    case kOpLess:
      return 121;
    case kOpLessEqual:
      return 122;
    case kOpEqual:
      return 123;
    case kOpGreaterEqual:
      return 124;
    case kOpGreater:
      return 125;
    case kOpNotEqual:
      return 126;
    case kOpIn:
      return 127;
    case kOpNotIn:
      return 128;
    case kOpLike:
      return 129;
    case kOpNotLike:
      return 130;
    case kOpBetween:
      return 131;
    case kOpNotBetween:
      return 132;
    default:
      return 0;
  }
}

// The comparison class of a restricted path, by its type function.
void SetRestrictionClass(ImdbToken* token) {
  const uint32_t f = token->flags;
  if (f & kFlagText) token->columnType = kNodeText;
  if (f & kFlagBool) token->columnType = kNodeBool;
  if (f & kFlagNumber) token->columnType = kNodeInteger;
  if (f & kFlagReal) token->columnType = kNodeNumber;
  if (f & kFlagDate) token->columnType = kNodeDate;
  if (f & kFlagTime) token->columnType = kNodeTime;
  if (f & kFlagDateTime) token->columnType = kNodeDateTime;
  if (f & kFlagNode) token->columnType = kNodeIdentity;
  if (f & kFlagPosition) token->columnType = kNodePosition;
  if (f & kFlagName) token->columnType = kNodeToken;
  // Without a type function (a subselect as the constant) nodes compare as text.
  if (token->columnType == kTypeNodeValue || token->columnType == 0) token->columnType = kNodeText;
}

// A path that names a node by its PATH and VALUE text alone: no ORed or
// wildcard step, no predicate and no accessor but text().
bool PlainValuePath(const ImdbToken* token) {
  constexpr uint32_t kNotPlain =
      kFlagLet | kFlagWildcard | kFlagPredicates | kFlagAlternatives | 0x3FF000 | kFlagLast | kFlagAggregates;
  return !((token->flags & ~static_cast<uint32_t>(kFlagText)) & kNotPlain) && !(token->secondFlags & kFlagWildcard) &&
         !token->pathList;
}

uint32_t LetStep(const ImdbToken* v) {
  const uint32_t f = v->flags;
  if (f & kFlagCount) return kOpLetCount;
  if (f & kFlagSum) return kOpLetSum;
  if (f & kFlagAvg) return kOpLetAvg;
  if (f & kFlagMax) return kOpLetMax;
  if (f & kFlagMin) return kOpLetMin;
  return kOpLetSequence;
}

}  // namespace

ImdbWord CImdbQuery::VariableWord(const ImdbToken* v) const {
  if (v->levelLink >= 0 && v->levelLink < kFromOffset && variableTwins_[static_cast<size_t>(v->levelLink)])
    return reinterpret_cast<ImdbWord>(variableTwins_[static_cast<size_t>(v->levelLink)]);
  return reinterpret_cast<ImdbWord>(v);
}

ImdbToken* CImdbQuery::FromToken(int32_t position) const {
  if (position < -kFromOffset || position >= kFromOffset) return nullptr;
  return fromTokens_[static_cast<size_t>(position + kFromOffset)];
}

// ---- operand-list blocks of XQuery statements ----

int CImdbQuery::BuildXqOperandList(ImdbWord closingCode, uint32_t stepCode, int mode) {
  enum Mode { kDocumentLoad = 1, kConversions = 2, kLetTables = 3, kEachOperand = 4 };
  ImdbWord* word = codeIn_ + 1;
  uint32_t operands = 0;
  auto tableToken = [this](ImdbWord record) {
    ImdbToken& token = ownTokens_.emplace_back();
    token.code = kName;
    token.table = reinterpret_cast<CImdbTable*>(record);
    return &token;
  };
  while (*word != closingCode) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpPush) {
      ++operands;
      if (mode == kDocumentLoad) {
        // The load step takes the file name as a text below its table.
        ImdbToken* document = TokenAt(word);
        ImdbToken& name = ownTokens_.emplace_back();
        name.code = kString;
        name.text = document->text;
        name.length = document->length;
        if (lockList_) EnterTable(*lockList_, document->table);
        if (!EmitPush(reinterpret_cast<ImdbWord>(&name)) || !EmitPush(word[1])) return 0;
      } else if (!EmitPush(reinterpret_cast<ImdbWord>(tableToken(word[1])))) {
        return 0;
      }
      if ((mode == kLetTables || mode == kEachOperand) && !EmitStep(stepCode)) return 0;
    } else if (*word == stepCode && (mode == kDocumentLoad || mode == kConversions) && operands > 0) {
      if (!EmitStep(stepCode)) return 0;
      operands = 0;
    }
    word = Next(word);
  }
  codeIn_ = word;
  // The LET tables end the statement's main list: the predicate lists that
  // follow are run by the steps that use them.
  if (mode == kLetTables && !EmitStep(kOpStop)) return 0;
  return 1;
}

// ---- the variable list ----

int CImdbQuery::BuildVariableList(std::vector<CImdbTable*>& lockList) {
  struct Collected {
    CImdbTable* table;
    int32_t oldPosition;
  };
  std::vector<Collected> collected;
  // Path tokens carry their path token lists in the field where the steps
  // look for a compiled predicate list; the predicate blocks set it again.
  // The parts of the subselects, SQL ones among them, follow the first.
  for (ImdbWord* word = copy_.data() + 1; word < copy_.data() + copy_.size() - 1; word = Next(word)) {
    if (*word != kOpPush && *word != kBlockXmlText) continue;
    ImdbToken* token = TokenAt(word);
    if (!token || reinterpret_cast<ImdbWord>(token) < 4096) continue;
    if (token->code == kName || token->code == kVariable) token->pathList = nullptr;
  }
  ImdbWord* word = codeIn_ + 1;
  int32_t k = 0;
  for (; *word != kBlockVariablesEnd; word = Next(word)) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word != kOpPush) continue;
    ImdbToken* v = TokenAt(word);
    EnterTable(lockList, v->table);
    if ((v->code == kSubselectFixed || v->code == kSubselectCorrelated) && v->integer > 0 &&
        v->integer < static_cast<int64_t>(kSubselectSlots))
      subselects_[static_cast<size_t>(v->integer)] = v;
    if (k >= kFromOffset) return Fail(kErrQueryTooComplex);
    const int32_t old = v->levelLink;
    fromTokens_[static_cast<size_t>(k + kFromOffset)] = v;
    if (old >= -kFromOffset && old < kFromOffset) fromTokens_[static_cast<size_t>(old + kFromOffset)] = v;
    collected.push_back({v->table, old});
    v->levelLink = k;
    // The binding, candidate and tuple steps read a variable as a path
    // operand; a variable fed by a subselect keeps its code for the steps
    // that run the subselect and has a twin for the others.
    if (v->code == kVariable) v->code = kName;
    if (v->code == kSubselectFixed || v->code == kSubselectCorrelated) {
      ImdbToken& twin = ownTokens_.emplace_back(*v);
      twin.code = kName;
      twin.table = v->table;
      variableTwins_[static_cast<size_t>(k)] = &twin;
    }
    ++k;
  }
  codeIn_ = word;
  MarkLetPaths(word);
  for (size_t i = collected.size(); i-- > 0;) {
    if (!EmitPush(reinterpret_cast<ImdbWord>(collected[i].table)) ||
        !EmitPush(static_cast<ImdbWord>(static_cast<intptr_t>(collected[i].oldPosition))))
      return 0;
  }
  return EmitStep(kOpFromList) ? 1 : 0;
}

void CImdbQuery::MarkLetPaths(ImdbWord* word) {
  // A path on a LET variable reads the variable's LET table: in this part
  // and in the parts of the statements nested in it, which reach the
  // variable by its serial. Their own positions name their own tables.
  ImdbWord* const end = copy_.data() + copy_.size() - 1;
  bool nested = false;
  for (ImdbWord* w = word; w < end;) {
    if (*w == kOpStop) {
      // After a part's end comes the next part's header word.
      nested = true;
      w += 2;
      continue;
    }
    ImdbWord* at = w;
    w = Next(w);
    if (*at != kOpPush || w > end) continue;
    ImdbToken* token = TokenAt(at);
    if (!token || reinterpret_cast<ImdbWord>(token) < 4096) continue;
    if (token->code != kName || !token->table || !(token->table->flags & kTableXml)) continue;
    if (nested && token->levelLink >= 0) continue;
    ImdbToken* from = FromToken(token->levelLink);
    if (from && from != token && (from->flags & kFlagLet) && from->letTable) {
      token->flags |= kFlagLet;
      token->letTable = from->letTable;
    }
  }
}

// ---- predicate lists ----

int CImdbQuery::BuildPredicateList(ImdbWord closingCode, ImdbWord marker, std::vector<ImdbTerm>& list,
                                   ImdbToken** ownerOut) {
  ImdbWord* word = codeIn_ + 1;
  if (*word != kOpPush) return Fail(kErrNoVariable);
  ImdbToken* owner = TokenAt(word);
  if (!owner || (owner->code != kVariable && owner->code != kName && owner->code != kSubselectFixed &&
                 owner->code != kSubselectCorrelated))
    return Fail(kErrNoVariable);
  *ownerOut = owner;
  const uint32_t let = owner->flags & kFlagLet;
  owner->flags &= ~kFlagLet;
  word = Next(word);
  // The predicate's own path columns and contexts were made for the path's
  // owner before the variables were numbered: they take its number. Columns
  // of other variables were resolved to their own.
  for (ImdbWord* w = word; *w != closingCode && *w != 0; w = Next(w)) {
    if (*w != kOpPush) continue;
    ImdbToken* token = TokenAt(w);
    if (token->code == '[') token->code = kName;
    // A resolved variable still carries its name in its text; the
    // predicate's own columns carry the context's pattern.
    const bool own = !token->text || token->length <= 0 || (token->text[0] >= '0' && token->text[0] <= '9') ||
                     token->text[0] == '.' || token->text[0] == '*' || token->text[0] == '@';
    if (token->code == kName && token->table && (token->table->flags & kTableXml) && own) {
      token->levelLink = owner->levelLink;
      // They test the nodes that make a LET sequence: no read of its table.
      if (let) {
        token->flags &= ~kFlagLet;
        token->letTable = nullptr;
      }
    }
  }
  std::vector<ImdbTerm> entries;
  int ok = 1;
  while (ok && *word != closingCode) {
    if (*word == 0) {
      ok = Fail(kErrUnknownKeyword);
      break;
    }
    if (entries.size() >= kMaxTerms - 1) {
      ok = Fail(kErrTermsOverflow);
      break;
    }
    const auto code = static_cast<uint32_t>(*word);
    if (code == kOpAnd || code == kOpOr) {
      ImdbTerm connector;
      connector.first = connector.last = word;
      connector.kind = code == kOpAnd ? kTermAnd : kTermOr;
      entries.push_back(connector);
      ++word;
      continue;
    }
    if (code == kOpNot && !entries.empty() && entries.back().kind != kTermAnd && entries.back().kind != kTermOr) {
      entries.back().last = word;
      entries.back().negated = 1;
      ++word;
      continue;
    }
    ImdbTerm term;
    term.first = word;
    term.kind = kTermSingle;
    while (!EndsTerm(static_cast<uint32_t>(*word)) && *word != marker) {
      if (*word == 0 || *word == closingCode) {
        ok = Fail(kErrUnknownKeyword);
        break;
      }
      word = Next(word);
    }
    if (!ok) break;
    term.last = word;
    entries.push_back(term);
    ++word;
  }
  codeIn_ = word;
  std::vector<ImdbTerm> flat;
  if (ok) FlattenTerms(entries, flat);
  for (ImdbTerm& term : flat) {
    if (!ok) break;
    if (term.kind != kTermSingle) continue;
    if (*term.last == marker) {
      ok = ClassifyTerm(term);
      term.kind = kTermPath;
      continue;
    }
    ok = CheckTypes(term, 1) && ClassifyTerm(term);
  }
  owner->flags |= let;
  if (!ok) return 0;
  if (flat.size() > 1)
    for (const ImdbTerm& term : flat)
      if (term.kind == kTermOr) return Fail(kErrPredicateOr);
  list.clear();
  for (ImdbTerm& term : flat) {
    if (term.kind == kTermConstant) {
      int result = 0;
      if (!EvalConstTerm(term, &result)) return 0;
      if (!result) {
        list.assign(1, ImdbTerm{});
        list[0].kind = kTermNever;
        return 1;
      }
      continue;
    }
    if (term.kind == kTermComplex || term.kind == kTermSingle || term.kind == kTermJoin || term.kind == kTermGroup ||
        term.kind == kTermPath)
      list.push_back(term);
  }
  list.push_back(ImdbTerm{});
  return 1;
}

int CImdbQuery::EmitTermStop(ImdbTerm& term) { return GenerateXqExpression(term) && EmitStep(kOpStop) ? 1 : 0; }

int CImdbQuery::EmitPredicateList(ImdbToken* /*column*/, const std::vector<ImdbTerm>& list) {
  if (!list.empty() && list[0].kind == kTermNever) return EmitStep(kOpNeverTrue) ? 1 : 0;
  ImdbTerm marker;
  bool haveMarker = false;
  uint32_t emitted = 0;
  for (const ImdbTerm& entry : list) {
    if (entry.kind == kTermPath) {
      marker = entry;
      haveMarker = true;
      continue;
    }
    if (entry.kind != kTermSingle && entry.kind != kTermJoin && entry.kind != kTermGroup && entry.kind != kTermComplex)
      continue;
    ImdbTerm term = entry;
    if (haveMarker && !GenerateXqExpression(marker)) return 0;
    if (!GenerateXqExpression(term)) return 0;
    if (++emitted > 1 && !EmitStep(kOpAnd)) return 0;
  }
  return 1;
}

int CImdbQuery::BuildForClause() {
  std::vector<ImdbTerm>& list = predicateLists_.emplace_back();
  ImdbToken* variable = nullptr;
  if (!BuildPredicateList(kBlockForVariableEnd, kOpPathPredicate, list, &variable)) return 0;
  if (!BuildForVariable(variable, list)) return 0;
  ++forCount_;
  return 1;
}

int CImdbQuery::BuildPathPredicates() {
  std::vector<ImdbTerm>& list = predicateLists_.emplace_back();
  ImdbToken* column = nullptr;
  if (!BuildPredicateList(kBlockPathPredicatesEnd, kOpPathPredicate2, list, &column)) return 0;
  column->pathList = reinterpret_cast<ImdbToken*>(stepOut_);
  return EmitPredicateList(column, list) && EmitStep(kOpStop) ? 1 : 0;
}

// ---- WHERE ----

int CImdbQuery::BuildXqWhere() {
  whereSeen_ = true;
  std::vector<ImdbTerm> entries;
  if (!SplitCondition(kBlockXqWhereEnd, entries)) return 0;
  ImdbWord* end = codeIn_ + 1;
  while (*end != kBlockXqWhereEnd) end = Next(end);
  codeIn_ = end;
  xqTerms_.clear();
  FlattenTerms(entries, xqTerms_);
  for (ImdbTerm& term : xqTerms_) {
    if (term.kind != kTermSingle) continue;
    if (!CheckTypes(term, 1) || !ClassifyTerm(term)) return 0;
  }
  bool anyOr = false;
  bool mixed = false;
  int32_t restricted = INT32_MIN;
  for (const ImdbTerm& term : xqTerms_) {
    if (term.kind == kTermOr) anyOr = true;
    if (term.kind == kTermComplex || term.kind == kTermJoin) mixed = true;
    if (term.kind == kTermSingle || term.kind == kTermGroup) {
      if (restricted != INT32_MIN && restricted != term.position) mixed = true;
      restricted = term.position;
    }
  }
  xqOrder_.clear();
  xqNever_ = false;
  if (anyOr) {
    xqWhereKind_ = mixed ? 2 : 1;
    for (ImdbTerm& term : xqTerms_) xqOrder_.push_back(&term);
    return 1;
  }
  xqWhereKind_ = 0;
  const int ranked = RankTerms(xqTerms_, false, xqOrder_);
  if (!ranked) return 0;
  if (ranked < 0) {
    xqNever_ = true;
    return 1;
  }
  // A variable whose path the first term that names it cannot find through
  // an index compiles its full path before its restrictions.
  uint64_t seen = 0;
  for (ImdbTerm* term : xqOrder_) {
    const int32_t position = term->position;
    const uint64_t bit = position >= 0 && position < 64 ? uint64_t{1} << position : 0;
    for (ImdbWord* w = term->first; w <= term->last; w = Next(w)) {
      if (*w != kOpPush) continue;
      ImdbToken* column = TokenAt(w);
      if (!IsXmlPath(column) || column->levelLink < 0) continue;
      ImdbToken* from = FromToken(column->levelLink);
      if ((column->flags & kFlagAlternatives) || column->tokenId <= 0) {
        if (!(seen & bit)) fullPathFirst_[static_cast<size_t>(column->levelLink)] = true;
      } else {
        seen |= bit;
      }
      if (from && from->tokenId < 0 && !(seen & bit)) fullPathFirst_[static_cast<size_t>(column->levelLink)] = true;
    }
  }
  return 1;
}

int CImdbQuery::BuildXqFilters() {
  if (xqWhereKind_ == 2) {
    if (!EmitStep(kOpFilterTuples)) return 0;
    for (ImdbTerm* term : xqOrder_) {
      if (term->kind == kTermAnd || term->kind == kTermOr) {
        if (!EmitStep(term->kind == kTermAnd ? kOpAnd : kOpOr)) return 0;
      } else if (!GenerateXqExpression(*term)) {
        return 0;
      }
    }
    return EmitStep(kOpStop) ? 1 : 0;
  }
  for (ImdbTerm* term : xqOrder_) {
    if (term->kind != kTermComplex) continue;
    if (!EmitStep(kOpFilterTuples) || !EmitTermStop(*term)) return 0;
  }
  return 1;
}

// ---- one FOR or LET clause ----

int CImdbQuery::EmitDistinct(ImdbToken* v) {
  if (!(v->flags & kFlagDistinct)) return 1;
  return EmitPush(VariableWord(v)) && EmitStep(kOpDistinctCandidates) ? 1 : 0;
}

int CImdbQuery::EmitVarIteration(ImdbToken* v, const std::vector<ImdbTerm>& list, bool withWhereJoins,
                                 const std::function<int()>& gather) {
  const ImdbWord push = VariableWord(v);
  if (forCount_ == 0) return (!gather || gather()) && EmitPush(push) && EmitStep(kOpForOuter) ? 1 : 0;
  if (!EmitPush(push) || !EmitStep(kOpForNested) || !EmitVarJoinPredicates(v, list)) return 0;
  // A LET whose predicates name other variables gathers the nodes that
  // pass them for each tuple.
  if (gather && !gather()) return 0;
  if (withWhereJoins && !EmitVarWhereJoins(v)) return 0;
  return EmitStep(kOpStop) ? 1 : 0;
}

bool CImdbQuery::HasJoinTerms(const std::vector<ImdbTerm>& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const ImdbTerm& term) { return term.kind == kTermJoin || term.kind == kTermComplex; });
}

int CImdbQuery::EmitVarRestrictions(ImdbToken* v, uint32_t* count) {
  const ImdbWord push = VariableWord(v);
  if (xqNever_) return EmitPush(push) && EmitStep(kOpForNoCandidates) ? 1 : 0;
  for (ImdbTerm* term : xqOrder_) {
    if (term->position != v->levelLink) continue;
    // An aggregate, last() or a computed operand is no node test: it runs
    // as a filter. So does a path with predicates of its own steps, which
    // hold for nodes between the variable's and the ones compared.
    for (ImdbWord* w = term->first; w <= term->last && !term->residual; w = Next(w))
      if (*w == kOpPush && IsXmlPath(TokenAt(w)) &&
          (TokenAt(w)->flags & (kFlagAggregates | kFlagLast | kFlagLet | kFlagPredicates)))
        term->residual = 1;
    if (term->kind == kTermSingle && !term->residual) {
      for (ImdbWord* w = term->first; w <= term->last; w = Next(w)) {
        if (*w == kOpPush) {
          ImdbToken* token = TokenAt(w);
          if (IsXmlPath(token)) {
            // The step text is the pattern of the FOR node; without one its
            // token id stands in its place.
            if (ImdbToken* from = FromToken(token->levelLink)) {
              token->text = from->pathLength > 0 ? from->pathText : nullptr;
              token->length = from->pathLength > 0 ? from->pathLength : 0;
              if (!token->text) token->integer = from->tokenId;
              // A wildcard in the FOR node's path makes the step a pattern.
              if ((from->flags | from->secondFlags) & kFlagWildcard) token->secondFlags |= kFlagWildcard;
            }
            SetRestrictionClass(token);
            // Against a subselect an untyped path takes the class of its value.
            if (!(token->flags & 0x3FF000))
              for (ImdbWord* o = term->first; o <= term->last; o = Next(o))
                if (*o == kOpPush && IsSubselect(TokenAt(o)))
                  if (const int32_t valueClass = SubselectValueClass(TokenAt(o))) token->columnType = valueClass;
            if (!EmitPathCode(token)) return 0;
          } else if (!EmitPush(w[1])) {
            return 0;
          }
        } else if (const uint32_t step = ForRestriction(static_cast<uint32_t>(*w))) {
          if (!EmitStep(step)) return 0;
        } else {
          return Fail(kErrUnknownFunctionInGenerator);
        }
        ++*count;
      }
    } else if (term->kind == kTermSingle || term->kind == kTermGroup) {
      if (*count == 0) {
        if (!CompileForPath(v)) return 0;
        ++*count;
      }
      ReadCandidateNodes(v, *term);
      if (!EmitPush(push) || !EmitStep(kOpForFilter) || !EmitTermStop(*term)) return 0;
    }
  }
  return 1;
}

void CImdbQuery::ReadCandidateNodes(const ImdbToken* v, const ImdbTerm& term) {
  // A filter of a LET sequence runs before its LET step, over the nodes
  // that are to make its sequence: its paths read each node as a FOR
  // variable's do, not a row of the LET table that is still to be filled.
  // A LET aggregate is filtered after its step, on its number.
  if (!(v->flags & kFlagLet) || (v->flags & kFlagAggregates)) return;
  for (ImdbWord* w = term.first; w <= term.last; w = Next(w)) {
    if (*w != kOpPush) continue;
    ImdbToken* token = TokenAt(w);
    if (!IsXmlPath(token) || token->levelLink != v->levelLink || !(token->flags & kFlagLet)) continue;
    token->flags &= ~kFlagLet;
    token->letTable = nullptr;
  }
}

int CImdbQuery::EmitVarOrFilter(ImdbToken* v) {
  if (xqOrder_.empty() || xqOrder_[0]->position != v->levelLink) return 1;
  if (!EmitPush(VariableWord(v)) || !EmitStep(kOpForFilter)) return 0;
  for (ImdbTerm* term : xqOrder_) {
    ReadCandidateNodes(v, *term);
    if (term->kind == kTermAnd || term->kind == kTermOr) {
      if (!EmitStep(term->kind == kTermAnd ? kOpAnd : kOpOr)) return 0;
    } else if (!GenerateXqExpression(*term)) {
      return 0;
    }
  }
  return EmitStep(kOpStop) ? 1 : 0;
}

int CImdbQuery::EmitVarPredicates(ImdbToken* /*v*/, const std::vector<ImdbTerm>& list) {
  if (!list.empty() && list[0].kind == kTermNever) return EmitStep(kOpNeverTrue) ? 1 : 0;
  return EmitMarkedTerms(list, kTermSingle, kTermGroup);
}

int CImdbQuery::EmitVarJoinPredicates(ImdbToken* /*v*/, const std::vector<ImdbTerm>& list) {
  return EmitMarkedTerms(list, kTermJoin, kTermComplex);
}

int CImdbQuery::EmitMarkedTerms(const std::vector<ImdbTerm>& list, int kind, int otherKind) {
  // A path entry marks the terms after it: its expression goes before each.
  ImdbTerm marker;
  bool haveMarker = false;
  for (const ImdbTerm& entry : list) {
    if (entry.kind == kTermPath) {
      marker = entry;
      haveMarker = true;
      continue;
    }
    if (entry.kind != kind && entry.kind != otherKind) continue;
    ImdbTerm term = entry;
    if (haveMarker && !GenerateXqExpression(marker)) return 0;
    if (!EmitTermStop(term)) return 0;
  }
  return 1;
}

int CImdbQuery::EmitVarWhereJoins(ImdbToken* v) {
  if (xqWhereKind_ != 0) return 1;
  for (ImdbTerm* term : xqOrder_) {
    if (term->kind != kTermJoin || term->position != v->levelLink) continue;
    if (!EmitPush(VariableWord(v)) || !EmitStep(kOpForFilter) || !EmitTermStop(*term)) return 0;
  }
  return 1;
}

bool CImdbQuery::FirstRestrictionByValue(const ImdbToken* v) const {
  if (xqWhereKind_ != 0 || xqNever_ || !PlainValuePath(v) || v->pathLength <= 0) return false;
  const ImdbToken* source = FromToken(static_cast<int32_t>(v->integer));
  if (!source || (source->flags & kFlagLet)) return false;
  for (const ImdbTerm* term : xqOrder_) {
    if (term->position != v->levelLink) continue;
    // Its first term: a path of v equal to one value.
    if (term->kind != kTermSingle || term->residual || term->negated) return false;
    ImdbWord* w = term->first;
    if (*w != kOpPush || !IsXmlPath(TokenAt(w)) || TokenAt(w)->levelLink != v->levelLink || !PlainValuePath(TokenAt(w)))
      return false;
    w = Next(w);
    if (w > term->last || *w != kOpPush || IsXmlPath(TokenAt(w))) return false;
    w = Next(w);
    return w == term->last && *w == kOpEqual;
  }
  return false;
}

int CImdbQuery::EmitSourceBinding(ImdbToken* v) {
  ImdbToken* source = FromToken(static_cast<int32_t>(v->integer));
  // A source of an outer query is found among the outer rows, by its serial.
  const int32_t at = v->integer < 0 ? static_cast<int32_t>(v->integer) : (source ? source->levelLink : 0);
  if (source && (source->flags & kFlagLet)) {
    if (source->letTable && source->letTable->typeToken[0] != kNodeValue) return Fail(kErrNodesFromScalar);
    v->letTable = source->letTable;
    v->columnIndex = at;
    v->flags |= kFlagLet;
    if (!((v->flags & kFlagAlternatives) ? CompileOperandPath(v) : EmitPush(reinterpret_cast<ImdbWord>(v)))) return 0;
    return EmitStep(kOpVariableOverLet) ? 1 : 0;
  }
  if (source) v->columnIndex = at;
  if (!((v->flags & kFlagAlternatives) ? CompileOperandPath(v) : EmitPush(reinterpret_cast<ImdbWord>(v)))) return 0;
  return EmitStep(kOpVariableUnderVariable) ? 1 : 0;
}

int CImdbQuery::BuildForVariable(ImdbToken* v, const std::vector<ImdbTerm>& list) {
  const ImdbWord push = VariableWord(v);
  const ImdbWord own = reinterpret_cast<ImdbWord>(v);
  const bool let = (v->flags & kFlagLet) != 0;
  const bool outer = forCount_ == 0;
  auto letStep = [&]() { return EmitPush(push) && EmitStep(LetStep(v)) ? 1 : 0; };
  auto restrictOrFilter = [&]() -> int {
    if (xqWhereKind_ == 0) {
      uint32_t count = 1;  // the binding is made
      return EmitVarRestrictions(v, &count);
    }
    if (xqWhereKind_ == 1) return EmitVarOrFilter(v);
    return 1;
  };
  // A LET aggregate is one number, and the WHERE terms on it test that
  // number: they follow its LET step. The terms on a LET sequence test each
  // node that is to make it, before the nodes are gathered.
  const bool aggregate = let && (v->flags & kFlagAggregates) != 0;
  auto early = [&]() { return aggregate ? 1 : restrictOrFilter(); };
  auto gathered = [&]() -> int {
    if (!let) return 1;
    if (!letStep()) return 0;
    return aggregate ? restrictOrFilter() : 1;
  };

  if (v->code == kSubselectFixed || v->code == kSubselectCorrelated) {
    const uint32_t bind = (v->secondFlags & kFlagTable) ? kOpVariableFromSubselect
                          : let                         ? kOpVariableFromSubselect3
                                                        : kOpVariableFromSubselect + 1;
    // A first clause has no tuples to correlate with: its subselect reads
    // the variables of an outer query, and runs once per run of this one.
    if (v->code == kSubselectCorrelated && !outer) {
      if (!EmitPush(push) || !EmitStep(kOpForNested) || !EmitPush(own) || !EmitStep(bind)) return 0;
      if (!early() || !EmitDistinct(v) || !gathered()) return 0;
      if (!EmitVarJoinPredicates(v, list) || !EmitVarWhereJoins(v)) return 0;
      return EmitStep(kOpStop) ? 1 : 0;
    }
    if (!EmitPush(own) || !EmitStep(bind) || !early() || !EmitDistinct(v)) return 0;
    // A LET over a subselect holds its nodes, or their aggregate.
    if (!gathered()) return 0;
    return EmitVarIteration(v, list, xqWhereKind_ != 2);
  }

  if (v->flags & kFlagSameLevelPath) {
    // The variable's own terms apply after its source binding, so that its
    // conditions are not lost.
    if (FirstRestrictionByValue(v)) v->secondFlags |= kFlag2BindByValue;
    if (!EmitPush(push) || !EmitStep(kOpForNested) || !EmitSourceBinding(v) || !early() || !EmitVarPredicates(v, list))
      return 0;
    // A LET gathers the nodes that pass every predicate of its path.
    if (let && (!EmitVarJoinPredicates(v, list) || !gathered() || !EmitDistinct(v))) return 0;
    if (!let && (!EmitDistinct(v) || !EmitVarJoinPredicates(v, list))) return 0;
    if (!EmitVarWhereJoins(v)) return 0;
    return EmitStep(kOpStop) ? 1 : 0;
  }

  if (v->flags & kFlagOuterLevelPath) {
    if (!EmitSourceBinding(v) || !early() || !EmitVarPredicates(v, list)) return 0;
    if (let && HasJoinTerms(list) && forCount_ > 0) {
      if (!EmitDistinct(v)) return 0;
      return EmitVarIteration(v, list, true, gathered);
    }
    if (!gathered() || !EmitDistinct(v)) return 0;
    if (outer) return EmitPush(push) && EmitStep(kOpForOuter) ? 1 : 0;
    if (!EmitPush(push) || !EmitStep(kOpForNested) || !EmitVarWhereJoins(v)) return 0;
    return EmitStep(kOpStop) ? 1 : 0;
  }

  // Over a document or an XML table.
  bool compiled = false;
  const bool joined = let && HasJoinTerms(list) && forCount_ > 0;
  if (aggregate) {
    if (!CompileForPath(v) || !EmitVarPredicates(v, list) || !EmitDistinct(v)) return 0;
    if (joined) return EmitVarIteration(v, list, xqWhereKind_ != 2, gathered);
    if (!gathered()) return 0;
    return EmitVarIteration(v, list, xqWhereKind_ != 2);
  }
  if (xqWhereKind_ == 0) {
    if ((v->flags & kFlagAlternatives) || (v->levelLink >= 0 && fullPathFirst_[static_cast<size_t>(v->levelLink)])) {
      if (!CompileForPath(v)) return 0;
      compiled = true;
    }
    uint32_t count = compiled ? 1 : 0;
    if (!EmitVarRestrictions(v, &count)) return 0;
    if (count == 0 && !CompileForPath(v)) return 0;
  } else {
    if (!CompileForPath(v)) return 0;
    if (xqWhereKind_ == 1 && !EmitVarOrFilter(v)) return 0;
  }
  if (!EmitVarPredicates(v, list) || !EmitDistinct(v)) return 0;
  if (joined) return EmitVarIteration(v, list, xqWhereKind_ != 2, letStep);
  if (let && !letStep()) return 0;
  return EmitVarIteration(v, list, xqWhereKind_ != 2);
}

// ---- RETURN and result tables ----

int CImdbQuery::BuildReturn() {
  std::vector<ImdbTerm> items;
  bool distinct = false;
  ImdbWord* word = codeIn_ + 1;
  while (*word != kBlockReturnEnd) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpDistinctTuples) {
      distinct = true;
      ++word;
      continue;
    }
    ImdbTerm item;
    item.first = word;
    item.kind = kTermSingle;
    while (*word != kOpReturnRow) {
      if (*word == 0 || *word == kBlockReturnEnd) return Fail(kErrUnknownKeyword);
      word = Next(word);
    }
    item.last = word;
    items.push_back(item);
    if (items.size() > kMaxReturnItems) return Fail(kErrTooManyReturnItems);
    ++word;
  }
  codeIn_ = word;
  // What ORDER BY may name: each item's path when it is a path alone.
  returnPaths_.clear();
  for (const ImdbTerm& item : items) {
    const bool single = item.first[0] == kOpPush && item.first + 2 == item.last;
    returnPaths_.push_back(single ? TokenAt(item.first) : nullptr);
  }
  if (!EmitStep(kOpReturnRow)) return 0;
  // The row's values are pushed in written order: the last one on top is
  // the last column.
  for (ImdbTerm& item : items) {
    item.rank = 0;
    if (!GenerateXqExpression(item)) return 0;
  }
  if (!EmitStep(kOpStop)) return 0;
  // The result steps take their column numbers as plain words.
  if (distinct && (!EmitPush(0) || !EmitStep(kOpReturnDistinct))) return 0;
  static constexpr std::pair<uint32_t, uint32_t> kAggregates[] = {
      {kFlagCount, kOpReturnCount}, {kFlagDistinct, kOpReturnDistinct}, {kFlagAvg, kOpReturnAvg},
      {kFlagSum, kOpReturnSum},     {kFlagMin, kOpReturnMin},           {kFlagMax, kOpReturnMax}};
  for (size_t i = items.size(); i-- > 0;) {
    const auto marks = static_cast<uint32_t>(items[i].rank);
    if (!marks || (marks & (marks - 1))) continue;
    for (const auto& [mark, step] : kAggregates) {
      if (marks != mark) continue;
      const ImdbWord column = i + (mark == kFlagDistinct ? 1 : 0);
      if (!EmitPush(column) || !EmitStep(step)) return 0;
    }
  }
  // The stop that ends the RETURN's list follows ORDER BY when there is one.
  return codeIn_[1] == kBlockOrderBy || EmitStep(kOpStop) ? 1 : 0;
}

CImdbTable* CImdbQuery::CreateXmlTable(const char* name, uint32_t length, bool shared) {
  if (length >= kLongestTableName + 1) {
    Fail(kErrTableNameTooLong);
    return nullptr;
  }
  uint32_t code = 0;
  CImdbTable* table = instance_->CreateTable(shared, name, length, &code);
  if (!table) {
    Fail(code ? code : kErrQueryTooComplex);
    return nullptr;
  }
  struct NodeColumn {
    const char* name;
    int32_t type;
    ImdbStorageClass storage;
    uint32_t offset;
  };
  static constexpr NodeColumn kColumns[] = {
      {"LEVEL", kKwInt, ImdbStorageClass::kInteger, kNodeLevelSlot},
      {"TOKEN", kKwInt, ImdbStorageClass::kInteger, kNodeTokenSlot},
      {"POSITION", kKwInt, ImdbStorageClass::kInteger, kNodePositionSlot},
      {"PATH", kKwVarchar, ImdbStorageClass::kCharacter, kNodePathSlot},
      {"VALUE", kKwVarchar, ImdbStorageClass::kCharacter, kNodeValueSlot},
      {"ATTRIB", kKwBool, ImdbStorageClass::kBoolean, 0},
      {"NODEID", kKwInt, ImdbStorageClass::kInteger, kNodeIdSlot},
  };
  table->flags = kTableXml;
  uint32_t column = 0;
  for (const NodeColumn& node : kColumns) {
    std::strcpy(table->columnNames[column], node.name);
    table->typeToken[column] = node.type;
    table->storageClass[column] = static_cast<uint32_t>(node.storage);
    table->slotOffset[column] = node.offset;
    ++column;
  }
  table->columnCount = column;
  ImdbSetXmlNodeIndexes(table);
  return table;
}

CImdbTable* CImdbQuery::CreateResultTable(const char* name, uint32_t length, bool shared,
                                          const std::vector<uint32_t>& classes) {
  if (length >= kLongestTableName + 1) {
    Fail(kErrTableNameTooLong);
    return nullptr;
  }
  uint32_t code = 0;
  CImdbTable* table = instance_->CreateTable(shared, name, length, &code);
  if (!table) {
    Fail(code ? code : kErrQueryTooComplex);
    return nullptr;
  }
  table->flags = kTableSql;
  uint32_t offset = kRowHeader;
  uint32_t column = 0;
  for (const uint32_t storage : classes) {
    std::snprintf(table->columnNames[column], sizeof table->columnNames[column], "COL%u", column + 1);
    table->storageClass[column] = storage;
    switch (storage) {
      case 1:
        table->typeToken[column] = kKwInt;
        table->slotOffset[column] = offset;
        offset += 8;
        break;
      case 4:
        table->typeToken[column] = kKwVarchar;
        table->slotOffset[column] = offset;
        offset += 8;
        break;
      case 5:
        table->typeToken[column] = kKwDouble;
        table->slotOffset[column] = offset;
        offset += 8;
        break;
      case 6:
        table->typeToken[column] = kKwBool;
        break;
      default:
        break;
    }
    ++column;
  }
  table->columnCount = column;
  return table;
}

int CImdbQuery::BuildResultTable() {
  ImdbWord* word = codeIn_ + 1;
  if (*word != kOpPush) return Fail(kErrUnknownKeyword);
  ImdbToken* name = TokenAt(word);
  word = Next(word);
  std::vector<ImdbTerm> items;
  while (*word != kBlockReturnEnd && *word != kBlockResultTable + 1) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    ImdbTerm item;
    item.first = word;
    item.kind = kTermSingle;
    while (*word != kOpReturnRow) {
      if (*word == 0) return Fail(kErrUnknownKeyword);
      word = Next(word);
    }
    item.last = word;
    items.push_back(item);
    if (items.size() > kMaxReturnItems) return Fail(kErrTooManyCreateColumns);
    ++word;
  }
  codeIn_ = word;
  // The class of each item: its last operand decides.
  std::vector<uint32_t> classes;
  bool allText = true;
  for (const ImdbTerm& item : items) {
    const ImdbToken* last = nullptr;
    for (ImdbWord* w = item.first; w <= item.last; w = Next(w))
      if (*w == kOpPush || *w == kBlockXmlText) last = TokenAt(w);
    uint32_t storage = 4;
    const CImdbTable* let = last && IsXmlPath(last) ? last->letTable : nullptr;
    if (let && let->typeToken[0] != kNodeValue) {
      // A LET aggregate is the number that its LET table holds.
      storage = let->storageClass[0];
    } else if (last && IsXmlPath(last)) {
      const uint32_t f = last->flags;
      if (f & (kFlagCount | kFlagNumber | kFlagPosition | kFlagLast | kFlagDate | kFlagTime | kFlagDateTime))
        storage = 1;
      else if (f & (kFlagSum | kFlagAvg | kFlagMin | kFlagMax | kFlagReal))
        storage = 5;
      else if (f & kFlagBool)
        storage = 6;
    } else if (last && last->code == kInteger) {
      storage = 1;
    } else if (last && last->code == kFloat) {
      storage = 5;
    }
    if (storage != 4) allText = false;
    classes.push_back(storage);
  }
  enum : uint32_t { kErrBadName = 107, kErrNotAStatement = 137, kErrTooManyValues = 518 };
  // Only the outermost statement fills a table.
  if (part_ > 0) return Fail(kErrNotAStatement);
  for (int32_t i = 0; i < name->length; ++i)
    if (name->text[i] == ' ' || name->text[i] == '\t') return Fail(kErrBadName);
  const int64_t kind = name->integer;
  const bool shared = kind == kResultSharedSql || kind == kResultSharedXml;
  bool xml = kind == kResultPrivateXml || kind == kResultSharedXml;
  uint32_t step = 0;
  if (kind >= kResultPrivateSql && kind <= kResultSharedXml) {
    CImdbTable* table = instance_->FindTable(name->text, static_cast<uint32_t>(name->length));
    // An existing table is filled as what it is.
    if (table) xml = (table->flags & kTableXml) != 0;
    if (table && !xml && items.size() > table->columnCount) return Fail(kErrTooManyValues);
    // An XML table takes XML texts alone, also one that stands already.
    if (xml && !allText) return Fail(kErrXmlCreateNeedsString);
    if (!table) {
      table = xml ? CreateXmlTable(name->text, static_cast<uint32_t>(name->length), shared)
                  : CreateResultTable(name->text, static_cast<uint32_t>(name->length), shared, classes);
      if (!table) return 0;
      if (!instance_->AddToCatalog(table)) {
        instance_->DropTable(table);
        return Fail(instance_->error ? instance_->error : kErrQueryTooComplex);
      }
    }
    name->table = table;
    if (lockList_) EnterTable(*lockList_, table);
    step = xml ? kOpCreateResultXml : kOpCreateResultSql;
  }
  if (!EmitPush(reinterpret_cast<ImdbWord>(name))) return 0;
  if (step && !EmitStep(step)) return 0;
  // An SQL table takes its first column from the top value; the XML text of
  // an XML table is parsed in the order written.
  if (step == kOpCreateResultXml) {
    for (ImdbTerm& item : items)
      if (!GenerateXqExpression(item)) return 0;
  } else {
    for (size_t i = items.size(); i-- > 0;)
      if (!GenerateXqExpression(items[i])) return 0;
  }
  return EmitStep(kOpStop) ? 1 : 0;
}

int CImdbQuery::BuildXqOrderBy() {
  enum : uint32_t { kErrOrderUnlisted = 187, kErrOrderRange = 189, kErrOrderValue = 523 };
  ImdbWord* word = codeIn_ + 1;
  std::vector<ImdbToken*> keys;
  ImdbToken* key = nullptr;
  for (; *word != kBlockOrderByEnd; word = Next(word)) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpPush) {
      key = TokenAt(word);
      continue;
    }
    if ((*word != kBlockAscending && *word != kBlockDescending) || !key) return Fail(kErrUnknownKeyword);
    int64_t column = 0;
    if (key->code == kInteger) {
      if (key->integer < 1 || key->integer > static_cast<int64_t>(returnPaths_.size())) return Fail(kErrOrderRange);
      column = key->integer;
    } else if (IsXmlPath(key)) {
      // A path orders by the RETURN item that is the same path.
      for (size_t i = 0; i < returnPaths_.size() && !column; ++i) {
        const ImdbToken* item = returnPaths_[i];
        if (item && item->table == key->table && item->levelLink == key->levelLink &&
            (item->flags & 0x3FF000) == (key->flags & 0x3FF000) && item->pathLength == key->pathLength &&
            std::memcmp(item->pathText, key->pathText, static_cast<size_t>(key->pathLength)) == 0)
          column = static_cast<int64_t>(i) + 1;
      }
      if (!column) return Fail(kErrOrderUnlisted);
    } else {
      return Fail(kErrOrderValue);
    }
    ImdbToken& position = ownTokens_.emplace_back();
    position.code = kInteger;
    position.integer = column;
    position.real = static_cast<double>(column);
    if (*word == kBlockDescending) position.flags |= kFlagDescending;
    keys.push_back(&position);
    key = nullptr;
  }
  codeIn_ = word;
  // The first key is pushed last, so that the sort step pops it first.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k)
    if (!EmitPush(reinterpret_cast<ImdbWord>(*k))) return 0;
  return (keys.empty() || EmitStep(kOpOrderBy)) ? 1 : 0;
}

}  // namespace vexo::imdb::compiled
