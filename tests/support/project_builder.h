#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexo::test {

// The files of a project folder: path relative to the folder ("/" between
// folders) to bytes.
using FolderFiles = std::map<std::string, std::string>;

// States a whole project in a few lines and writes its files as a person
// keeping a project would find them:
//
//   ProjectBuilder("Shop")
//       .ERModel("Model", {{"Kunde", {"Id", "Name"}}})
//       .IFS("Main", "Model", {"Kunde"})
//       .Stone("Price", 3, "<b>price</b>")
//       .Template("Offer", 2, "{\\rtf1 }")
//       .Module("Tools", "print(1)\n")
//       .WriteTo(folder);
//
// The texts are written here by hand, independent of the writers under test.
class ProjectBuilder {
 public:
  struct Table {
    std::string name;
    std::vector<std::string> fields;
  };

  explicit ProjectBuilder(std::string name) : name_(std::move(name)) {}

  // A root attribute of the project file ("DecimalSymbol", ",").
  ProjectBuilder& Setting(const std::string& attribute, const std::string& value);
  ProjectBuilder& ERModel(const std::string& name, const std::vector<Table>& tables);
  ProjectBuilder& IFS(const std::string& name, const std::string& er_model, const std::vector<std::string>& entities);
  // A stone or template with the content of its data format's file.
  ProjectBuilder& Stone(const std::string& name, int data_format, const std::string& content);
  ProjectBuilder& Template(const std::string& name, int data_format, const std::string& content);
  ProjectBuilder& Module(const std::string& name, const std::string& code);

  // The files of the project folder, the project file included.
  [[nodiscard]] FolderFiles Files() const;
  // Writes the files below `folder` and returns the project file's path.
  std::string WriteTo(const std::string& folder) const;
  [[nodiscard]] std::string ProjectFileName() const { return name_ + ".vexoproj"; }

 private:
  struct Item {
    std::string list;
    std::string entry;
    std::string file_name;
  };

  std::string name_;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::vector<Item> items_;
  FolderFiles files_;
};

// The content extension of a data format, as stored projects name it.
[[nodiscard]] std::string ContentExtension(int data_format);

// Every regular file below a folder, read whole.
[[nodiscard]] FolderFiles ReadFolder(const std::string& folder);
// The modification times (in nanoseconds) of every file below a folder.
[[nodiscard]] std::map<std::string, long long> FolderTimes(const std::string& folder);

}  // namespace vexo::test
