/*
 * Collects the plug-in's implementations at load time and extends PATH. Each Registrar links its
 * own node into one shared list, which CVexoPlugIn::Register later walks from
 * FirstRegistrationNode.
 */
#include "indesign/shell/registration.h"

#include <cstdlib>
#include <string>

namespace vexo {
namespace {

// Reached through a function, so that a Registrar in any file finds the head ready during static
// initialisation.
const RegistrationNode*& ListHead() {
  static const RegistrationNode* head = nullptr;
  return head;
}

}  // namespace

Registrar::Registrar(host::ImplementationID id, host::ConstructFunction construct, host::DestroyFunction destroy,
                     host::SizeFunction size, host::PersistFunction persist)
    : node_{id, construct, destroy, size, persist, 0, ListHead()} {
  // The node already holds the old head as its next, so registering A and then B gives B, A.
  ListHead() = &node_;
}

const RegistrationNode* FirstRegistrationNode() { return ListHead(); }

int32_t CountRegistrationNodes() {
  int32_t count = 0;
  for (const RegistrationNode* node = ListHead(); node != nullptr; node = node->next) ++count;
  return count;
}

// With PATH "/usr/bin:/bin", the folder "/opt/app/" gives "/opt/app:/usr/bin:/bin"; a second call
// finds the entry and returns false. A lone "/" is kept.
bool PutFolderInFrontOfPath(const std::string& folder) {
  if (folder.empty()) return false;
  // The folder is stored with its trailing separator; PATH takes it without.
  std::string entry = folder;
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  const char* current = std::getenv("PATH");
  const std::string path = current == nullptr ? std::string() : std::string(current);
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(':', start);
    // Compares whole entries, so "/opt/app2" does not count as "/opt/app".
    if (path.substr(start, end == std::string::npos ? std::string::npos : end - start) == entry) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The same limit as the environment block of the platform it came from.
  constexpr size_t kPathLimit = 32766;
  if (entry.size() + path.size() + 1 >= kPathLimit) return false;
  // An empty PATH gets no colon, since an empty entry would mean the current directory.
  const std::string joined = path.empty() ? entry : entry + ":" + path;
  return ::setenv("PATH", joined.c_str(), 1) == 0;
}

}  // namespace vexo
