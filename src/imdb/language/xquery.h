#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "imdb/language/engine.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

class CImdbInstance;
class CImdbXmlView;
struct ImdbXqlStatement;

// Runs the XML query language: FOR and LET over XML tables, documents and
// paths of other variables, WHERE, and one action (RETURN, DELETE, RENAME,
// REPLACE or INSERT); and the table statements LOAD, SAVE, CREATE TABLE,
// DROP TABLE, INSERT INTO and DELETE FROM. The views of XML tables are kept
// between statements while their tables stay unchanged.
class CImdbXqlEngine {
 public:
  explicit CImdbXqlEngine(CImdbInstance& instance);
  ~CImdbXqlEngine();
  CImdbXqlEngine(const CImdbXqlEngine&) = delete;
  CImdbXqlEngine& operator=(const CImdbXqlEngine&) = delete;

  // Analyses a statement; data definition runs at once and leaves no
  // statement. Returns 0 with the code and the failing token's index.
  int Analyze(const char* text, uint32_t* error, uint32_t* position);
  [[nodiscard]] bool HasStatement() const;
  [[nodiscard]] std::vector<CImdbTable*> Tables() const;
  [[nodiscard]] bool Writes() const;
  // Looks the statement's tables up again, after the lock was let go.
  int ResolveAgain(uint32_t* error);
  // Runs the analysed statement; RETURN leaves its rows in `result`. The
  // statement's temporary tables are gone afterwards, whatever the outcome.
  int Execute(std::unique_ptr<CImdbCursor>* result, uint32_t* error);
  void Clear();

  // The view of an XML table, made anew when the table changed.
  CImdbXmlView& View(CImdbTable* table);
  void Forget(const CImdbTable* table);

 private:
  struct CachedView;
  CImdbInstance& db_;
  std::unique_ptr<ImdbXqlStatement> statement_;
  std::unordered_map<const CImdbTable*, std::unique_ptr<CachedView>> views_;
};

}  // namespace vexo::imdb
