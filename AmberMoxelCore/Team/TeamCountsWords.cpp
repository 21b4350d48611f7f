#include "Team/TeamCountsWords.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace moxel {

namespace {

std::string lowered(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<WhatsSentLine> TeamCountsWords::lines(const TemplateCounts::Uses& uses, const std::vector<TemplatePack>& team) {
    std::vector<WhatsSentLine> out;
    int64_t gone = 0;
    for (const auto& [key, count] : uses) {
        if (count <= 0) continue;
        const Template* found = nullptr;
        for (const auto& pack : team) {
            for (const auto& t : pack.templates) {
                if (lowered(t.id) == key) {
                    found = &t;
                    break;
                }
            }
            if (found) break;
        }
        if (found) out.push_back({found->trigger, found->title.value_or(""), count});
        else gone += count;
    }
    std::stable_sort(out.begin(), out.end(), [](const WhatsSentLine& a, const WhatsSentLine& b) {
        if (a.uses != b.uses) return a.uses > b.uses;
        return a.trigger.value_or("") < b.trigger.value_or("");
    });
    if (gone > 0) out.push_back({std::nullopt, goneTitle, gone});
    return out;
}

std::optional<std::string> TeamCountsWords::weekOf(const std::string& key, const Calendar& calendar, const std::string& locale) {
    auto monday = TemplateCounts::monday(key, calendar);
    if (!monday) return std::nullopt;
    return "Week of " + formatDate(*monday, calendar, locale, skeletonPattern("dMMMM", locale));
}

std::string TeamCountsWords::sentOn(Date at, const Calendar& calendar, const std::string& locale) {
    return "Sent " + formatDate(at, calendar, locale, skeletonPattern("EEEEdMMMM", locale));
}

int TeamCountsWords::rowsForm(const TeamCounts& counts) {
    if (counts.blocked()) return 0;
    return counts.state().on ? 2 : 1;
}

std::string TeamCountsWords::rowsDetail(const TeamCounts& counts, const std::string& org) {
    switch (rowsForm(counts)) {
    case 0: return "Off on this computer, set by " + org + " IT.";
    case 1: return "Off. Nothing about how you use templates leaves this computer.";
    default:
        return "On, set by " + org + "\u2019s admins. Once a week, this computer sends how many times each of " + org +
               "\u2019s templates was used: numbers, no words. Admins see the team\u2019s totals, never this computer\u2019s.";
    }
}

std::string TeamCountsWords::switchDetail(bool thisMac) {
    return thisMac ? "On. Turn it off and this computer sends nothing." : "Off. This computer sends nothing.";
}

std::string TeamCountsWords::noteTitle(const std::string& org) { return org + " counts how often its templates are used"; }

std::string TeamCountsWords::noteText(const std::string& org) {
    return "Once a week, this computer sends how many times each of " + org + "\u2019s team templates was used. " + org +
           "\u2019s admins see the team\u2019s totals, never this computer\u2019s, and never what\u2019s typed or where.";
}

std::string TeamCountsWords::sendsSubtitle(const std::string& org) {
    return "Only " + org + "\u2019s team templates are counted, as numbers.";
}

std::string TeamCountsWords::lastEmpty(const TeamCounts& counts, bool sent) {
    if (sent) return "No team template used that week.";
    return counts.counting() ? "Nothing sent yet. A week goes at the first check after it ends." : "Nothing sent yet.";
}

std::string TeamCountsWords::thisWeekEmpty(const TeamCounts& counts) {
    return counts.counting() ? "No team template used yet." : "Not counting on this computer.";
}

std::optional<std::string> TeamCountsWords::always(const TeamCounts& counts, const std::optional<std::string>& org) {
    if (!org || !counts.state().on || counts.blocked() || !counts.thisMac()) return std::nullopt;
    return "No screenshots or writing history are stored. " + *org +
           " counts how often its team templates are used, never by whom (Your company).";
}

}  // namespace moxel
