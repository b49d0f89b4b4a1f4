/*
 * Builds the files of a small project in memory and writes them to disk, and reads a folder back
 * for comparison. Each adding method puts its finished files into one map and notes an item for
 * the project file. Files() joins the settings and items into that project file, and WriteTo
 * stores the whole map. Names and values go into the XML as they are given, so a caller must pass
 * text that is valid inside an attribute.
 */
#include "support/project_builder.h"

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace vexo::test {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

// Puts the declaration first and ends each line, the last one included, with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text = kDeclaration;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Every node gets the same box, as the position has no part in telling nodes apart.
std::string NodeUI() { return "<NodeUI Left=\"10\" Top=\"10\" Width=\"100\" Height=\"80\"/>"; }

}  // namespace

// Stone and Template name their content file with this. A format outside the listed ones gets a
// name of its own instead of an error, so a test can also state a project with an unknown format.
std::string ContentExtension(int data_format) {
  switch (data_format) {
    case 0:
      return ".txt";
    case 1:
      return ".html";
    case 2:
      return ".rtf";
    case 3:
      return ".vexotag";
    case 4:
      return ".db";
    case 5:
      return ".prop";
    case 11:
      return ".xml";
    default:
      return ".unknown";
  }
}

// Attributes are kept in call order and are not checked for repeats: setting one twice writes it
// twice.
ProjectBuilder& ProjectBuilder::Setting(const std::string& attribute, const std::string& value) {
  settings_.emplace_back(attribute, value);
  return *this;
}

// Each field is written with the same type and size; only the names of tables and fields vary.
ProjectBuilder& ProjectBuilder::ERModel(const std::string& name, const std::vector<Table>& tables) {
  std::string nodes;
  for (const Table& table : tables) {
    nodes += "<Node ObjectType=\"0\" Name=\"" + table.name + "\">\r\n<Fields>\r\n";
    for (const std::string& field : table.fields) {
      nodes += "<Field Name=\"" + field + "\" Type=\"200\" DefinedSize=\"255\"/>\r\n";
    }
    nodes += "</Fields>\r\n" + NodeUI() + "\r\n</Node>\r\n";
  }
  files_["ERMOD/" + name + ".er"] =
      std::string(kDeclaration) + "<Vexo-Layout-ER>\r\n<ER-Model>\r\n<Properties>\r\n<MainProperty Name=\"" + name +
      "\" Autor=\"hand\">\r\n" + NodeUI() + "\r\n</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" + nodes +
      "</Nodes>\r\n</ER-Model>\r\n</Vexo-Layout-ER>\r\n";
  items_.push_back({"ER-Files", "ER-File", name + ".er"});
  return *this;
}

ProjectBuilder& ProjectBuilder::IFS(const std::string& name, const std::string& er_model,
                                    const std::vector<std::string>& entities) {
  std::string nodes;
  // Only the first entity becomes the main node: {"Kunde", "Ort"} gives Main="1" for Kunde and
  // Main="0" for Ort. The order of the argument therefore matters.
  bool main = true;
  for (const std::string& entity : entities) {
    nodes += "<Node Name=\"" + entity + "\" Main=\"" + (main ? "1" : "0") +
             "\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"" + entity + "\">\r\n" + NodeUI() +
             "\r\n</Node>\r\n";
    main = false;
  }
  files_["INFO/" + name + ".ifs"] =
      std::string(kDeclaration) + "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"" + name +
      "\" ERModelName=\"" + er_model + "\">\r\n" + NodeUI() + "\r\n</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
      nodes + "</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
  items_.push_back({"IFS-Files", "IFS-File", name + ".ifs"});
  return *this;
}

