#pragma once

#include <vector>

#include "foundation/date_time.h"
#include "foundation/regional_settings.h"
#include "foundation/string_ex.h"

namespace vexo {

// SQLite keeps a date as text in whatever spelling wrote it. Appends the
// spellings of one moment that the readers of dates take back as that moment,
// for an IN list: ISO with a blank or a "T", with or without seconds and with
// milliseconds; the engine's own month/day/year; and the regional form of
// `settings`, each with padded and unpadded fields (and a two-digit year where
// the regional reader completes the century), the date alone at midnight. A
// reader that skips what follows a field takes more spellings than these; the
// list holds those that programs write.
void AppendDateSpellings(const CDateTimeParts& parts, const CRegionalSettingsRecord& settings,
                         std::vector<CStringEx>& spellings);

}  // namespace vexo
