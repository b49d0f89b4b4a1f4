#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::imdb {

// Token codes of the statement language. Single characters that are no
// operator carry their own character code; keywords and the other kinds are
// negative.
enum ImdbTokenCode : int32_t {
  kTokEnd = 0,
  kTokLess = -1,
  kTokLessEqual = -2,
  kTokEqual = -3,
  kTokNotEqual = -4,
  kTokGreaterEqual = -5,
  kTokNodeEqual = -6,
  kTokNodeNotEqual = -7,
  kTokGreater = -40,
  kTokPlus = -41,
  kTokMinus = -42,
  kTokStar = -43,
  kTokSlash = -44,
  kTokPercent = -45,
  kTokName = -48,
  kTokString = -49,
  kTokInteger = -50,
  kTokFloat = -58,
  kTokBoolean = -119,
  kTokVariable = -131,
  // keywords
  kKwAfter = -132,
  kKwAll = -110,
  kKwAnd = -79,
  kKwAny = -111,
  kKwAs = -60,
  kKwAsc = -116,
  kKwAttribute = -134,
  kKwAvg = -322,
  kKwBefore = -133,
  kKwBetween = -109,
  kKwBy = -54,
  kKwCharindex = -318,
  kKwChildren = -160,
  kKwContains = -129,
  kKwCount = -321,
  kKwCreate = -71,
  kKwCross = -169,
  kKwDelete = -72,
  kKwDesc = -117,
  kKwDistinct = -305,
  kKwDocument = -128,
  kKwDrop = -59,
  kKwExists = -113,
  kKwFalse = -121,
  kKwFirst = -144,
  kKwFor = -122,
  kKwFrom = -62,
  kKwFull = -166,
  kKwGrab = -174,
  kKwGroup = -77,
  kKwHaving = -115,
  kKwIn = -74,
  kKwIndex = -104,
  kKwInner = -165,
  kKwInsert = -46,
  kKwInto = -52,
  kKwIs = -78,
  kKwJoin = -168,
  kKwKey = -55,
  kKwLast = -143,
  kKwLeft = -309,
  kKwLet = -126,
  kKwLike = -108,
  kKwLoad = -124,
  kKwLower = -303,
  kKwLtrim = -301,
  kKwMax = -325,
  kKwMid = -311,
  kKwMin = -324,
  kKwName = -145,
  kKwNatural = -164,
  kKwNchar = -316,
  kKwNode = -141,
  kKwNot = -100,
  kKwNull = -101,
  kKwOn = -171,
  kKwOr = -107,
  kKwOrder = -114,
  kKwOuter = -167,
  kKwPercent = -162,
  kKwPosition = -142,
  kKwPrimary = -102,
  kKwRegexp = -312,
  kKwRegindex = -319,
  kKwRename = -137,
  kKwReplace = -135,
  kKwReturn = -130,
  kKwRight = -310,
  kKwRoot = -158,
  kKwRtrim = -302,
  kKwSave = -125,
  kKwSelect = -61,
  kKwSet = -56,
  kKwShared = -105,
  kKwSome = -112,
  kKwSqlAvg = -150,
  kKwSqlCount = -151,
  kKwSqlDistinct = -152,
  kKwSqlMax = -153,
  kKwSqlMin = -154,
  kKwSqlSum = -155,
  kKwSqlTable = -157,
  kKwSubstring = -317,
  kKwSum = -323,
  kKwTable = -103,
  kKwTo = -138,
  kKwToDate = -306,
  kKwToNumber = -307,
  kKwTop = -161,
  kKwTrue = -120,
  kKwUnion = -170,
  kKwUnique = -75,
  kKwUpdate = -51,
  kKwUpper = -304,
  kKwUsing = -172,
  kKwValues = -118,
  kKwWhere = -70,
  kKwWith = -136,
};

// One token of a statement. Strings are unescaped into `text`.
struct ImdbToken {
  int32_t code = 0;
  uint32_t position = 0;  // index of the token
  std::string text;       // names as written, unescaped strings, operator characters
  int64_t integer = 0;    // integer and boolean constants; floats truncated
  double real = 0;        // float constants; integers carry their value too
};

// The keyword code of a word, 0 when it is none.
int32_t ImdbLookupKeyword(const char* word, size_t length);

// Cuts an SQL statement into tokens. Returns 0 with `error` and `position`
// set on a lexical fault; the list ends with a token of code 0.
int ImdbTokenizeSql(const char* text, size_t length, std::vector<ImdbToken>& tokens, uint32_t* error,
                    uint32_t* position);

// The same for the XML query language: "$name" is a variable (its name in
// `text`), "[" and "]" are brackets of path predicates, and the words of
// paths and actions are keywords. Every word keeps its text.
int ImdbTokenizeXql(const char* text, size_t length, std::vector<ImdbToken>& tokens, uint32_t* error,
                    uint32_t* position);

// True for a column type keyword.
bool ImdbIsTypeKeyword(int32_t code);

}  // namespace vexo::imdb
