#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vexo::test {

// Values of a server fixture's state file ("NAME=value" lines).
inline std::string StateValue(const std::string& path, const std::string& key) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// Points the driver manager at a folder of its own with the two drivers of
// the tests, without their log files.
inline void UseTestDrivers(const std::string& folder) {
  std::ofstream ini(folder + "/odbcinst.ini");
  ini << "[ODBC]\nTrace=No\n\n"
         "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n\n"
         "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nCommLog=0\nDebug=0\n";
  ini.close();
  std::ofstream(folder + "/odbc.ini") << "";
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
}

}  // namespace vexo::test
