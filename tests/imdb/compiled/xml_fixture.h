#pragma once

// XML tables for the XQuery steps: filled from XML text, with path operands
// built by hand the way the code builder writes them.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "step_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb::compiled::test {

class XmlStepTest : public StepTest {
 protected:
  void SetUp() override;

  // A new private XML table holding the document.
  CImdbTable* Load(const std::string& name, const std::string& xml);
  // The node rows in chain order, without the token rows.
  std::vector<uint8_t*> Nodes(CImdbTable* table);
  // The token id of a name, 0 when the table has none.
  int32_t Id(CImdbTable* table, const std::string& name);

  // A path operand of variable `v`: relative path `relative`, step text
  // `step`; `flags` adds to the first flags word.
  ImdbToken* PathOperand(CImdbTable* table, int32_t v, const std::string& relative, uint32_t flags = 0,
                         int32_t tokenId = 0, const std::string& step = "");

  // Makes the engine usable outside a run: stacks, rows and current engine.
  void Ready();

  // The VALUE texts of nodes, "-" for NULL, joined by newlines.
  static std::string Values(const std::vector<uint8_t*>& nodes);
  std::vector<uint8_t*> LevelBuffer(uint32_t k);

  // A subselect operand over an SQL table s (n int) holding `values`.
  ImdbToken* Rows(const std::vector<std::string>& values);

  // Judges of edits: a text under `xmllint --noblanks --c14n`, the document
  // that SAVE writes (text mode 1), the node rows with names in place of ids
  // (LEVEL, name, POSITION, PATH by names, VALUE, ATTRIB), and the same edit
  // made by `xmlstarlet ed`.
  std::string Canonical(const std::string& xml);
  std::string Document(CImdbTable* table);
  std::string Model(CImdbTable* table);
  std::string Edited(const std::string& xml, const std::vector<std::string>& edit);

 private:
  std::unique_ptr<CImdbCompiledSql> rowsStatement_;
  vexo::test::TempFolder judgeFolder_;
  int judgeFiles_ = 0;
};

}  // namespace vexo::imdb::compiled::test
