// The XQuery expression generator: every expression of an XQuery statement
// (WHERE terms, predicates, RETURN items, update values) becomes steps here.
// It simulates the operand stack on the builder stack, loads each operand
// with the value step of its kind, and picks each comparison's step by the
// kinds of its two operands. Paths with alternatives become one path
// descriptor per alternative.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imdb/compiled/query.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/value_classes.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

// Turns the postfix words of a term into run steps. A pushed token waits on the builder stack and
// is emitted only when an operator takes it; the operator then leaves an intermediate token there,
// standing for the value that its step leaves on the run stack. The two stacks can therefore
// differ in order, and much of the choice of steps makes up for that. Type functions and
// comparison classes are written into the tokens themselves, mostly before they are emitted.
// Assignments take a simpler walk that emits just the value side.
constexpr int32_t kIntermediate = -147;
// Static, so a token that points at it stays valid after the generator has returned.
char emptyText[1] = {0};
constexpr uint32_t kMaxAlternatives = 16;
constexpr size_t kMaxAlternativeLength = 63;
constexpr size_t kMaxDescriptors = 63;

enum ImdbXqGeneratorError : uint32_t {
  kErrTooManyAlternatives = 544,
  kErrAlternativeTooLong = 545,
  kErrPathTextFull = 546,
  kErrTooManyDescriptors = 547,
  kErrUpdatePosition = 554,
  kErrUpdateNode = 555,
};

// A push takes two words, the code and then the token's address, which is why the loops below
// advance once more after reading one.
ImdbToken* TokenAt(const ImdbWord* word) { return reinterpret_cast<ImdbToken*>(word[1]); }

bool IsXmlPath(const ImdbToken* token) {
  return token && token->code == kName && token->table && (token->table->flags & kTableXml);
}
bool IsLetValue(const ImdbToken* token) { return IsXmlPath(token) && (token->flags & kFlagLet); }
bool IsPlainPath(const ImdbToken* token) { return IsXmlPath(token) && !(token->flags & kFlagLet); }
bool HasAggregate(const ImdbToken* token) { return token && (token->flags & kFlagAggregates); }
// Subselects count as constants here: like literals they are pushed as a single token, and the
// comparison step chosen for a path and a constant receives them as they are.
bool IsConstant(const ImdbToken* token) {
  if (!token) return false;
  switch (token->code) {
    case kString:
    case kInteger:
    case kFloat:
    case kBoolean:
    case kNull:
    case kXmlText:
    case kSubselectFixed:
    case kSubselectCorrelated:
      return true;
    default:
      return false;
  }
}

// `<` and `>` exchange, `<=` and `>=` exchange; `=` and `<>` stay.
uint32_t Mirrored(uint32_t op) {
  switch (op) {
    case kOpLess:
      return kOpGreater;
    case kOpGreater:
      return kOpLess;
    case kOpLessEqual:
      return kOpGreaterEqual;
    case kOpGreaterEqual:
      return kOpLessEqual;
    default:
      return op;
  }
}

// The index of a comparison among <, <=, =, >=, >, <> (the order of the
// path step families), or -1.
int ComparisonIndex(uint32_t op) {
  switch (op) {
    case kOpLess:
      return 0;
    case kOpLessEqual:
      return 1;
    case kOpEqual:
      return 2;
    case kOpGreaterEqual:
      return 3;
    case kOpGreater:
      return 4;
    case kOpNotEqual:
      return 5;
    default:
      return -1;
  }
}

// One row ties a path flag to the class its nodes are read as, the node column to read, and the
// step that loads it as a value.
struct TypeFunction {
  uint32_t flag;
  int32_t valueClass;
  int32_t column;  // -1: the column stays
  uint32_t step;
};

// Value steps by the type function of a path column.
constexpr TypeFunction kTypeFunctions[] = {
    {kFlagText, kNodeText, -1, kOpTextValue},      {kFlagBool, kNodeBool, -1, kOpPathTyped},
    {kFlagNumber, kNodeInteger, -1, kOpPathTyped}, {kFlagDate, kNodeDate, -1, kOpPathTyped},
    {kFlagTime, kNodeTime, -1, kOpPathTyped},      {kFlagDateTime, kNodeDateTime, -1, kOpPathTyped},
    {kFlagNode, kNodeIdentity, 0, kOpPathTyped},   {kFlagPosition, kNodePosition, 2, kOpPathTyped},
    {kFlagName, kNodeToken, 1, kOpNameValue},      {kFlagReal, kNodeNumber, -1, kOpPathTyped},
};

