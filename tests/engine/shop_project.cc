/*
 * Writes a complete shop project to disk, runs it and records what the engine reports. WriteTo
 * concatenates the XML layouts from string pieces, using the helpers for escaping, expressions and
 * fields, then has the sqlite3 tool create the database and returns the project path. The ShopRun
 * constructor takes that path through opening, beginning, running and ending, in that order.
 * During the run the listener stores messages and hands out handles, through which the engine can
 * later change an entry. The query functions then filter the stored messages in order of arrival.
 */
#include "shop_project.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/xml_document.h"
#include "support/expression_builder.h"
#include "support/outside_tool.h"

namespace vexo::test {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

}  // namespace

// Works in one pass over the input, so the ampersands it adds are not escaped again: "Anvil <XL>"
// becomes "Anvil &lt;XL&gt;". The apostrophe is left as it is, so the result fits attributes in
// double quotes, not in single quotes. UTF-8 bytes pass through unchanged.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ExpressionElement(const std::string& element, const std::string& infix) {
  // An empty expression yields no element at all rather than one with empty attributes. Callers
  // rely on this to leave out optional conditions without testing for them.
  if (infix.empty()) return "";
  const ExpressionTokens tokens = BuildExpressionTokens(infix);
  return "<" + element + " Expression=\"" + XmlEscaped(tokens.text) + "\" ExpressionValues=\"" +
         XmlEscaped(tokens.values) + "\" ExpressionSymbols=\"" + XmlEscaped(tokens.symbols) + "\"/>\r\n";
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps the "\r\n" in the layouts and the bytes of stone contents exactly as given;
  // text mode on Windows would turn "\n" into "\r\n" once more. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

std::string Escape(const std::string& text) { return XmlEscaped(text); }
std::string Expression(const std::string& element, const std::string& infix) {
  return ExpressionElement(element, infix);
}
std::string Condition(const std::string& infix) { return Expression("Main_Condition", infix); }

// The type numbers used in WriteTo go along with the SQL columns: 3 for the INTEGER ones, 200 for
// TEXT and 5 for REAL. The name is inserted unescaped.
std::string Field(const std::string& name, int type) {
  return "<Field Name=\"" + name + "\" Type=\"" + std::to_string(type) + "\" DefinedSize=\"255\"/>\r\n";
}

// Both ends of the relation carry the same body: Category lists it under RelationsToChild, Product
// under Relations. The name CatProd and the field pair Id/CategoryId must also agree with the
// RelationToUse element of the Products node.
std::string Relation(bool to_child) {
  return std::string(to_child ? "<RelationsToChild>" : "<Relations>") +
         "\r\n<Relation Name=\"CatProd\" Type=\"1\" ParentTable=\"Category\" ChildTable=\"Product\" "
         "ParentFields=\"Id\" ChildFields=\"CategoryId\"/>\r\n" +
         (to_child ? "</RelationsToChild>" : "</Relations>") + "\r\n";
}

void Write(const std::filesystem::path& path, const std::string& bytes) { WriteBytes(path.string(), bytes); }

}  // namespace

// Tests depend on these exact rows. Tools has two products, one of them out of stock, Garden &
// Home has one and Empty has none. The names include "&", "<", ">" and "ß" to exercise escaping
// and encoding. Column order matters too, since tests address fields by index. Ids do not give the
// processing order: sorted by Name, Anvil (2) comes before Hammer (1).
std::string StandardShopSql() {
  return "CREATE TABLE Category(Id INTEGER PRIMARY KEY, Name TEXT);"
         "CREATE TABLE Product(Id INTEGER PRIMARY KEY, CategoryId INTEGER, Sku TEXT, Name TEXT, "
         "Description TEXT, Price REAL, Stock INTEGER);"
         "CREATE INDEX ProductCategory ON Product(CategoryId);"
         "INSERT INTO Category VALUES(1,'Tools'),(2,'Garden & Home'),(3,'Empty');"
         "INSERT INTO Product VALUES(1,1,'H-1','Hammer','A hammer',12.5,3),"
         "(2,1,'A-1','Anvil <XL>','Heavy',1234.5,0),(3,2,'G-1','Gießkanne','Zehn Liter',0.99,7);";
}

