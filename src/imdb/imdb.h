#pragma once

#include <cstdint>
#include <memory>

namespace vexo::imdb {

class CImdbInstance;

// The one door into the in-memory database. Every process that opens the
// same base name sees the same shared tables; each process also has private
// tables of its own. Calls return 1 (or a value) on success and 0 (or null)
// after leaving a code in the error word, which GetLastError reads.
//
// Several facades of one process may call Open: the first opens the
// database, the others are refused with code 1 but are counted, and the
// database closes with the Close of the last facade that called Open.
class CImdb {
 public:
  CImdb();
  ~CImdb();
  CImdb(const CImdb&) = delete;
  CImdb& operator=(const CImdb&) = delete;

  // Opens the database of `baseName` (null or empty: "Lazwumm9x"), backed by
  // the file at `filePath` when one is given. Codes: 1 a database is already
  // open in the process, 3 the lock cannot be made, 65 the shared memory size
  // is below 1 MiB, and the codes of the shared store (7, 8, 12 to 15, 61,
  // 812).
  int Open(const char* filePath, const char* baseName);
  // Holds the private store and a catalog without claiming a base name, for
  // a caller that keeps private tables only; counted like Open. While only
  // such holders keep the database, a later Open brings in the shared store
  // and moves the catalog into it.
  int HoldPrivate();
  void Close();

  // The error word, which is cleared by reading it.
  uint32_t GetLastError();
  // The message of a code, in a buffer that the next call overwrites.
  const char* GetErrorText(uint32_t code);
  void SetXmlMode(uint32_t mode);

  // 0 when this facade may run statements, else the code to report: 20 when
  // no database is open in the process, 1 when this facade asked for another
  // base name than the open one.
  [[nodiscard]] uint32_t StatementState() const;

  [[nodiscard]] CImdbInstance& Instance() { return *instance_; }

 private:
  std::unique_ptr<CImdbInstance> instance_;
  bool counted_ = false;
  bool foreignName_ = false;
};

}  // namespace vexo::imdb