// The first matching row wins, so for a token with several type flags the order of the table
// decides.
const TypeFunction* TypeFunctionOf(const ImdbToken* token) {
  for (const TypeFunction& f : kTypeFunctions)
    if (token->flags & f.flag) return &f;
  return nullptr;
}

// Gives a path column the comparison class and node column of its type
// function; a path without one keeps its class.
void SetComparisonClass(ImdbToken* token) {
  if (const TypeFunction* f = TypeFunctionOf(token)) {
    token->columnType = f->valueClass;
    if (f->column >= 0) token->columnIndex = f->column;
  } else if (token->columnType == kTypeNodeValue || token->columnType == 0) {
    // A class that is still open becomes text. One that is already settled, such as a null test,
    // is left as it is.
    token->columnType = kNodeText;
  }
}

// Decides where a name behind `|` ends. The dot is not among these characters, so the rest of the
// path after it is added to every alternative.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '*' ||
         c == '_' || c == '-' || c == ':';
}

}  // namespace

// Gives the class that an untyped path should take when compared with this subselect; 0 means that
// nothing can be told from the first select item, and the caller falls back on the path's own
// class.
int32_t CImdbQuery::SubselectValueClass(const ImdbToken* subselect) const {
  // The subselect's part in the code: the part of its number, behind that
  // many part ends (each followed by a header word).
  if (!IsSubselect(subselect) || subselect->levelLink <= 0) return 0;
  const ImdbWord* w = copy_.data() + 1;
  const ImdbWord* const end = copy_.data() + copy_.size() - 1;
  for (int32_t part = 0; part < subselect->levelLink && w < end;) {
    if (*w == kOpStop) {
      ++part;
      w += 2;
      continue;
    }
    // A push and an XML text block each carry an operand word. It must be skipped together with
    // its code, or an address could be mistaken for a part end.
    w += (*w == kOpPush || *w == kBlockXmlText) ? 2 : 1;
  }
  // Its first select item decides.
  for (; w < end && *w != kOpStop; w += (*w == kOpPush || *w == kBlockXmlText) ? 2 : 1) {
    if (*w != kBlockProjection) continue;
    if (w[1] != kOpPush) return 0;
    const auto* item = reinterpret_cast<const ImdbToken*>(w[2]);
    // A count is an integer whatever column it counts, so this comes before the look at the
    // column's type.
    if (w + 3 < end && w[3] == kOpCount) return kNodeInteger;
    if (!IsColumn(item)) return 0;
    switch (TypeCategory(item->columnType)) {
      case kTypeClassInteger:
        return kNodeInteger;
      case kTypeClassDouble:
        return kNodeNumber;
      case kTypeClassBoolean:
        return kNodeBool;
      case kTypeClassString:
        return kNodeText;
      default:
        return 0;
    }
  }
  return 0;
}

bool CImdbQuery::IntermediateResult(const ImdbToken* token) const { return token && token->code == kIntermediate; }

// The address goes onto the builder stack, so intermediates_ must not move its elements while an
// expression is being generated.
ImdbToken* CImdbQuery::NewIntermediate() {
  ImdbToken& token = intermediates_.emplace_back();
  token.code = kIntermediate;
  return &token;
}

// ---- paths with alternatives ----

int CImdbQuery::ExpandPath(const char* text, int32_t length, bool leadingDot, std::vector<std::string>& alternatives) {
  alternatives.assign(1, std::string());
  std::string prefix;
  int32_t at = 0;
  if (leadingDot && length > 0 && text[0] == '.') {
    prefix = ".";
    at = 1;
  }
  while (at < length) {
    const char c = text[at];
    if (c == '|') {
      int32_t end = at + 1;
      while (end < length && IsNameChar(text[end])) ++end;
      const std::string name(text + at + 1, static_cast<size_t>(end - at - 1));
      // Fixed before the loop because each round appends an entry; a bound that followed the size
      // would go on to expand the new entries as well.
      const size_t before = alternatives.size();
      for (size_t i = 0; i < before; ++i) {
        // The new name replaces the last step only: everything up to and including the last dot is
        // kept, and an alternative without a dot is replaced whole.
        const size_t dot = alternatives[i].rfind('.');
        alternatives.push_back((dot == std::string::npos ? std::string() : alternatives[i].substr(0, dot + 1)) + name);
        if (alternatives.size() > kMaxAlternatives) return Fail(kErrTooManyAlternatives);
      }
      at = end;
      continue;
    }
    for (std::string& alternative : alternatives) alternative += c;
    ++at;
  }
  for (std::string& alternative : alternatives) {
    alternative.insert(0, prefix);
    // Measured with the leading dot back in place, so the dot counts towards the 63 characters.
    if (alternative.size() > kMaxAlternativeLength) return Fail(kErrAlternativeTooLong);
  }
  return 1;
}

