// run-ifs PROJECT IFS [--parameters TEXT] [--log FILE]
//
// Runs one IFS of a project. Exits 0 on success, 1 on failure with the
// reason on standard error, 2 on bad usage.

#include <cstdio>
#include <string>
#include <vector>

#include "convert/converter_factories.h"
#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "workpaper/worker/template_result_sink.h"

namespace {

// Keeps the errors of the run to tell why it failed.
class ErrorListener final : public vexo::engine::CExecutionListener {
 public:
  bool OnRunStart() override { return true; }
  uint32_t OnMessage(uint32_t, const vexo::COutEntry& entry) override {
    if (entry.type == 0 || entry.type == 1) {
      std::string line = entry.keyword + ": " + entry.text;
      if (!entry.description.empty() && entry.description != entry.text) line += " (" + entry.description + ")";
      errors.push_back(line);
    }
    return static_cast<uint32_t>(errors.size());
  }
  bool SetMessageSource(uint32_t, int32_t) override { return true; }
  bool SetMessageTexts(uint32_t, const vexo::CStringEx&, const vexo::CStringEx&) override { return true; }
  bool AppendMessageText(uint32_t, const vexo::CStringEx&) override { return true; }
  bool OnHit(const vexo::CHitEntry&, bool) override { return true; }
  bool OnResultFile(const vexo::CStringEx&, const vexo::CGeneratedFileInfo&) override { return true; }
  void OnIFSStart(const vexo::CStringEx&) override {}
  void OnIFSEnd(const vexo::CStringEx&) override {}
  void PushProgressRange(int32_t) override {}
  void PopProgressRange() override {}
  void StepProgress() override {}
  void OnProgressStatus(uint32_t, uint32_t, const vexo::CStringEx&, const vexo::CStringEx&,
                        const vexo::CStringEx&) override {}

  std::vector<std::string> errors;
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
  ErrorListener listener;
  executor.debug = false;
  executor.SetParameters(parameters);
  StandardOutputSink sink;
  executor.BeginExecution(&listener, &sink, 0);
  const bool ran = executor.RunIFS(true, !log.empty(), ifs);
  executor.EndExecution();
  if (!ran) {
    std::fprintf(stderr, "run-ifs: the IFS %s failed\n", ifs.c_str());
    for (const std::string& error : listener.errors) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
