#pragma once

#include <cstdint>

// The client library's own types; only mysql_library.cc and the engine's
// sources see their members.
struct st_mysql;
struct st_mysql_res;
struct st_mysql_field;
struct st_mysql_stmt;
struct st_mysql_bind;

namespace vexo {

// The 27 entry points of the MySQL client library that the engine uses, in
// the order in which they are looked up.
struct MySQLApi {
  void (*close)(st_mysql*);
  st_mysql* (*init)(st_mysql*);
  int (*server_init)(int, char**, char**);
  void (*server_end)();
  bool (*thread_init)();
  void (*thread_end)();
  unsigned int (*thread_safe)();
  st_mysql* (*real_connect)(st_mysql*, const char*, const char*, const char*, const char*, unsigned int, const char*,
                            unsigned long);
  int (*query)(st_mysql*, const char*);
  st_mysql_res* (*store_result)(st_mysql*);
  void (*free_result)(st_mysql_res*);
  unsigned long long (*num_rows)(st_mysql_res*);
  char** (*fetch_row)(st_mysql_res*);
  st_mysql_field* (*fetch_field)(st_mysql_res*);
  const char* (*error)(st_mysql*);
  st_mysql_res* (*list_dbs)(st_mysql*, const char*);
  unsigned int (*errno_)(st_mysql*);
  void (*data_seek)(st_mysql_res*, unsigned long long);
  unsigned int (*field_seek)(st_mysql_res*, unsigned int);
  st_mysql_stmt* (*stmt_init)(st_mysql*);
  const char* (*stmt_error)(st_mysql_stmt*);
  int (*stmt_prepare)(st_mysql_stmt*, const char*, unsigned long);
  bool (*stmt_bind_param)(st_mysql_stmt*, st_mysql_bind*);
  int (*stmt_execute)(st_mysql_stmt*);
  bool (*stmt_bind_result)(st_mysql_stmt*, st_mysql_bind*);
  int (*stmt_fetch)(st_mysql_stmt*);
  bool (*stmt_close)(st_mysql_stmt*);
};

// Loads the client library once per process and looks up every entry point;
// true only when the library and all 27 were found. A failed load is tried
// again by the next call; a loaded library is never unloaded.
bool LoadMySQLLibrary();
// The entry points; null until LoadMySQLLibrary succeeded.
[[nodiscard]] const MySQLApi* GetMySQLApi();
// The file name under which the library is loaded ("libmariadb.so.3" unless
// changed before the first successful load).
void SetMySQLLibraryFileName(const char* file_name);

}  // namespace vexo