// Each descriptor is a copy of the token as it stands at this moment, with its own path text and a
// link back to the token. The code keeps the descriptor's address and the descriptor keeps a
// pointer into pathText_, so neither store may move its contents later.
int CImdbQuery::PushPathDescriptors(ImdbToken* token, const std::vector<std::string>& alternatives, bool forOperand) {
  for (const std::string& alternative : alternatives) {
    if (pathTextUsed_ + alternative.size() + 1 > pathText_.size() - 1) return Fail(kErrPathTextFull);
    if (paths_.size() >= kMaxDescriptors) return Fail(kErrTooManyDescriptors);
    char* stored = pathText_.data() + pathTextUsed_;
    std::memcpy(stored, alternative.data(), alternative.size());
    stored[alternative.size()] = '\0';
    pathTextUsed_ += static_cast<uint32_t>(alternative.size() + 1);
    ImdbToken& descriptor = paths_.emplace_back(*token);
    descriptor.pathText = stored;
    descriptor.pathLength = static_cast<int32_t>(alternative.size());
    descriptor.pathList = token;
    // True for `a.*` and for a lone `*`, but not for `a.@*`, where the star stands for attributes.
    const bool wildcardEnd = alternative.size() >= 1 && alternative.back() == '*' &&
                             (alternative.size() < 2 || alternative[alternative.size() - 2] != '@');
    descriptor.tokenId = (token->flags & kFlagWildcard) && wildcardEnd ? -1 : 0;
    // The run step pops the last descriptor first and learns from this count how many more belong
    // to the path: with 3 it takes two more. Paths of FOR variables are pushed without it.
    if (forOperand) descriptor.integer = static_cast<int64_t>(alternatives.size());
    if (!EmitPush(reinterpret_cast<ImdbWord>(&descriptor))) return 0;
  }
  return 1;
}

int CImdbQuery::CompileOperandPath(ImdbToken* token) {
  std::vector<std::string> alternatives;
  if (!ExpandPath(token->pathText, token->pathLength, true, alternatives)) return 0;
  return PushPathDescriptors(token, alternatives, true);
}

int CImdbQuery::CompileForPath(ImdbToken* variable) {
  bool alternatives = (variable->flags & kFlagAlternatives) != 0;
  if (alternatives) {
    std::vector<std::string> expanded;
    if (!ExpandPath(variable->pathText, variable->pathLength, false, expanded)) return 0;
    if (!PushPathDescriptors(variable, expanded, false)) return 0;
    alternatives = expanded.size() > 1;
  } else if (!EmitPush(reinterpret_cast<ImdbWord>(variable))) {
    return 0;
  }
  // The index step serves a single path with a settled token id. Several alternatives or a
  // negative id need the scan. A path flagged for alternatives that expands to just one is judged
  // by its id again.
  return EmitStep(alternatives || variable->tokenId < 0 ? kOpForPathScan : kOpForIndex) ? 1 : 0;
}

int CImdbQuery::EmitPathCode(ImdbToken* token) {
  if (IsXmlPath(token) && (token->flags & kFlagAlternatives)) return CompileOperandPath(token);
  // The code word is the token's own address, so a class or column that is set on the token after
  // this push still takes effect.
  return EmitPush(reinterpret_cast<ImdbWord>(token)) ? 1 : 0;
}

// ---- operands ----

