#include "counter_project.h"

#include <filesystem>

#include "shop_project.h"

namespace vexo::test {

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr const char* kNodeUI = "<NodeUI X=\"10\" Y=\"10\" CX=\"100\" CY=\"80\"/>\r\n";

std::string WorkPaper(const char* root, const char* kind, const std::string& attributes, const std::string& items) {
  return std::string(kDeclaration) + "<" + root + ">\r\n<" + kind + ">\r\n<Properties>\r\n<MainProperty " + attributes +
         ">\r\n" + items + "</MainProperty>\r\n</Properties>\r\n</" + kind + ">\r\n</" + root + ">\r\n";
}

std::string Hit(const std::string& name, const std::string& attributes) {
  return "<HitNames>\r\n<HitName HitType=\"1\" OverloadProperties=\"1\" UseIFSView=\"1\" UseIFSTargetEntity=\"1\" "
         "UseStoneOrTemplate=\"1\" " +
         attributes + ">\r\n" + ExpressionElement("HitName_Assignment", name) + "</HitName>\r\n</HitNames>\r\n";
}

}  // namespace

std::string CounterProject::WriteTo(const std::string& folder) const {
  const std::filesystem::path root(folder);
  const std::string assignments = assign_target.empty()
                                      ? std::string()
                                      : "<Assignments>\r\n<Assignment Name=\"a1\">\r\n" +
                                            ExpressionElement("Assignment_Assignment", assign_validity) +
                                            ExpressionElement("AssignField_Assignment", assign_target) +
                                            ExpressionElement("AssignValue_Assignment", assign_value) +
                                            "</Assignment>\r\n</Assignments>\r\n";
  const std::string ifs =
      std::string(kDeclaration) +
      "<Vexo-Layout-IFS>\r\n<IFS-Entity>\r\n<Properties>\r\n<MainProperty Name=\"Count\">\r\n" + kNodeUI +
      "</MainProperty>\r\n</Properties>\r\n<Nodes>\r\n<Node Name=\"Main\" Main=\"1\" ChildExecution=\"0\">\r\n"
      "<ConnectionsToChild>\r\n<Connection Name=\"c1\" ParentTable=\"Main\" ChildTable=\"X\" ParentType=\"3\"/>\r\n"
      "</ConnectionsToChild>\r\n" +
      Hit("Out", "WorkPaperCopyType=\"2\" TargetForTemplate=\"2\" SaveTemplateInFormat=\"4\"") + kNodeUI +
      "</Node>\r\n<Node Name=\"X\" Main=\"0\">\r\n<Connections>\r\n"
      "<Connection Name=\"c1\" ParentTable=\"Main\" ChildTable=\"X\" ParentType=\"3\"/>\r\n</Connections>\r\n" +
      Hit("C",
          "WorkPaperCopyType=\"4\" StoneOrTemplate=\"Out\" StoneOrTemplateRef=\"$$Items\" TargetForTemplate=\"1\"") +
      assignments + kNodeUI + "</Node>\r\n</Nodes>\r\n</IFS-Entity>\r\n</Vexo-Layout-IFS>\r\n";
  WriteBytes((root / "INFO/Count.ifs").string(), ifs);
  WriteBytes((root / "TEMPLATES/Out.template").string(),
             WorkPaper("Vexo-Layout-Template", "Template", "Name=\"Out\" DataFormat=\"3\"",
                       "<Constants>\r\n<Constant Name=\"$$Items\"/>\r\n</Constants>\r\n"));
  WriteBytes((root / "TEMPLATES/Out.vexotag").string(), "$$Items");
  WriteBytes((root / "STONES/C.stone").string(),
             WorkPaper("Vexo-Layout-Stone", "Stone", "Name=\"C\" DataFormat=\"3\"",
                       "<Texts>\r\n<Text Name=\"$$C\" ContentTextMask=\"\">\r\n" +
                           ExpressionElement("Content_Assignment", stone_text) + "</Text>\r\n</Texts>\r\n"));
  WriteBytes((root / "STONES/C.vexotag").string(), "$$C,");
  const std::string project =
      std::string(kDeclaration) +
      "<Vexo-Layout-Project ProjectName=\"Count\">\r\n<IFS-Files>\r\n<IFS-File FileName=\"Count.ifs\"/>\r\n"
      "</IFS-Files>\r\n<Stone-Files>\r\n<Stone-File FileName=\"C.stone\"/>\r\n</Stone-Files>\r\n<Template-Files>\r\n"
      "<Template-File FileName=\"Out.template\"/>\r\n</Template-Files>\r\n</Vexo-Layout-Project>\r\n";
  WriteBytes((root / "Count.vexoproj").string(), project);
  return (root / "Count.vexoproj").string();
}

}  // namespace vexo::test
