#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "imdb/compiled/op_table.h"
#include "imdb/compiled/statement_blocks.h"
#include "imdb/compiled/token.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

inline constexpr uint32_t kTokenSlots = 1024;
inline constexpr uint32_t kBracketDepth = 16;
inline constexpr uint32_t kMaxSubselects = 16;
inline constexpr uint32_t kMaxTableEntries = 32;
inline constexpr uint32_t kMaxWord = 64;

// The aggregate keywords and the flag that each sets on the column it applies
// to, where aggregates are flags rather than calls.
struct ImdbAggregateWord {
  int32_t keyword;
  uint32_t flag;
};
inline constexpr ImdbAggregateWord kAggregateWords[] = {{kKwMax, kFlagMax},     {kKwMin, kFlagMin},
                                                        {kKwSum, kFlagSum},     {kKwAvg, kFlagAvg},
                                                        {kKwCount, kFlagCount}, {kKwDistinct, kFlagDistinct}};

// The statement analyzer of one database instance: cuts a statement into
// tokens and writes its statement code, or carries out a data-definition
// statement on the instance's tables. Reused for every statement.
class CImdbAnalyzer {
 public:
  // A table, alias or variable that names resolve against.
  struct TableEntry {
    const char* name;
    int32_t length;
    const char* path;
    int32_t pathLength;
    CImdbTable* table;
    int32_t level;
    int32_t serial;
  };
  CImdbAnalyzer();

  void SetInstance(CImdbInstance* instance) { instance_ = instance; }

  // The code of a NUL-terminated word, or 0 when it is no keyword.
  static int32_t LookupKeyword(const char* text);

  // Analyzes one SQL statement into `code` (kStatementCodeWords words and one more).
  // `text` is a private writable copy that the tokens point into, kept
  // until the statement has run. Returns 1, or 0 with the error code and
  // the failing token's index.
  int AnalyzeSql(uintptr_t* code, char* text, uint32_t* error, uint32_t* position, ImdbToken* tokens = nullptr);

  // Analyzes one statement of the XML query language into `code`, as
  // AnalyzeSql does. Compiled path patterns are kept by the analyzer until
  // the next statement.
  int AnalyzeXql(uintptr_t* code, char* text, uint32_t* error, uint32_t* position, ImdbToken* tokens = nullptr);

  // XQuery statement analysis.
  int ResolveDocuments();
  int ResolveVariables(uint32_t start, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                       TableEntry* entries, int32_t* depth);
  int AnalyzeFlwr(uint32_t first, uint32_t end);
  int CreateLetTable(ImdbToken* variable);
  int WriteReturn(uint32_t first, uint32_t stop);
  int WriteNodeDelete(uint32_t first, uint32_t stop);
  int WriteNodeRename(uint32_t first, uint32_t stop);
  int WriteNodeReplace(uint32_t first, uint32_t stop);
  int WriteNodeInsert(uint32_t first, uint32_t stop);

  // The XQuery forms of data definition, load and save.
  int AnalyzeXmlCreate();
  int AnalyzeXmlLoad();
  int AnalyzeXmlSave();
  int AnalyzeXmlInsertInto();
  int AnalyzeXmlDeleteFrom();

  // Reads the next token into slot *index; 1 when one was read, 0 at the end
  // or on an error.
  int NextToken(uint32_t* index);

  // The path-mode tokenizer over recorded path text: element names, steps
  // and predicates.
  int NextPathToken(uint32_t* index);
  // Tokenizes one path text with this object into `area` from slot
  // *nextFree on, which moves past the path's tokens. Returns 1, or 0 with
  // the error code and the slot reached.
  int TokenizePath(char* text, uint32_t length, uint32_t* error, uint32_t* position, ImdbToken* area,
                   uint32_t* nextFree);
  // The slots of the variables that path text named.
  [[nodiscard]] const std::vector<uint32_t>& PathVariables() const { return pathVariables_; }

  // Compiles the path tokens from `list` on (ended by an empty slot) into
  // the owner's path pattern: token ids of the owner's table joined by ".",
  // with "*", "@" and "|"; the tokens of predicates in brackets become path
  // columns relative to their context. Returns 1, or 0 with the error set.
  int CompilePath(ImdbToken* owner, ImdbToken* list);
  // Writes the code of the predicate between the brackets at `open` and
  // `close`: a position, a list or range of positions, an existence test or
  // a condition.
  int CompilePredicate(uint32_t open, uint32_t close);
  // Resolves the variables inside a path list against the variable entries
  // and compiles their own paths, descending into their path lists.
  int ResolvePathVariables(ImdbToken* list, int32_t level, uint32_t entryCount, TableEntry* entries, int32_t* depth);
  // The variable whose source is being read at a query level (its serial),
  // or 0.
  void SetDefining(int32_t level, int32_t serial) { defining_[level] = serial; }
  // The token area in use, for the path tokenizer of a second object; the
  // whole area is cleared before the next statement.
  [[nodiscard]] ImdbToken* TokenArea() {
    usedLow_ = kTokenSlots;
    return tokens_;
  }

