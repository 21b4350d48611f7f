/*
 * Turns the administrator's membership table into a CompanyMembership. read() takes the table that
 * a CompanyMembershipWatch last stored for these preferences, or else the settings' own, and hands
 * its nested policy to policyOf. There a missing field keeps the open policy's value, while one
 * that does not read falls to what closedPolicy holds and is logged through unreadable. company()
 * narrows the result to memberships that name an organisation. No result is kept between calls, so
 * a caller sees a change only by reading again.
 */
#include "CompanyPage/CompanyMembershipSource.h"

#include "CompanyPage/CompanyMembershipWatch.h"
#include "Platform/Log.h"
#include "Settings/AppSettings.h"

#include <string_view>

namespace moxel {

namespace {

// A missing entry and one that is not text give the same answer, and neither is logged here.
std::optional<std::string> textOf(const PreferenceTable& table, const char* name) {
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    if (const std::string* text = it->second.text()) return *text;
    return std::nullopt;
}

// A company that wrote a value this program cannot read meant to set something: the field then
// takes its most restricted value, never the open one, and the administrator is told in the log.
void unreadable(const char* name, const PreferenceValue& value, const char* restricted) {
    // The expected form is picked by field name, and any name without a case of its own is told as
    // a switch. A new field of another kind needs its own case here.
    Log::error("COMPANY", std::string("The company policy's \"") + name + "\" in the managed settings file is " +
                              describe(value) + ", which is not " +
                              (std::string_view(name) == "ollama"      ? "\"any\", \"local\" or \"off\""
                               : std::string_view(name) == "allowedExtensions" ? "a list of identifiers"
                                                                               : "true or false") +
                              "; it counts as " + restricted + ".");
}

// Leaves `into` alone when the field is missing, so the caller must have put the default there
// first. With `restricted` false, a "cloudModels" that is there but has no boolean reading ends as
// false, whatever `into` held.
void readSwitch(const PreferenceTable& table, const char* name, bool& into, bool restricted) {
    auto it = table.find(name);
    if (it == table.end()) return;
    if (const bool* on = it->second.boolean()) {
        into = *on;
        return;
    }
    into = restricted;
    unreadable(name, it->second, restricted ? "true" : "false");
}

// Everything turned off that a policy can turn off, but for the allow-list: the application's own
// extensions keep running (others' are off). What an unreadable policy stands for.
CompanyPolicy closedPolicy() {
    // policyOf takes the restricted value of each switch from this policy, so a switch added to
    // CompanyPolicy needs its closed value here as well as a row in policyOf's table.
    CompanyPolicy policy;
    policy.cloudModels = policy.communityExtensions = policy.iCloudSync = policy.personalTemplates =
        policy.libraryTemplates = policy.communityTemplates = policy.copyTeamTemplates = false;
    // The one switch whose restricted value is true.
    policy.teamWinsClashes = true;
    policy.ollama = CompanyPolicy::Ollama::off;
    return policy;
}

// Starts from the open policy and overwrites only the fields the table has. Names in the table
// that are not looked up here are passed over without a log entry.
CompanyPolicy policyOf(const PreferenceTable& table) {
    CompanyPolicy policy = CompanyPolicy::open();
    const CompanyPolicy closed = closedPolicy();
    struct Switch {
        const char* name;
        bool CompanyPolicy::*field;
    };
    // Pairs each name in the file with its member, so that one loop can read the field from
    // `table` and its fallback from the same member of `closed`.
    static const Switch switches[] = {
        {"personalTemplates", &CompanyPolicy::personalTemplates},
        {"libraryTemplates", &CompanyPolicy::libraryTemplates},
        {"communityTemplates", &CompanyPolicy::communityTemplates},
        {"communityExtensions", &CompanyPolicy::communityExtensions},
        {"copyTeamTemplates", &CompanyPolicy::copyTeamTemplates},
        {"teamWinsClashes", &CompanyPolicy::teamWinsClashes},
        {"iCloudSync", &CompanyPolicy::iCloudSync},
        {"cloudModels", &CompanyPolicy::cloudModels},
    };
    for (const Switch& s : switches) readSwitch(table, s.name, policy.*s.field, closed.*s.field);
    if (auto it = table.find("ollama"); it != table.end()) {
        const std::string* raw = it->second.text();
        // A value that is not text and a text that ollamaFrom does not know both end as no mode,
        // so both take the closed setting and are logged.
        auto mode = raw ? CompanyPolicy::ollamaFrom(*raw) : std::nullopt;
        policy.ollama = mode.value_or(closed.ollama);
        if (!mode) unreadable("ollama", it->second, "\"off\"");
    }
    if (auto it = table.find("allowedExtensions"); it != table.end()) {
        std::vector<std::string> ids;
        const PreferenceList* list = it->second.list();
        // Turns false when the value is no list or when one of its entries is not text. A list of
        // "a", a non-text value and "b" gives the identifiers "a" and "b" and one log entry.
        bool whole = list != nullptr;
        if (list) {
            for (const PreferenceValue& value : *list) {
                if (const std::string* id = value.text()) ids.push_back(*id);
                else whole = false;
            }
        }
        // Only the identifiers that read are allowed: an entry that does not read admits nothing.
        if (!whole) unreadable("allowedExtensions", it->second, list ? "the identifiers in it that read" : "an empty list");
        // Set even when `ids` is empty: an empty allow-list admits no extension, whereas a field
        // missing from the table leaves the open policy's value.
        policy.allowedExtensions = std::move(ids);
    }
    return policy;
}

}  // namespace

std::optional<CompanyMembership> CompanyMembershipSource::read(const Preferences& preferences) {
    // While the administrator's file is followed, its latest whole reading counts.
    const auto followed = CompanyMembershipWatch::followed(preferences);
    // `followed` has two levels. When the outer one is set, its content counts even if that is
    // empty, which means no membership; falling back to the settings then would bring back a
    // membership the administrator has removed.
    const auto table = followed ? *followed : AppSettings::companyMembership(preferences);
    if (!table) return std::nullopt;
    CompanyMembership membership;
    // A "lid" that is missing, not text or empty ends the reading here, before the policy is
    // looked at or logged.
    membership.lid = textOf(*table, "lid").value_or("");
    if (membership.lid.empty()) return std::nullopt;
    membership.org = textOf(*table, "org");
    // Without a "policy" entry the membership carries no policy at all, which differs from
    // carrying an open one.
    if (auto it = table->find("policy"); it != table->end())
    {
        if (const PreferenceTable* policy = it->second.table()) {
            membership.policy = policyOf(*policy);
        } else {
            membership.policy = closedPolicy();
            Log::error("COMPANY", "The company policy in the managed settings file is " + describe(it->second) +
                                      ", which is not a table of settings; everything it can turn off counts as off.");
        }
    }
    return membership;
}

// A membership with a "lid" but no readable "org" is still in force through read(), yet gives
// nothing here.
std::optional<CompanyMembership> CompanyMembershipSource::company(const Preferences& preferences) {
    auto membership = read(preferences);
    if (!membership || !membership->org || membership->org->empty()) return std::nullopt;
    return membership;
}

}  // namespace moxel
