#pragma once
// Finds dates, links (web and e-mail addresses) and phone numbers in text, with UTF-16
// ranges, in place of a platform data detector. Dates and times are read in English and in
// numeric forms.
#include "Platform/TextAnalysis.h"

namespace moxel::TextDataDetector {

// Every date, link and phone number of `text`, in text order, never overlapping.
std::vector<DetectedDataMatch> find(std::string_view text);

}  // namespace moxel::TextDataDetector