// Makes two files that share a base name. Stone("Price", 3, text) gives STONES/Price.stone with
// the properties and STONES/Price.vexotag with the text. Only the first is listed in the project
// file.
ProjectBuilder& ProjectBuilder::Stone(const std::string& name, int data_format, const std::string& content) {
  files_["STONES/" + name + ".stone"] =
      Lines({"<Vexo-Layout-Stone>", "<Stone>", "<Properties>",
             "<MainProperty Name=\"" + name + "\" DataFormat=\"" + std::to_string(data_format) + "\" View1=\"1\">",
             "<Texts>", "<Text Name=\"Price\" Comment=\"\" ContentTextMask=\"\"/>", "</Texts>", "</MainProperty>",
             "</Properties>", "</Stone>", "</Vexo-Layout-Stone>"});
  files_["STONES/" + name + ContentExtension(data_format)] = content;
  items_.push_back({"Stone-Files", "Stone-File", name + ".stone"});
  return *this;
}

// Works as Stone does, but in the TEMPLATES folder and with a constant in place of the text.
ProjectBuilder& ProjectBuilder::Template(const std::string& name, int data_format, const std::string& content) {
  files_["TEMPLATES/" + name + ".template"] =
      Lines({"<Vexo-Layout-Template>", "<Template>", "<Properties>",
             "<MainProperty Name=\"" + name + "\" DataFormat=\"" + std::to_string(data_format) + "\">", "<Constants>",
             "<Constant Name=\"Title\" Comment=\"\"/>", "</Constants>", "</MainProperty>", "</Properties>",
             "</Template>", "</Vexo-Layout-Template>"});
  files_["TEMPLATES/" + name + ContentExtension(data_format)] = content;
  items_.push_back({"Template-Files", "Template-File", name + ".template"});
  return *this;
}

// A module is a single file whose code is stored unchanged, without a description file beside it.
ProjectBuilder& ProjectBuilder::Module(const std::string& name, const std::string& code) {
  files_["MODULE/" + name + ".py"] = code;
  items_.push_back({"Python-Files", "Python-File", name + ".py"});
  return *this;
}

// Works on a copy of the map, so the builder stays as it was and can be extended and asked again.
FolderFiles ProjectBuilder::Files() const {
  FolderFiles files = files_;
  std::string root = "<Vexo-Layout-Project ProjectName=\"" + name_ + "\"";
  for (const auto& [attribute, value] : settings_) root += " " + attribute + "=\"" + value + "\"";
  std::string text = std::string(kDeclaration) + root + ">\r\n";
  // The five lists come in this fixed order, whatever the order of the calls, and a list without
  // items is still written as an empty element. Within a list the items keep their call order.
  for (const char* list : {"ER-Files", "IFS-Files", "Stone-Files", "Template-Files", "Python-Files"}) {
    text += std::string("<") + list + ">\r\n";
    for (const Item& item : items_) {
      if (item.list == list) text += "<" + item.entry + " FileName=\"" + item.file_name + "\"/>\r\n";
    }
    text += std::string("</") + list + ">\r\n";
  }
  text += "</Vexo-Layout-Project>\r\n";
  files[ProjectFileName()] = text;
  return files;
}

std::string ProjectBuilder::WriteTo(const std::string& folder) const {
  for (const auto& [path, bytes] : Files()) {
    // The keys use "/" between folders, which std::filesystem::path accepts on each platform.
    const std::filesystem::path target = std::filesystem::path(folder) / path;
    std::filesystem::create_directories(target.parent_path());
    // Binary mode keeps the CR LF pairs as they are. The unnamed stream closes at the end of the
    // statement, so the file is complete before the next one is begun.
    std::ofstream(target, std::ios::binary) << bytes;
  }
  return (std::filesystem::path(folder) / ProjectFileName()).string();
}

FolderFiles ReadFolder(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The generic form has "/" between folders, so the keys can be compared directly with those of
    // ProjectBuilder::Files().
    files[std::filesystem::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path().string());
  }
  return files;
}

std::map<std::string, long long> FolderTimes(const std::string& folder) {
  std::map<std::string, long long> times;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The keys are the same as in ReadFolder. The counts come from the file clock, so they serve
    // for comparison with each other and not as calendar times.
    times[std::filesystem::relative(entry.path(), folder).generic_string()] =
        static_cast<long long>(entry.last_write_time().time_since_epoch().count());
  }
  return times;
}

}  // namespace vexo::test
