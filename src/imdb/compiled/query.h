#pragma once

// The code generator between the statement code and the step lists. The
// analyzer leaves a statement in the code area as blocks of statement-level
// codes (500 to 569) around postfix expression code; CImdbQuery walks those
// blocks, calls one builder per block, and writes the step list that the
// engine runs back into the same area. It also names the tables that the
// statement reads or changes, so that the caller can lock them first.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "imdb/compiled/op_table.h"
#include "imdb/compiled/statement_blocks.h"
#include "imdb/compiled/token.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb {
class CImdbInstance;
}

namespace vexo::imdb::compiled {

// What a term of a condition is, for the WHERE optimizer.
enum ImdbTermKind : int32_t {
  kTermEnd = 0,
  kTermAnd = 1,
  kTermOr = 2,
  kTermComplex = 3,      // several tables, a correlated subselect, or AND/OR over two tables
  kTermSingle = 4,       // restricts one table
  kTermConstant = 5,     // no column at all
  kTermJoin = 6,         // compares columns of two FROM tables
  kTermGroup = 7,        // AND or OR inside, over one table
  kTermPath = 8,         // path predicate
  kTermHashHead = 9,     // first term of a hash-join group
  kTermHashMerged = 10,  // merged into a hash-join group
};

// One term of a condition: a run of code words in the query's private copy
// of the statement code.
struct ImdbTerm {
  ImdbWord* first = nullptr;
  ImdbWord* last = nullptr;
  CImdbTable* table = nullptr;
  int32_t rank = 0;
  int32_t kind = kTermEnd;
  int32_t residual = 0;  // cannot drive an index or a join by itself
  int32_t position = 0;  // FROM position of `table`; for a join the smaller one
  int32_t checked = 0;
  int32_t leftPos = 0;  // equality joins: the two FROM positions; else 9999
  int32_t rightPos = 0;
  uint64_t leftKey = 0;  // column index + 1; after hash grouping up to eight, a byte each
  uint64_t rightKey = 0;
  int32_t negated = 0;  // holds a NOT (op 45)
};

inline constexpr int32_t kNoJoinPosition = 9999;
inline constexpr uint32_t kBuilderStackSize = 256;
inline constexpr uint32_t kMaxTerms = 256;
inline constexpr uint32_t kSubselectSlots = 17;

class CImdbQuery {
 public:
  CImdbQuery() = default;
  CImdbQuery(const CImdbQuery&) = delete;
  CImdbQuery& operator=(const CImdbQuery&) = delete;

  // Binds the query object to its instance; called before every statement.
  void Attach(CImdbInstance* instance);

  // Compiles the statement in `codeArea` (kStatementCodeWords words and a
  // zero word behind them) into its step list, in place. Returns 1 when the
  // code was compiled or there was nothing to compile, 0 with the code in
  // *errorOut. *writeFlagOut becomes 1 when the statement changes data; it
  // is never cleared. `lockList` receives every table that the statement
  // reads or changes, each once.
  int ExecuteStatement(ImdbWord* codeArea, uint32_t* errorOut, uint32_t* writeFlagOut,
                       std::vector<CImdbTable*>& lockList);

  // The builder stack: at most 255 entries (500 and 501 on overflow and
  // underflow).
  int PushItem(void* pointer);
  void* PopItem();

  // Type check and operand coercion.
  int CheckTypes(const ImdbTerm& term, int inWhere);
  int CheckOperands(ImdbToken* columnSide, ImdbToken* otherSide);
  int PrepareXmlColumn(ImdbToken* token);
  int EmitColumnLoad(ImdbToken* token);
  int64_t ParseDateLiteral(const char* text, uint32_t length);
  int64_t ParseTimeLiteral(const char* text, uint32_t length);
  int64_t ParseDateTimeLiteral(const char* text, uint32_t length);

  // Statement builders; each reads its block from the word at `codeIn_` and
  // leaves `codeIn_` on the block's closing word.
  int BuildProjection();
  int BuildGrab();
  int BuildGroupBy(int whereSeen);
  int BuildOrderBy();
  int BuildDelete(std::vector<CImdbTable*>& lockList, int whereSeen);
  int BuildUpdate();
  int BuildInsert(std::vector<CImdbTable*>& lockList);
  int BuildOperandList(ImdbWord closingCode, uint32_t stepCode, int mode);

