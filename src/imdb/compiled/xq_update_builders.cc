// The XQuery update builders: each checks its target and source, locks the
// target's table and emits the update step that fits the source's kind. The
// clean-up drops the temporary tables of a statement that failed to compile.

#include <cstdio>
#include <string>
#include <vector>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// The limit is exclusive: a text of 1048575 is accepted, one of 1048576 fails with
// kErrInsertTooLong.
constexpr int64_t kLongestInsertText = 1048576;

// Codes passed to Fail by the builders below. kErrReplaceValue and kErrInsertValue are the
// fallbacks for a source of a kind that no branch handles.
enum ImdbXqUpdateError : uint32_t {
  kErrInsertTooLong = 553,
  kErrReplaceValue = 556,
  kErrNotAnAttribute = 557,
  kErrReplaceNotAttribute = 558,
  kErrReplaceSameTable = 559,
  kErrDeleteLet = 560,
  kErrRenameLet = 561,
  kErrReplaceLet = 562,
  kErrReplaceNotSequence = 563,
  kErrInsertLet = 564,
  kErrInsertAttribute = 565,
  kErrInsertSameTable = 566,
  kErrInsertNotSequence = 567,
  kErrInsertValue = 568,
};

// The operand of a push sits in the word after the code, so this is valid only for a word that has
// one.
ImdbToken* TokenAt(const ImdbWord* word) { return reinterpret_cast<ImdbToken*>(word[1]); }
// Steps over an operand together with its code. Advancing one word at a time would read operand
// addresses as codes and could stop a scan in the wrong place.
ImdbWord* Next(ImdbWord* word) { return word + ((*word == kOpPush || *word == kBlockXmlText) ? 2 : 1); }

bool IsLet(const ImdbToken* token) { return token && (token->flags & kFlagLet); }
bool IsAttribute(const ImdbToken* token) { return token && (token->secondFlags & kFlag2Attribute); }
// A LET sequence holds node references.
bool IsSequence(const ImdbToken* token) {
  // The type of column 0 of the LET table decides; a token without a LET table is not a sequence.
  return token && token->letTable && token->letTable->typeToken[0] == kNodeValue;
}
// A subselect that is an SQL query (its rows become row elements).
bool IsSqlSubselect(const ImdbToken* token) { return ((token->flags | token->secondFlags) & kFlagSqlInXquery) != 0; }

}  // namespace

// Pushes the operands between the opening word at codeIn_ and the closing code in code order, so
// the caller pops the last one first. Other codes in the block are skipped. A zero word means the
// code ended before the block was closed.
int CImdbQuery::PushBlockOperands(ImdbWord closingCode) {
  ImdbWord* word = codeIn_ + 1;
  for (; *word != closingCode; word = Next(word)) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpPush && !PushItem(TokenAt(word))) return 0;
  }
  // Leaves codeIn_ on the closing word, not after it. On failure it stays at the opening word.
  codeIn_ = word;
  return 1;
}

// Resolves the target's column and adds its table to the lock list. A null target is reported
// here, so callers can use the target freely afterwards.
int CImdbQuery::PrepareXqTarget(ImdbToken* target, std::vector<CImdbTable*>& lockList) {
  if (!target) return Fail(kErrOptimizerStackUnderflow);
  PrepareXmlColumn(target);
  EnterTable(lockList, target->table);
  return 1;
}

int CImdbQuery::EmitTargetCode(ImdbToken* target) { return EmitPathCode(target); }

int CImdbQuery::EmitAttributeSource(ImdbToken* value) {
  // The attribute steps take the name as a text of its own, then the value;
  // the analyzer left the name in the value's path fields.
  ImdbToken& name = ownTokens_.emplace_back();
  name.code = kString;
  name.text = value->pathText;
  name.length = value->pathLength;
  // The name is pushed first, which puts the value on top of the stack at run time.
  return EmitPush(reinterpret_cast<ImdbWord>(&name)) && EmitPush(reinterpret_cast<ImdbWord>(value)) ? 1 : 0;
}

// Creates the table that receives a subselect's nodes before they are inserted or used as a
// replacement. Callers store it in the operand's pathList and must check for null.
CImdbTable* CImdbQuery::TemporaryXmlTable() {
  // Named by an address that is unique while the statement is compiled.
  ImdbToken& owner = ownTokens_.emplace_back();
  char name[32];
  // Prints the address as upper-case hex without a prefix, so 0x7F10A0 gives "7F10A0". Even a
  // 64-bit address needs only 16 digits and the terminator.
  std::snprintf(name, sizeof name, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&owner)));
  const std::string& stored = tempNames_.emplace_back(name);
  return CreateXmlTable(stored.c_str(), static_cast<uint32_t>(stored.size()), false);
}

