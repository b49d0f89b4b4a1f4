#pragma once

#include <cstdint>

namespace vexo::imdb {

// The message of a database error code, in one buffer of the process that
// every call overwrites; "Unknown Error code" for codes without a text.
const char* ImdbErrorText(uint32_t code);

// The database code of an error that the XML parser reports.
uint32_t ImdbXmlErrorCode(int parserError);

}  // namespace vexo::imdb