  // WHERE optimizer and condition emission.
  int CompileWhere(std::vector<CImdbTable*>& lockList);
  int EmitFromList(std::vector<CImdbTable*>& lockList);
  int CompileJoinOn(std::vector<CImdbTable*>& lockList, int whereSeen);
  void NoteEarlyRestrictions(const std::vector<ImdbTerm>& flat);
  [[nodiscard]] bool ScansByRestrictionStep(const ImdbTerm& term) const;
  int EmitEarlyRestrictions();
  int ClassifyTerm(ImdbTerm& term);
  int32_t RateAccess(uint32_t op, ImdbToken* column, ImdbToken* other);
  int32_t IndexKind(int32_t column, const CImdbTable* table) const;
  int EvalConstTerm(const ImdbTerm& term, int* resultOut);
  int EmitWhere(const std::vector<ImdbTerm*>& list, int whereKind, const std::vector<CImdbTable*>& tables,
                const std::vector<intptr_t>& positions);
  // `aggregateDistinct`: a DISTINCT before an aggregate's column, which the
  // column's flag carries, is left out.
  int EmitTermCode(const ImdbTerm& term, bool aggregateDistinct = false);
  // Whether the term names a column of this query's own tables.
  static bool NamesOwnColumn(const ImdbTerm& term);
  // Ranks the terms of an AND-only condition into `order`, best first. A true
  // constant is kept (last) only when `keepTrueConstants`. Answers 0 on a
  // failure, -1 when a constant term is false (the condition never holds), else 1.
  int RankTerms(std::vector<ImdbTerm>& terms, bool keepTrueConstants, std::vector<ImdbTerm*>& order);

  // The term heap: a binary max-heap on `rank`, 1-based.
  void HeapAdd(ImdbTerm* term);
  void HeapBuild();
  ImdbTerm* HeapPop();
  void HeapSiftDown(uint32_t node);

  // XQuery FOR, LET, WHERE and RETURN builders.
  int BuildVariableList(std::vector<CImdbTable*>& lockList);
  int BuildForClause();
  int BuildPathPredicates();
  int BuildXqWhere();
  int BuildXqFilters();
  int BuildReturn();
  int BuildResultTable();
  int BuildXqOrderBy();
  int BuildForVariable(ImdbToken* variable, const std::vector<ImdbTerm>& predicateList);
  int EmitVarRestrictions(ImdbToken* variable, uint32_t* countInOut);
  int EmitVarOrFilter(ImdbToken* variable);
  int EmitVarPredicates(ImdbToken* variable, const std::vector<ImdbTerm>& list);
  int EmitVarJoinPredicates(ImdbToken* variable, const std::vector<ImdbTerm>& list);
  int EmitMarkedTerms(const std::vector<ImdbTerm>& list, int kind, int otherKind);
  int EmitVarWhereJoins(ImdbToken* variable);
  int EmitPredicateList(ImdbToken* column, const std::vector<ImdbTerm>& list);
  CImdbTable* CreateXmlTable(const char* name, uint32_t length, bool shared);
  CImdbTable* CreateResultTable(const char* name, uint32_t length, bool shared, const std::vector<uint32_t>& classes);

  // XQuery update builders and the clean-up of a failed statement.
  int BuildXqInsertInto(std::vector<CImdbTable*>& lockList);
  int BuildXqDelete(std::vector<CImdbTable*>& lockList);
  int BuildXqRename(std::vector<CImdbTable*>& lockList);
  int BuildXqReplaceValue(std::vector<CImdbTable*>& lockList);
  int BuildXqReplace(std::vector<CImdbTable*>& lockList);
  int PopTargetAndSource(ImdbWord closingCode, ImdbToken** target, ImdbToken** source, ImdbToken** value);
  int BuildXqInsert(std::vector<CImdbTable*>& lockList);
  int BuildXqDeleteFrom(std::vector<CImdbTable*>& lockList);
  void DropStatementTables();

  // XQuery expression and path code generation.
  int GenerateXqExpression(ImdbTerm& term);
  int CompileOperandPath(ImdbToken* token);
  int CompileForPath(ImdbToken* variable);
  int GenerateXqAssignment(ImdbTerm& term);

  [[nodiscard]] uint32_t Error() const { return error_; }
  // The first operation of the last compiled statement that has no handler
  // on this road yet, or 0.
  [[nodiscard]] uint32_t MissingStep() const { return missingStep_; }

