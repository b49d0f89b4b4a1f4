#include <array>
#include <span>

#include "engine/hits/hit_executor.h"
#include "engine/hits/hit_messages.h"
#include "engine/interpreter/ifs_interpreter.h"
#include "engine/run/data_pool.h"
#include "repository/db_stone.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_file.h"
#include "repository/work_paper_main_property.h"
#include "repository/work_paper_result_copies.h"
#include "workpaper/worker/format_worker.h"

namespace vexo::engine {

namespace {

constexpr int32_t kPropertyPlain = 1;
constexpr int32_t kPropertyFunction = 5;
constexpr int32_t kWorkerMode = 1;
constexpr const char* kNotValid = "Gültigkeit=’false’";

// The message sources of a field kind: its group, not valid, evaluation failed.
struct FieldSources {
  int32_t group;
  int32_t not_valid;
  int32_t failed;
};
constexpr FieldSources kTextSources{22, 23, 24};
constexpr FieldSources kKeySources{25, 26, 27};
constexpr FieldSources kLinkSources{28, 29, 30};
constexpr FieldSources kGraphicSources{31, 32, 33};
constexpr FieldSources kAreaSources{34, 35, 36};

// Property codes whose values are secrets: passwords and keys. Their values
// and expressions never reach a message.
constexpr std::array<int32_t, 11> kSecretProperties{121, 122, 231, 232, 339, 340, 444, 555, 668, 888, 1213};

bool IsSecretProperty(int32_t code) {
  for (int32_t secret : kSecretProperties) {
    if (secret == code) return true;
  }
  return false;
}

constexpr const char* kMasked = "*****";

// The message handles of the field group just opened.
struct GroupHandles {
  uint32_t handle = 0;
  CLogMessageNode* node = nullptr;
};

GroupHandles LastHandles(CDataPool& pool) { return {pool.GetLastHandle(), pool.GetLastNode()}; }

}  // namespace

bool CHitExecutor::EvaluateInGroup(const char* keyword, const CExpression& expression, CTypedValue& value,
                                   bool& failed) {
  CMessageGroup group(true, 3, kSourceFieldStep, keyword, expression.text(), "", MessagePool(pool()));
  interpreter_.evaluation_ = {};
  if (interpreter_.EvaluateValue(expression, value)) return true;
  failed = true;
  return false;
}

bool CHitExecutor::FillWorkPaper(int32_t index) {
  if (mode_ == HitMode::kInactive || worker_ == nullptr) return true;
  if (template_file_ == nullptr && stone_file_ == nullptr) return true;
  CStringEx keyword;
  keyword.Format("Treffer(%ld)", static_cast<long>(index + 1));
  CMessageGroup hit_group(true, 3, kSourceHit, keyword, entry_.WPName, "", MessagePool(pool()));
  hit_handle_ = pool().KeepsMessages() ? pool().GetLastHandle() : 0;
  hit_node_ = pool().KeepsMessages() ? pool().GetLastNode() : nullptr;
  entry_.ListenerHandle = static_cast<int32_t>(hit_handle_);
  entry_.OutHit_X_Point = hit_node_.get() != nullptr ? static_cast<int32_t>(hit_node_.get()->identity) : 0;
  CMessageGroup fields(true, 3, kSourceFields, "Felder", "", "", MessagePool(pool()));
  CWorkPaperMainProperty* property = MainProperty();
  if (property == nullptr) {
    interpreter_.AddMessage(1, kSourceWorkPaper, 0, "Feldeinfügeoperation",
                            template_file_ != nullptr ? "Die Eigenschaften wurden in Vorlage nicht gefunden."
                                                      : "Die Eigenschaften wurden im Baustein nicht gefunden.",
                            "");
    return false;
  }
  const CWorkPaperMainProperty* template_property = template_file_ != nullptr ? property : nullptr;
  const CWorkPaperMainProperty* stone_property = template_file_ != nullptr ? nullptr : property;
  for (const auto& constant : property->constants) {
    CWorkPaperConstantCopy copy;
    copy.CopyFrom(constant.get());
    worker_->AddConstant(&copy);
  }
  for (const auto& area : property->areas) EvaluateAreaValidity(*area);
  for (const auto& link : property->links) ProcessLinkField(*link, template_property, stone_property);
  for (const auto& key : property->keys) ProcessKeyField(*key, template_property, stone_property);
  for (const auto& text : property->texts) ProcessTextField(*text, template_property, stone_property);
  for (const auto& graphic : property->graphics) ProcessGraphicField(*graphic, template_property, stone_property);
  for (const auto& area : property->areas) ProcessArea(*area);
  if (stone_file_ != nullptr) {
    if (property->DataFormat == static_cast<int32_t>(DataFormatCode::kDatabase)) FillDBStoneContent();
    if (property->DataFormat == static_cast<int32_t>(DataFormatCode::kProperty)) FillPropStoneContent();
  }
  return true;
}

bool CHitExecutor::FindRemovedArea(const CStringEx& field, const CWorkPaperMainProperty* template_property,
                                   const CWorkPaperMainProperty* stone_property, CStringEx& area_name) const {
  if (!loaded_ || worker_ == nullptr) return false;
  for (const CWorkPaperMainProperty* property : {template_property, stone_property}) {
    if (property == nullptr) continue;
    for (const auto& area : property->areas) {
      if (area->visible) continue;
      if (worker_->IsFieldInArea(area->Name, field)) {
        area_name = area->Name;
        return true;
      }
    }
  }
  return false;
}

bool CHitExecutor::InRemovedArea(const CStringEx& field, const CWorkPaperMainProperty* template_property,
                                 const CWorkPaperMainProperty* stone_property, uint32_t handle, CLogMessageNode* node) {
  CStringEx area;
  if (!FindRemovedArea(field, template_property, stone_property, area)) return false;
  CStringEx shown;
  shown.Format("Feld wegen Bereich '%s' nicht ausgewertet.", area.c_str());
  pool().SetMessageTexts(handle, node, shown, "");
  return true;
}

bool CHitExecutor::EvaluateFieldValidity(const CExpression& visibility, VisibilityValues* recorded, uint32_t handle,
                                         CLogMessageNode* node, int32_t not_valid_source, bool& failed) {
  CMessageGroup validity(true, 3, kSourceFieldStep, "Gültigkeit", "", "", MessagePool(pool()));
  interpreter_.evaluation_ = {};
  if (recorded != nullptr) {
    // The worker decides later from the recorded values.
    if (interpreter_.EvaluateCheck(visibility, recorded)) {
      interpreter_.SetCurrentMessageText("Wird in FormatWorker ausgewertet - " + visibility.text());
    } else {
      failed = true;
      interpreter_.SetCurrentMessageText(visibility.text());
    }
    return true;
  }
  bool valid = false;
  if (!interpreter_.EvaluateCondition(visibility, valid)) {
    valid = false;
    failed = true;
  }
  interpreter_.SetCurrentMessageText(visibility.text());
  if (!valid) pool().SetMessageSource(handle, node, not_valid_source);
  return valid;
}

bool CHitExecutor::EvaluateAreaValidity(CWorkPaperArea& area) {
  CMessageGroup group(true, 3, kAreaSources.group, area.Name, "", "", MessagePool(pool()));
  const GroupHandles handles = LastHandles(pool());
  bool failed = false;
  {
    CMessageGroup validity(true, 3, kSourceFieldStep, "Gültigkeit", "", "", MessagePool(pool()));
    interpreter_.evaluation_ = {};
    if (worker_ != nullptr && processing_mode_ == kWorkerMode) {
      area.visible = true;
      area.visibility_values.clear();
      if (interpreter_.EvaluateCheck(area.visibility, &area.visibility_values)) {
        interpreter_.SetCurrentMessageText("Wird in FormatWorker ausgewertet - " + area.visibility.text());
      } else {
        failed = true;
        interpreter_.SetCurrentMessageText(area.visibility.text());
      }
    } else {
      bool valid = false;
      if (!interpreter_.EvaluateCondition(area.visibility, valid)) {
        valid = false;
        failed = true;
      }
      interpreter_.SetCurrentMessageText(area.visibility.text());
      area.visible = valid;
      pool().SetMessageTexts(handles.handle, handles.node, valid ? "Gültigkeit='true'" : "Gültigkeit='false'", "");
      if (!valid) pool().SetMessageSource(handles.handle, handles.node, kAreaSources.not_valid);
    }
  }
  if (failed) pool().SetMessageSource(handles.handle, handles.node, kAreaSources.failed);
  return true;
}

bool CHitExecutor::ProcessArea(CWorkPaperArea& area) {
  CMessageGroup group(true, 3, kAreaSources.group, area.Name, "", "", MessagePool(pool()));
  if (worker_ != nullptr && processing_mode_ == kWorkerMode) {
    CWorkPaperAreaCopy copy;
    copy.CopyAreaFrom(&area);
    copy.values = area.visibility_values;
    worker_->AddArea(&copy);
    return true;
  }
  return ReplaceAreaField(area.Name, !area.visible);
}

bool CHitExecutor::ProcessTextField(const CWorkPaperText& text, const CWorkPaperMainProperty* template_property,
                                    const CWorkPaperMainProperty* stone_property) {
  CMessageGroup group(true, 3, kTextSources.group, text.Name, "", "", MessagePool(pool()));
  const GroupHandles handles = LastHandles(pool());
  if (InRemovedArea(text.Name, template_property, stone_property, handles.handle, handles.node)) return true;
  const bool worker_mode = processing_mode_ == kWorkerMode && !text.tag.text().empty();
  bool failed = false;
  VisibilityValues recorded;
  const bool valid = EvaluateFieldValidity(text.visibility, worker_mode ? &recorded : nullptr, handles.handle,
                                           handles.node, kTextSources.not_valid, failed);
  CStringEx content;
  bool replaced = true;
  if (valid) {
    CTypedValue value;
    EvaluateInGroup("Inhalt", text.content, value, failed);
    const CStringEx& mask = text.ContentTextMask;
    const int fields = mask.CountTokens('|');
    content = value.FormatWithPattern(fields < 2 ? std::string_view(mask) : std::string_view(mask.GetToken('|', 0)));
    for (int i = 3; i <= fields; i += 2) content.Replace(mask.GetToken('|', i - 2), mask.GetToken('|', i - 1));
    pool().SetMessageTexts(handles.handle, handles.node, "Inhalt='" + content + "'", "");
    CTypedValue tag;
    EvaluateInGroup("Tag", text.tag, tag, failed);
    if (worker_mode) {
      CWorkPaperTextCopy copy;
      copy.CopyTextFrom(&text);
      copy.values = recorded;
      copy.ContentTextResult = content;
      copy.TagPropertyResult = tag.GetText();
      worker_->AddText(&copy);
    } else {
      replaced = ReplaceTextField(text.Name, content);
    }
  } else if (!worker_mode) {
    pool().SetMessageTexts(handles.handle, handles.node, kNotValid, "");
    replaced = ReplaceTextField(text.Name, content);
  }
  if (failed) pool().SetMessageSource(handles.handle, handles.node, kTextSources.failed);
  return replaced;
}

bool CHitExecutor::ProcessKeyField(const CWorkPaperKey& key, const CWorkPaperMainProperty* template_property,
                                   const CWorkPaperMainProperty* stone_property) {
  CMessageGroup group(true, 3, kKeySources.group, key.Name, "", "", MessagePool(pool()));
  const GroupHandles handles = LastHandles(pool());
  if (InRemovedArea(key.Name, template_property, stone_property, handles.handle, handles.node)) return true;
  const bool worker_mode = processing_mode_ == kWorkerMode && !key.tag.text().empty();
  bool failed = false;
  VisibilityValues recorded;
  const bool valid = EvaluateFieldValidity(key.visibility, worker_mode ? &recorded : nullptr, handles.handle,
                                           handles.node, kKeySources.not_valid, failed);
  CStringEx result;
  bool replaced = true;
  if (valid) {
    {
      // The key values, in stored order, ask the project's key-mapping table.
      CMessageGroup lookup(true, 3, kSourceFieldStep, "Schlüssel", "", "", MessagePool(pool()));
      std::vector<CKeyValuePair> pairs;
      for (const auto& key_value : key.key_values) {
        CTypedValue value;
        interpreter_.evaluation_ = {};
        if (!interpreter_.EvaluateValue(key_value->value, value)) {
          failed = true;
          continue;
        }
        pairs.push_back({key_value->KeyColumn, value});
      }
      CTypedValue found;
      if (pool().KeyMapping().Lookup(key.TextTable, key.TextColumn, pairs, found)) {
        result = found.GetText();
        interpreter_.SetCurrentMessageText("Wert='" + result + "'");
      } else {
        failed = true;
        CStringEx listed;
        for (const CKeyValuePair& pair : pairs) {
          if (!listed.empty()) listed += ", ";
          listed += "Zugriffswert='" + pair.value.GetText() + "'";
        }
        interpreter_.SetCurrentMessageText(listed);
      }
    }
    pool().SetMessageTexts(handles.handle, handles.node, "Schlüssel='" + result + "'", "");
    CTypedValue tag;
    EvaluateInGroup("Tag", key.tag, tag, failed);
    if (worker_mode) {
      CWorkPaperKeyCopy copy;
      copy.CopyKeyFrom(&key);
      copy.values = recorded;
      copy.KeyResult = result;
      copy.TagPropertyResult = tag.GetText();
      worker_->AddKey(&copy);
    } else {
      replaced = ReplaceTextField(key.Name, result);
    }
  } else if (!worker_mode) {
    pool().SetMessageTexts(handles.handle, handles.node, kNotValid, "");
    replaced = ReplaceTextField(key.Name, result);
  }
  if (failed) pool().SetMessageSource(handles.handle, handles.node, kKeySources.failed);
  return replaced;
}

bool CHitExecutor::ProcessLinkField(const CWorkPaperLink& link, const CWorkPaperMainProperty* template_property,
                                    const CWorkPaperMainProperty* stone_property) {
  CMessageGroup group(true, 3, kLinkSources.group, link.Name, "", "", MessagePool(pool()));
  const GroupHandles handles = LastHandles(pool());
  if (InRemovedArea(link.Name, template_property, stone_property, handles.handle, handles.node)) return true;
  bool failed = false;
  const bool valid =
      EvaluateFieldValidity(link.visibility, nullptr, handles.handle, handles.node, kLinkSources.not_valid, failed);
  bool replaced = true;
  if (valid) {
    CTypedValue address;
    CTypedValue quick_info;
    EvaluateInGroup("Addresse", link.address, address, failed);
    EvaluateInGroup("QuickInfo", link.quick_info, quick_info, failed);
    pool().SetMessageTexts(handles.handle, handles.node,
                           "Addresse='" + address.GetText() + "', QuickInfo='" + quick_info.GetText() + "'", "");
    replaced = ReplaceLinkField(link.Name);
  } else {
    pool().SetMessageTexts(handles.handle, handles.node, kNotValid, "");
    replaced = ReplaceTextField(link.Name, "");
  }
  if (failed) pool().SetMessageSource(handles.handle, handles.node, kLinkSources.failed);
  return replaced;
}

bool CHitExecutor::ProcessGraphicField(const CWorkPaperGraphic& graphic,
                                       const CWorkPaperMainProperty* template_property,
                                       const CWorkPaperMainProperty* stone_property) {
  CMessageGroup group(true, 3, kGraphicSources.group, graphic.Name, "", "", MessagePool(pool()));
  const GroupHandles handles = LastHandles(pool());
  if (InRemovedArea(graphic.Name, template_property, stone_property, handles.handle, handles.node)) return true;
  bool failed = false;
  const bool valid = EvaluateFieldValidity(graphic.visibility, nullptr, handles.handle, handles.node,
                                           kGraphicSources.not_valid, failed);
  bool replaced = true;
  if (valid) {
    CTypedValue picture;
    CTypedValue quick_info;
    EvaluateInGroup("lok. Bilddatei", graphic.pic_file_name, picture, failed);
    EvaluateInGroup("QuickInfo", graphic.quick_info, quick_info, failed);
    pool().SetMessageTexts(handles.handle, handles.node,
                           "lok. Bilddatei='" + picture.GetText() + "',  QuickInfo='" + quick_info.GetText() + "'", "");
    if (!graphic.tag.text().empty()) {
      CTypedValue tag;
      {
        CMessageGroup tag_group(true, 3, kSourceFieldStep, "Tag", "", "", MessagePool(pool()));
        interpreter_.evaluation_ = {};
        if (!interpreter_.EvaluateValue(graphic.tag, tag)) failed = true;
        interpreter_.SetCurrentMessageText(graphic.tag.text() + ", Tag='" + tag.GetText() + "'");
      }
      replaced = ReplaceTextField(graphic.Name, tag.GetText());
    } else {
      replaced = ReplaceGraphicField(graphic.Name);
    }
  } else {
    pool().SetMessageTexts(handles.handle, handles.node, kNotValid, "");
    replaced = ReplaceTextField(graphic.Name, "");
  }
  if (failed) pool().SetMessageSource(handles.handle, handles.node, kGraphicSources.failed);
  return replaced;
}

bool CHitExecutor::ReplaceTextField(const CStringEx& token, const CStringEx& value) {
  if (!loaded_ || worker_ == nullptr) {
    Message(2, "Feldzuweisung", "Feldersetzung ist verlangt, aber Arbeitsblatt ist nicht geladen.");
    return false;
  }
  return Guarded("Textfeldersetzung", [&] {
    if (worker_->ReplaceTextField(token, value)) return true;
    CStringEx text;
    text.Format("Das zu ersetzende Feld '%s' wurde im Arbeitsblatt nicht gefunden.", token.c_str());
    Message(2, "Feldzuweisung", text);
    return false;
  });
}

bool CHitExecutor::ReplaceAreaField(const CStringEx& name, bool remove) {
  if (!loaded_ || worker_ == nullptr) {
    Message(2, "Bereichverarbeitung", "Bereichverarbeitung ist verlangt, aber Arbeitsblatt ist nicht geladen.");
    return false;
  }
  return Guarded("Textfeldersetzung", [&] {
    if (worker_->ReplaceAreaField(name, remove)) return true;
    CStringEx text;
    text.Format("Das zu verarbeitende Bereich '%s' wurde im Arbeitsblatt nicht gefunden.", name.c_str());
    Message(2, "Bereichverarbeitung", text);
    return false;
  });
}

bool CHitExecutor::ReplaceLinkField(const CStringEx& name) {
  if (!loaded_ || worker_ == nullptr) {
    Message(2, "Feldzuweisung", "Feldersetzung ist verlangt, aber Arbeitsblatt ist nicht geladen.");
    return false;
  }
  return Guarded("Textfeldersetzung", [&] {
    if (worker_->ReplaceLinkField()) return true;
    CStringEx text;
    text.Format("Das zu ersetzende Feld '%s' wurde im Arbeitsblatt nicht gefunden!", name.c_str());
    Message(2, "Feldzuweisung", text);
    return false;
  });
}

bool CHitExecutor::ReplaceGraphicField(const CStringEx& name) {
  if (!loaded_ || worker_ == nullptr) {
    Message(2, "Feldzuweisung", "Feldersetzung ist verlangt, aber Arbeitsblatt ist nicht geladen.");
    return false;
  }
  return Guarded("ReplaceGraphicField", [&] {
    if (worker_->ReplaceGraphicField()) return true;
    CStringEx text;
    text.Format("Das zu ersetzende Feld '%s' wurde im Arbeitsblatt nicht gefunden!", name.c_str());
    Message(2, "Feldzuweisung", text);
    return false;
  });
}

bool CHitExecutor::FillDBStoneContent() {
  CDBStone stone(&stone_file_->GetModule());
  stone.LoadFromString(worker_->GetData());
  for (size_t i = 0; i < stone.GetFieldCount(); ++i) {
    CDBStoneField* field = stone.GetField(i);
    CMessageGroup group(true, 3, kSourceFieldStep, field->GetFieldName(), "", "", MessagePool(pool()));
    CTypedValue value;
    interpreter_.evaluation_ = {};
    if (interpreter_.EvaluateValue(field->expression, value)) {
      interpreter_.SetCurrentMessageText(ValueText(value.GetText()));
      field->SetValue(value);
      field->SetAssigned(true);
    } else {
      interpreter_.SetCurrentMessageText(ValueText(field->expression.text()));
      field->expression.Clear();
      // A record with a stale or empty value is never written.
      naming_failed_ = true;
    }
  }
  std::string text;
  stone.SaveToString(text);
  worker_->SetData(text);
  return true;
}

bool CHitExecutor::FillPropStoneContent() {
  CPropStoneFile file(&stone_file_->GetModule());
  file.LoadFromString(worker_->GetData());
  CPropStone& stone = file.GetStone();
  const std::span<CPropStoneProperty> properties = stone.properties();
  for (size_t i = 0; i < properties.size(); ++i) {
    CPropStoneProperty& property = properties[i];
    if (property.PropertyType == kPropertyPlain) continue;
    if (property.PropertyType == kPropertyFunction) {
      stone.ApplyPropertyFunction(i);
      continue;
    }
    CMessageGroup group(true, 3, kSourceFieldStep, property.InternalName, "", "", MessagePool(pool()));
    const bool secret = IsSecretProperty(property.Property);
    CTypedValue value;
    interpreter_.evaluation_ = {};
    if (interpreter_.EvaluateValue(property.expression, value)) {
      interpreter_.SetCurrentMessageText(ValueText(secret ? CStringEx(kMasked) : value.GetText()));
      property.SetValue(value);
    } else {
      interpreter_.SetCurrentMessageText(ValueText(secret ? CStringEx(kMasked) : property.expression.text()));
      property.SetValue(CTypedValue());
    }
  }
  std::string text;
  file.SaveToString(text);
  worker_->SetData(text);
  return true;
}

}  // namespace vexo::engine