// In the block the source comes before the target, so the target is popped first. Restoring
// stackTop_ to its value on entry drops whatever else the block pushed.
int CImdbQuery::BuildXqInsertInto(std::vector<CImdbTable*>& lockList) {
  const uint32_t base = stackTop_;
  if (!PushBlockOperands(kBlockXqInsertIntoEnd)) return 0;
  auto* target = static_cast<ImdbToken*>(PopItem());
  auto* source = static_cast<ImdbToken*>(PopItem());
  stackTop_ = base;
  if (!target || !source) return Fail(kErrOptimizerStackUnderflow);
  // The text step is the default: it is replaced only for a subselect, and the length limit
  // applies only to a literal string.
  uint32_t step = kOpXqlInsertText;
  if (source->code == kString) {
    if (source->length >= kLongestInsertText) return Fail(kErrInsertTooLong);
  } else if (IsSubselect(source)) {
    RegisterSubselect(source);
    step = IsSqlSubselect(source) ? kOpXqlInsertSubselect2 : kOpXqlInsertSubselect;
  }
  EnterTable(lockList, target->table);
  // The steps take the source from the top, then the table.
  return EmitPush(reinterpret_cast<ImdbWord>(target)) && EmitPush(reinterpret_cast<ImdbWord>(source)) &&
                 EmitStep(step) && EmitStep(kOpStop)
             ? 1
             : 0;
}

// Emits the code of each target followed by one delete step. For two targets that is path one,
// path two, the delete step and stop.
int CImdbQuery::BuildXqDelete(std::vector<CImdbTable*>& lockList) {
  // Every target is deleted: the step takes them all from the stack.
  std::vector<ImdbToken*> targets;
  ImdbWord* word = codeIn_ + 1;
  for (; *word != kBlockXqDelete + 1; word = Next(word)) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word == kOpPush) targets.push_back(TokenAt(word));
  }
  codeIn_ = word;
  // All targets are checked before any code is emitted, so a LET variable late in the list fails
  // before the first path is written.
  for (ImdbToken* target : targets) {
    if (!PrepareXqTarget(target, lockList)) return 0;
    if (IsLet(target)) return Fail(kErrDeleteLet);
  }
  for (ImdbToken* target : targets)
    if (!EmitTargetCode(target)) return 0;
  return EmitStep(kOpXqlDeleteNodes) && EmitStep(kOpStop) ? 1 : 0;
}

// The new name is the last operand of the block and the target the one before it. At run time the
// name again lies on top of the target.
int CImdbQuery::BuildXqRename(std::vector<CImdbTable*>& lockList) {
  const uint32_t base = stackTop_;
  if (!PushBlockOperands(kBlockXqRename + 1)) return 0;
  auto* name = static_cast<ImdbToken*>(PopItem());
  auto* target = static_cast<ImdbToken*>(PopItem());
  stackTop_ = base;
  if (!name || !target) return Fail(kErrOptimizerStackUnderflow);
  if (!PrepareXqTarget(target, lockList)) return 0;
  if (IsLet(target)) return Fail(kErrRenameLet);
  return EmitTargetCode(target) && EmitPush(reinterpret_cast<ImdbWord>(name)) && EmitStep(kOpRename) &&
                 EmitStep(kOpStop)
             ? 1
             : 0;
}

int CImdbQuery::BuildXqReplaceValue(std::vector<CImdbTable*>& lockList) {
  ImdbWord* word = codeIn_ + 1;
  // The first operand is the target, and TokenAt below reads the word after this code, so it has
  // to be a push.
  if (*word != kOpPush) return Fail(kErrUnknownKeyword);
  ImdbTerm term;
  term.first = word;
  term.kind = kTermSingle;
  // The term runs from the target's push to the equal sign. For a target, a value and the equal
  // sign, first is the target's push and last the equal code. Reaching the closing word first
  // means there is no assignment.
  while (*word != kOpEqual) {
    if (*word == 0 || *word == kBlockXqReplaceValue + 1) return Fail(kErrUnknownKeyword);
    word = Next(word);
  }
  term.last = word;
  while (*word != kBlockXqReplaceValue + 1) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    word = Next(word);
  }
  codeIn_ = word;
  ImdbToken* target = TokenAt(term.first);
  if (!PrepareXqTarget(target, lockList)) return 0;
  // CheckTypes reads the equal sign as an assignment only while this is set. It is reset before
  // the result is tested, so a failed check doesn't leave it on for later comparisons.
  assigning_ = true;
  const int checked = CheckTypes(term, 0);
  assigning_ = false;
  if (!checked) return 0;
  if (IsLet(target)) return Fail(kErrReplaceLet);
  // The target's own code goes before the step; the assignment code after it
  // computes the value per tuple.
  if (!EmitTargetCode(target) || !EmitStep(kOpReplaceValue)) return 0;
  return GenerateXqAssignment(term) && EmitStep(kOpStop) ? 1 : 0;
}

