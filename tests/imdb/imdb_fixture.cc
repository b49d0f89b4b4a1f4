#include "imdb_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

namespace vexo::imdb::test {
namespace {

ImdbStorageClass ClassOf(int32_t type) {
  switch (type) {
    case kTypeCounter:
      return ImdbStorageClass::kCounter;
    case kTypeBlob:
    case kTypeLongBinary:
      return ImdbStorageClass::kBinary;
    case kTypeChar:
    case kTypeCharacter:
    case kTypeVarchar:
    case kTypeText:
    case kTypeGuid:
      return ImdbStorageClass::kCharacter;
    case kTypeSingle:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeReal:
      return ImdbStorageClass::kDouble;
    case kTypeYesNo:
    case kTypeBool:
    case kTypeBoolean:
      return ImdbStorageClass::kBoolean;
    default:
      return ImdbStorageClass::kInteger;
  }
}

}  // namespace

std::string UniqueBaseName(const char* what) {
  static std::atomic<int> counter{0};
  return std::string("t") + what + std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

CImdbTable* MakeTable(CImdbInstance& instance, bool shared, const char* name, std::initializer_list<ColumnSpec> columns) {
  uint32_t error = 0;
  CImdbTable* table = instance.CreateTable(shared, name, 0, &error);
  EXPECT_NE(table, nullptr) << "error " << error;
  if (!table) return nullptr;
  table->flags = kTableSql;
  uint32_t slot = 72;
  uint32_t c = 0;
  for (const ColumnSpec& spec : columns) {
    std::strcpy(table->columnNames[c], spec.name);
    table->typeToken[c] = spec.type;
    const ImdbStorageClass cls = ClassOf(spec.type);
    table->storageClass[c] = static_cast<uint32_t>(cls);
    table->maxLength[c] = spec.maxLength;
    if (cls != ImdbStorageClass::kBoolean) {
      table->slotOffset[c] = slot;
      slot += 8;
    }
    if (spec.index == IndexKind::kUnique) SetBit(table->uniqueColumns, c);
    if (spec.index == IndexKind::kMulti) SetBit(table->multiColumns, c);
    ++c;
  }
  table->columnCount = c;
  EXPECT_EQ(instance.AddToCatalog(table), 1);
  return table;
}

int CountNamedObjects(const std::string& baseName) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    if (entry.path().filename().string().find(baseName) != std::string::npos) ++count;
  return count;
}

}  // namespace vexo::imdb::test
