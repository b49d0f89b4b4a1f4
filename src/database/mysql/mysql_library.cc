/*
 * Loads the MySQL client library at run time and fills one process-wide table with its functions.
 * LoadMySQLLibrary must succeed before GetMySQLApi gives out the table, and a changed file name
 * must be set before that; one mutex guards the shared state in all three calls.
 */
#include "database/mysql/mysql_library.h"

#include <dlfcn.h>

#include <array>
#include <mutex>
#include <string>

namespace vexo {

namespace {

// Name i fills slot i of MySQLApi, so both lists must change together and keep the same order.
constexpr std::array<const char*, 27> kEntryNames = {
    "mysql_close",       "mysql_init",         "mysql_server_init",     "mysql_server_end",   "mysql_thread_init",
    "mysql_thread_end",  "mysql_thread_safe",  "mysql_real_connect",    "mysql_query",        "mysql_store_result",
    "mysql_free_result", "mysql_num_rows",     "mysql_fetch_row",       "mysql_fetch_field",  "mysql_error",
    "mysql_list_dbs",    "mysql_errno",        "mysql_data_seek",       "mysql_field_seek",   "mysql_stmt_init",
    "mysql_stmt_error",  "mysql_stmt_prepare", "mysql_stmt_bind_param", "mysql_stmt_execute", "mysql_stmt_bind_result",
    "mysql_stmt_fetch",  "mysql_stmt_close"};

// Catches a differing count, 27 pointers on both sides, but not two swapped entries.
static_assert(sizeof(MySQLApi) == kEntryNames.size() * sizeof(void*));

struct Library {
  std::mutex lock;
  std::string file_name = "libmariadb.so.3";
  bool loaded = false;
  MySQLApi api{};
};

Library& TheLibrary() {
  static Library library;
  return library;
}

}  // namespace

bool LoadMySQLLibrary() {
  Library& library = TheLibrary();
  const std::lock_guard guard(library.lock);
  if (library.loaded) return true;
  void* handle = dlopen(library.file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  // The addresses are gathered apart from the table, so one missing name leaves api untouched.
  std::array<void*, kEntryNames.size()> entries{};
  for (size_t i = 0; i < kEntryNames.size(); ++i) {
    entries[i] = dlsym(handle, kEntryNames[i]);
    if (entries[i] == nullptr) {
      dlclose(handle);
      return false;
    }
  }
  // The structure lists the pointers in the order of the names.
  static_assert(std::is_standard_layout_v<MySQLApi>);
  auto* slots = reinterpret_cast<void**>(&library.api);
  for (size_t i = 0; i < entries.size(); ++i) slots[i] = entries[i];
  library.loaded = true;
  return true;
}

const MySQLApi* GetMySQLApi() {
  Library& library = TheLibrary();
  const std::lock_guard guard(library.lock);
  // The pointer stays valid after the lock is released: once loaded is true, the table is not
  // written again.
  return library.loaded ? &library.api : nullptr;
}

void SetMySQLLibraryFileName(const char* file_name) {
  Library& library = TheLibrary();
  const std::lock_guard guard(library.lock);
  // After a failed load a new name still counts; after a successful one it is ignored.
  if (!library.loaded) library.file_name = file_name;
}

}  // namespace vexo