std::string ShopProject::WriteTo(const std::string& folder) const {
  const std::filesystem::path root(folder);
  // The model's name is fixed to "Shop" and the database definition further down to "ShopDB".
  // Setting er_model_name or db_reference to something else therefore produces a reference that
  // resolves to nothing, which is how tests provoke those errors.
  const std::string er = std::string(kDeclaration) +
                         "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"Shop\" "
                         "DBNameTest=\"" +
                         db_reference + "\" DBNameProduction=\"" + db_reference + "\">\r\n" + kNodeUI +
                         "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
                         "<Node ObjectType=\"0\" Name=\"Category\">\r\n<Fields>\r\n" + Field("Id", 3) +
                         Field("Name", 200) + "</Fields>\r\n" + Relation(true) + kNodeUI + "</Node>\r\n" +
                         "<Node ObjectType=\"0\" Name=\"Product\">\r\n<Fields>\r\n" + Field("Id", 3) +
                         Field("CategoryId", 3) + Field("Sku", 200) + Field("Name", 200) + Field("Description", 200) +
                         Field("Price", 5) + Field("Stock", 3) + "</Fields>\r\n" + Relation(false) + kNodeUI +
                         "</Node>\r\n<Node ObjectType=\"0\" Name=\"Params\">\r\n<Fields>\r\n" + Field("MinPrice", 5) +
                         Field("Label", 200) + "</Fields>\r\n" + kNodeUI + "</Node>\r\n" + extra_er_nodes +
                         "</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n";
  Write(root / "ERMOD/Shop.er", er);
  // Most members are spliced in as raw XML, so they must already be well formed and escaped;
  // product_where and the expressions are escaped here. Connection c1 is written twice, once under
  // Categories, where its ParentType comes from products_branch, and once under Products with a
  // fixed 3. The Tmp table is declared if either global table flag is set. An empty assign_target
  // drops the whole Assignments block.
  const std::string ifs =
      std::string(kDeclaration) +
      "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"Catalogue\" "
      "ERModelName=\"" +
      er_model_name + "\" ParamTable=\"Params\" " + ifs_main_attributes + ">\r\n" + kNodeUI + ifs_main_property +
      "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
      "<Node Name=\"Categories\" Main=\"1\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Category\" "
      "SortField=\"Name\" TypeOfEntity=\"" +
      std::string(categories_exit.empty() ? "0" : "1") + "\">\r\n" + Expression("Port_Condition", categories_exit) +
      "<ConnectionsToChild>\r\n<Connection Name=\"c1\" ParentTable=\"Categories\" ChildTable=\"Products\" "
      "ParentType=\"" +
      std::to_string(products_branch) + "\"/>\r\n" + categories_children + "</ConnectionsToChild>\r\n" +
      "<Variables>\r\n<Variable Name=\"Total\" Type=\"5\"/>\r\n</Variables>\r\n" +
      (products_from_global_table || main_global_table
           ? "<GlobalERTables>\r\n<GlobalERTable Name=\"Tmp\" GlobalERTableName=\"" + global_table_structure +
                 "\" TableIsTemporary=\"" + (global_table_temporary ? "1" : "0") + "\"/>\r\n</GlobalERTables>\r\n"
           : std::string()) +
      kNodeUI + "</Node>\r\n" +
      "<Node Name=\"Products\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" +
      (products_from_global_table ? "__GTBL__:Tmp" : products_table) +
      "\" "
      "SortField=\"Name\" SubIFS=\"" +
      std::string(products_run_sub_ifs ? sub_ifs : "") + "\" WhereClause=\"" + Escape(product_where) +
      "\" DontOptimizeCondition=\"" + (dont_optimize ? "1" : "0") + "\" " + products_attributes + ">\r\n" +
      Condition(product_condition) + products_elements +
      "<Connections>\r\n<Connection Name=\"c1\" ParentTable=\"Categories\" ChildTable=\"Products\" "
      "ParentType=\"3\">\r\n<AllRelationsToUse>\r\n<RelationToUse RelationName=\"CatProd\" ParentTable=\"Category\" "
      "ChildTable=\"Product\">\r\n<FieldInRelation ParentField=\"Id\" ChildField=\"CategoryId\" UseField=\"1\"/>\r\n"
      "</RelationToUse>\r\n</AllRelationsToUse>\r\n</Connection>\r\n</Connections>\r\n" +
      (assign_target.empty()
           ? std::string()
           : "<Assignments>\r\n<Assignment Name=\"a1\">\r\n" + Expression("AssignField_Assignment", assign_target) +
                 Expression("AssignValue_Assignment", assign_value) + "</Assignment>\r\n</Assignments>\r\n") +
      products_lists + kNodeUI + "</Node>\r\n" + extra_ifs_nodes +
      "</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
  Write(root / "INFO/Catalogue.ifs", ifs);
  std::string stone_items;
  // A stone consists of a descriptor and a content file sharing one base name, and is listed in
  // the project through stone_items. A name should not occur in both prop_stones and db_stones:
  // the second loop would overwrite the descriptor of the first and list it twice.
  for (const auto& [name, content] : prop_stones) {
    Write(root / ("STONES/" + name + ".stone"),
          std::string(kDeclaration) + "<Vexo-Layout-Stone>\r\n<Stone>\r\n<Properties>\r\n<MainProperty Name=\"" + name +
              "\" DataFormat=\"5\">\r\n</MainProperty>\r\n</Properties>\r\n</Stone>\r\n</Vexo-Layout-Stone>\r\n");
    Write(root / ("STONES/" + name + ".prop"), content);
    stone_items += "<Stone-File FileName=\"" + name + ".stone\"/>\r\n";
  }
  for (const auto& [name, content] : db_stones) {
    Write(root / ("STONES/" + name + ".stone"),
          std::string(kDeclaration) + "<Vexo-Layout-Stone>\r\n<Stone>\r\n<Properties>\r\n<MainProperty Name=\"" + name +
              "\" DataFormat=\"4\">\r\n</MainProperty>\r\n</Properties>\r\n</Stone>\r\n</Vexo-Layout-Stone>\r\n");
    Write(root / ("STONES/" + name + ".db"), content);
    stone_items += "<Stone-File FileName=\"" + name + ".stone\"/>\r\n";
  }
  Write(root / "INFO/Other.ifs",
        std::string(kDeclaration) +
            "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"Other\" "
            "ERModelName=\"Shop\">\r\n" +
            kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n<Node Name=\"Once\" Main=\"1\">\r\n" + kNodeUI +
            "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n");
  // project_attributes follows the closing quote of ProjectName directly, so a non-empty value has
  // to start with a space. The attribute members of the Catalogue layout need none, as a space is
  // written before them.
  const std::string project =
      std::string(kDeclaration) + "<Vexo-Layout-Project ProjectName=\"Shop\"" + project_attributes + ">\r\n" +
      project_constants +
      "<DBDefinitions>\r\n"
      "<DBDefinition Name=\"ShopDB\" DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"shop.db\"/>\r\n"
      "</DBDefinitions>\r\n<ER-Files>\r\n<ER-File FileName=\"Shop.er\"/>\r\n</ER-Files>\r\n"
      "<IFS-Files>\r\n<IFS-File FileName=\"Catalogue.ifs\"/>\r\n<IFS-File "
      "FileName=\"Other.ifs\"/>\r\n</IFS-Files>\r\n<Stone-Files>\r\n" +
      stone_items +
      "</Stone-Files>\r\n"
      "<Template-Files>\r\n</Template-Files>\r\n<Python-Files>\r\n</Python-Files>\r\n</Vexo-Layout-Project>\r\n";
  Write(root / "Shop.vexoproj", project);
  // Runs after the files are written, since those writes create the folder that sqlite3 needs for
  // its database. The standard SQL creates its tables unconditionally, so a second WriteTo into
  // the same folder ends in the exception below, which carries the tool's own output.
  const ToolResult made = RunTool("sqlite3", {(root / "shop.db").string(), sql.empty() ? StandardShopSql() : sql});
  if (made.exit_code != 0) throw std::runtime_error("sqlite3: " + made.output);
  return (root / "Shop.vexoproj").string();
}