// The operands of REPLACE and INSERT: the target, the source and, for an
// attribute source, its value.
int CImdbQuery::PopTargetAndSource(ImdbWord closingCode, ImdbToken** target, ImdbToken** source, ImdbToken** value) {
  const uint32_t base = stackTop_;
  // Operands pop in reverse of their order in the block. An attribute source is therefore written
  // as value, source, target, and the value stays null for other sources; the builders test it
  // before use.
  if (!PushBlockOperands(closingCode)) return 0;
  *target = static_cast<ImdbToken*>(PopItem());
  *source = static_cast<ImdbToken*>(PopItem());
  *value = *source && (*source)->code == kKwAttribute ? static_cast<ImdbToken*>(PopItem()) : nullptr;
  // Drops any operands that were not popped, so the stack is as high as before the block even when
  // the check below fails.
  stackTop_ = base;
  if (!*target || !*source) return Fail(kErrOptimizerStackUnderflow);
  return 1;
}

// Emits the target's code, then the source, then a step chosen by the source's kind. Only the
// target's table is added to the lock list here.
int CImdbQuery::BuildXqReplace(std::vector<CImdbTable*>& lockList) {
  ImdbToken* target = nullptr;
  ImdbToken* source = nullptr;
  ImdbToken* value = nullptr;
  if (!PopTargetAndSource(kBlockXqReplace + 1, &target, &source, &value)) return 0;
  if (!PrepareXqTarget(target, lockList)) return 0;
  if (IsLet(target)) return Fail(kErrReplaceLet);
  uint32_t step = 0;
  if (IsSubselect(source)) {
    // An attribute can't be replaced by nodes or plain text, so subselects and strings are refused
    // for it.
    if (IsAttribute(target)) return Fail(kErrReplaceNotAttribute);
    if (!EmitTargetCode(target)) return 0;
    RegisterSubselect(source);
    CImdbTable* temporary = TemporaryXmlTable();
    if (!temporary) return 0;
    // The run-time step finds its destination table in the operand's pathList, so this must be set
    // on the token whose address is pushed next.
    source->pathList = reinterpret_cast<ImdbToken*>(temporary);
    if (!EmitPush(reinterpret_cast<ImdbWord>(source))) return 0;
    step = IsSqlSubselect(source) ? kOpReplaceSubselect : kOpReplaceSubselect2;
  } else if (source->code == kKwAttribute) {
    if (!IsAttribute(target)) return Fail(kErrNotAnAttribute);
    if (!value) return Fail(kErrOptimizerStackUnderflow);
    if (!EmitTargetCode(target) || !EmitAttributeSource(value)) return 0;
    step = kOpReplaceAttribute;
  } else if (source->code == kString) {
    if (IsAttribute(target)) return Fail(kErrReplaceNotAttribute);
    if (!EmitTargetCode(target) || !EmitPush(reinterpret_cast<ImdbWord>(source))) return 0;
    step = kOpReplaceText;
  } else if (source->code == kName) {
    PrepareXmlColumn(source);
    // An attribute target takes only an attribute from a variable.
    if (IsAttribute(target) && !IsAttribute(source)) return Fail(kErrReplaceNotAttribute);
    // A source in the target's own table is refused, as the step would read nodes from the table
    // it is changing.
    if (source->table == target->table) return Fail(kErrReplaceSameTable);
    // A LET source must hold node references; a LET with plain values has no nodes to copy.
    if (IsLet(source) && !IsSequence(source)) return Fail(kErrReplaceNotSequence);
    if (!EmitTargetCode(target) || !EmitPathCode(source)) return 0;
    step = IsLet(source) ? kOpReplaceLetSequence : kOpReplaceVariable;
  } else {
    return Fail(kErrReplaceValue);
  }
  return EmitStep(step) && EmitStep(kOpStop) ? 1 : 0;
}

