/*
 * Splits a LOAD name into the files to read and the node path to select inside them. The walk goes
 * from left to right and gathers folders until a component is not a folder or holds a wildcard.
 * What remains, its leading slash included, becomes the node path: when data is a folder,
 * "data\a.xml\r\b" gives the file data/a.xml and the node path "/r/b".
 */
#include "imdb/storage/xml_files.h"

#include <filesystem>

#include "imdb/storage/text_helpers.h"
#include "platform/os/folder_listing.h"
#include "platform/os/native_path.h"

namespace vexo::imdb {

int ImdbResolveXmlFiles(std::string_view name, std::vector<std::string>* files, std::string* nodePath,
                        uint32_t* error) {
  std::string stored(name);
  for (char& c : stored)
    if (c == '\\') c = '/';
  files->clear();
  nodePath->clear();
  // Walk the components; folders belong to the file part.
  std::string folder = !stored.empty() && stored[0] == '/' ? "/" : "";
  size_t at = folder.size();
  while (at < stored.size()) {
    size_t next = stored.find('/', at);
    if (next == std::string::npos) next = stored.size();
    const std::string component = stored.substr(at, next - at);
    if (component.empty()) {
      // "//" ends the file part too: what follows is a node path.
      break;
    }
    const bool wild = component.find_first_of("*?") != std::string::npos;
    const std::string candidate = folder + component;
    if (!wild) {
      // A folder keeps the walk going; anything else ends the file part.
      std::error_code ignored;
      if (next < stored.size() && std::filesystem::is_directory(NativePath(candidate), ignored)) {
        folder = candidate + "/";
        at = next + 1;
        continue;
      }
      // A plain name is taken without a look at the disk for the file; ImdbLoadXmlFiles checks
      // that it exists before parsing.
      files->push_back(NativePath(candidate));
    } else {
      for (const FolderEntry& entry : ListFolder(folder.empty() ? "." : folder))
        if (!entry.is_folder && MatchesWildcard(component, entry.name))
          files->push_back(NativePath(folder + entry.name));
      if (files->empty()) {
        *error = 1001;
        return 0;
      }
    }
    at = next;
    break;
  }
  if (at < stored.size()) nodePath->assign(stored.substr(at));
  if (files->empty()) {
    *error = 1001;
    return 0;
  }
  // A lone "/", as left by "a.xml/", counts as no node path, so the whole document is loaded.
  if (nodePath->size() == 1) nodePath->clear();
  return 1;
}

}  // namespace vexo::imdb