int CImdbQuery::EmitXqValueStep(ImdbToken* operand) {
  if (IsSubselect(operand)) return EmitStep(kOpXqlSubselect) ? 1 : 0;
  if (!IsXmlPath(operand)) return 1;
  const uint32_t f = operand->flags;
  if (f & kFlagLast) return EmitStep(kOpLast) ? 1 : 0;
  static constexpr std::pair<uint32_t, uint32_t> kAggregateSteps[] = {{kFlagCount, kOpPathCount},
                                                                      {kFlagSum, kOpPathSum},
                                                                      {kFlagAvg, kOpPathAvg},
                                                                      {kFlagMax, kOpPathMax},
                                                                      {kFlagMin, kOpPathMin}};
  for (const auto& [flag, step] : kAggregateSteps) {
    if (f & flag) {
      const TypeFunction* function = TypeFunctionOf(operand);
      // An aggregate without a type function works on numbers; with one, it reads the nodes in
      // that function's class.
      operand->columnType = function ? function->valueClass : kNodeNumber;
      return EmitStep(step) ? 1 : 0;
    }
  }
  if (f & kFlagLet) {
    CImdbTable* let = operand->letTable;
    // The texts of a node sequence are read from its nodes; the sequence
    // itself is its XML text.
    if (let && let->typeToken[0] == kNodeValue && (f & kFlagText)) return EmitStep(kOpTextValue) ? 1 : 0;
    if (!let || let->typeToken[0] == kNodeValue) return EmitStep(kOpLetXmlText) ? 1 : 0;
    // The operand now refers to column 0 of the LET variable's table and no longer to its path, so
    // every choice that depends on the kind of path has to be made before this.
    operand->table = let;
    operand->columnIndex = 0;
    operand->columnType = static_cast<int32_t>(let->storageClass[0]);
    return EmitStep(kOpVariableColumn) ? 1 : 0;
  }
  const TypeFunction* function = TypeFunctionOf(operand);
  if (!function) return EmitStep(kOpNodeValue) ? 1 : 0;
  operand->columnType = function->valueClass;
  if (function->column >= 0) operand->columnIndex = function->column;
  return EmitStep(function->step) ? 1 : 0;
}

// With valueStep false a plain path or a subselect is only pushed, and the comparison step reads
// its nodes or rows itself; with true it is turned into a value first.
int CImdbQuery::LoadXqOperand(ImdbToken* operand, bool valueStep) {
  if (!operand) return Fail(kErrOptimizerStackUnderflow);
  // An earlier step has already left this value on the run stack. Operands emitted from now on
  // therefore land above it, even those written to its left.
  if (IntermediateResult(operand)) return 1;
  if (!EmitPathCode(operand)) return 0;
  if (IsXmlPath(operand)) {
    // last() and aggregates are values wherever they stand.
    if ((operand->flags & kFlagLast) || HasAggregate(operand) || valueStep) return EmitXqValueStep(operand);
    return 1;
  }
  if (IsSubselect(operand) && valueStep) return EmitStep(kOpXqlSubselect) ? 1 : 0;
  return 1;
}

// ---- the generator ----