// The code page is set to UTF-8 (65001) before anything is read, matching the encoding the layouts
// declare. If opening fails, the constructor returns early and result keeps its initial value. The
// listener is attached in BeginExecution, so it holds nothing from the opening step. EndExecution
// is also called when RunIFS returns false.
ShopRun::ShopRun(const std::string& project, const Options& options) {
  XmlLocalCodePage = 65001;
  executor.production = true;
  executor.overridden_conditions = options.overridden_conditions;
  executor.log().SetLogPath(options.log);
  opened = executor.OpenProject(project);
  if (!opened) return;
  executor.BeginExecution(&listener, nullptr, 0);
  result = executor.RunIFS(true, false, options.ifs);
  executor.EndExecution();
}

std::vector<std::string> TrueRows(const RecordingListener& listener, const std::string& entity) {
  std::vector<std::string> rows;
  for (const auto& message : listener.messages) {
    // rfind with position 0 is a prefix test: "Hauptbedingung (" followed by more text matches,
    // plain "Hauptbedingung" does not.
    if (message.entry.entity == entity && message.entry.keyword.rfind("Hauptbedingung (", 0) == 0) {
      rows.push_back(message.entry.description);
    }
  }
  return rows;
}

uint32_t RecordingListener::OnMessage(uint32_t parent, const COutEntry& entry) {
  // A handle is the message's index plus one, so the first message gets 1 and lives in
  // messages[0]. That keeps 0 free as an invalid handle, which the setters below reject. Entries
  // must not be removed or reordered, or handles already given out would point to the wrong
  // message.
  messages.push_back({parent, static_cast<uint32_t>(messages.size() + 1), entry});
  return static_cast<uint32_t>(messages.size());
}