int CImdbQuery::BuildXqInsert(std::vector<CImdbTable*>& lockList) {
  ImdbToken* target = nullptr;
  ImdbToken* source = nullptr;
  ImdbToken* value = nullptr;
  if (!PopTargetAndSource(kBlockXqInsert + 1, &target, &source, &value)) return 0;
  PrepareXmlColumn(target);
  // The target must be a node that can have content: neither a LET variable nor an attribute. Both
  // are refused before the table enters the lock list.
  if (IsLet(target)) return Fail(kErrInsertLet);
  if (IsAttribute(target)) return Fail(kErrInsertAttribute);
  EnterTable(lockList, target->table);
  uint32_t step = 0;
  if (IsSubselect(source)) {
    if (!EmitTargetCode(target)) return 0;
    RegisterSubselect(source);
    CImdbTable* temporary = TemporaryXmlTable();
    if (!temporary) return 0;
    source->pathList = reinterpret_cast<ImdbToken*>(temporary);
    if (!EmitPush(reinterpret_cast<ImdbWord>(source))) return 0;
    // The choice depends on whether the subselect yields SQL rows, which have to be turned into
    // elements, or XML.
    step = IsSqlSubselect(source) ? kOpInsertSubselect : kOpInsertSubselect2;
  } else if (source->code == kKwAttribute) {
    if (!value) return Fail(kErrOptimizerStackUnderflow);
    if (!EmitTargetCode(target) || !EmitAttributeSource(value)) return 0;
    step = kOpInsertAttribute;
  } else if (source->code == kString) {
    if (!EmitTargetCode(target) || !EmitPush(reinterpret_cast<ImdbWord>(source))) return 0;
    step = kOpInsertText;
  } else if (source->code == kName) {
    PrepareXmlColumn(source);
    // The same limits as in BuildXqReplace apply to a variable as the source: another table than
    // the target's, and nodes if it is a LET.
    if (source->table == target->table) return Fail(kErrInsertSameTable);
    if (IsLet(source) && !IsSequence(source)) return Fail(kErrInsertNotSequence);
    if (!EmitTargetCode(target) || !EmitPathCode(source)) return 0;
    step = IsLet(source) ? kOpInsertLetSequence : kOpInsertVariable;
  } else {
    return Fail(kErrInsertValue);
  }
  return EmitStep(step) && EmitStep(kOpStop) ? 1 : 0;
}

// Each table gets a complete sequence of its own, so two tables give push, delete, stop, push,
// delete, stop. The item stack isn't used.
int CImdbQuery::BuildXqDeleteFrom(std::vector<CImdbTable*>& lockList) {
  ImdbWord* word = codeIn_ + 1;
  for (; *word != kBlockXqDeleteFromEnd; word = Next(word)) {
    if (*word == 0) return Fail(kErrUnknownKeyword);
    if (*word != kOpPush) continue;
    ImdbToken* table = TokenAt(word);
    EnterTable(lockList, table->table);
    if (!EmitPush(word[1]) || !EmitStep(kOpXqlDeleteFrom) || !EmitStep(kOpStop)) return 0;
  }
  codeIn_ = word;
  return 1;
}

// Finds the table blocks in the statement's code copy and releases what they list. In these blocks
// the word after a push is the table itself, not a token as in the builders above.
void CImdbQuery::DropStatementTables() {
  if (!instance_) return;
  ImdbWord* const start = copy_.data() + 1;
  // Returns null when the zero word at the end is reached, so a statement without such a block
  // simply has nothing to drop.
  auto find = [](ImdbWord* from, ImdbWord code) -> ImdbWord* {
    for (ImdbWord* w = from; *w != 0; w = Next(w))
      if (*w == code) return w;
    return nullptr;
  };
  // Stops at the closing code or at the end of the code, so a block that was never closed ends the
  // walk too.
  auto each = [](ImdbWord* block, ImdbWord closing, auto act) {
    for (ImdbWord* w = block + 1; *w != closing && *w != 0; w = Next(w))
      if (*w == kOpPush) act(reinterpret_cast<CImdbTable*>(w[1]));
  };
  ImdbWord* temporary = find(start, kBlockTempTables);
  if (temporary) {
    each(temporary, kBlockTempTablesEnd, [this](CImdbTable* table) { instance_->DropTable(table); });
    // Searched from the temporary tables onward, and only if that block exists. Document tables
    // outlive the statement, so they lose their token rows but are not dropped.
    if (ImdbWord* documents = find(temporary, kBlockDocumentTables))
      each(documents, kBlockDocumentTablesEnd, [this](CImdbTable* table) { instance_->DropTokenRows(table); });
  }
  if (ImdbWord* lets = find(start, kBlockLetTables))
    each(lets, kBlockLetTablesEnd, [this](CImdbTable* table) { instance_->DropTable(table); });
}

}  // namespace vexo::imdb::compiled