  // Character primitives.
  int GetChar();
  int PeekChar();
  int SkipBlanks();

  // Name resolution over tokens [start, end) of one query level.
  int ResolveNames(uint32_t start, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                   TableEntry* entries, int32_t* depth);

  // Statement analyzers over tokens [first, end).
  int AnalyzeSelect(uint32_t first, uint32_t end);
  int AnalyzeGrab(uint32_t first, uint32_t end);
  int AnalyzeDelete(uint32_t first, uint32_t end);
  int AnalyzeUpdate(uint32_t first, uint32_t end);
  int AnalyzeInsert(uint32_t first, uint32_t end);
  // Writes the FROM block of tokens [first, end); *header receives four
  // times the number of tables.
  int AnalyzeFrom(uint32_t first, uint32_t end, uintptr_t* header);

  // Data definition, load and save.
  int AnalyzeCreate();
  int AnalyzeDrop();
  int AnalyzeRename();
  int AnalyzeLoad();
  int AnalyzeSave();

  // A new XML table with the seven node columns and indexes on TOKEN and
  // PATH, not yet in the catalog; null with the error set.
  CImdbTable* CreateXmlTable(const char* name, uint32_t length, bool shared, bool madeByStatement);

  // Code writers: every word goes through the bound check of Emit.
  int Emit(uintptr_t word);
  int EmitToken(ImdbToken* token);
  int EmitCurrentToken();
  int EmitComparison(int32_t code);

  // Expressions and conditions; the cursor is the current token's index.
  void Advance();
  int ParseCondition(uint32_t* cursor);
  int ParseExpression();
  int ParseSubselect();
  int MarkAggregates(uint32_t from, uint32_t to);
  void StripParentheses(uint32_t token);

  [[nodiscard]] uint32_t TokenCount() const { return tokenCount_; }
  [[nodiscard]] const ImdbToken* Tokens() const { return tokens_; }
  [[nodiscard]] uint32_t CodeSize() const { return write_; }
  [[nodiscard]] uint32_t Error() const { return error_; }

 private:
  int Fail(uint32_t code, uint32_t position);
  int32_t CodeAt(uint32_t index) const { return index < kTokenSlots ? tokens_[index].code : 0; }
  int32_t Current() const { return CodeAt(cursor_); }
  uint32_t NextIndex(uint32_t index) const;  // the next token that is not consumed
  uint32_t PreviousIndex(uint32_t index) const;
  void Reset(char* text, ImdbToken* tokens);
  int Tokenize();

  // Token readers.
  int ReadWord(ImdbToken& token);
  int ReadBracketedName(ImdbToken& token);
  int ReadNumber(ImdbToken& token, bool sign);
  int ReadString(ImdbToken& token);
  int ReadOperator(ImdbToken& token, int first);
  int ReadValueOrOperator(ImdbToken& token, int first);
  // Moves the read position over the characters of a class; returns it.
  uint32_t ReadRun(bool (*member)(int));
  int ReadVariable(ImdbToken& token);
  int ReadSourceTable(ImdbToken& token);
  int ReadDocument(ImdbToken& token);
  int MeasurePath(ImdbToken& token);
  int PushBracket(int opener);
  int PopBracket(int closer);

  // Name resolution steps.
  int ResolveTables(uint32_t* index, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                    TableEntry* entries, bool into);
  int AddEntry(ImdbToken& token, const char* name, int32_t length, CImdbTable* table, int32_t level,
               uint32_t* entryCount, int32_t* serial, TableEntry* entries, uint32_t position);
  int ResolveColumns(uint32_t start, uint32_t end, int32_t level, uint32_t entryCount, TableEntry* entries,
                     int32_t* depth);
  int ResolveColumn(uint32_t index, bool selectList, int32_t level, uint32_t entryCount, TableEntry* entries,
                    int32_t* depth);
  static int FindColumn(const CImdbTable* table, const ImdbToken& name);
  uint32_t FindAtDepth(uint32_t first, uint32_t end, int32_t code) const;
  uint32_t MatchingClose(uint32_t open) const;

