/*
 * Compiles the tokens of an XML path into a pattern text in which names are replaced by their
 * numeric ids, and prepares and emits the predicates in its brackets. CompilePath builds the
 * pattern, stores the context pattern in each opening bracket and then has RewritePredicate fold
 * the relative paths inside into single column tokens. CompilePredicate later emits steps from
 * those rewritten tokens, so it depends on that order. ResolvePathVariables binds the variables
 * and subselects found in a path's token list. Methods return 0 on failure.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

// The column index written, with type kNodeValue, into tokens that stand for a node. It differs in
// purpose from the value kind of the same name that operand.h tests.
inline constexpr int32_t kValueColumn = 4;

// Type functions at the end of a path and the flag each sets.
struct TypeFunctionWord {
  int32_t keyword;
  uint32_t flag;
  bool second;  // in the second flags word
};
constexpr TypeFunctionWord kTypeFunctions[] = {
    {kKwChildren, kFlag2Children, true}, {kKwName, kFlagName, false},     {kKwPosition, kFlagPosition, false},
    {kKwNode, kFlagNode, false},         {kKwTime, kFlagTime, false},     {kKwText, kFlagText, false},
    {kKwDatetime, kFlagDateTime, false}, {kKwDate, kFlagDate, false},     {kKwBool, kFlagBool, false},
    {kKwReal, kFlagReal, false},         {kKwNumber, kFlagNumber, false},
};

// Returns 0 for a word that is empty or longer than kMaxWord, and such a word is then treated as a
// plain name. The copy supplies the terminator that the token's text may lack.
int32_t KeywordOf(const ImdbToken& token) {
  if (token.length <= 0 || token.length > static_cast<int32_t>(kMaxWord)) return 0;
  char word[kMaxWord + 1];
  std::memcpy(word, token.text, token.length);
  word[token.length] = 0;
  // Folding to lower case depends on a capital first letter: SELECT and Select are folded, while
  // sELECT is looked up unchanged.
  if (word[0] >= 'A' && word[0] <= 'Z')
    for (int32_t i = 0; i < token.length; ++i)
      if (word[i] >= 'A' && word[i] <= 'Z') word[i] = static_cast<char>(word[i] - 'A' + 'a');
  return CImdbAnalyzer::LookupKeyword(word);
}

// The first test fails at the end marker, so the second token ahead is not read past the end of
// the list.
bool IsFunction(const ImdbToken* token) { return token[1].code == '(' && token[2].code == ')'; }

}  // namespace

// Tokens keep the returned pointer, so patterns_ must not move its strings when it grows and must
// outlive the tokens' use.
char* CImdbAnalyzer::StorePattern(const std::string& pattern) { return patterns_.emplace_back(pattern).data(); }

// Appends the id of a name to the pattern. The owner's tokenId ends up as the id of the last step,
// and its integer field counts the steps. The name must be an element of tokens_, not a copy,
// because the error position is computed from its address.
int CImdbAnalyzer::RegisterStep(ImdbToken* owner, const ImdbToken& name, std::string* pattern) {
  const uint32_t id = instance_->AddToken(owner->table, name.text, static_cast<uint32_t>(name.length));
  if (!id) return Fail(instance_->error ? instance_->error : 7, static_cast<uint32_t>(&name - tokens_));
  *pattern += std::to_string(id);
  owner->tokenId = static_cast<int32_t>(id);
  ++owner->integer;
  return 1;
}

// Sets the flag of a type function and adds no step: with a as id 3, a/text() turns 3. back into
// 3.
int CImdbAnalyzer::TypeFunction(ImdbToken* column, const ImdbToken& name, std::string* pattern) {
  const int32_t keyword = KeywordOf(name);
  for (const TypeFunctionWord& f : kTypeFunctions) {
    if (f.keyword != keyword) continue;
    (f.second ? column->secondFlags : column->flags) |= f.flag;
    // The separator before the function goes again.
    if (!pattern->empty() && pattern->back() == '.') pattern->pop_back();
    return 1;
  }
  return Fail(218, static_cast<uint32_t>(&name - tokens_));
}

// With a and b as ids 3 and 7, the path /a//b becomes 3.*7. After a variable the same steps start
// with a dot, as in .3 for $x/a, because the variable's node already counts as a step.
int CImdbAnalyzer::CompilePath(ImdbToken* owner, ImdbToken* list) {
  std::string pattern;
  owner->integer = 0;
  if (owner->tokenId > 0) {
    // A root element moved into the document's table.
    pattern = std::to_string(owner->tokenId);
    owner->integer = 1;
  } else if (owner->code == kName) {
    owner->integer = 1;  // the variable's own node
  }
  // Rewritten only after the whole path has compiled, so an error in the path is reported before
  // one inside a bracket.
  std::vector<std::pair<ImdbToken*, ImdbToken*>> predicates;
  for (ImdbToken* t = list; t->code != kEnd; ++t) {
    const uint32_t at = static_cast<uint32_t>(t - tokens_);
    switch (t->code) {
      case kSlash:
        // The leading slash of an absolute path finds no step yet and writes no separator.
        if (owner->integer > 0) pattern += '.';
        if (t[1].code == kSlash) {
          pattern += '*';
          owner->flags |= kFlagWildcard;
          ++t;
        }
        break;
      case kXmlText:
        if (IsFunction(t)) {
          if (!TypeFunction(owner, *t, &pattern)) return 0;
          // Skips both parentheses; the loop steps past the last one.
          t += 2;
        } else if (!RegisterStep(owner, *t, &pattern)) {
          return 0;
        }
        break;
      case '.':
        // A dot step stays on the node already reached, so the separator written before it is
        // removed: a/. leaves 3.
        if (!pattern.empty()) pattern.pop_back();
        break;
      case kStar:
        // A wildcard has no name id: -2 stands for any attribute, -1 for any other node.
        owner->tokenId = !pattern.empty() && pattern.back() == '@' ? -2 : -1;
        pattern += '*';
        owner->flags |= kFlagWildcard;
        ++owner->integer;
        break;
      case '@':
        pattern += '@';
        owner->secondFlags |= kFlag2Attribute;
        break;
      case '|':
        pattern += '|';
        owner->flags |= kFlagAlternatives;
        break;
      case ':':
        pattern += ':';
        break;
      case '(':
      case ')':
        break;
      case '[': {
        // A predicate needs a step to apply to. The comparison with list avoids reading the token
        // before the first one.
        const int32_t before = t == list ? kEnd : t[-1].code;
        if (before != kXmlText && before != kStar && before != '.' && before != ')' && before != ']')
          return Fail(249, at);
        owner->flags |= kFlagPredicates;
        // The bracket carries the context of its predicate.
        t->table = owner->table;
        t->flags = owner->flags;
        t->tokenId = owner->tokenId;
        // This is the path up to the bracket only: in a[...]/b the bracket gets 3, while the
        // finished path is 3.7.
        t->text = StorePattern(pattern);
        t->length = static_cast<int32_t>(pattern.size());
        t->integer = t->length;
        ImdbToken* close = t;
        while (close->code != kEnd && close->code != ']') ++close;
        if (close->code != ']') return Fail(106, at);
        predicates.emplace_back(t, close);
        t = close;
        break;
      }
      default:
        return Fail(217, at);
    }
  }
  // A path may not end in a separator, so a/ fails with 276. A dot that follows a star is let
  // through.
  if (pattern.size() >= 1 && pattern.back() == '.' && (pattern.size() < 2 || pattern[pattern.size() - 2] != '*'))
    return Fail(276, static_cast<uint32_t>(list - tokens_));
  owner->pathText = StorePattern(pattern);
  owner->pathLength = static_cast<int32_t>(pattern.size());
  for (const auto& [open, close] : predicates)
    if (!RewritePredicate(owner, open, close)) return 0;
  return 1;
}

// Turns the raw words of a predicate into expression tokens in place. In [b/c = 3], with b and c
// as ids 7 and 9, the token of b becomes a column with path .7.9, the slash and c are marked
// consumed, and the equals sign closes the column.
int CImdbAnalyzer::RewritePredicate(ImdbToken* owner, ImdbToken* open, ImdbToken* end) {
  ImdbToken* column = nullptr;
  std::string pattern;  // of the open column, relative to the context
  // True where a name must follow, so an element may be called like a keyword, for instance right
  // after a slash.
  bool expectStep = true;
  auto openColumn = [&](ImdbToken* token) {
    token->code = kName;
    token->table = owner->table;
    token->columnIndex = kValueColumn;
    token->columnType = kNodeValue;
    token->levelLink = owner->levelLink;
    token->integer = 0;
    column = token;
  };
  auto closeColumn = [&]() {
    if (!column) return;
    column->pathText = StorePattern(pattern);
    column->pathLength = static_cast<int32_t>(pattern.size());
    // The column carries two patterns: the bracket's context in text, and its own relative path in
    // pathText.
    column->text = open->text;
    column->length = open->length;
    column = nullptr;
    pattern.clear();
  };
  auto step = [&](ImdbToken* name) {
    // Before an attribute the dot has already been written together with the @ sign, so @id with
    // id 4 gives .@4 without a second dot.
    const bool afterAt = !pattern.empty() && pattern.back() == '@';
    if (!column) {
      openColumn(name);
      if (!afterAt) pattern += '.';
    } else {
      name->code = kConsumed;
    }
    if (afterAt) column->secondFlags |= kFlag2Attribute;
    return RegisterStep(column, *name, &pattern);
  };
  for (ImdbToken* t = open + 1; t < end; ++t) {
    const uint32_t at = static_cast<uint32_t>(t - tokens_);
    const int32_t code = t->code;
    bool expectNext = false;
    if (code == '(' && t[1].code == kXmlText && KeywordOf(t[1]) == kKwSelect) {
      // An SQL subselect: its words become the statement's tokens again.
      closeColumn();
      ImdbToken* close = &tokens_[MatchingClose(at)];
      for (ImdbToken* word = t + 1; word < close; ++word) {
        if (word->code != kXmlText) continue;
        const int32_t keyword = KeywordOf(*word);
        if (keyword == kKwTrue || keyword == kKwFalse) {
          word->code = kBoolean;
          word->integer = keyword == kKwTrue ? 1 : 0;
        } else {
          // IS becomes the equality code, other keywords get their own codes, and the remaining
          // words become names. ResolvePathVariables later recognizes the subselect by the select
          // code after the parenthesis.
          word->code = keyword == kKwIs ? kEqual : keyword ? keyword : kName;
        }
      }
      t = close;
      expectStep = false;
      continue;
    }
    if (code == kXmlText) {
      const bool call = t[1].code == '(';
      if (!call) {
        const int32_t keyword = expectStep ? 0 : KeywordOf(*t);
        if (!keyword) {
          if (!step(t)) return 0;
        } else if (keyword == kKwTrue || keyword == kKwFalse) {
          closeColumn();
          t->code = kBoolean;
          t->integer = keyword == kKwTrue ? 1 : 0;
          t->real = static_cast<double>(t->integer);
        } else {
          if (keyword == kKwAnd || keyword == kKwOr) closeColumn();
          t->code = keyword == kKwIs ? kEqual : keyword;
          // After IN, IS, NOT and NULL another keyword may follow, as in IS NOT NULL. After the
          // others the next word is read as a name.
          expectNext = keyword != kKwIn && keyword != kKwIs && keyword != kKwNot && keyword != kKwNull;
        }
      } else if (t[2].code == ')') {
        const int32_t keyword = KeywordOf(*t);
        if (column) {
          if (!TypeFunction(column, *t, &pattern)) return 0;
          t->code = kConsumed;
        } else if (keyword == kKwFirst) {
          t->code = kInteger;
          t->integer = 1;
          t->real = 1;
        } else if (keyword == kKwLast || keyword == kKwPosition) {
          // These refer to the context node itself, so the column is opened and closed at once
          // with no steps of its own.
          openColumn(t);
          t->flags |= keyword == kKwLast ? kFlagLast : kFlagPosition;
          closeColumn();
        } else {
          return Fail(219, at);
        }
        t[1].code = kConsumed;
        t[2].code = kConsumed;
        t += 2;
      } else {
        // A keyword with its argument list: not (, count ( ...
        const int32_t keyword = KeywordOf(*t);
        if (!keyword) return Fail(219, at);
        if (keyword == kKwAnd || keyword == kKwOr) closeColumn();
        t->code = keyword;
        expectNext = keyword != kKwIn && keyword != kKwIs && keyword != kKwNot && keyword != kKwNull;
      }
    } else if (code == '.') {
      if (t[1].code == '.') return Fail(224, at);
      if (column) return Fail(220, at);
      openColumn(t);
    } else if (code == kSlash) {
      pattern += '.';
      if (t[1].code == kSlash) {
        pattern += '*';
        if (column) column->flags |= kFlagWildcard;
        (++t)->code = kConsumed;
      }
      if (column) t->code = kConsumed;
      expectNext = true;
    } else if (code == kStar && expectStep) {
      // A star where a step is expected matches any name. Elsewhere it reaches the last branch and
      // stays an operator, as after b in [b * 2].
      if (!column) {
        openColumn(t);
        if (pattern.empty() || pattern.back() != '@') pattern += '.';
      } else {
        t->code = kConsumed;
      }
      const bool afterAt = !pattern.empty() && pattern.back() == '@';
      column->tokenId = afterAt ? -2 : -1;
      if (afterAt) column->secondFlags |= kFlag2Attribute;
      pattern += '*';
      column->flags |= kFlagWildcard;
      ++column->integer;
    } else if (code == '@') {
      if (!column) pattern += '.';
      pattern += '@';
      t->code = kConsumed;
      expectNext = true;
    } else if (code == '|') {
      pattern += '|';
      if (column) column->flags |= kFlagAlternatives;
      t->code = kConsumed;
      expectNext = true;
    } else if (code == ':') {
      // A double colon adds nothing to the pattern, while a single one becomes part of the name.
      if (t[1].code == ':') {
        t->code = kConsumed;
        (++t)->code = kConsumed;
      } else {
        pattern += ':';
        t->code = kConsumed;
        expectNext = true;
      }
    } else {
      // An operator or a literal ends the relative path before it.
      closeColumn();
    }
    expectStep = expectNext;
  }
  // A path that runs up to the closing bracket is still open here.
  closeColumn();
  return 1;
}

// Handles four short forms directly: one position, a list of positions, a range and a bare path.
// Anything else is parsed as an ordinary condition. Consumed tokens are left out first, so the
// forms are recognized by the count and codes of what remains.
int CImdbAnalyzer::CompilePredicate(uint32_t open, uint32_t close) {
  std::vector<uint32_t> inner;
  for (uint32_t i = open + 1; i < close; ++i)
    if (tokens_[i].code != kConsumed && tokens_[i].code != '@') inner.push_back(i);
  ImdbToken& context = tokens_[open];
  ImdbToken& end = tokens_[close];
  // Positions are tested on a column of the context node, kept in the
  // closing bracket's slot.
  auto positionColumn = [&]() {
    // Copying the bracket brings its table, context pattern and token id along; pathText is
    // cleared because the position belongs to the context node itself.
    end = context;
    end.code = kName;
    end.columnIndex = kValueColumn;
    end.columnType = kNodeValue;
    end.flags |= kFlagPosition;
    end.pathText = nullptr;
    end.pathLength = 0;
  };
  auto emit = [&](int ok) {
    if (ok) return 1;
    // Error 18 from an emission is reported as 17 with position 0; other errors pass unchanged.
    if (error_ == 18) {
      error_ = 17;
      errorPosition_ = 0;
    }
    return 0;
  };
  const auto codeOf = [&](size_t n) { return n < inner.size() ? tokens_[inner[n]].code : kEnd; };
  if (inner.size() == 1 && codeOf(0) == kInteger) {
    positionColumn();
    // Operands go before the operator, since the steps pop them from a stack: position, 3, equal
    // for [3].
    return emit(EmitToken(&end) && EmitToken(&tokens_[inner[0]]) && Emit(kOpEqual));
  }
  if (inner.size() >= 2 && codeOf(0) == kInteger && codeOf(1) == ',') {
    positionColumn();
    if (!emit(EmitToken(&end))) return 0;
    uint32_t values = 0;
    // Values sit at even places and commas at odd ones, so [1,3] visits n = 0 and n = 2.
    for (size_t n = 0; n < inner.size(); n += 2) {
      if (codeOf(n) != kInteger) return Fail(227, inner[n]);
      if (n + 1 < inner.size() && codeOf(n + 1) != ',') return Fail(228, inner[n + 1]);
      // At most 255 values are accepted; the 256th fails.
      if (++values == 256) return Fail(229, inner[n]);
      if (!emit(EmitToken(&tokens_[inner[n]]))) return 0;
    }
    return emit(Emit(kOpIn));
  }
  if (inner.size() >= 2 && codeOf(0) == kInteger && codeOf(1) == kKwTo) {
    if (inner.size() != 3 || codeOf(2) != kInteger) return Fail(230, inner.size() > 2 ? inner[2] : close);
    const ImdbToken& low = tokens_[inner[0]];
    const ImdbToken& high = tokens_[inner[2]];
    // Positions start at 1 and the range must rise: [2 to 4] passes, [3 to 3] and [0 to 2] fail
    // with 231.
    if (low.integer < 1 || low.integer >= high.integer) return Fail(231, inner[0]);
    positionColumn();
    return emit(EmitToken(&end) && EmitToken(&tokens_[inner[0]]) && EmitToken(&tokens_[inner[2]]) && Emit(kOpBetween));
  }
  if (inner.size() == 1 && codeOf(0) == kName) {
    // An existence test of the relative path.
    ImdbToken& column = tokens_[inner[0]];
    // The test is emitted as an equality between the node's name and a NULL token whose integer
    // field is 1.
    column.flags |= kFlagName;
    end = ImdbToken{};
    end.code = kNull;
    end.integer = 1;
    return emit(EmitToken(&column) && EmitToken(&end) && Emit(kOpEqual));
  }
  uint32_t cursor = open + 1;
  if (!ParseCondition(&cursor)) return emit(0);
  // Tokens left over after a complete condition are an error.
  if (cursor != close) return Fail(146, cursor);
  return 1;
}

// Binds each variable and each subselect in the token list of a path. depth is only ever raised
// for subselects, to the largest value they report.
int CImdbAnalyzer::ResolvePathVariables(ImdbToken* list, int32_t level, uint32_t entryCount, TableEntry* entries,
                                        int32_t* depth) {
  for (ImdbToken* t = list; t->code != kEnd; ++t) {
    if (t->code == '(' && t[1].code == kKwSelect) {
      // A subselect in a predicate resolves one level down, as any other.
      const uint32_t first = static_cast<uint32_t>(t + 1 - tokens_);
      const uint32_t close = MatchingClose(first - 1);
      // The mark is the index of the closing parenthesis stored below, which cannot be 0.
      // Resolving the same tokens twice would repeat their changes.
      if (t[1].integer) {  // resolved already, through another token that shares the path
        t = &tokens_[close];
        continue;
      }
      // A copy, so tables counted inside the subselect do not raise the caller's count.
      uint32_t count = entryCount;
      int32_t inner = 0;
      if (!ResolveNames(first, close, level + 1, &count, &serial_, entries, &inner)) return 0;
      // A positive depth marks the subselect as correlated. One level is then taken off for the
      // caller: 2 inside becomes 1 here, and 1 becomes 0.
      if (inner > 0) {
        t[1].flags |= kFlagCorrelated;
        --inner;
      }
      *depth = std::max(*depth, inner);
      t[1].integer = close;
      t = &tokens_[close];
      continue;
    }
    if (t->code != kVariable) continue;
    // The position passed is relative to the start of the list, not an index into tokens_.
    if (!ResolveVariableToken(*t, static_cast<uint32_t>(t - list), level, entryCount, entries, depth)) return 0;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
