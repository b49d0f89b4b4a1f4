// The login server's catalogue, read top-down in one runtime context: the
// catalog count, each catalog with its project count, each project entry
// and each of its parameters. A node whose call the server refuses is left
// out; a call that does not reach the server ends the walk, and fails the
// download, so that counts the server gave cost no call once it is gone.

#include "remote/client/soap_context.h"
#include "remote/client/web_service_client.h"

namespace vexo::remote {
namespace {

class CCatalogReader {
 public:
  CCatalogReader(std::string url, const std::string& user_name, const std::string& password, int32_t timeout_seconds)
      : url_(std::move(url)), name_(user_name), password_(password), context_(timeout_seconds) {}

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
    if (Lost(error) || answer.nResult != 0) return false;
    out.symbolic_name = TextOf(answer.sSymbolicName);
    out.comment = TextOf(answer.sComment);
    VexoWEBService__LIS_GetCountOfProjects_Return count;
    error = context_.Call("VexoWEBService:LIS-GetCountOfProjects-Return", [&](soap* s) {
      return soap_call_VexoWEBService__LIS_GetCountOfProjects(s, url_.c_str(), nullptr, name_.get(), password_.get(),
                                                              catalog, count);
    });
    if (Lost(error) || count.nResult != 0) return false;
    for (int project = 0; project < count.nCountOfProjects && lost_ == 0; ++project) {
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
    if (Lost(error) || answer.nResult != 0) return false;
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
    for (int parameter = 0; parameter < parameter_count && lost_ == 0; ++parameter) {
      VexoWEBService__LIS_Project_GetParameter_Return value;
      const int32_t failed = context_.Call("VexoWEBService:LIS-Project-GetParameter-Return", [&](soap* s) {
        return soap_call_VexoWEBService__LIS_Project_GetParameter(s, url_.c_str(), nullptr, name_.get(),
                                                                  password_.get(), catalog, project, parameter, value);
      });
      if (Lost(failed) || value.nResult != 0) continue;
      out.parameters.push_back(CLisParameter{TextOf(value.sName), TextOf(value.sValue), TextOf(value.sVisibleName),
                                             value.bVisible, value.bPanelVisible});
    }
    return true;
  }

  // Notes a call that did not reach the server; true for any failed call.
  bool Lost(int32_t error) {
    if (error != 0 && lost_ == 0) lost_ = error;
    return error != 0;
  }

 public:
  // The error number of the call that ended the walk, or 0.
  [[nodiscard]] int32_t lost() const { return lost_; }

 private:
  int32_t lost_ = 0;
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
  CCatalogReader reader(ServiceUrl(server_name, port), user_name, password, timeout_seconds_);
  VexoWEBService__LIS_GetCountOfCatalogs_Return count;
  const int32_t error = reader.CountCatalogs(count);
  if (!Check("DownloadLoginServerCatalogs", error, count.nResult)) return false;
  for (int catalog = 0; catalog < count.nCountOfCatalogs && reader.lost() == 0; ++catalog) {
    CLisCatalog entry;
    if (reader.ReadCatalog(catalog, entry)) catalogs.push_back(std::move(entry));
  }
  if (reader.lost() != 0) {
    error_.SetSoapError("DownloadLoginServerCatalogs", reader.lost());
    return false;
  }
  return true;
}

}  // namespace vexo::remote
