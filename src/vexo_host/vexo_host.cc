// vexo-host: loads the plug-in into our layout host and gives it the
// commands of a person at the terminal or of a script.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "host_shell.h"
#include "platform/host/host_root.h"

namespace {

constexpr const char* kUsage =
    "usage: vexo-host [--plug-in PATH] [--preferences FILE] [--locale LOCALE] [--script FILE]\n"
    "\n"
    "Loads the plug-in, registers and starts it, takes commands from the terminal\n"
    "or from the script, and shuts it down in order.\n"
    "\n"
    "  --plug-in PATH      the plug-in file (default: VexoInDesignPlugIn.pln beside\n"
    "                      this program)\n"
    "  --preferences FILE  the host's persistent data, read at start and written\n"
    "                      when changed, mode 0600 (default:\n"
    "                      ~/.config/vexo/host-preferences)\n"
    "  --locale LOCALE     en, de, fr, ja or a language code (default: en)\n"
    "  --script FILE       commands one a line; the script stops with its line\n"
    "                      number at an unknown command, a refused command or an\n"
    "                      unanswered question\n"
    "  --help              this text\n"
    "\n"
    "Type \"help\" at the prompt for the commands.\n";

struct Options {
  std::string plug_in;
  std::string preferences;
  int32_t language = 1;
  int32_t feature_set = 0;
  std::string script;
};

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "./";
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

bool ParseLocale(const std::string& text, Options& options) {
  if (text == "en")
    options.language = 1;
  else if (text == "fr")
    options.language = 2;
  else if (text == "de")
    options.language = 3;
  else if (text == "ja") {
    options.language = 5;
    options.feature_set = 0x101;
  } else {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value <= 0) return false;
    options.language = static_cast<int32_t>(value);
  }
  return true;
}

int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "vexo-host: " << option << " needs a value\n" << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--plug-in")
      options.plug_in = value;
    else if (option == "--preferences")
      options.preferences = value;
    else if (option == "--script")
      options.script = value;
    else if (option == "--locale") {
      if (!ParseLocale(value, options)) {
        std::cerr << "vexo-host: unknown locale \"" << value << "\"\n";
        return 2;
      }
    } else {
      std::cerr << "vexo-host: unknown option " << option << "\n" << kUsage;
      return 2;
    }
  }
  if (options.plug_in.empty()) options.plug_in = ProgramFolder() + "VexoInDesignPlugIn.pln";
  if (options.preferences.empty()) {
    const char* home = std::getenv("HOME");
    options.preferences = std::string(home == nullptr ? "." : home) + "/.config/vexo/host-preferences";
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseOptions(argc, argv, options); code >= 0) return code;

  std::ifstream script_file;
  if (!options.script.empty()) {
    script_file.open(options.script);
    if (!script_file) {
      std::cerr << "vexo-host: cannot read the script " << options.script << "\n";
      return 1;
    }
  }
  // The plug-in stays mapped after it is closed: thread-local values that it
  // made are taken down with the thread at the process's end.
  void* library = ::dlopen(options.plug_in.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    std::cerr << "vexo-host: cannot load the plug-in: " << ::dlerror() << "\n";
    return 1;
  }
  using GetPlugInFunction = vexo::host::CHostPlugIn* (*)();
  auto get_plug_in = reinterpret_cast<GetPlugInFunction>(::dlsym(library, "GetPlugIn"));
  if (get_plug_in == nullptr || get_plug_in() == nullptr) {
    std::cerr << "vexo-host: " << options.plug_in << " has no plug-in\n";
    ::dlclose(library);
    return 1;
  }

  const size_t slash = options.preferences.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string folder = options.preferences.substr(0, slash);
    for (size_t at = 1; at <= folder.size(); ++at) {
      if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
  }

  int code = 0;
  {
    auto root = std::make_unique<vexo::host::CHostRoot>(std::cout);
    root->SetLocale(options.language, options.feature_set);
    root->GetPrompts().SetTerminal(options.script.empty() && ::isatty(STDOUT_FILENO) != 0);
    // Typed commands answer a question on the next line; a script queues its
    // answers before the question.
    if (options.script.empty()) root->GetPrompts().AskAt(&std::cin);
    root->AddPlugIn(get_plug_in());
    root->OpenWorkspace(options.preferences);
    root->StartServices();

    std::istream& input = options.script.empty() ? std::cin : script_file;
    vexo::host::CHostShell shell(*root, input, std::cout, std::cerr, !options.script.empty());
    root->SetCommandLoop([&shell](const std::function<bool()>& done) { return shell.Run(done); });
    shell.Run();
    if (shell.Failed()) code = 1;

    root->StopServices();
    if (!root->SaveWorkspace()) {
      std::cerr << "vexo-host: the preferences could not be written to " << options.preferences << "\n";
      code = 1;
    }
    root.reset();
  }
  ::dlclose(library);
  return code;
}