 private:
  // Operand classes of the type check.
  [[nodiscard]] int32_t OperandTypeCode(const ImdbToken* token) const;
  int CheckFunction(uint32_t code, uint32_t base);
  int CheckComparison(ImdbWord* opWord, uint32_t base);
  int CheckColumnAndValue(ImdbToken* column, ImdbToken* value);
  int CheckTwoValues(ImdbToken* a, ImdbToken* b);
  int CheckTwoColumns(ImdbToken* a, ImdbToken* b);
  int RegisterPrepared(ImdbToken* token, int32_t valueClass);
  ImdbToken* NewItem(std::vector<ImdbToken>& items, const ImdbToken* shape, int32_t code);

  // Emission into the code area.
  bool Emit(ImdbWord word);
  bool EmitStep(uint32_t code);
  bool EmitPush(ImdbWord operand) { return EmitStep(kOpPush) && Emit(operand); }
  void EnterTable(std::vector<CImdbTable*>& lockList, CImdbTable* table);
  int Fail(uint32_t code);
  void RegisterSubselect(ImdbToken* token);
  int EmitPendingTail();

  // Projection item lists shared by SELECT and GRAB.
  struct ProjectionBlock {
    bool distinct = false;
    ImdbToken* top = nullptr;
    std::vector<ImdbTerm> items;
    ImdbToken* distinctItem = nullptr;
    // The columns of the aggregates over DISTINCT, each of which keeps its
    // own distinct values.
    std::vector<ImdbToken*> aggregateDistincts;
    bool computed = false;
  };
  int ReadProjection(ProjectionBlock& block, ImdbWord closingCode);
  int EmitPlainProjection(const ProjectionBlock& block);
  int CheckOrderKey(const ImdbToken* key);

  // WHERE helpers.
  void CompleteBareBooleans();
  int SplitCondition(ImdbWord closingCode, std::vector<ImdbTerm>& entries);
  void FlattenTerms(std::vector<ImdbTerm>& entries, std::vector<ImdbTerm>& flat);
  int FindFromTables(ImdbWord* from, std::vector<CImdbTable*>& lockList, std::vector<CImdbTable*>& tables,
                     std::vector<intptr_t>& positions);
  int GroupHashJoins(std::vector<ImdbTerm>& terms);
  int EmitJoinTerm(const ImdbTerm& term);
  int EmitFromPairs(const std::vector<CImdbTable*>& tables, const std::vector<intptr_t>& positions);
  void NumberFromPositions(ImdbWord* header);
  int ClassifyComparison(ImdbTerm& term, uint32_t op, ImdbToken* left, ImdbToken* right, ImdbWord* opWord);
  [[nodiscard]] bool IsQueryColumn(const ImdbToken* token) const;
  [[nodiscard]] ImdbToken* TrueToken(ImdbToken* like);
  ImdbToken* ColumnToken(CImdbTable* table, int32_t column);

  // XQuery helpers.
  int BuildXqOperandList(ImdbWord closingCode, uint32_t stepCode, int mode);
  int BuildPredicateList(ImdbWord closingCode, ImdbWord marker, std::vector<ImdbTerm>& list, ImdbToken** ownerOut);
  // `gather`, when given, runs after the variable's join predicates: the
  // LET step of a LET whose predicates name other variables.
  int EmitVarIteration(ImdbToken* variable, const std::vector<ImdbTerm>& list, bool withWhereJoins,
                       const std::function<int()>& gather = {});
  static bool HasJoinTerms(const std::vector<ImdbTerm>& list);
  int EmitSourceBinding(ImdbToken* variable);
  // Whether the first restriction of a variable over a path of another
  // variable of its level can find its nodes by value.
  [[nodiscard]] bool FirstRestrictionByValue(const ImdbToken* variable) const;
  int EmitDistinct(ImdbToken* variable);
  int EmitPathCode(ImdbToken* token);
  int EmitTermStop(ImdbTerm& term);
  int LoadXqOperand(ImdbToken* operand, bool valueStep);
  int EmitXqValueStep(ImdbToken* operand);
  int ExpandPath(const char* text, int32_t length, bool leadingDot, std::vector<std::string>& alternatives);
  int PushPathDescriptors(ImdbToken* token, const std::vector<std::string>& alternatives, bool forOperand);
  int PrepareXqTarget(ImdbToken* target, std::vector<CImdbTable*>& lockList);
  int EmitTargetCode(ImdbToken* target);
  int EmitAttributeSource(ImdbToken* value);
  CImdbTable* TemporaryXmlTable();
  int PushBlockOperands(ImdbWord closingCode);
  [[nodiscard]] ImdbToken* FromToken(int32_t position) const;
  // Gives the path tokens on a LET variable, from `word` on, its LET table.
  void MarkLetPaths(ImdbWord* word);
  // Lets the paths of a LET variable's filter term read its candidate nodes.
  void ReadCandidateNodes(const ImdbToken* v, const ImdbTerm& term);
  [[nodiscard]] ImdbWord VariableWord(const ImdbToken* v) const;
  // The node comparison class of an SQL subselect's value, by its first
  // select item; 0 when it cannot be told.
  [[nodiscard]] int32_t SubselectValueClass(const ImdbToken* subselect) const;
  [[nodiscard]] bool IntermediateResult(const ImdbToken* token) const;
  ImdbToken* NewIntermediate();

