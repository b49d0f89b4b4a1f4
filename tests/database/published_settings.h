/*
 * Puts regional settings in place on construction and removes them on destruction, so what a test
 * reads between the two follows the chosen region.
 */
#pragma once

#include "foundation/regional_settings.h"

namespace vexo::test {

// Publishes German or English regional settings for the test's thread.
class PublishedSettings {
 public:
  enum class Region { kGerman, kEnglish };

  explicit PublishedSettings(Region region) {
    CreateRegionalSettings();
    const bool german = region == Region::kGerman;
    source_.SetLongDateFormat(german ? 2 : 3);
    source_.SetDateSeparator(german ? "." : "/");
    source_.SetTimeSeparator(":");
    source_.SetDecimalSymbol(german ? "," : ".");
    source_.SetDigitGroupingSymbol(german ? "." : ",");
    // Comes after the setters so that the complete set is published.
    source_.Publish();
  }
  ~PublishedSettings() { DestroyRegionalSettings(); }
  // A copy would destroy the settings a second time when it ends.
  PublishedSettings(const PublishedSettings&) = delete;
  PublishedSettings& operator=(const PublishedSettings&) = delete;

 private:
  CRegionalSettings source_{RegionalSettingsMode::kSource};
};

}  // namespace vexo::test
