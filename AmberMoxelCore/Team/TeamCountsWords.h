#pragma once
// What the counts views say: the lines of one week (team templates found in the current team
// packs, the rest added up), the week's and the sending day's names in the user's locale, the
// settings rows' and the Home note's texts, and the privacy page's sentence. Pure functions;
// any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Team/TeamCounts.h"
#include "Templates/TemplatePack.h"

namespace moxel {

struct WhatsSentLine {
    std::optional<std::string> trigger;
    std::string title;
    int64_t uses = 0;
    bool operator==(const WhatsSentLine&) const = default;
};

class TeamCountsWords {
public:
    TeamCountsWords() = delete;

    static constexpr const char* rowTitle = "Team template counts";
    static constexpr const char* goneTitle = "Templates no longer in the packs";

    // One line per counted template found in the team packs (first match by identifier, lower-
    // cased), most uses first, equal uses by trigger; then the uses of templates no longer in
    // the packs, added up, when there are any.
    static std::vector<WhatsSentLine> lines(const TemplateCounts::Uses& uses, const std::vector<TemplatePack>& team);
    // "Week of 3 March" for a week key; nothing when the key names no day.
    static std::optional<std::string> weekOf(const std::string& key, const Calendar& calendar, const std::string& locale);
    // "Sent Monday, 3 March".
    static std::string sentOn(Date at, const Calendar& calendar, const std::string& locale);

    // The settings rows: 0 blocked by IT, 1 off, 2 on (the detail, the button and the switch).
    static int rowsForm(const TeamCounts& counts);
    static std::string rowsDetail(const TeamCounts& counts, const std::string& org);
    static std::string switchDetail(bool thisMac);
    static std::string noteTitle(const std::string& org);
    static std::string noteText(const std::string& org);
    static std::string sendsSubtitle(const std::string& org);
    static std::string lastEmpty(const TeamCounts& counts, bool sent);
    static std::string thisWeekEmpty(const TeamCounts& counts);

    // The privacy page's sentence while this computer takes part in the company's counts.
    static std::optional<std::string> always(const TeamCounts& counts, const std::optional<std::string>& org);
};

}  // namespace moxel