bool RecordingListener::SetMessageSource(uint32_t handle, int32_t source) {
  if (handle == 0 || handle > messages.size()) return false;
  messages[handle - 1].entry.source = source;
  return true;
}

bool RecordingListener::SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) {
  if (handle == 0 || handle > messages.size()) return false;
  // Overwrites the recorded entry, so queries made after the run see the final texts, not those
  // first reported.
  messages[handle - 1].entry.text = text;
  messages[handle - 1].entry.description = description;
  return true;
}

bool RecordingListener::AppendMessageText(uint32_t handle, const CStringEx& text) {
  if (handle == 0 || handle > messages.size()) return false;
  messages[handle - 1].entry.text += text;
  return true;
}

bool RecordingListener::OnResultFile(const CStringEx&, const CGeneratedFileInfo& file) {
  files.push_back(file);
  return true;
}

// The keyword must match exactly, and texts keep their order of arrival, which lets tests compare
// by position.
std::vector<std::string> RecordingListener::TextsOf(const std::string& keyword) const {
  std::vector<std::string> texts;
  for (const Message& message : messages) {
    if (message.entry.keyword == keyword) texts.push_back(message.entry.text);
  }
  return texts;
}

std::vector<std::string> RecordingListener::DescriptionsOf(const std::string& keyword) const {
  std::vector<std::string> descriptions;
  for (const Message& message : messages) {
    if (message.entry.keyword == keyword) descriptions.push_back(message.entry.description);
  }
  return descriptions;
}

std::vector<std::string> RecordingListener::AllTexts() const {
  std::vector<std::string> texts;
  for (const Message& message : messages) texts.push_back(message.entry.keyword + ": " + message.entry.text);
  return texts;
}

}  // namespace vexo::test
