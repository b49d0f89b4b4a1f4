#include "engine/run/execution_log.h"

#include <string>
#include <utility>

#include "foundation/xml_document.h"
#include "platform/os/file_system.h"
#include "platform/os/replace_file.h"

namespace vexo::engine {

namespace {

constexpr const char* kLogTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-LogFile></Vexo-Layout-LogFile>\r\n";

// The folder part of a stored path: up to its last "/" or "\".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

CLogMessageNode::CLogMessageNode(const COutEntry& entry, uint32_t identity)
    : type(entry.type),
      source(entry.source),
      identity(identity),
      module(entry.module),
      entity(entry.entity),
      work_paper(entry.work_paper),
      keyword(entry.keyword),
      text(entry.text),
      description(entry.description) {}

CLogMessageNode* CLogMessageNode::AddChild(std::unique_ptr<CLogMessageNode> child) {
  children_.push_back(std::move(child));
  return children_.back().get();
}

CExecutionLog::CExecutionLog() : hit_root_("ROOT") {}

CLogMessageNode* CExecutionLog::AddMessage(CLogMessageNode* parent, const COutEntry& entry) {
  if (!Keeping()) return nullptr;
  CLogMessageNode* owner = parent != nullptr ? parent : &root_;
  return owner->AddChild(std::make_unique<CLogMessageNode>(entry, next_identity_++));
}

bool CExecutionLog::SetMessageSource(CLogMessageNode* node, int32_t source) {
  if (!Keeping() || node == nullptr) return false;
  node->source = source;
  return true;
}

bool CExecutionLog::SetMessageTexts(CLogMessageNode* node, const CStringEx& text, const CStringEx& description) {
  if (!Keeping() || node == nullptr) return false;
  node->text = text;
  node->description = description;
  return true;
}

bool CExecutionLog::AppendMessageText(CLogMessageNode* node, const CStringEx& text) {
  if (!Keeping() || node == nullptr) return false;
  node->text += text;
  return true;
}

bool CExecutionLog::AddHit(const CHitEntry& hit, bool realised) {
  if (!Keeping()) return false;
  return realised ? hit_root_.AddRealised(hit) : hit_root_.AddNotRealised(hit);
}

void CExecutionLog::BeginCollecting() {
  collecting_ = true;
  Clear();
}

bool CExecutionLog::EndCollecting() {
  const bool was = collecting_;
  collecting_ = false;
  return was;
}

void CExecutionLog::Clear() {
  root_.ClearChildren();
  hit_root_.ClearChildren();
  next_identity_ = 1;
}

void CExecutionLog::WriteNode(CXmlDocument& document, const CLogMessageNode& node) {
  for (const auto& child : node.children()) {
    document.AddChildElement("OutEntry", nullptr);
    document.EnterElement();
    document.SetAttribute("TypeOfMsg", child->type);
    document.SetAttribute("SourceOfMsg", child->source);
    document.SetAttribute("Module", child->module.c_str());
    document.SetAttribute("Entity", child->entity.c_str());
    document.SetAttribute("WorkPaper", child->work_paper.c_str());
    document.SetAttribute("MsgKeyword", child->keyword.c_str());
    document.SetAttribute("MsgText", child->text.c_str());
    document.SetAttribute("MsgDescription", child->description.c_str());
    document.SetAttribute("OutHit_X_Point", static_cast<int32_t>(child->identity));
    WriteNode(document, *child);
    document.LeaveElement();
  }
}

std::string CExecutionLog::BuildLogText() const {
  CXmlDocument document;
  document.SetDocument(kLogTemplate);
  if (document.FindElement("Vexo-Layout-LogFile")) {
    document.AddChildElement("OutMessages", nullptr);
    document.EnterElement();
    WriteNode(document, root_);
    document.LeaveElement();
    document.AddChildElement("HitMessages", nullptr);
    document.EnterElement();
    hit_root_.WriteXML(document, true);
    document.LeaveElement();
  }
  return document.text();
}

bool CExecutionLog::WriteLogFile(CStringEx& path) const {
  if (collecting_ || log_path_.empty()) return false;
  path = log_path_;
  const std::string folder = FolderOf(log_path_);
  if (!folder.empty() && !CreateDirectoryPath(folder, true)) return false;
  return ReplaceFile(log_path_, BuildLogText());
}

}  // namespace vexo::engine
