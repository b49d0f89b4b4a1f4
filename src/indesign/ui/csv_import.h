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

// Whether `database_file` is a database file that the project in
// `project_file` reads, so that an import into it would delete the
// project's own data. A project that cannot be read holds none.
[[nodiscard]] bool IsDatabaseOfProject(const CStringEx& project_file, const CStringEx& database_file);

// The message that refuses an import into such a file.
[[nodiscard]] CStringEx ProjectDatabaseRefusal(const CStringEx& database_file);

}  // namespace vexo
