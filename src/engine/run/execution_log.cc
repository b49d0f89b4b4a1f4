#include "engine/run/execution_log.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

namespace {

// Writes elements one after the other in the form of the document `form`
// (one element a line, CR LF, no indentation), so that a large log never has
// to be whole in memory.
class LogStream {
 public:
  LogStream(ReplacementFile& file, const CXmlDocument& form) : file_(file), form_(form) {}

  void Open(const char* name, const std::vector<std::pair<const char*, std::string>>& attributes, bool empty) {
    line_.assign("<").append(name);
    for (const auto& [attribute, value] : attributes) {
      line_.append(" ").append(attribute).append("=").append(form_.QuotedAttribute(value.c_str()));
    }
    line_.append(empty ? "/>\r\n" : ">\r\n");
    file_.Write(line_);
  }
  void Close(const char* name) { file_.Write(std::string("</") + name + ">\r\n"); }
  void Text(std::string_view text) { file_.Write(text); }

 private:
  ReplacementFile& file_;
  const CXmlDocument& form_;
  std::string line_;
};

std::vector<std::pair<const char*, std::string>> MessageAttributes(const CLogMessageNode& node) {
  return {
      {"TypeOfMsg", std::to_string(node.type)},
      {"SourceOfMsg", std::to_string(node.source)},
      {"Module", node.module},
      {"Entity", node.entity},
      {"WorkPaper", node.work_paper},
      {"MsgKeyword", node.keyword},
      {"MsgText", node.text},
      {"MsgDescription", node.description},
      {"OutHit_X_Point", std::to_string(static_cast<int32_t>(node.identity))},
  };
}

// The children of `parent` as "OutEntry" elements, depth first, without
// recursion.
void StreamMessages(LogStream& stream, const CLogMessageNode& parent) {
  struct Frame {
    const CLogMessageNode* node;
    size_t next;
  };
  std::vector<Frame> frames{{&parent, 0}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.node->children().size()) {
      frames.pop_back();
      if (!frames.empty()) stream.Close("OutEntry");
      continue;
    }
    const CLogMessageNode& child = *frame.node->children()[frame.next++];
    const bool empty = child.children().empty();
    stream.Open("OutEntry", MessageAttributes(child), empty);
    if (!empty) frames.push_back({&child, 0});
  }
}

// The children of `root` as hit elements, realised ones first, as
// CHitEntry::WriteXML places them.
void StreamHits(LogStream& stream, const CHitEntry& root) {
  struct Frame {
    const CHitEntry* entry;
    size_t next;
    const char* name;
  };
  std::vector<Frame> frames{{&root, 0, nullptr}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const size_t realised = frame.entry->GetRealised().size();
    const size_t total = realised + frame.entry->GetNotRealised().size();
    if (frame.next == total) {
      const char* name = frame.name;
      frames.pop_back();
      if (!frames.empty()) stream.Close(name);
      continue;
    }
    const size_t index = frame.next++;
    const bool is_realised = index < realised;
    const CHitEntry& child =
        is_realised ? *frame.entry->GetRealised()[index] : *frame.entry->GetNotRealised()[index - realised];
    const char* name = is_realised ? CHitEntry::kRealisedElement : CHitEntry::kNotRealisedElement;
    const bool empty = child.GetRealised().empty() && child.GetNotRealised().empty();
    stream.Open(name, child.WrittenAttributes(), empty);
    if (!empty) frames.push_back({&child, 0, name});
  }
}

}  // namespace

bool CExecutionLog::WriteLogFile(CStringEx& path) const {
  if (collecting_ || log_path_.empty()) return false;
  path = log_path_;
  const std::string folder = FolderOf(log_path_);
  if (!folder.empty() && !CreateDirectoryPath(folder, true)) return false;
  CXmlDocument form;
  form.SetDocument(kLogTemplate);
  ReplacementFile file(log_path_);
  LogStream stream(file, form);
  stream.Text("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-LogFile>\r\n");
  const bool no_messages = root_.children().empty();
  stream.Open("OutMessages", {}, no_messages);
  StreamMessages(stream, root_);
  if (!no_messages) stream.Close("OutMessages");
  const bool no_hits = hit_root_.GetRealised().empty() && hit_root_.GetNotRealised().empty();
  stream.Open("HitMessages", {}, no_hits);
  StreamHits(stream, hit_root_);
  if (!no_hits) stream.Close("HitMessages");
  stream.Text("</Vexo-Layout-LogFile>\r\n");
  return file.Commit();
}

}  // namespace vexo::engine