  // Statement steps.
  int AnalyzeQuery(uint32_t first, uint32_t end, bool grab);
  int WriteWhere(uint32_t where, uint32_t end, uint32_t* next);
  int WriteProjection(uint32_t first, uint32_t from, uintptr_t open, uintptr_t close);
  int WriteOrder(uint32_t keys, uint32_t end);
  int AnalyzeSubselects();
  void KeepJoinOrder(uint32_t op, const std::vector<uint32_t>& tables, int32_t kind);

  // Grammar rules.
  int Condition();
  int Comparison();
  int Predicate();
  int Term();
  int Factor();
  int Operand();
  int FunctionCall();
  int InList(bool negated);
  int LikePattern(bool negated);
  int BetweenBounds(bool negated);
  int BareOperand(uint32_t last);
  ImdbToken* SyntheticToken();

  // XQuery steps.
  int TokenizePaths();
  int DispatchXql(uint32_t end);
  int ChangesSqlTable(uint32_t first, uint32_t end);
  int AnalyzeXqlSubselects();
  int ResolveVariableToken(ImdbToken& token, uint32_t position, int32_t level, uint32_t entryCount, TableEntry* entries,
                           int32_t* depth);
  void TakeSourcePattern(ImdbToken& variable, const ImdbToken& source);
  int DefineVariable(uint32_t index, uint32_t end, int32_t level, uint32_t* entryCount, int32_t* serial,
                     TableEntry* entries);
  CImdbTable* TemporaryTable(const void* owner, uint32_t code);
  int WritePredicateGroups(ImdbToken* list, uintptr_t kind);
  int WritePathPredicates(uint32_t from, uint32_t to);
  int NodeSource(uint32_t* cursor, uint32_t subselectError, uint32_t otherError);
  int ApplyPathFlags(ImdbToken* list);
  void DropStatementTables();
  bool IsPathColumn(const ImdbToken& token) const;

  // Path compilation steps.
  char* StorePattern(const std::string& pattern);
  int RegisterStep(ImdbToken* owner, const ImdbToken& name, std::string* pattern);
  int TypeFunction(ImdbToken* column, const ImdbToken& name, std::string* pattern);
  int RewritePredicate(ImdbToken* owner, ImdbToken* open, ImdbToken* end);

  // Data definition steps.
  int DefineTable(CImdbTable* table);
  int DefineKey(CImdbTable* table, bool unique);
  int DefineColumn(CImdbTable* table, uint32_t* slot, bool* counter);
  int AnalyzeCreateIndex();
  int TransferIn(uintptr_t block, uintptr_t step, bool xml);
  int TransferOut(uintptr_t block, uintptr_t step);

  CImdbInstance* instance_ = nullptr;
  std::vector<ImdbToken> ownTokens_;
  ImdbToken* tokens_ = nullptr;
  uint32_t usedLow_ = 0;  // slots [0, usedLow_) and [usedHigh_, 1024) may hold old tokens
  uint32_t usedHigh_ = kTokenSlots;

  char* text_ = nullptr;
  uint32_t textLength_ = 0;
  uint32_t read_ = 0;
  int peek_ = 0;
  bool signAllowed_ = true;
  int textMode_ = 1;
  bool xquery_ = false;
  int brackets_[kBracketDepth] = {};
  uint32_t bracketDepth_ = 0;
  uint32_t cursor_ = 0;
  uint32_t tokenCount_ = 0;
  uint32_t errorPosition_ = 0;
  uint32_t error_ = 0;
  uintptr_t* code_ = nullptr;
  uint32_t write_ = 0;
  uint32_t subselects_[kMaxSubselects] = {};
  uint32_t subselectCount_ = 0;
  uint32_t synthetic_ = 1;
  std::vector<uint32_t> pathVariables_;
  std::deque<std::string> patterns_;
  int32_t defining_[32] = {};
  int32_t serial_ = -1;  // the serial of the next table or variable entry
  bool inSubselect_ = false;
  struct DocumentRun {
    CImdbTable* table;
    uint32_t token;    // the run's first reference
    std::string root;  // the root steps moved into the table
  };
  std::vector<DocumentRun> documentRuns_;
  std::vector<CImdbTable*> tempTables_;
  std::vector<CImdbTable*> xmlTables_;
  std::vector<CImdbTable*> letTables_;  // compiled path patterns, kept for the statement
  std::vector<int32_t> columnSerial_;   // per token: the serial of a resolved column's table entry
};

}  // namespace vexo::imdb::compiled
