#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shop_project.h"

namespace vexo::test {

// Batches and their items as a project folder: the ER model Links, whose
// relation BI joins Item to Batch on two columns (Code and Day), and two
// IFS: "Down" reads Batch and, for each batch, its items; "Up" reads Item
// and, for each item, its batch; "DownUnsorted" is "Down" with its batches
// in the table's order, "DownWhere" is "Down" whose items also name the
// batch's day in their where clause. `definition` holds the attributes of the
// project's database definition "DB"; `day_type` is the field type of the
// two Day columns. Returns the project file.
std::string WriteLinksProject(const std::filesystem::path& root, const std::string& definition, int day_type);

// Runs the IFS `ifs` of the project in production, its messages going to
// `listener`; whether the run succeeded.
bool RunLinksIfs(const std::string& project, const std::string& ifs, RecordingListener& listener);

// "outer inner" for every true row of the inner entity, in run order: the
// given fields of the rows of the entities Outer and Inner.
std::vector<std::string> LinkedPairs(const RecordingListener& listener, const std::string& outer_field,
                                     const std::string& inner_field);

}  // namespace vexo::test
