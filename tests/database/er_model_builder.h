/*
 * Gathers tables and turns them into the XML model text that tests hand to a database or a model
 * file. Tables are added one after another and Text writes them in that order without changing the
 * builder, so it can be called again after further tables.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexo::test {

// Builds the XML text of an ER model as a project stores it.
class ERModelBuilder {
 public:
  struct Field {
    std::string name;
    int type;
  };
  // Tests fill this by position in braces, so the order of the members is part of its use.
  struct Table {
    std::string name;
    std::vector<Field> fields;
    std::string xml_file;
    std::string xml_path;
    std::vector<std::string> parents;   // hierarchy relations in which this table is the child
    std::vector<std::string> children;  // hierarchy relations to child tables
  };

  // Returns the builder itself so that calls can be chained, also on a temporary that ends in
  // Text() within the same expression.
  ERModelBuilder& Add(Table table) {
    tables_.push_back(std::move(table));
    return *this;
  }

  // Names and paths go in as given, so they must not need XML escaping.
  [[nodiscard]] std::string Text() const {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-ER><ER-Model><Properties/><Nodes>";
    for (const Table& table : tables_) {
      text += "<Node Name=\"" + table.name + "\" XMLFile=\"" + table.xml_file + "\" XMLPath=\"" + table.xml_path +
              "\"><Fields>";
      for (const Field& field : table.fields) {
        text += "<Field Name=\"" + field.name + "\" Type=\"" + std::to_string(field.type) + "\" DefinedSize=\"255\"/>";
      }
      text += "</Fields>";
      text += Relations("Hierarchies", table.parents, table.name, true);
      text += Relations("HierarchiesToChild", table.children, table.name, false);
      text += "<NodeUI/></Node>";
    }
    text += "</Nodes></ER-Model></Vexo-Layout-ER>\r\n";
    return text;
  }

 private:
  // Both directions give one link the same name: "Item" with the parent "Order" and "Order" with
  // the child "Item" are each written as "Order_Item".
  static std::string Relations(const char* container, const std::vector<std::string>& others, const std::string& self,
                               bool self_is_child) {
    // A table without relations gets no container element, not an empty one.
    if (others.empty()) return {};
    std::string text = std::string("<") + container + ">";
    for (const std::string& other : others) {
      const std::string& parent = self_is_child ? other : self;
      const std::string& child = self_is_child ? self : other;
      text += "<Relation Name=\"" + parent + "_" + child + "\" ParentTable=\"" + parent + "\" ChildTable=\"" + child +
              "\" ParentFields=\"\" ChildFields=\"\"/>";
    }
    return text + "</" + container + ">";
  }

  std::vector<Table> tables_;
};

}  // namespace vexo::test