int CImdbQuery::GenerateXqExpression(ImdbTerm& term) {
  // Items below base belong to the caller. The pop helper refuses to go below it, and the end of
  // the method returns the stack to it on success and failure alike.
  const uint32_t base = stackTop_;
  auto pop = [this, base]() -> ImdbToken* {
    if (stackTop_ <= base) {
      Fail(kErrOptimizerStackUnderflow);
      return nullptr;
    }
    return static_cast<ImdbToken*>(stack_[--stackTop_]);
  };
  auto pushResult = [this]() { return PushItem(NewIntermediate()); };
  bool quantified = false;
  int ok = 1;
  for (ImdbWord* word = term.first; ok && word <= term.last; ++word) {
    const auto code = static_cast<uint32_t>(*word);
    if (code == kOpPush) {
      RegisterSubselect(TokenAt(word));
      // Nothing is emitted yet: how a token is loaded depends on the operator that will take it.
      ok = PushItem(TokenAt(word));
      ++word;
      continue;
    }
    if (code == kBlockXmlText) {
      // XML text is the exception to late loading: it is emitted at once and counts as an
      // intermediate value from then on.
      ok = EmitPush(word[1]) && pushResult();
      ++word;
      continue;
    }
    if (code >= kOpLtrim && code <= kOpRegindex) {
      const int count = kImdbOpTable[code].argumentCount;
      std::vector<ImdbToken*> args(static_cast<size_t>(count));
      // The last argument is on top, so the list is filled from the back; loading then runs from
      // the front.
      for (int i = count - 1; ok && i >= 0; --i) {
        args[static_cast<size_t>(i)] = pop();
        ok = args[static_cast<size_t>(i)] != nullptr;
      }
      for (ImdbToken* arg : args)
        if (ok) ok = LoadXqOperand(arg, true);
      ok = ok && EmitStep(code) && pushResult();
      continue;
    }
    switch (code) {
      case kOpAll:
      case kOpAny:
      case kOpSome: {
        ImdbToken* operand = pop();
        ok = operand && LoadXqOperand(operand, true) && EmitStep(code) && pushResult();
        // Stays set for the rest of the term and steers the choice of step when a path meets an
        // intermediate result further down.
        quantified = true;
        break;
      }
      case kOpAdd:
      case kOpSub:
      case kOpMul:
      case kOpDiv:
      case kOpMod: {
        ImdbToken* right = pop();
        ImdbToken* left = pop();
        if (!left || !right) {
          ok = 0;
          break;
        }
        // Two paths under one arithmetic operator have to be read alike. With kFlagDate on the
        // left and kFlagText on the right, the right path loses kFlagText and gets kFlagDate.
        // Text, number and boolean functions on the left are not passed on.
        if (IsXmlPath(left) && IsXmlPath(right)) {
          const uint32_t shared =
              left->flags & (kFlagDate | kFlagTime | kFlagDateTime | kFlagNode | kFlagPosition | kFlagName);
          if (shared) {
            right->flags = (right->flags & ~(kFlagDate | kFlagTime | kFlagDateTime | kFlagNode | kFlagPosition |
                                             kFlagName | kFlagText | kFlagNumber | kFlagReal | kFlagBool)) |
                           shared;
          }
        }
        ok = LoadXqOperand(left, true) && LoadXqOperand(right, true) && EmitStep(code) && pushResult();
        break;
      }
      case kOpAnd:
      case kOpOr: {
        ImdbToken* right = pop();
        ImdbToken* left = pop();
        // Both operands must be results of earlier steps that are already on the run stack, so
        // nothing is loaded here.
        ok = left && right && EmitStep(code) && pushResult();
        break;
      }
      case kOpNot: {
        ImdbToken* operand = pop();
        ok = operand && EmitStep(code) && pushResult();
        break;
      }
      case kOpLess:
      case kOpLessEqual:
      case kOpEqual:
      case kOpGreaterEqual:
      case kOpGreater:
      case kOpNotEqual:
      case kOpLike:
      case kOpNotLike: {
        ImdbToken* right = pop();
        ImdbToken* left = pop();
        if (!left || !right) {
          ok = 0;
          break;
        }
        const bool like = code == kOpLike || code == kOpNotLike;
        const int index = ComparisonIndex(code);
        if (IsXmlPath(left) && (left->flags & kFlagLast) && right->code == kNull && code == kOpEqual) {
          // `[last()]` holds for the node whose position is the last one.
          ImdbToken& position = ownTokens_.emplace_back(*left);
          position.flags = (left->flags & ~(kFlagLast | kFlagName)) | kFlagPosition;
          position.columnType = kNodePosition;
          position.columnIndex = 2;
          left->flags &= ~kFlagName;
          ok = LoadXqOperand(left, true) && EmitPush(reinterpret_cast<ImdbWord>(&position)) &&
               EmitStep(kOpPathSwappedLess + 2) && pushResult();
          break;
        }
        uint32_t step = 0;
        bool values = false;  // both operands are loaded as values
        // A LET aggregate is one number, compared as a value.
        const auto letNumber = [](const ImdbToken* t) {
          return IsLetValue(t) && t->letTable && t->letTable->typeToken[0] != kNodeValue;
        };
        // A path compared with NULL asks whether a node has a value.
        for (auto [path, other] : {std::pair{left, right}, std::pair{right, left}}) {
          if (IsXmlPath(path) && !letNumber(path) && other->code == kNull &&
              (code == kOpEqual || code == kOpNotEqual)) {
            // The null's integer and the operator decide together: 0 with `=` and 1 with `<>` ask
            // for a missing value, 0 with `<>` and 1 with `=` for a present one.
            const bool isNull = (other->integer == 0) == (code == kOpEqual);
            path->columnType = isNull ? kNodeIsNull : kNodeIsNotNull;
          }
        }
        auto pathClass = [this, left, right](ImdbToken* path) {
          // A null test set by the loop above must survive; SetComparisonClass would replace it on
          // a path with a type function.
          if (path->columnType == kNodeIsNull || path->columnType == kNodeIsNotNull) return;
          // Against a subselect an untyped path takes the class of its value.
          const ImdbToken* other = path == left ? right : left;
          if (!TypeFunctionOf(path) && IsSubselect(other))
            if (const int32_t valueClass = SubselectValueClass(other)) {
              path->columnType = valueClass;
              return;
            }
          SetComparisonClass(path);
        };
        auto nameToken = [this](ImdbToken* path, ImdbToken* value) {
          // A name compares by its token id; an unknown name is entered, so
          // that it matches nothing.
          if ((path->flags & kFlagName) && value->code == kString && instance_ && path->table)
            value->integer = instance_->AddToken(path->table, value->text, static_cast<uint32_t>(value->length));
        };
        // Only these operands are compared node by node. Aggregates and LET numbers are single
        // values by the time the comparison runs.
        const bool leftPath = IsXmlPath(left) && !HasAggregate(left) && !letNumber(left);
        const bool rightPath = IsXmlPath(right) && !HasAggregate(right) && !letNumber(right);
        if (HasAggregate(left) || HasAggregate(right)) {
          // The right value is already on the run stack and the left one is loaded above it, so
          // the step meets them exchanged and the operator is mirrored.
          if (IntermediateResult(right) && IsXmlPath(left)) {
            step = like ? code : Mirrored(code);
          } else {
            step = code;
          }
          values = true;
        } else if (IsLetValue(left) && IsLetValue(right)) {
          step = code;
          values = true;
        } else if (IsPlainPath(left) && IsPlainPath(right) && !like) {
          step = kOpNodeSetLess + static_cast<uint32_t>(index);
        } else if (leftPath && IsConstant(right)) {
          pathClass(left);
          nameToken(left, right);
          // `a <= 5` has index 1 and becomes the second step of the kOpPathLess family.
          step = like ? (code == kOpLike ? kOpPathLike : kOpPathNotLike) : kOpPathLess + static_cast<uint32_t>(index);
        } else if (IsConstant(left) && rightPath && !like) {
          pathClass(right);
          nameToken(right, left);
          // The swapped family takes the value first and the path second, but its operator is read
          // from the path's side. `5 < a` means `a > 5`, so the offset is 4 and not 0.
          step = kOpPathSwappedLess + static_cast<uint32_t>(ComparisonIndex(Mirrored(code)));
        } else if (leftPath && IntermediateResult(right) && !like) {
          if (IsPlainPath(left) && quantified) {
            step = kOpNodeSetLess + static_cast<uint32_t>(index);
          } else if (IsPlainPath(left)) {
            pathClass(left);
            // The value is already on the run stack and the path lands above it, which is the
            // swapped order. The operator was written from the path's side, so `a < x` keeps
            // offset 0 without mirroring.
            step = kOpPathSwappedLess + static_cast<uint32_t>(index);
          } else if (quantified) {
            pathClass(left);
            step = kOpPathSwappedLess + static_cast<uint32_t>(index);
          } else {
            step = Mirrored(code);
            values = true;
          }
        } else if (IntermediateResult(left) && rightPath && !like) {
          pathClass(right);
          // The same operand order as above, but here the operator was written from the value's
          // side and has to be mirrored.
          step = kOpPathSwappedLess + static_cast<uint32_t>(ComparisonIndex(Mirrored(code)));
        } else {
          // Two values: constants, intermediate results, LET values.
          step = code;
          values = true;
          // When only the right side is intermediate, the left one is loaded above it. For `5 < x`
          // the run stack holds x and then 5, so the step has to be `>`.
          if (IntermediateResult(left) != IntermediateResult(right) && IntermediateResult(right) && !like)
            step = Mirrored(code);
        }
        // The class functions above had to run before this: a path with alternatives is copied
        // into its descriptors here, and the copies take the class that the token has now.
        ok = LoadXqOperand(left, values) && LoadXqOperand(right, values) && EmitStep(step) && pushResult();
        break;
      }
      case kOpIn:
      case kOpNotIn: {
        std::vector<ImdbToken*> list;
        ImdbToken* tested = nullptr;
        // Takes list entries from the last one backwards until a path or an intermediate value
        // turns up, which is the tested one. If the stack reaches base first, the statement fails.
        while (stackTop_ > base) {
          ImdbToken* entry = pop();
          // A subselect is the whole list: any value below it is tested.
          if (!list.empty() && IsSubselect(list.front())) {
            tested = entry;
            break;
          }
          if (IsXmlPath(entry) || IntermediateResult(entry)) {
            tested = entry;
            break;
          }
          list.push_back(entry);
        }
        if (!tested) {
          ok = Fail(kErrOptimizerStackUnderflow);
          break;
        }
        uint32_t step = code;
        if (IsXmlPath(tested) && !HasAggregate(tested) && !(tested->flags & kFlagLet)) {
          SetComparisonClass(tested);
          // Names are compared by token id, so each string in the list gets the id of its text.
          if (tested->flags & kFlagName)
            for (ImdbToken* value : list)
              if (value->code == kString && instance_ && tested->table)
                value->integer = instance_->AddToken(tested->table, value->text, static_cast<uint32_t>(value->length));
          step = code == kOpIn ? kOpPathIn : kOpPathNotIn;
          ok = LoadXqOperand(tested, false);
        } else if (IsLetValue(tested) && !HasAggregate(tested)) {
          step = code == kOpIn ? kOpValueIn : kOpValueNotIn;
          // This step receives two operands for the tested side: the loaded value and, above it,
          // the LET token itself.
          ok = LoadXqOperand(tested, true) && EmitPush(reinterpret_cast<ImdbWord>(tested));
        } else {
          ok = LoadXqOperand(tested, true);
        }
        // The entries were collected from the last to the first; walking backwards restores the
        // written order, so `(1, 2, 3)` is pushed as 1, 2, 3.
        for (auto it = list.rbegin(); ok && it != list.rend(); ++it) ok = EmitPush(reinterpret_cast<ImdbWord>(*it));
        ok = ok && EmitStep(step) && pushResult();
        break;
      }
      case kOpExists:
      case kOpNotExists: {
        ImdbToken* subselect = pop();
        // Only the token is pushed, without a value step, because the test is about rows and not
        // about a value.
        ok = subselect && EmitPush(reinterpret_cast<ImdbWord>(subselect)) && EmitStep(code) && pushResult();
        break;
      }
      case kOpBetween:
      case kOpNotBetween: {
        ImdbToken* upper = pop();
        ImdbToken* lower = pop();
        ImdbToken* tested = pop();
        if (!upper || !lower || !tested) {
          ok = 0;
          break;
        }
        uint32_t step = code;
        // The aggregate test precedes the LET test, so an aggregate over a LET value keeps the
        // general step and is loaded as a number.
        if (IsXmlPath(tested) && HasAggregate(tested)) {
          ok = LoadXqOperand(tested, true);
        } else if (IsLetValue(tested)) {
          step = code == kOpBetween ? kOpValueBetween : kOpValueNotBetween;
          ok = LoadXqOperand(tested, true);
        } else if (IsXmlPath(tested)) {
          SetComparisonClass(tested);
          step = code == kOpBetween ? kOpPathBetween : kOpPathNotBetween;
          ok = LoadXqOperand(tested, false);
        } else {
          ok = LoadXqOperand(tested, true);
        }
        ok = ok && EmitPush(reinterpret_cast<ImdbWord>(lower)) && EmitPush(reinterpret_cast<ImdbWord>(upper)) &&
             EmitStep(step) && pushResult();
        break;
      }
      case kOpCount:
      case kOpDistinctTuples:
      case kOpAvg:
      case kOpSum:
      case kOpMin:
      case kOpMax: {
        ImdbToken* operand = pop();
        if (!operand) {
          ok = 0;
          break;
        }
        static constexpr std::pair<uint32_t, uint32_t> kMarks[] = {
            {kOpCount, kFlagCount}, {kOpDistinctTuples, kFlagDistinct},
            {kOpAvg, kFlagAvg},     {kOpSum, kFlagSum},
            {kOpMin, kFlagMin},     {kOpMax, kFlagMax}};
        // No aggregate step is emitted here. The mark in the term's rank records which aggregate
        // was seen, and the code below loads just the value that goes into it.
        for (const auto& [op, mark] : kMarks)
          if (op == code) term.rank |= static_cast<int32_t>(mark);
        // A star names no column that could be loaded, so an integer token is pushed in its place
        // and the run stack still gets one value.
        if (operand->code == kTableStar) {
          ImdbToken& zero = ownTokens_.emplace_back();
          zero.code = kInteger;
          ok = EmitPush(reinterpret_cast<ImdbWord>(&zero)) && pushResult();
          break;
        }
        ok = LoadXqOperand(operand, true) && pushResult();
        break;
      }
      case kOpPathPredicate:
      case kOpPathPredicate2: {
        ImdbToken* operand = pop();
        // A variable's predicate groups its candidates by the pattern of
        // the path up to the predicate; a path column's predicate finds its
        // context node by that pattern, below the column's variable.
        if (operand && operand->text && operand->length > 0 && operand->pathLength == 0) {
          operand->pathText = operand->text;
          operand->pathLength = operand->length;
        }
        ok = operand && EmitPathCode(operand) && EmitStep(code) && pushResult();
        break;
      }
      case kOpConcat: {
        ImdbToken* later = pop();
        ImdbToken* earlier = pop();
        ok = earlier && later && LoadXqOperand(earlier, true) && LoadXqOperand(later, true) && EmitStep(code) &&
             pushResult();
        break;
      }
      case kOpReturnRow: {
        ImdbToken* item = pop();
        // The item's value stays on the run stack. No step and no intermediate token follow, since
        // nothing later in the term takes it.
        ok = item && LoadXqOperand(item, true);
        break;
      }
      default:
        ok = Fail(kErrUnknownFunctionInGenerator);
        break;
    }
  }
  // Only the builder stack is reset; the value of the expression remains on the run stack.
  stackTop_ = base;
  return ok;
}

