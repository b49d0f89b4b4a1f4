#include "model/ifs/hit_name.h"

#include "model/ifs/ifs_node.h"
#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kHitNameListener = 18;

}  // namespace

CHitName::CHitName(CModuleObject* module)
    : CTypedObject(ObjectType::kHitName),
      CIFSItem(IFSItemKind::kHitName, module),
      CRenameListener2(kHitNameListener),
      CRenameListener3(kHitNameListener),
      CRenameListener4(kHitNameListener),
      CRenameListener5(kHitNameListener) {}

CHitName::CHitName(const CHitName& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      CRenameListener5(other) {
  CopyFrom(&other);
}

CHitName::~CHitName() = default;

void CHitName::CopyFrom(const CHitName* source) {
  if (source == nullptr || source == this) return;
  owner_node_ = source->owner_node_;
  HitType = source->HitType;
  HitName.Assign(&source->HitName);
  OverloadProperties = source->OverloadProperties;
  OverloadPropertiesChanged = source->OverloadPropertiesChanged;
  Visibility.Assign(&source->Visibility);
  ifs_view_ = source->ifs_view_;
  ifs_target_entity_ = source->ifs_target_entity_;
  stone_or_template_ = source->stone_or_template_;
  stone_or_template_ref_ = source->stone_or_template_ref_;
  WorkPaperCopyType = source->WorkPaperCopyType;
  WorkPaperProcessingMode = source->WorkPaperProcessingMode;
  add_on_value_ = source->add_on_value_;
  TargetForTemplate = source->TargetForTemplate;
  SaveTemplateInFormat = source->SaveTemplateInFormat;
  TemplateFileIcon = source->TemplateFileIcon;
  TemplateFileShowName.Assign(&source->TemplateFileShowName);
  TemplateFile.Assign(&source->TemplateFile);
  TemplateFolder.Assign(&source->TemplateFolder);
  symbolic_db_name_ = source->symbolic_db_name_;
  TemplateDBName.Assign(&source->TemplateDBName);
}

CStringEx CHitName::GetNodeName() const { return owner_node_ == nullptr ? CStringEx() : owner_node_->GetName(); }

bool CHitName::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "HitName", *this); }

bool CHitName::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

}  // namespace vexo
