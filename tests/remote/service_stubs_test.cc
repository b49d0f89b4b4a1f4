#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "remote/client/soap_context.h"
#include "remote/service_peer.h"

namespace vexo::test {
namespace {

using remote::CSoapContext;

// Every proxy method and call stub of the service, called once in the
// order of the definition. The peer refuses a request whose members differ
// from its own table in name or order.
TEST(ServiceStubs, AllOperationsPassThePeersMemberTable) {
  ServicePeer peer("{}");
  ASSERT_TRUE(peer.started());
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/VexoWEBService";
  CSoapContext context;
  VexoWEBService& p = context.proxy();
  p.soap_endpoint_url = url.c_str();
  char text[] = "x";
  char* s = text;
  xsd__base64Binary bytes;
  unsigned char data[] = {1, 2, 3};
  bytes.__ptr = data;
  bytes.__size = 3;
  int r = 0;
  char* echo = nullptr;
  VexoWEBService__LogIn_Return login;
  VexoWEBService__GetFolderContent_Return folder;
  VexoWEBService__DownloadSingleFile_Return download;
  VexoWEBService__DownloadSingleFileIter_Return block;
  VexoWEBService__GetFileInfo_Return info;
  VexoWEBService__GetProjectNames_Return names;
  VexoWEBService__GetProjectVersion_Return version;
  VexoWEBService__GetProjectIFSs_Return ifss;
  VexoWEBService__GetProjectConstantValue_Return constant;
  VexoWEBService__ExecIFS_Params params;
  params.sProjectName = params.sIFSName = params.sXMLOverloads = s;
  params.sDynamicParameters = params.sDynamicPropStonesContainer = params.sDynamicDBStonesContainer = s;
  VexoWEBService__ExecIFS_Return exec;
  VexoWEBService__ExecIFSStatus_Return status;
  VexoWEBService__GeneratedDiskFileInfo_Return disk_info;
  VexoWEBService__GeneratedMemoryFileInfo_Return memory_info;
  VexoWEBService__GetGeneratedDiskFile_Return disk;
  VexoWEBService__GetGeneratedMemoryFile_Return memory;
  VexoWEBService__GetOpenedIFSStruct_Return ifs_struct;
  VexoWEBService__GetOpenedEntitiesStruct_Return entities;
  VexoWEBService__GetOpenedEntitiesStructForIFS_Return entities_for_ifs;
  VexoWEBService__GetAllProjectConstants_Return constants;
  VexoWEBService__GetERContent_Return er;
  VexoWEBService__GetIFSContent_Return ifs;
  VexoWEBService__GetDBDefinitionContent_Return definition;
  VexoWEBService__GetConstantsContent_Return constants_content;
  VexoWEBService__GetCountOfFiles_Return count;
  VexoWEBService__ProjectFileInfo_Return file_info;
  VexoWEBService__FileContent_Return content;
  VexoWEBService__LIS_GetCountOfCatalogs_Return catalogs;
  VexoWEBService__LIS_GetCatalog_Return catalog;
  VexoWEBService__LIS_GetCountOfProjects_Return projects;
  VexoWEBService__LIS_GetProject_Return project;
  VexoWEBService__LIS_Project_GetParameter_Return parameter;

  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"Dummy", [&] { return p.VexoWEBService__Dummy(r); }},
      {"Echo", [&] { return p.VexoWEBService__Echo(s, echo); }},
      {"LogIn", [&] { return p.VexoWEBService__LogIn(s, s, login); }},
      {"LogOut", [&] { return p.VexoWEBService__LogOut(s, r); }},
      {"GetFolderContent", [&] { return p.VexoWEBService__GetFolderContent(s, s, folder); }},
      {"DownloadSingleFile", [&] { return p.VexoWEBService__DownloadSingleFile(s, s, download); }},
      {"DownloadSingleFileIter", [&] { return p.VexoWEBService__DownloadSingleFileIter(s, s, 1, block); }},
      {"UploadSingleFile", [&] { return p.VexoWEBService__UploadSingleFile(s, s, bytes, 2, r); }},
      {"UploadSingleFileIter", [&] { return p.VexoWEBService__UploadSingleFileIter(s, s, bytes, 2, 1, 1, r); }},
      {"GetFileInfo", [&] { return p.VexoWEBService__GetFileInfo(s, s, info); }},
      {"RemoveFile", [&] { return p.VexoWEBService__RemoveFile(s, s, r); }},
      {"GetProjectNames", [&] { return p.VexoWEBService__GetProjectNames(s, names); }},
      {"GetProjectVersion", [&] { return p.VexoWEBService__GetProjectVersion(s, s, version); }},
      {"GetProjectIFSs", [&] { return p.VexoWEBService__GetProjectIFSs(s, s, 1, ifss); }},
      {"GetProjectConstantValue", [&] { return p.VexoWEBService__GetProjectConstantValue(s, s, s, true, constant); }},
      {"ExecIFS", [&] { return p.VexoWEBService__ExecIFS(s, params, exec); }},
      {"GetExecIFSStatus", [&] { return p.VexoWEBService__GetExecIFSStatus(s, s, status); }},
      {"GetGeneratedDiskFileInfo", [&] { return p.VexoWEBService__GetGeneratedDiskFileInfo(s, s, 0, disk_info); }},
      {"GetGeneratedMemoryFileInfo",
       [&] { return p.VexoWEBService__GetGeneratedMemoryFileInfo(s, s, 0, memory_info); }},
      {"BreakExecIFS", [&] { return p.VexoWEBService__BreakExecIFS(s, s, r); }},
      {"EndExecIFS", [&] { return p.VexoWEBService__EndExecIFS(s, s, r); }},
      {"DeleteGeneratedFilesInSession", [&] { return p.VexoWEBService__DeleteGeneratedFilesInSession(s, r); }},
      {"GetGeneratedDiskFile", [&] { return p.VexoWEBService__GetGeneratedDiskFile(s, s, s, disk); }},
      {"GetGeneratedMemoryFile", [&] { return p.VexoWEBService__GetGeneratedMemoryFile(s, s, s, memory); }},
      {"GetOpenedIFSStruct", [&] { return p.VexoWEBService__GetOpenedIFSStruct(s, s, ifs_struct); }},
      {"GetOpenedEntitiesStruct", [&] { return p.VexoWEBService__GetOpenedEntitiesStruct(s, s, entities); }},
      {"GetOpenedEntitiesStructForIFS",
       [&] { return p.VexoWEBService__GetOpenedEntitiesStructForIFS(s, s, s, entities_for_ifs); }},
      {"GetAllProjectConstants", [&] { return p.VexoWEBService__GetAllProjectConstants(s, s, constants); }},
      {"GetERContent", [&] { return p.VexoWEBService__GetERContent(s, s, s, er); }},
      {"GetIFSContent", [&] { return p.VexoWEBService__GetIFSContent(s, s, s, ifs); }},
      {"GetDBDefinitionContent", [&] { return p.VexoWEBService__GetDBDefinitionContent(s, s, s, definition); }},
      {"GetConstantsContent", [&] { return p.VexoWEBService__GetConstantsContent(s, s, constants_content); }},
      {"AW-EnterAdminLevel", [&] { return p.VexoWEBService__AW_EnterAdminLevel(s, s, r); }},
      {"AW-LeaveAdminLevel", [&] { return p.VexoWEBService__AW_LeaveAdminLevel(s, r); }},
      {"AW-EnterUploadMode", [&] { return p.VexoWEBService__AW_EnterUploadMode(s, r); }},
      {"AW-LeaveUploadMode", [&] { return p.VexoWEBService__AW_LeaveUploadMode(s, r); }},
      {"AW-ReloadProjects", [&] { return p.VexoWEBService__AW_ReloadProjects(s, r); }},
      {"AW-GetCountOfERFiles", [&] { return p.VexoWEBService__AW_GetCountOfERFiles(s, count); }},
      {"AW-GetCountOfIFSFiles", [&] { return p.VexoWEBService__AW_GetCountOfIFSFiles(s, count); }},
      {"AW-GetCountOfStoneFiles", [&] { return p.VexoWEBService__AW_GetCountOfStoneFiles(s, count); }},
      {"AW-GetCountOfTemplateFiles", [&] { return p.VexoWEBService__AW_GetCountOfTemplateFiles(s, count); }},
      {"AW-GetCountOfPythonFiles", [&] { return p.VexoWEBService__AW_GetCountOfPythonFiles(s, count); }},
      {"AW-GetProjectFileInfo", [&] { return p.VexoWEBService__AW_GetProjectFileInfo(s, file_info); }},
      {"AW-GetERFileInfoI", [&] { return p.VexoWEBService__AW_GetERFileInfoI(s, 1, file_info); }},
      {"AW-GetERFileInfoN", [&] { return p.VexoWEBService__AW_GetERFileInfoN(s, s, file_info); }},
      {"AW-GetIFSFileInfoI", [&] { return p.VexoWEBService__AW_GetIFSFileInfoI(s, 1, file_info); }},
      {"AW-GetIFSFileInfoN", [&] { return p.VexoWEBService__AW_GetIFSFileInfoN(s, s, file_info); }},
      {"AW-GetStoneFileInfoI", [&] { return p.VexoWEBService__AW_GetStoneFileInfoI(s, 1, file_info); }},
      {"AW-GetStoneFileInfoN", [&] { return p.VexoWEBService__AW_GetStoneFileInfoN(s, s, file_info); }},
      {"AW-GetTemplateFileInfoI", [&] { return p.VexoWEBService__AW_GetTemplateFileInfoI(s, 1, file_info); }},
      {"AW-GetTemplateFileInfoN", [&] { return p.VexoWEBService__AW_GetTemplateFileInfoN(s, s, file_info); }},
      {"AW-GetPythonFileInfoI", [&] { return p.VexoWEBService__AW_GetPythonFileInfoI(s, 1, file_info); }},
      {"AW-GetPythonFileInfoN", [&] { return p.VexoWEBService__AW_GetPythonFileInfoN(s, s, file_info); }},
      {"AW-GetProjectFile", [&] { return p.VexoWEBService__AW_GetProjectFile(s, content); }},
      {"AW-GetERFileI", [&] { return p.VexoWEBService__AW_GetERFileI(s, 1, content); }},
      {"AW-GetERFileN", [&] { return p.VexoWEBService__AW_GetERFileN(s, s, content); }},
      {"AW-GetIFSFileI", [&] { return p.VexoWEBService__AW_GetIFSFileI(s, 1, content); }},
      {"AW-GetIFSFileN", [&] { return p.VexoWEBService__AW_GetIFSFileN(s, s, content); }},
      {"AW-GetStoneFileI", [&] { return p.VexoWEBService__AW_GetStoneFileI(s, 1, true, content); }},
      {"AW-GetStoneFileN", [&] { return p.VexoWEBService__AW_GetStoneFileN(s, s, true, content); }},
      {"AW-GetTemplateFileI", [&] { return p.VexoWEBService__AW_GetTemplateFileI(s, 1, true, content); }},
      {"AW-GetTemplateFileN", [&] { return p.VexoWEBService__AW_GetTemplateFileN(s, s, true, content); }},
      {"AW-GetPythonFileI", [&] { return p.VexoWEBService__AW_GetPythonFileI(s, 1, true, content); }},
      {"AW-GetPythonFileN", [&] { return p.VexoWEBService__AW_GetPythonFileN(s, s, true, content); }},
      {"AW-SetProjectFile", [&] { return p.VexoWEBService__AW_SetProjectFile(s, s, bytes, 2, r); }},
      {"AW-SetERFile", [&] { return p.VexoWEBService__AW_SetERFile(s, s, bytes, 2, r); }},
      {"AW-SetIFSFile", [&] { return p.VexoWEBService__AW_SetIFSFile(s, s, bytes, 2, r); }},
      {"AW-SetStoneFile", [&] { return p.VexoWEBService__AW_SetStoneFile(s, s, bytes, 2, r); }},
      {"AW-SetTemplateFile", [&] { return p.VexoWEBService__AW_SetTemplateFile(s, s, bytes, 2, r); }},
      {"AW-SetPythonFile", [&] { return p.VexoWEBService__AW_SetPythonFile(s, s, bytes, 2, r); }},
      {"LIS-GetCountOfCatalogs", [&] { return p.VexoWEBService__LIS_GetCountOfCatalogs(s, s, catalogs); }},
      {"LIS-GetCatalog", [&] { return p.VexoWEBService__LIS_GetCatalog(s, s, 0, catalog); }},
      {"LIS-GetCountOfProjects", [&] { return p.VexoWEBService__LIS_GetCountOfProjects(s, s, 0, projects); }},
      {"LIS-GetProject", [&] { return p.VexoWEBService__LIS_GetProject(s, s, 0, 0, project); }},
      {"LIS-Project-GetParameter",
       [&] { return p.VexoWEBService__LIS_Project_GetParameter(s, s, 0, 0, 0, parameter); }},
  };
  ASSERT_EQ(calls.size(), 75U);
  std::vector<std::string> expected;
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), SOAP_OK);
    expected.emplace_back(name);
  }
  EXPECT_EQ(peer.Operations(), expected) << ::testing::PrintToString(peer.LogLines());
  EXPECT_STREQ(echo, "x");
}

