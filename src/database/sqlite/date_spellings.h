#pragma once

#include <vector>

#include "foundation/date_time.h"
#include "foundation/regional_settings.h"
#include "foundation/string_ex.h"

namespace vexo {

// SQLite keeps a date as text in whatever spelling wrote it. Appends the
// spellings of one moment for an IN list, after those already there and
// without repeating one: of ISO with a blank or a "T", with or without
// seconds and with milliseconds; the engine's own month/day/year; and the
// regional form of `settings` (also with a two-digit year), each field of the
// date and of the time with and without its leading zero, the date alone, and
// hours and minutes alone, just those that the engine's reader of dates takes
// back as this moment. A reader that skips what follows a field takes more
// spellings than these; the list holds those that programs write.
void AppendDateSpellings(const CDateTimeParts& parts, const CRegionalSettingsRecord& settings,
                         std::vector<CStringEx>& spellings);

}  // namespace vexo
