// run-ifs PROJECT IFS [--parameters TEXT] [--log FILE]
//
// Runs one IFS of a project. Exits 0 on success (warnings allowed), 1 on
// failure with the reason on standard error: the run failed, it counted
// errors, or the log could not be written; 2 on bad usage. Each error and
// warning of the run is printed on standard error too.

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/converter_factories.h"
#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "workpaper/worker/template_result_sink.h"

namespace {

// Keeps the errors and warnings of the run, with the texts that they end
// with, and the run's closing message, which counts them.
class ReportListener final : public vexo::engine::CExecutionListener {
 public:
  bool OnRunStart() override { return true; }
  uint32_t OnMessage(uint32_t, const vexo::COutEntry& entry) override {
    const uint32_t handle = ++last_handle_;
    closing_ = entry.text;
    if (entry.type == 1) ++counted_errors_;
    if (entry.type == 0 || entry.type == 1 || entry.type == 2) {
      kept_by_handle_[handle] = reports_.size();
      reports_.push_back(entry);
    }
    return handle;
  }
  bool SetMessageSource(uint32_t, int32_t) override { return true; }
  bool SetMessageTexts(uint32_t handle, const vexo::CStringEx& text, const vexo::CStringEx& description) override {
    if (handle == last_handle_) closing_ = text;
    if (vexo::COutEntry* entry = Kept(handle)) {
      entry->text = text;
      entry->description = description;
    }
    return true;
  }
  bool AppendMessageText(uint32_t handle, const vexo::CStringEx& text) override {
    if (handle == last_handle_) closing_ += text;
    if (vexo::COutEntry* entry = Kept(handle)) entry->text += text;
    return true;
  }
  bool OnHit(const vexo::CHitEntry&, bool) override { return true; }
  bool OnResultFile(const vexo::CStringEx&, const vexo::CGeneratedFileInfo& info) override {
    if (info.file_type == kLogFileType && info.saved_in_format == kLogFileFormat) log_written_ = true;
    return true;
  }
  void OnIFSStart(const vexo::CStringEx&) override {}
  void OnIFSEnd(const vexo::CStringEx&) override {}
  void PushProgressRange(int32_t) override {}
  void PopProgressRange() override {}
  void StepProgress() override {}
  void OnProgressStatus(uint32_t, uint32_t, const vexo::CStringEx&, const vexo::CStringEx&,
                        const vexo::CStringEx&) override {}

  // One line for each error and warning, in the order of the run.
  void PrintReports() const {
    for (const vexo::COutEntry& entry : reports_) {
      std::string line = (entry.type == 2 ? "warning: " : "error: ") + entry.keyword + ": " + entry.text;
      if (!entry.description.empty() && entry.description != entry.text) line += " (" + entry.description + ")";
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  [[nodiscard]] bool HasReports() const { return !reports_.empty(); }
  // The errors that the run's closing line counts.
  [[nodiscard]] int32_t CountedErrors() const { return counted_errors_; }
  [[nodiscard]] bool LogWritten() const { return log_written_; }
  [[nodiscard]] const std::string& ClosingText() const { return closing_; }

 private:
  vexo::COutEntry* Kept(uint32_t handle) {
    const auto found = kept_by_handle_.find(handle);
    return found != kept_by_handle_.end() ? &reports_[found->second] : nullptr;
  }

  // The format and file type under which the engine reports its log file.
  static constexpr int32_t kLogFileFormat = 15;
  static constexpr int32_t kLogFileType = 2;

  uint32_t last_handle_ = 0;
  int32_t counted_errors_ = 0;
  bool log_written_ = false;
  std::vector<vexo::COutEntry> reports_;
  std::unordered_map<uint32_t, size_t> kept_by_handle_;
  std::string closing_;
};

// Work papers kept in memory go to standard output, one after the other.
class StandardOutputSink final : public vexo::CTemplateResultSink {
 public:
  bool OnTemplateResult(const std::string&, const std::string& content) override {
    return std::fwrite(content.data(), 1, content.size(), stdout) == content.size();
  }
};

int Usage() {
  std::fputs("usage: run-ifs PROJECT IFS [--parameters TEXT] [--log FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string project = argv[1];
  const std::string ifs = argv[2];
  std::string parameters;
  std::string log;
  for (int i = 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--parameters") {
      parameters = argv[i + 1];
    } else if (option == "--log") {
      log = argv[i + 1];
    } else {
      return Usage();
    }
  }
  vexo::XmlLocalCodePage = 65001;
  vexo::engine::CExecutor executor(60, true, true, nullptr, nullptr);
  executor.SetConvertAddOnFactories(vexo::ConverterFactories());
  executor.dynamic = true;
  executor.production = true;
  executor.user_name = "User";
  executor.session_id = "session";
  executor.log().SetLogPath(log);
  if (!executor.OpenProject(project)) {
    std::fprintf(stderr, "run-ifs: the project %s could not be opened\n", project.c_str());
    return 1;
  }
  ReportListener listener;
  executor.debug = false;
  executor.SetParameters(parameters);
  StandardOutputSink sink;
  executor.BeginExecution(&listener, &sink, 0);
  const bool ran = executor.RunIFS(true, !log.empty(), ifs);
  executor.EndExecution();
  // A run may move its log (@logfile) or turn it off with an empty path.
  const std::string final_log = executor.log().GetLogPath();
  const bool log_off = !log.empty() && final_log.empty();
  const bool log_failed = !log.empty() && !log_off && !listener.LogWritten();
  if (!ran) {
    std::fprintf(stderr, "run-ifs: the IFS %s failed\n", ifs.c_str());
    listener.PrintReports();
  } else if (listener.HasReports()) {
    // A run that met errors or warnings and still ended says so, and its
    // closing line counts them; a clean run prints nothing.
    listener.PrintReports();
    std::fprintf(stderr, "%s\n", listener.ClosingText().c_str());
  }
  if (log_failed) std::fprintf(stderr, "run-ifs: the log %s could not be written\n", final_log.c_str());
  if (log_off) std::fprintf(stderr, "run-ifs: the run turned its log off, so %s was not written\n", log.c_str());
  return !ran || listener.CountedErrors() != 0 || log_failed ? 1 : 0;
}
