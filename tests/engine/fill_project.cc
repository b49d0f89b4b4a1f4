/*
 * Builds a project on disk whose run fills work papers from the shop database, and gives the bytes
 * expected from the standard settings. The small helpers in the unnamed namespace each return a
 * fragment of XML as a string, and WriteTo nests these fragments into the IFS, the templates, the
 * stones and the project file. The settings of FillProject are read while the strings are put
 * together, so a test changes fields first and calls WriteTo afterwards. The pieces find each
 * other by name: a placeholder such as $$Products has to agree in the markup, the work paper and
 * the IFS hit.
 */
#include "fill_project.h"

#include <filesystem>

#include "shop_project.h"

namespace vexo::test {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

std::string Escape(const std::string& text) { return XmlEscaped(text); }
std::string Expression(const std::string& element, const std::string& infix) {
  return ExpressionElement(element, infix);
}
void Write(const std::filesystem::path& path, const std::string& bytes) { WriteBytes(path.string(), bytes); }

// Name and mask become attributes and are escaped here, while the three expressions go through
// Expression. Empty defaults are passed on too; this helper does not leave their elements out
// itself.
std::string Text(const std::string& name, const std::string& content, const std::string& mask = "",
                 const std::string& tag = "", const std::string& visibility = "") {
  return "<Text Name=\"" + Escape(name) + "\" ContentTextMask=\"" + Escape(mask) + "\">\r\n" +
         Expression("Visibility_Condition", visibility) + Expression("Tag_Assignment", tag) +
         Expression("Content_Assignment", content) + "</Text>\r\n";
}

// Returns a complete list holding one constant, so two calls for the same work paper would give
// two lists.
std::string Constant(const std::string& name) {
  return "<Constants>\r\n<Constant Name=\"" + Escape(name) + "\"/>\r\n</Constants>\r\n";
}

// Only wraps: attributes and items go in verbatim, so the caller quotes and escapes them. Items
// may be empty, as for Secret.
std::string WorkPaper(const char* root, const char* kind, const std::string& attributes, const std::string& items) {
  return std::string(kDeclaration) + "<" + root + ">\r\n<" + kind + ">\r\n<Properties>\r\n<MainProperty " + attributes +
         ">\r\n" + items + "</MainProperty>\r\n</Properties>\r\n</" + kind + ">\r\n</" + root + ">\r\n";
}

// The name is written as an expression element, not as an attribute. The result is a closed list
// with a single hit; WriteTo relies on its one closing tag when it adds a second hit.
std::string Hit(int type, const std::string& name, const std::string& attributes, const std::string& expressions = "") {
  return "<HitNames>\r\n<HitName HitType=\"" + std::to_string(type) +
         "\" OverloadProperties=\"1\" UseIFSView=\"1\" UseIFSTargetEntity=\"1\" UseStoneOrTemplate=\"1\" " +
         attributes + ">\r\n" + Expression("HitName_Assignment", name) + expressions + "</HitName>\r\n</HitNames>\r\n";
}

}  // namespace

// Categories come in Id order and products by name, so Anvil precedes Hammer. The price 1.234,50
// shows the mask's grouping dot and decimal comma, and Empty shows that a category without
// products still gets its heading.
std::string SmallShopBytes() {
  return "<bold>Catalogue</bold><p><bold>Tools</bold><p>Anvil &lt;XL&gt;<tab>1.234,50 (sold out)<p>Hammer<tab>12,50<p>"
         "<bold>Garden &amp; Home</bold><p>Gie\xC3\x9F"
         "kanne<tab>0,99<p><bold>Empty</bold><p>";
}

