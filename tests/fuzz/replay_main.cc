// Feeds each file named on the command line, or each file below a named
// folder, to the fuzz target once. This lets every fuzz target build and run
// its corpus without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// False when the file cannot be read: a missing input is no empty one.
bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
    return 2;
  }
  int count = 0;
  int failed = 0;
  auto replay = [&](const std::filesystem::path& file) {
    if (Replay(file)) {
      ++count;
    } else {
      std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
      ++failed;
    }
  };
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) replay(entry.path());
      }
    } else {
      replay(path);
    }
  }
  std::printf("replayed %d inputs\n", count);
  return failed == 0 ? 0 : 1;
}
