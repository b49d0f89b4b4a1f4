/*
 * Stores the GUI state of a project, such as opened modules, zoom factors and last choices, in an
 * XML file named after the project's base name. Reading takes it from the project folder or from
 * the archive, while writing goes to the folder only. Both depend on the folder and base name that
 * Load or Save has set before.
 */
#include "foundation/xml_document.h"
#include "repository/project.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

constexpr const char* kGuiRoot = "Vexo-Layout-GUI";
constexpr const char* kEmptyGui =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-GUI></Vexo-Layout-GUI>\r\n";
constexpr const char* kGuiExtension = ".vexogui";

// A missing child is skipped without running the body; otherwise the body runs with the child as
// current element, and the position is restored afterwards.
template <class Body>
void ReadChild(CXmlDocument& document, const char* name, Body&& body) {
  if (!document.FindChildElement(name)) return;
  document.EnterElement();
  body();
  document.LeaveElement();
}

template <class Body>
void WriteChild(CXmlDocument& document, const char* name, Body&& body) {
  if (!document.AddChildElement(name, nullptr)) return;
  document.EnterElement();
  body();
  document.LeaveElement();
}

}  // namespace

bool CProject::ReadGuiState() {
  // Without both parts there is no path to build, as in a project that was never loaded or saved.
  if (project_folder_.empty() || base_name_.empty()) return false;
  const CStringEx entry = base_name_ + kGuiExtension;
  std::string text;
  const bool read = read_from_archive_ ? ExtractZipEntryToString(source_path_, entry, text)
                                       : ReadWholeFile(project_folder_ + entry, text);
  if (!read) return false;
  CXmlDocument document;
  // All checks come before the first member is changed, so a broken file or a foreign root leaves
  // the state as it was.
  if (!document.SetDocument(text) || !document.FindElement(nullptr) ||
      document.TagName(document.element()) != kGuiRoot) {
    return false;
  }
  ReadChild(document, "OpenedModules", [&] { opened_modules.ReadXML(document); });
  ReadChild(document, "ZoomFactors-ER", [&] { zoom_factors_er.ReadXML(document); });
  ReadChild(document, "ZoomFactors-IFS", [&] { zoom_factors_ifs.ReadXML(document); });
  ReadChild(document, "LastFilter", [&] { LastFilterIFS = document.GetAttribute("LastFilterIFS"); });
  ReadChild(document, "LastIFS", [&] { LastIFSForExec = document.GetAttribute("LastIFSForExec"); });
  return true;
}

bool CProject::WriteGuiState() {
  // Refuses archive projects itself, in addition to the checks in New and Close.
  if (project_folder_.empty() || base_name_.empty() || read_from_archive_) return false;
  CXmlDocument document;
  document.SetDocument(kEmptyGui);
  document.FindElement(kGuiRoot);
  WriteChild(document, "OpenedModules", [&] { opened_modules.WriteXML(document); });
  WriteChild(document, "ZoomFactors-ER", [&] { zoom_factors_er.WriteXML(document); });
  WriteChild(document, "ZoomFactors-IFS", [&] { zoom_factors_ifs.WriteXML(document); });
  WriteChild(document, "LastFilter", [&] { document.SetAttribute("LastFilterIFS", LastFilterIFS.c_str()); });
  WriteChild(document, "LastIFS", [&] { document.SetAttribute("LastIFSForExec", LastIFSForExec.c_str()); });
  return WriteWholeFile(project_folder_ + base_name_ + kGuiExtension, document.text());
}

}  // namespace vexo
