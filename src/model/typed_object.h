#pragma once

#include <cstdint>

namespace vexo {

// The object type code of every model class. The values are stored.
enum class ObjectType : int32_t {
  kMainProperty = 1,
  kWorkPaperConstant = 2,
  kWorkPaperKey = 3,
  kWorkPaperText = 4,
  kWorkPaperLink = 5,
  kWorkPaperGraphic = 6,
  kWorkPaperArea = 7,
  kERField = 101,
  kERParam = 102,
  kERRelation = 103,
  kERNode = 104,
  kERFreeSelectTables = 105,
  kIFSField = 201,
  kConnection = 202,
  kIFSNode = 203,
  kHitName = 204,
  kAssignment = 205,
  kVariable = 206,
  kPreProcess = 207,
  kPostProcess = 208,
  kCondition = 209,
  kConditionVariations = 210,
  kParameters = 211,
  kSQLCommand = 212,
  kSQLCommandVariations = 213,
  kGlobalERTable = 214,
  kDBStoneField = 301,
  kDBStone = 302,
  kDBTemplateTable = 303,
  kDBTemplateFile = 304,
  kPropStone = 401,
  kPropStoneFile = 402,
};

// First base of every model object: its type code, fixed per class and kept
// by copies.
class CTypedObject {
 public:
  explicit CTypedObject(ObjectType type) : type_(type) {}
  CTypedObject(const CTypedObject&) = default;
  CTypedObject& operator=(const CTypedObject&) = default;
  virtual ~CTypedObject() = default;

  [[nodiscard]] ObjectType GetObjectType() const { return type_; }

 protected:
  void SetObjectType(ObjectType type) { type_ = type; }

 private:
  ObjectType type_;
};

}  // namespace vexo
