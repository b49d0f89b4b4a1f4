// The login server's catalogue, read top-down in one runtime context: the
// catalog count, each catalog with its project count, each project entry
// and each of its parameters. Only the first call can fail the download; a
// node whose call fails is left out.

#include "remote/client/soap_context.h"
#include "remote/client/web_service_client.h"

namespace vexo::remote {
namespace {

class CCatalogReader {
 public:
  CCatalogReader(std::string url, const std::string& user_name, const std::string& password)
      : url_(std::move(url)), name_(user_name), password_(password) {}

  int32_t CountCatalogs(VexoWEBService__LIS_GetCountOfCatalogs_Return& answer) {
    return context_.Call("VexoWEBService:LIS-GetCountOfCatalogs-Return", [&](soap* s) {
      return soap_call_VexoWEBService__LIS_GetCountOfCatalogs(s, url_.c_str(), nullptr, name_.get(), password_.get(),
                                                              answer);
    });
  }

  bool ReadCatalog(int catalog, CLisCatalog& out) {
    VexoWEBService__LIS_GetCatalog_Return answer;
    int32_t error = context_.Call("VexoWEBService:LIS-GetCatalog-Return", [&](soap* s) {
      return soap_call_VexoWEBService__LIS_GetCatalog(s, url_.c_str(), nullptr, name_.get(), password_.get(), catalog,
                                                      answer);
    });
    if (error != 0 || answer.nResult != 0) return false;
    out.symbolic_name = TextOf(answer.sSymbolicName);
    out.comment = TextOf(answer.sComment);
    VexoWEBService__LIS_GetCountOfProjects_Return count;
    error = context_.Call("VexoWEBService:LIS-GetCountOfProjects-Return", [&](soap* s) {
      return soap_call_VexoWEBService__LIS_GetCountOfProjects(s, url_.c_str(), nullptr, name_.get(), password_.get(),
                                                              catalog, count);
    });
    if (error != 0 || count.nResult != 0) return false;
    for (int project = 0; project < count.nCountOfProjects; ++project) {
      CLisProject entry;
      if (ReadProject(catalog, project, entry)) out.projects.push_back(std::move(entry));
    }
    return true;
  }

 private:
  bool ReadProject(int catalog, int project, CLisProject& out) {
    VexoWEBService__LIS_GetProject_Return answer;
    const int32_t error = context_.Call("VexoWEBService:LIS-GetProject-Return", [&](soap* s) {
      return soap_call_VexoWEBService__LIS_GetProject(s, url_.c_str(), nullptr, name_.get(), password_.get(), catalog,
                                                      project, answer);
    });
    if (error != 0 || answer.nResult != 0) return false;
    out.Clear();
    out.symbolic_name = TextOf(answer.sSymbolicName);
    out.comment = TextOf(answer.sComment);
    out.server_name = TextOf(answer.sServerName);
    out.server_port = TextOf(answer.sServerPort);
    out.user_name = TextOf(answer.sUserName);
    out.user_password = TextOf(answer.sUserPassword);
    out.project_name = TextOf(answer.sProjectName);
    out.ifs_name = TextOf(answer.sIFSName);
    out.xml_version = TextOf(answer.sXMLVersion);
    out.xml_file_name = TextOf(answer.sXMLFileName);
    out.create_log_file = answer.bCreateLOGFile ? 1 : 0;
    const int parameter_count = answer.nCountOfParameters;
    for (int parameter = 0; parameter < parameter_count; ++parameter) {
      VexoWEBService__LIS_Project_GetParameter_Return value;
      const int32_t failed = context_.Call("VexoWEBService:LIS-Project-GetParameter-Return", [&](soap* s) {
        return soap_call_VexoWEBService__LIS_Project_GetParameter(s, url_.c_str(), nullptr, name_.get(),
                                                                  password_.get(), catalog, project, parameter, value);
      });
      if (failed != 0 || value.nResult != 0) continue;
      out.parameters.push_back(CLisParameter{TextOf(value.sName), TextOf(value.sValue), TextOf(value.sVisibleName),
                                             value.bVisible, value.bPanelVisible});
    }
    return true;
  }

  std::string url_;
  CArgument name_;
  CArgument password_;
  CSoapContext context_;
};

}  // namespace

bool CWebServiceClient::DownloadLoginServerCatalogs(const std::string& server_name, int32_t port,
                                                    const std::string& user_name, const std::string& password,
                                                    CLisCatalogList& catalogs) {
  catalogs.clear();
  CCatalogReader reader(ServiceUrl(server_name, port), user_name, password);
  VexoWEBService__LIS_GetCountOfCatalogs_Return count;
  const int32_t error = reader.CountCatalogs(count);
  if (!Check("DownloadLoginServerCatalogs", error, count.nResult)) return false;
  for (int catalog = 0; catalog < count.nCountOfCatalogs; ++catalog) {
    CLisCatalog entry;
    if (reader.ReadCatalog(catalog, entry)) catalogs.push_back(std::move(entry));
  }
  return true;
}

}  // namespace vexo::remote
