#pragma once

#include <cstdint>

#include "imdb/storage/image_layout.h"

namespace vexo::imdb::compiled {

// Token codes. A positive code is a single character that is no operator,
// stored as its character code; zero ends the tokens; the other kinds and the
// keywords are negative.
enum ImdbCode : int32_t {
  kEnd = 0,
  // comparisons
  kLess = -1,
  kLessEqual = -2,
  kEqual = -3,
  kNotEqual = -4,
  kGreaterEqual = -5,
  kGreater = -40,
  kNodeEqual = -6,
  kNodeNotEqual = -7,
  // right outer comparisons <* <=* =* <>* >=* >*
  kRightLess = -8,
  kRightLessEqual = -9,
  kRightEqual = -10,
  kRightNotEqual = -11,
  kRightGreaterEqual = -12,
  kRightGreater = -13,
  // left outer comparisons *< *<= *= *<> *>= *>
  kLeftLess = -14,
  kLeftLessEqual = -15,
  kLeftEqual = -16,
  kLeftNotEqual = -17,
  kLeftGreaterEqual = -18,
  kLeftGreater = -19,
  // full outer comparisons *<* *<=* *=* *<>* *>=* *>*
  kFullLess = -20,
  kFullLessEqual = -21,
  kFullEqual = -22,
  kFullNotEqual = -23,
  kFullGreaterEqual = -24,
  kFullGreater = -25,
  // arithmetic
  kPlus = -41,
  kMinus = -42,
  kStar = -43,
  kSlash = -44,
  kPercent = -45,
  // kinds
  kName = -48,
  kString = -49,
  kInteger = -50,
  kFloat = -58,
  kTableRef = -103,
  kConsumed = -106,
  kBoolean = -119,
  kNodeValue = -139,
  kXmlText = -140,
  kVariable = -131,
  kXqDelete = -148,
  kXqInsert = -149,
  kVariableSource = -159,
  kJoinSeparator = -173,
  // value kinds of the engine beside the token kinds
  kNull = -101,
  kTableStar = 42,
  kSubselectFixed = 520,
  kSubselectCorrelated = 521,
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
  kKwBlob = -80,
  kKwBool = -81,
  kKwBooleanType = -76,
  kKwBy = -54,
  kKwChar = -47,
  kKwCharacter = -82,
  kKwCharindex = -318,
  kKwChildren = -160,
  kKwContains = -129,
  kKwCount = -321,
  kKwCounter = -83,
  kKwCreate = -71,
  kKwCross = -169,
  kKwCurrency = -84,
  kKwDate = -85,
  kKwDatetime = -86,
  kKwDelete = -72,
  kKwDesc = -117,
  kKwDistinct = -305,
  kKwDocument = -128,
  kKwDouble = -87,
  kKwDrop = -59,
  kKwExists = -113,
  kKwFalse = -121,
  kKwFirst = -144,
  kKwFloat = -88,
  kKwFor = -122,
  kKwFrom = -62,
  kKwFull = -166,
  kKwGrab = -174,
  kKwGroup = -77,
  kKwGuid = -163,
  kKwHaving = -115,
  kKwIn = -74,
  kKwIndex = -104,
  kKwInner = -165,
  kKwInsert = -46,
  kKwInt = -89,
  kKwInteger = -90,
  kKwInto = -52,
  kKwIs = -78,
  kKwJoin = -168,
  kKwKey = -55,
  kKwLast = -143,
  kKwLeft = -309,
  kKwLet = -126,
  kKwLike = -108,
  kKwLoad = -124,
  kKwLong = -91,
  kKwLongbinary = -92,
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
  kKwNumber = -50,
  kKwOn = -171,
  kKwOr = -107,
  kKwOrder = -114,
  kKwOuter = -167,
  kKwPercent = -162,
  kKwPosition = -142,
  kKwPrimary = -102,
  kKwReal = -57,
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
  kKwShort = -93,
  kKwSingle = -94,
  kKwSmallint = -95,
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
  kKwText = -96,
  kKwTime = -97,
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
  kKwVarchar = -98,
  kKwWhere = -70,
  kKwWith = -136,
  kKwYesno = -99,
};

// Bits of the first flags word (field 6).
enum ImdbTokenFlags : uint32_t {
  kFlagTable = 0x1,  // names a table; on an analyzed subselect: an XQuery FOR/LET statement
  kFlagSqlInXquery = 0x2,
  kFlagCorrelated = 0x8,
  kFlagDocumentSource = 0x10,
  kFlagSubselectSource = 0x20,
  kFlagSameLevelPath = 0x40,
  kFlagOuterLevelPath = 0x80,
  kFlagLet = 0x100,
  kFlagWildcard = 0x200,
  kFlagPredicates = 0x400,
  kFlagAlternatives = 0x800,
  kFlagText = 0x1000,
  kFlagBool = 0x2000,
  kFlagNumber = 0x4000,
  kFlagDate = 0x8000,
  kFlagTime = 0x10000,
  kFlagDateTime = 0x20000,
  kFlagNode = 0x40000,
  kFlagPosition = 0x80000,
  kFlagName = 0x100000,  // also an existence test and a bare boolean column
  kFlagReal = 0x200000,
  kFlagLast = 0x400000,
  kFlagNot = 0x2000000,
  kFlagMin = 0x4000000,
  kFlagMax = 0x8000000,
  kFlagAvg = 0x10000000,
  kFlagSum = 0x20000000,
  kFlagCount = 0x40000000,
  kFlagDistinct = 0x80000000,
  kFlagAggregates = 0x7C000000,
};

// Bits of the second flags word (field 7).
enum ImdbTokenFlags2 : uint32_t {
  kFlag2XmlTable = 0x4,
  kFlag2SqlSource = 0x8,
  kFlag2PathPredicates = 0x20,
  kFlag2Children = 0x40,
  kFlag2Attribute = 0x80,
  kFlag2SqlChange = 0x200,  // an INSERT, UPDATE or DELETE inside an XQuery statement
  // A variable over a path of another variable of the same level whose first
  // restriction finds its nodes by value: its binding waits for it.
  kFlag2BindByValue = 0x40000000,
};

// The token record, which is also the engine's value record: operands,
// value slots, constants of compiled code and column references. Where the
// analyzer and the engine name one field differently, both names reach it.
struct ImdbToken {
  union {
    int32_t code;  // token code, rewritten by the analysis passes
    int32_t kind;  // value kind
  };
  union {
    int32_t columnIndex;  // resolved column: 0-based index in its table
    int32_t column;
  };
  union {
    int32_t levelLink;  // table distance or serial number, subselect number
    int32_t tablePos;   // FROM position; negative for an outer row
  };
  int32_t length;     // text length in bytes, without a terminator
  int32_t indexKind;  // 2 unique index, 3 multi-value index (column references)
  union {
    int32_t columnType;  // resolved column: the keyword code of its type
    int32_t nullType;    // NULL value: the type it stands for
  };
  union {
    uint32_t flags;     // ImdbTokenFlags
    uint32_t keyFlags;  // low byte: 4 predicate per pair, 8 equality over column pairs
  };
  union {
    uint32_t secondFlags;  // ImdbTokenFlags2
    uint32_t joinFlags;    // join-term marks of the engine
  };
  int32_t tokenId;  // XML token id of the last element of the path
  union {
    CImdbTable* table;  // table of a table reference, resolved column or variable
    void* object;       // also: the compiled statement of a subselect operand
  };
  CImdbTable* letTable;  // table that holds a LET variable's value
  union {
    ImdbToken* pathList;      // first path token; for a subselect token the variable it feeds
    CImdbTable* sourceTable;  // variable over an SQL table or a subselect: that table
  };
  int32_t pathLength;
  int32_t missingNode;  // value slot: 1 for the NULL of a path that found no node
  int64_t integer;      // integer, boolean or NULL-negation value; subselect: its last token
  double real;          // float value; integer constants carry theirs here too
  char* text;           // token text inside the statement; an owned heap block for a text slot
  char* pathText;       // path text that follows the token
};

// The value record of the engine is the token record.
using ImdbValueRecord = ImdbToken;

}  // namespace vexo::imdb::compiled