  CImdbInstance* instance_ = nullptr;
  ImdbWord* stepOut_ = nullptr;
  ImdbWord* stepEnd_ = nullptr;
  ImdbWord* codeIn_ = nullptr;
  std::array<void*, kBuilderStackSize> stack_{};
  uint32_t stackTop_ = 0;
  std::array<ImdbToken*, kSubselectSlots> subselects_{};
  std::array<ImdbTerm*, kMaxTerms + 1> termHeap_{};
  uint32_t termHeapCount_ = 0;
  uint32_t error_ = 0;
  uint32_t missingStep_ = 0;

  std::vector<ImdbWord> copy_;
  int part_ = -1;
  bool whereSeen_ = false;
  bool grouped_ = false;
  bool assigning_ = false;  // literals are stored, not compared: fractions truncate
  bool computing_ = false;  // literals are operands of arithmetic: they keep their kind
  ImdbToken* pendingTop_ = nullptr;
  // The select list as ORDER BY checks its keys against it: the column of
  // each plain item (null for a computed one).
  std::vector<const ImdbToken*> projectionColumns_;
  bool projectionHasStar_ = false;
  bool projectionStrict_ = false;  // DISTINCT, grouped or computed: keys must be listed
  bool pendingGrab_ = false;
  ImdbWord* partHeader_ = nullptr;
  int32_t fromCount_ = 0;            // FROM tables of the part being compiled
  std::deque<ImdbToken> ownTokens_;  // constants made by the builders, stable for the statement
  std::vector<ImdbToken> checkItems_;
  std::vector<ImdbToken> classifyItems_;
  std::vector<const ImdbToken*> preparedTokens_;  // placeholders of this statement, cleared
  std::vector<CImdbTable*>* lockList_ = nullptr;
  // A WHERE clause beside JOIN ... ON filters the joined rows.
  ImdbWord* deferredWhereFirst_ = nullptr;
  ImdbWord* deferredWhereLast_ = nullptr;
  // Its conjuncts over one table, which an inner join may apply to that
  // table's rows before it joins them.
  std::vector<ImdbTerm> earlyRestrictions_;

  // XQuery statement state, reset per statement.
  bool xquery_ = false;
  bool xqPart_ = false;  // the part being compiled is an XML query
  int32_t forCount_ = 0;
  std::array<ImdbToken*, 64> fromTokens_{};     // positions -32 to 31
  std::array<bool, 64> fullPathFirst_{};        // the FOR clause compiles the path before its restrictions
  std::array<ImdbToken*, 32> variableTwins_{};  // path-operand twins of variables fed by subselects
  std::vector<ImdbTerm> xqTerms_;
  std::vector<ImdbTerm*> xqOrder_;
  bool xqNever_ = false;  // the WHERE clause is never true
  int xqWhereKind_ = 0;
  std::deque<ImdbToken> paths_;  // path descriptors
  std::array<char, 4096> pathText_{};
  uint32_t pathTextUsed_ = 0;
  std::deque<ImdbToken> intermediates_;
  std::deque<std::vector<ImdbTerm>> predicateLists_;
  std::deque<std::string> tempNames_;
  std::vector<const ImdbToken*> returnPaths_;
};

}  // namespace vexo::imdb::compiled