// Text on the wire: each byte of a value is one character, so UTF-8 goes
// out encoded twice and comes back byte for byte; a null text is left out;
// extra members of an answer are skipped; a missing nResult is success.
TEST(ServiceWire, TextBytesTravelAsCharactersAndAnswersAreReadLeniently) {
  ServicePeer peer(R"({"accounts": {"\u00c3\u00bc": "p"},
                       "inject": [{"operation": "LogIn", "nth": 2, "kind": "omit_result"}]})");
  ASSERT_TRUE(peer.started());
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/VexoWEBService";
  CSoapContext context;
  char umlaut[] = "\xC3\xBC";
  char* echo = nullptr;
  EXPECT_EQ(
      context.Call("VexoWEBService:EchoResponse",
                   [&](soap* s) { return soap_call_VexoWEBService__Echo(s, url.c_str(), nullptr, umlaut, echo); }),
      0);
  EXPECT_STREQ(echo, "\xC3\xBC");
  EXPECT_NE(peer.LogLines().back().find(R"("sText": "\u00c3\u00bc")"), std::string::npos);

  char password[] = "p";
  for (int round = 0; round < 2; ++round) {
    VexoWEBService__LogIn_Return answer;
    EXPECT_EQ(context.Call("VexoWEBService:LogIn-Return",
                           [&](soap* s) {
                             return soap_call_VexoWEBService__LogIn(s, url.c_str(), nullptr, umlaut, password, answer);
                           }),
              0);
    EXPECT_EQ(answer.nResult, 0);
    ASSERT_NE(answer.sUserID, nullptr);
  }

  // A null text is absent from the request, which the peer's table refuses.
  char* none = nullptr;
  EXPECT_EQ(context.Call("VexoWEBService:EchoResponse",
                         [&](soap* s) { return soap_call_VexoWEBService__Echo(s, url.c_str(), nullptr, none, echo); }),
            SOAP_CLI_FAULT);
  EXPECT_NE(peer.LogLines().back().find("expected ['sText']"), std::string::npos);
}

