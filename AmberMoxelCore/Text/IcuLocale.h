#pragma once
// The ICU locale of an identifier in either form ("en_GB", "en-GB", "de_DE.UTF-8").
#include <string>

#include <unicode/locid.h>

namespace moxel {

icu::Locale icuLocale(const std::string& id);

}  // namespace moxel