// Emits steps for the new value only. The target is never loaded: its class and node column are
// set on the token, which tells what part of the node is to be written.
int CImdbQuery::GenerateXqAssignment(ImdbTerm& term) {
  const uint32_t base = stackTop_;
  auto pop = [this, base]() -> ImdbToken* {
    if (stackTop_ <= base) {
      Fail(kErrOptimizerStackUnderflow);
      return nullptr;
    }
    return static_cast<ImdbToken*>(stack_[--stackTop_]);
  };
  int ok = 1;
  for (ImdbWord* word = term.first; ok && word <= term.last; ++word) {
    const auto code = static_cast<uint32_t>(*word);
    if (code == kOpPush) {
      ok = PushItem(TokenAt(word));
      ++word;
    } else if ((code >= kOpLtrim && code <= kOpRegindex) || (code >= kOpAdd && code <= kOpMod)) {
      // Functions take their argument count from the table, while arithmetic takes two operands.
      const int count = code <= kOpRegindex ? kImdbOpTable[code].argumentCount : 2;
      std::vector<ImdbToken*> args(static_cast<size_t>(count));
      for (int i = count - 1; ok && i >= 0; --i) {
        args[static_cast<size_t>(i)] = pop();
        ok = args[static_cast<size_t>(i)] != nullptr;
      }
      for (ImdbToken* arg : args)
        if (ok) ok = LoadXqOperand(arg, true);
      ok = ok && EmitStep(code) && PushItem(NewIntermediate());
    } else if (code == kOpEqual) {
      ImdbToken* value = pop();
      ImdbToken* target = pop();
      if (!value || !target) {
        ok = 0;
        break;
      }
      const uint32_t f = target->flags;
      // A node's identity and its position cannot be assigned, so both are refused before any step
      // for loading the value is emitted.
      if (f & kFlagNode) return Fail(kErrUpdateNode);
      if (f & kFlagPosition) return Fail(kErrUpdatePosition);
      SetComparisonClass(target);
      if (f & kFlagName) {
        // Set again because TypeFunctionOf takes the first matching row: if the target also
        // carried kFlagText, the text row would win over the name row.
        target->columnType = kNodeToken;
        target->columnIndex = 1;
      }
      if (value->code == kNull) {
        // Assigning NULL is expressed by the target's class, while the value becomes an empty
        // string. This has to precede the load below, which then pushes it like any other literal.
        target->columnType = kNodeIsNull;
        value->code = kString;
        value->text = emptyText;
        value->length = 0;
      }
      if (IsXmlPath(value)) {
        // Date and time paths bypass LoadXqOperand, which would give them their date or time
        // class; here the nodes are read as text instead.
        if (value->flags & (kFlagDate | kFlagTime | kFlagDateTime)) {
          ok = EmitPathCode(value);
          value->columnType = kNodeText;
          ok = ok && EmitStep(kOpPathTyped);
        } else {
          ok = LoadXqOperand(value, true);
        }
      } else if (!IntermediateResult(value)) {
        ok = LoadXqOperand(value, true);
      }
    } else {
      ok = Fail(kErrUnknownFunctionInGenerator);
    }
  }
  stackTop_ = base;
  return ok;
}

}  // namespace vexo::imdb::compiled
