#pragma once

#include "foundation/string_ex.h"

namespace vexo {

class CDelimitedTextReader;

// Writes the lines of an open delimited text file as the rows of a new table
// "ImportedTable" that replaces the whole database file. The table is built
// in a neighbour file, which is renamed over the database only when every
// row is in, so a failed import leaves the old database. Returns the message
// that the dialog shows, empty on success.
[[nodiscard]] CStringEx ImportCsvIntoSQLite(CDelimitedTextReader& reader, const CStringEx& database_file,
                                            bool first_line_names);

}  // namespace vexo
