#pragma once

#include <string>

#include "shop_project.h"
#include "support/outside_tool.h"

namespace vexo::test {

// The small shop whose IFS writes the run's parameter Label into the
// description of every product dearer than the parameter MinPrice, through a
// database stone on the table itself: afterwards each description shows the
// value that the run read, and which rows hold it shows that MinPrice was
// read too (12 leaves the cheapest product alone).
inline ShopProject LabellingShop() {
  ShopProject shop;
  shop.main_global_table = true;
  shop.global_table_temporary = false;
  shop.product_condition = "Price > Params.MinPrice";
  const auto value = [](const char* infix) { return ExpressionElement("DBStoneValue_Assignment", infix); };
  shop.db_stones = {
      {"Label", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DBStoneFile>\r\n"
                            "<DBStone ERModel=\"Shop\" Table=\"Product\" ProcessingType=\"2\">\r\n"
                            "<Fields>\r\n<Field FieldName=\"Id\" FieldIsKey=\"1\" VariantType=\"3\">\r\n") +
                    value("Products.Id") +
                    "</Field>\r\n<Field FieldName=\"Description\" FieldIsKey=\"0\" VariantType=\"200\">\r\n" +
                    value("Params.Label") + "</Field>\r\n</Fields>\r\n</DBStone>\r\n</DBStoneFile>\r\n"}};
  shop.products_lists =
      "<HitNames>\r\n<HitName HitType=\"1\" OverloadProperties=\"1\" UseStoneOrTemplate=\"1\" "
      "StoneOrTemplate=\"Tmp\">\r\n" +
      ExpressionElement("HitName_Assignment", "Label") + "</HitName>\r\n</HitNames>\r\n";
  return shop;
}

// The descriptions of the three products, each as hexadecimal bytes so that
// every byte is judged.
inline std::string LabelledDescriptions(const std::string& database) {
  return RunTool("sqlite3", {database, "select Id, hex(Description) from Product order by Id"}).output;
}

// What LabelledDescriptions gives once the dearer two hold `label`.
inline std::string LabelledAs(const std::string& label) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string hex;
  for (const char c : label) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return "1|" + hex + "\n2|" + hex + "\n3|5A65686E204C69746572\n";  // "Zehn Liter" stays
}

}  // namespace vexo::test