std::string FillProject::WriteTo(const std::string& folder) const {
  const std::filesystem::path root(folder);
  // Has to run as well as the writes below: the project file names Shop.er and shop.db, which this
  // method does not write itself.
  ShopProject().WriteTo(folder);
  // File name and folder are expressions, which is why the default 'shop.txt' carries its own
  // single quotes.
  const std::string catalogue_hit =
      Hit(1, "Catalogue",
          "WorkPaperCopyType=\"2\" TargetForTemplate=\"" + std::to_string(template_target) +
              "\" SaveTemplateInFormat=\"" + std::to_string(save_format) + "\"",
          Expression("TemplateFile_Assignment", file_name) + Expression("TemplateFolder_Assignment", output_folder));
  // The reference $$Categories is the constant declared in the Catalogue template, and a changed
  // catalogue_markup needs it for the categories to have a place.
  const std::string category_hit =
      Hit(category_hit_type, category_hit_name,
          "WorkPaperCopyType=\"2\" WorkPaperProcessingMode=\"" + std::to_string(processing_mode) +
              "\" StoneOrTemplate=\"Catalogue\" "
              "StoneOrTemplateRef=\"$$Categories\" TargetForTemplate=\"1\"",
          Expression("Visibility_Condition", category_visibility));
  std::string category_hits = category_hit;
  if (with_password_stone) {
    // Goes in before the closing tag so that both hits share one list; appended at the end, it
    // would stand outside it.
    category_hits.insert(
        category_hits.find("</HitNames>"),
        "<HitName HitType=\"1\" OverloadProperties=\"1\" UseStoneOrTemplate=\"1\" StoneOrTemplate=\"Catalogue\">\r\n" +
            Expression("HitName_Assignment", "Secret") + "</HitName>\r\n");
  }
  // Used twice below, as the child connection of Catalogue and as the parent connection of
  // Categories, so both ends agree.
  const std::string connection =
      "<Connection Name=\"c1\" ParentTable=\"Catalogue\" ChildTable=\"Categories\" "
      "ParentType=\"3\"/>\r\n";
  // The outer table names are IFS nodes, the inner ones database tables. A category with Id 2 gets
  // the products whose CategoryId is 2.
  const std::string relation =
      "<Connection Name=\"c2\" ParentTable=\"Categories\" ChildTable=\"Products\" ParentType=\"3\">\r\n"
      "<AllRelationsToUse>\r\n<RelationToUse RelationName=\"CatProd\" ParentTable=\"Category\" "
      "ChildTable=\"Product\">\r\n<FieldInRelation ParentField=\"Id\" ChildField=\"CategoryId\" UseField=\"1\"/>\r\n"
      "</RelationToUse>\r\n</AllRelationsToUse>\r\n</Connection>\r\n";
  const std::string ifs =
      std::string(kDeclaration) +
      "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"Shop\" ERModelName=\"Shop\">\r\n" +
      kNodeUI + "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n" +
      "<Node Name=\"Catalogue\" Main=\"1\" ChildExecution=\"0\">\r\n<ConnectionsToChild>\r\n" + connection +
      "</ConnectionsToChild>\r\n" + catalogue_hit + kNodeUI + "</Node>\r\n" +
      "<Node Name=\"Categories\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Category\" "
      "SortField=\"Id\" ChildExecution=\"0\">\r\n<Connections>\r\n" +
      connection + "</Connections>\r\n<ConnectionsToChild>\r\n" +
      "<Connection Name=\"c2\" ParentTable=\"Categories\" ChildTable=\"Products\" ParentType=\"3\"/>\r\n"
      "</ConnectionsToChild>\r\n" +
      category_hits + kNodeUI + "</Node>\r\n" +
      "<Node Name=\"Products\" Main=\"0\" ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Product\" "
      "SortField=\"Name\">\r\n<Connections>\r\n" +
      relation + "</Connections>\r\n" +
      Hit(1, "Product",
          "WorkPaperCopyType=\"2\" WorkPaperProcessingMode=\"" + std::to_string(processing_mode) +
              "\" StoneOrTemplate=\"" + product_target + "\" StoneOrTemplateRef=\"$$Products\"") +
      kNodeUI + "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
  Write(root / "INFO/Shop.ifs", ifs);

  Write(root / "TEMPLATES/Catalogue.template",
        WorkPaper("Vexo-Layout-Template", "Template", "Name=\"Catalogue\" DataFormat=\"3\"", Constant("$$Categories")));
  Write(root / "TEMPLATES/Catalogue.vexotag", catalogue_markup);
  const std::string category_items =
      Constant("$$Products") + "<Texts>\r\n" + Text("$$CatName", "Name") + "</Texts>\r\n";
  // The items and the name Category are the same either way, so the hits need no change; folder,
  // element names and the project's file list differ.
  if (category_as_template) {
    Write(root / "TEMPLATES/Category.template",
          WorkPaper("Vexo-Layout-Template", "Template", "Name=\"Category\" DataFormat=\"3\"", category_items));
    Write(root / "TEMPLATES/Category.vexotag", "<bold>$$CatName</bold><p>$$Products");
  } else {
    Write(root / "STONES/Category.stone",
          WorkPaper("Vexo-Layout-Stone", "Stone", "Name=\"Category\" DataFormat=\"3\"", category_items));
    Write(root / "STONES/Category.vexotag", "<bold>$$CatName</bold><p>$$Products");
  }
  // The area name matches the #OUT# pair in the product markup, which encloses " (sold out)". A
  // product with Stock 0 shows that text, one with Stock 5 does not.
  const std::string product_items = "<Texts>\r\n" + Text("$$ProdName", "Name") +
                                    Text("$$Price", "Price", "#.##0,00", price_tag, price_visibility) +
                                    "</Texts>\r\n<Areas>\r\n<Area Name=\"#OUT#\">\r\n" +
                                    Expression("Visibility_Condition", "Stock == 0") + "</Area>\r\n</Areas>\r\n";
  // Tests key_file just as the markup below does, so $$Color is declared exactly when the markup
  // uses it. Stock is the value looked up in column Nr, and column Text supplies what is shown.
  const std::string product_keys =
      key_file.empty() ? std::string()
                       : "<Keys>\r\n<Key Name=\"$$Color\" TextTable=\"Farbe\" TextColumn=\"Text\">\r\n<KeyValues>\r\n"
                         "<KeyValue KeyColumn=\"Nr\">\r\n" +
                             Expression("KeyFieldValue_Assignment", "Stock") +
                             "</KeyValue>\r\n</KeyValues>\r\n</Key>\r\n</Keys>\r\n";
  Write(root / "STONES/Product.stone",
        WorkPaper("Vexo-Layout-Stone", "Stone", "Name=\"Product\" DataFormat=\"3\"", product_keys + product_items));
  Write(root / "STONES/Product.vexotag", key_file.empty()
                                             ? "$$ProdName<tab>$$Price#OUT# (sold out)#OUT#<p>"
                                             : "$$ProdName<tab>$$Color<tab>$$Price#OUT# (sold out)#OUT#<p>");
  // These entries must follow the files written above: Category is listed either here or among the
  // templates, never in both.
  std::string stones = "<Stone-File FileName=\"Product.stone\"/>\r\n";
  if (!category_as_template) stones += "<Stone-File FileName=\"Category.stone\"/>\r\n";
  if (with_password_stone) {
    Write(root / "STONES/Secret.stone",
          WorkPaper("Vexo-Layout-Stone", "Stone", "Name=\"Secret\" DataFormat=\"5\"", ""));
    // The literal is split after \x96 because the following f is a hex digit and would otherwise
    // be read as part of the escape.
    Write(root / "STONES/Secret.prop", std::string(kDeclaration) +
                                           "<PropStoneFile>\r\n<PropStone>\r\n<Properties PropGroup=\"110\">\r\n"
                                           "<Property InternalName=\"Kennwort zum \xC3\x96"
                                           "ffnen\" Property=\"121\" PropertyType=\"0\" "
                                           "ValueType=\"0\" ValueValue=\"\">\r\n" +
                                           Expression("PropStoneProperty_Assignment", "'geheim42'") +
                                           "</Property>\r\n</Properties>\r\n</PropStone>\r\n</PropStoneFile>\r\n");
    stones += "<Stone-File FileName=\"Secret.stone\"/>\r\n";
  }
  std::string templates = "<Template-File FileName=\"Catalogue.template\"/>\r\n";
  if (category_as_template) templates += "<Template-File FileName=\"Category.template\"/>\r\n";
  // Files are listed by bare name although they lie in INFO, STONES and TEMPLATES. Without a key
  // file the attribute stays, with an empty value.
  const std::string project =
      std::string(kDeclaration) + "<Vexo-Layout-Project ProjectName=\"Shop\" TranslateCodeFile=\"" + Escape(key_file) +
      "\">\r\n<DBDefinitions>\r\n"
      "<DBDefinition Name=\"ShopDB\" DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"shop.db\"/>\r\n"
      "</DBDefinitions>\r\n<ER-Files>\r\n<ER-File FileName=\"Shop.er\"/>\r\n</ER-Files>\r\n"
      "<IFS-Files>\r\n<IFS-File FileName=\"Shop.ifs\"/>\r\n</IFS-Files>\r\n<Stone-Files>\r\n" +
      stones + "</Stone-Files>\r\n<Template-Files>\r\n" + templates +
      "</Template-Files>\r\n<Python-Files>\r\n</Python-Files>\r\n</Vexo-Layout-Project>\r\n";
  Write(root / "Shop.vexoproj", project);
  return (root / "Shop.vexoproj").string();
}

}  // namespace vexo::test
