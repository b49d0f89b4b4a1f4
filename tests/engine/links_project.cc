/*
 * Writes a small project whose two tables are joined on a two-column key, runs one of its views,
 * and turns the recorded messages back into pairs of outer and inner rows. WriteLinksProject puts
 * the ER model, four IFS and the project file on disk but makes no database, so a caller has to
 * supply the one its definition names before RunLinksIfs is called. The run's only result besides
 * success is what the listener has recorded, and LinkedPairs reads the rows from the text of those
 * messages. It therefore depends on their order and on their column layout.
 */
#include "links_project.h"

#include <fstream>

#include "foundation/xml_document.h"

namespace vexo::test {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

// Creates the parent folders first, since an ofstream does not, and writes in binary so that the
// \r\n in the texts stay as they are on every platform.
void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Field(const std::string& name, int type) {
  return "<Field Name=\"" + name + "\" Type=\"" + std::to_string(type) + "\"/>\r\n";
}

// The same element goes under Batch as a relation to its child and under Item as one to its
// parent, so both ends agree. The field lists are split at @ and pair up by position: Code with
// BatchCode, Day with BatchDay.
std::string Relation() {
  return "<Relation Name=\"BI\" Type=\"1\" ParentTable=\"Batch\" ChildTable=\"Item\" ParentFields=\"Code@Day\" "
         "ChildFields=\"BatchCode@BatchDay\"/>\r\n";
}

// An IFS whose main entity reads `main_table` and whose child reads
// `child_table` through the relation BI, the pairs named as given.
std::string Ifs(const std::string& name, const std::string& main_table, const std::string& main_sort,
                const std::string& child_table, const std::string& child_sort, bool pairs_reversed,
                const std::string& child_where = "") {
  // Parent and child here mean the outer and the inner node of the IFS, not the ends of the
  // relation. In Up the outer node reads Item, so BatchCode becomes the ParentField, while
  // RelationToUse below still names Batch as its ParentTable.
  const std::string pair1 = pairs_reversed ? "ParentField=\"BatchCode\" ChildField=\"Code\""
                                           : "ParentField=\"Code\" ChildField=\"BatchCode\"";
  const std::string pair2 =
      pairs_reversed ? "ParentField=\"BatchDay\" ChildField=\"Day\"" : "ParentField=\"Day\" ChildField=\"BatchDay\"";
  // Connection c is written twice under the same name, in the outer node and in the inner one;
  // only the inner one lists the relation and its field pairs. Names and clauses go into the
  // attributes unescaped.
  return std::string(kDeclaration) + "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"" +
         name + "\" ERModelName=\"Links\">\r\n" + kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
         "<Node Name=\"Outer\" Main=\"1\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" + main_table +
         "\" SortField=\"" + main_sort +
         "\">\r\n<ConnectionsToChild>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" ChildTable=\"Inner\" "
         "ParentType=\"3\"/>\r\n</ConnectionsToChild>\r\n" +
         kNodeUI + "</Node>\r\n<Node Name=\"Inner\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" +
         child_table + "\" SortField=\"" + child_sort + "\" WhereClause=\"" + child_where +
         "\">\r\n<Connections>\r\n<Connection Name=\"c\" ParentTable=\"Outer\" ChildTable=\"Inner\" "
         "ParentType=\"3\">\r\n<AllRelationsToUse>\r\n<RelationToUse RelationName=\"BI\" ParentTable=\"Batch\" "
         "ChildTable=\"Item\">\r\n<FieldInRelation " +
         pair1 + " UseField=\"1\"/>\r\n<FieldInRelation " + pair2 +
         " UseField=\"1\"/>\r\n</RelationToUse>\r\n</AllRelationsToUse>\r\n</Connection>\r\n</Connections>\r\n" +
         kNodeUI + "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
}

// The value of a field in a row's description.
std::string FieldOf(const std::string& row, const std::string& field) {
  std::string name = field;
  // Descriptions pad a field's name to 15 columns, so the search needs the padded form: "Label"
  // gets ten blanks behind it.
  name.resize(15, ' ');
  // The line end in front keeps the name from matching in the middle of a line.
  const size_t at = row.find("\r\n" + name + " = ");
  if (at == std::string::npos) return "?";
  // Skips the line end (2), the padded name (15) and " = " (3).
  const size_t start = at + 2 + 15 + 3;
  // The value runs up to " (", so "b1 (" gives "b1"; without that mark the rest of the row is
  // taken.
  const size_t end = row.find(" (", start);
  std::string value = row.substr(start, end - start);
  // For a value of blanks alone the search gives npos, and npos + 1 is 0, so the whole value is
  // erased.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

}  // namespace

std::string WriteLinksProject(const std::filesystem::path& root, const std::string& definition, int day_type) {
  Write(root / "ERMOD/Links.er",
        std::string(kDeclaration) +
            "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"Links\" DBNameTest=\"DB\" "
            "DBNameProduction=\"DB\">\r\n" +
            kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n<Node ObjectType=\"0\" Name=\"Batch\">\r\n" +
            "<Fields>\r\n" + Field("Code", 200) + Field("Day", day_type) + Field("Label", 200) +
            "</Fields>\r\n<RelationsToChild>\r\n" + Relation() + "</RelationsToChild>\r\n" + kNodeUI +
            "</Node>\r\n<Node ObjectType=\"0\" Name=\"Item\">\r\n<Fields>\r\n" + Field("Id", 3) +
            Field("BatchCode", 200) + Field("BatchDay", day_type) + Field("Name", 200) +
            "</Fields>\r\n<Relations>\r\n" + Relation() + "</Relations>\r\n" + kNodeUI +
            "</Node>\r\n</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n");
  Write(root / "INFO/Down.ifs", Ifs("Down", "Batch", "Label", "Item", "Name", false));
  Write(root / "INFO/Up.ifs", Ifs("Up", "Item", "Name", "Batch", "Label", true));
  Write(root / "INFO/DownUnsorted.ifs", Ifs("DownUnsorted", "Batch", "", "Item", "Name", false));
  // The where clause repeats what the relation already demands of the day, so the rows must be
  // those of Down.
  Write(root / "INFO/DownWhere.ifs", Ifs("DownWhere", "Batch", "Label", "Item", "Name", false, "BatchDay = Outer.Day"));
  Write(root / "Links.vexoproj",
        std::string(kDeclaration) +
            "<Vexo-Layout-Project ProjectName=\"Links\">\r\n<DBDefinitions>\r\n<DBDefinition Name=\"DB\" " +
            definition +
            "/>\r\n</DBDefinitions>\r\n<ER-Files>\r\n<ER-File "
            "FileName=\"Links.er\"/>\r\n</ER-Files>\r\n<IFS-Files>\r\n<IFS-File FileName=\"Down.ifs\"/>\r\n<IFS-File "
            "FileName=\"Up.ifs\"/>\r\n<IFS-File "
            "FileName=\"DownUnsorted.ifs\"/>\r\n<IFS-File "
            "FileName=\"DownWhere.ifs\"/>\r\n</IFS-Files>\r\n<Stone-Files>\r\n</Stone-Files>\r\n<Template-Files>\r\n"
            "</Template-Files>\r\n<Python-Files>\r\n</Python-Files>\r\n</Vexo-Layout-Project>\r\n");
  return (root / "Links.vexoproj").string();
}

bool RunLinksIfs(const std::string& project, const std::string& ifs, RecordingListener& listener) {
  // 65001 is the UTF-8 code page. The setting lies outside this function and stays in force after
  // it returns.
  XmlLocalCodePage = 65001;
  engine::CExecutor executor(60, false, true, nullptr, nullptr);
  executor.production = true;
  // A project that does not open returns before the listener is handed over, so no messages are
  // recorded.
  if (!executor.OpenProject(project)) return false;
  executor.BeginExecution(&listener, nullptr, 0);
  // The result is held back so that EndExecution also follows a run that failed.
  const bool result = executor.RunIFS(true, false, ifs);
  executor.EndExecution();
  return result;
}

std::vector<std::string> LinkedPairs(const RecordingListener& listener, const std::string& outer_field,
                                     const std::string& inner_field) {
  std::vector<std::string> pairs;
  // Holds the latest outer row, because inner messages do not name theirs. The messages Outer b2,
  // Inner i3, Inner i7, Outer b3, Inner i5 give "b2 i3", "b2 i7", "b3 i5"; an outer row without
  // inner rows leaves no pair.
  std::string outer;
  for (const auto& message : listener.messages) {
    // Only the start of the keyword is compared, as more text follows the bracket.
    if (message.entry.keyword.rfind("Hauptbedingung (", 0) != 0) continue;
    if (message.entry.entity == "Outer") outer = FieldOf(message.entry.description, outer_field);
    if (message.entry.entity == "Inner") {
      pairs.push_back(outer + " " + FieldOf(message.entry.description, inner_field));
    }
  }
  return pairs;
}

}  // namespace vexo::test
