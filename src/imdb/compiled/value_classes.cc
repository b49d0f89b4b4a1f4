/*
 * Sorts declared column types and operand tokens into a few coarse classes, so that callers need
 * not know the many type codes. The lookups are stateless switches over one code, and a code they
 * do not list gives none or 0 rather than an error. The compatibility test compares the rows of a
 * private lookup, while the lookup for operands works on the token of a constant instead of a
 * declared type.
 */
#include "imdb/compiled/value_classes.h"

namespace vexo::imdb::compiled {

int32_t TypeCategory(int32_t typeCode) {
  switch (typeCode) {
    case kKwGuid:
    case kKwVarchar:
    case kKwText:
    case kKwCharacter:
    case kString:
    case kKwChar:
      return kTypeClassString;
    case kKwYesno:
    case kKwBool:
    case kKwBooleanType:
      return kTypeClassBoolean;
    case kKwTime:
    case kKwSmallint:
    case kKwShort:
    case kKwLong:
    case kKwInteger:
    case kKwInt:
    case kKwDatetime:
    case kKwDate:
    case kKwCounter:
      return kTypeClassInteger;
    case kKwSingle:
    case kKwFloat:
    case kKwDouble:
    case kKwCurrency:
    case kKwReal:
    case kKwNumber:
      return kTypeClassDouble;
    default:
      return kTypeClassNone;
  }
}

// Unlike TypeCategory, this also takes the constant codes kInteger and kFloat, files an XML node
// value of unknown type under strings and gives binary columns a class of their own.
uint32_t TypeStorageClass(int32_t typeCode) {
  switch (typeCode) {
    case kKwGuid:
    case kTypeNodeValue:
    case kKwVarchar:
    case kKwText:
    case kKwCharacter:
    case kString:
    case kKwChar:
      return 4;
    case kKwYesno:
    case kKwBool:
    case kKwBooleanType:
      return 6;
    case kKwTime:
    case kKwSmallint:
    case kKwShort:
    case kKwLong:
    case kKwInteger:
    case kKwInt:
    case kKwDatetime:
    case kKwDate:
    case kKwCounter:
    case kInteger:
      return 1;
    case kKwSingle:
    case kKwFloat:
    case kKwDouble:
    case kKwCurrency:
    case kFloat:
    case kKwReal:
      return 5;
    case kKwLongbinary:
    case kKwBlob:
      return 3;
    default:
      return 0;
  }
}

namespace {

// The rows of mutually comparable column types; 0 for a type that is
// comparable with everything.
int CompatibilityRow(int32_t type) {
  switch (type) {
    case kKwGuid:
    case kTypeNodeValue:
    case kKwVarchar:
    case kKwText:
    case kKwCharacter:
    case kString:
    case kKwChar:
      return 1;
    case kKwYesno:
    case kKwBool:
    case kKwBooleanType:
      return 2;
    case kKwTime:
    case kKwSmallint:
    case kKwSingle:
    case kKwShort:
    case kKwLong:
    case kKwInteger:
    case kKwInt:
    case kKwFloat:
    case kKwDouble:
    case kKwDatetime:
    case kKwDate:
    case kKwCurrency:
    case kKwCounter:
    case kKwReal:
    case kKwNumber:
      return 3;
    case kKwLongbinary:
    case kKwBlob:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool TypesCompatible(int32_t a, int32_t b) {
  const int rowA = CompatibilityRow(a);
  const int rowB = CompatibilityRow(b);
  // Binary types match only each other, so this test must come before the one for row 0: a blob
  // beside an unlisted type (4 and 0) is refused, while a varchar beside it (1 and 0) passes.
  if (rowA == 4 || rowB == 4) return rowA == rowB;
  return rowA == 0 || rowB == 0 || rowA == rowB;
}

int32_t ValueClassOf(const ImdbToken* token) {
  switch (token->code) {
    case kString:
    case kXmlText:
      return kTypeClassString;
    case kInteger:
      return kTypeClassInteger;
    case kFloat:
      return kTypeClassDouble;
    case kBoolean:
      return kTypeClassBoolean;
    default:
      return kTypeClassNone;
  }
}

}  // namespace vexo::imdb::compiled
