#include "remote/client/web_service_error.h"

#include <gtest/gtest.h>

#include "remote/execution_error.h"

namespace vexo::test {
namespace {

using remote::CWebServiceError;

TEST(WebServiceError, RecordsCodesWithTheirTexts) {
  struct Case {
    void (CWebServiceError::*set)(const std::string&, int32_t);
    int32_t value;
    int32_t code;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {&CWebServiceError::SetSoapError, 20, 1, "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen",
       "A TCP connection error occured"},
      {&CWebServiceError::SetSoapError, 10, 1, "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen",
       "Unknown SOAP error (10)"},
      {&CWebServiceError::SetServiceError, 1, 18, "In Funktion 'LogIn' ist zu WEBService Fehler gekommen",
       "Vexo_MemoryError"},
      {&CWebServiceError::SetServiceError, 45, 62, "In Funktion 'LogIn' ist zu WEBService Fehler gekommen",
       "Vexo_LIS_ParameterRetrievalError"},
      {&CWebServiceError::SetServiceError, 46, 2, "In Funktion 'LogIn' ist zu WEBService Fehler gekommen",
       "Fehler nicht bekannt (46)"},
      {&CWebServiceError::SetServiceError, -3, 2, "In Funktion 'LogIn' ist zu WEBService Fehler gekommen",
       "Fehler nicht bekannt (-3)"},
      {&CWebServiceError::SetClientError, 12, 12, "Fehler bei Upload", "Local file not readed"},
      {&CWebServiceError::SetClientError, 6, 6, "Fehler bei Download", "File data not written into local file"},
      {&CWebServiceError::SetClientError, 15, 15, "Fehler bei Ausf\xC3\xBChrung", "Thread for Exec not startet"},
      {&CWebServiceError::SetClientError, 28, 28, "Fehler bei Ausf\xC3\xBChrung", "Unknown error (28)"},
  };
  for (const Case& c : cases) {
    CWebServiceError error;
    (error.*c.set)("LogIn", c.value);
    EXPECT_EQ(error.code, c.code) << c.text;
    EXPECT_EQ(error.caption, c.caption);
    EXPECT_EQ(error.text, c.text);
  }
}

TEST(WebServiceError, ClientCodesBecomeExecutionErrors) {
  EXPECT_EQ(remote::ExecutionErrorFromClientCode(0), 0);
  EXPECT_EQ(remote::ExecutionErrorFromClientCode(1), 201);
  EXPECT_EQ(remote::ExecutionErrorFromClientCode(62), 262);
  EXPECT_EQ(remote::ExecutionErrorFromClientCode(63), 1);
  EXPECT_EQ(remote::ExecutionErrorFromClientCode(-1), 1);
}

}  // namespace
}  // namespace vexo::test
