#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::remote {

// One parameter of a login-server project entry.
struct CLisParameter {
  std::string name;
  std::string value;
  std::string visible_name;
  bool visible = true;
  bool panel_visible = false;
};

// One project entry of a login-server catalogue: where and how it runs. The
// password is kept in memory only; storing it is the caller's business.
struct CLisProject {
  std::string symbolic_name;
  std::string comment;
  std::string server_name;
  std::string server_port;
  std::string user_name;
  std::string user_password;
  std::string project_name;
  std::string ifs_name;
  std::string xml_version;
  std::string xml_file_name;
  int32_t create_log_file = 0;  // a bool
  std::vector<CLisParameter> parameters;

  void Clear() { *this = CLisProject(); }
};

struct CLisCatalog {
  std::string symbolic_name;
  std::string comment;
  std::vector<CLisProject> projects;
};

using CLisCatalogList = std::vector<CLisCatalog>;

}  // namespace vexo::remote