// An answer read from a stream: members in any order, an extra element
// skipped, a boolean given as a number and a value reached through "href".
TEST(ServiceWire, AnswersAreReadWithExtrasReferencesAndAnyPrefix) {
  const std::string body =
      "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:v=\"urn:VexoWEBService\"><e:Body><v:ExecIFSStatus-Return><nPercentagePos>50</nPercentagePos>"
      "<extra><x/></extra><nResult>0</nResult><bRunning>1</bRunning><nCountOfErrors href=\"#r\"/>"
      "</v:ExecIFSStatus-Return><n id=\"r\">2</n></e:Body></e:Envelope>";
  std::istringstream in("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body);
  CSoapContext context;
  context.get()->is = &in;
  VexoWEBService__ExecIFSStatus_Return answer;
  ASSERT_EQ(context.Call("VexoWEBService:ExecIFSStatus-Return",
                         [&](soap* s) { return soap_recv_VexoWEBService__GetExecIFSStatus(s, answer); }),
            0);
  const remote::CExecStatus status = remote::StatusOf(answer);
  EXPECT_TRUE(status.running);
  EXPECT_EQ(status.percentage, 50);
  EXPECT_EQ(status.errors, 2);
  EXPECT_EQ(status.warnings, 0);
}

TEST(ServiceWire, AProxyWithoutAContextSendsNothing) {
  VexoWEBService proxy;
  soap_destroy(proxy.soap);
  soap_end(proxy.soap);
  soap_free(proxy.soap);
  proxy.soap = nullptr;
  int result = 0;
  EXPECT_EQ(remote::SoapErrorNumber(proxy.VexoWEBService__Dummy(result), nullptr), 15);
}

TEST(ServiceWire, RuntimeErrorsMapToTheServiceNumbering) {
  const std::vector<std::pair<int, int32_t>> table = {
      {SOAP_EOF, -1},
      {SOAP_TAG_MISMATCH, 3},
      {SOAP_USER_ERROR, 10},
      {SOAP_NO_METHOD, 13},
      {SOAP_GET_METHOD, 14},
      {SOAP_EOM, 15},
      {SOAP_TCP_ERROR, 20},
      {SOAP_HTTP_ERROR, 21},
      {SOAP_ZLIB_ERROR, 23},
      {SOAP_MIME_ERROR, 28},
      {SOAP_VERSIONMISMATCH, 29},
      {SOAP_LENGTH, 35},
      {404, 404},
      {SOAP_NO_DATA, 6},
  };
  for (const auto& [runtime, service] : table) EXPECT_EQ(remote::SoapErrorNumber(runtime, nullptr), service) << runtime;
  EXPECT_EQ(remote::SoapErrorNumber(SOAP_FAULT, "env:Sender"), 1);
  EXPECT_EQ(remote::SoapErrorNumber(SOAP_FAULT, "Receiver"), 2);
  EXPECT_EQ(remote::SoapErrorNumber(SOAP_CLI_FAULT, "x:MustUnderstand"), 8);
  EXPECT_EQ(remote::SoapErrorNumber(SOAP_SVR_FAULT, "x:Other"), 12);
}

}  // namespace
}  // namespace vexo::test
