#pragma once

#include <string>

namespace vexo::test {

// The small shop of ShopProject with work papers: the IFS "Shop" runs the
// entity Catalogue once, Categories over Category by Id and Products over
// each category's products by name. Catalogue fills the template Catalogue
// "<bold>Catalogue</bold><p>$$Categories", Categories the stone (or
// template) Category "<bold>$$CatName</bold><p>$$Products", Products the
// stone Product "$$ProdName<tab>$$Price#OUT# (sold out)#OUT#<p>" with the
// mask #.##0,00 and the area #OUT# shown when Stock == 0.
struct FillProject {
  int template_target = 0;  // 0 file, 2 memory
  std::string file_name = "'shop.txt'";
  std::string output_folder = "'out'";
  // The format the catalogue is saved in (4 markup, 6 PDF, 3 RTF) and the
  // markup of its template.
  int save_format = 4;
  std::string catalogue_markup = "<bold>Catalogue</bold><p>$$Categories";
  // The Categories hit: its type (1 static, 10 dynamic) and name expression.
  int category_hit_type = 1;
  std::string category_hit_name = "Category";
  // Where the product stones go: the work paper of that name, or any.
  std::string product_target = "Category";
  // The processing mode of the category and product hits: 1 keeps them as
  // a tree of child work papers.
  int processing_mode = 0;
  // The visibility condition of the Categories hit.
  std::string category_visibility;
  // The tag and the visibility condition of each product's $$Price.
  std::string price_tag;
  std::string price_visibility;
  // Category as a template delivered by reference instead of a stone.
  bool category_as_template = false;
  // A property stone filled on each category, with its password property.
  bool with_password_stone = false;
  // The project's key file: with one, each product shows the text that the
  // key table "Farbe" gives for its Stock in "$$Color" after its name.
  std::string key_file;

  // Writes the folder and the database; returns the project file's path.
  std::string WriteTo(const std::string& folder) const;
};

// The bytes that the standard small shop gives.
[[nodiscard]] std::string SmallShopBytes();

}  // namespace vexo::test
