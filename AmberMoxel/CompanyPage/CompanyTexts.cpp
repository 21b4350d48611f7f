/*
 * Builds the company section's English sentences from values passed in, keeping no state between
 * calls. Lists of admins and packs both go through joined(), so they read alike. Only the relative
 * time in updated() is worded by ICU, in the locale asked for; the word "Updated" before it stays
 * English.
 */
#include "CompanyPage/CompanyTexts.h"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace moxel::CompanyTexts {

// The first three pills appear whether on or off. The later ones appear only when the policy
// limits something or lets the team's template win, so their number varies.
std::vector<std::string> pills(const CompanyPolicy& p) {
    std::vector<std::string> out;
    out.emplace_back(p.cloudModels ? "Cloud models on" : "Cloud models off");
    out.emplace_back(p.communityExtensions ? "Community extensions on" : "Community extensions off");
    out.emplace_back(p.iCloudSync ? "Synced folder on" : "Synced folder off");
    if (p.ollama == CompanyPolicy::Ollama::local) out.emplace_back("Ollama on this computer only");
    else if (p.ollama == CompanyPolicy::Ollama::off) out.emplace_back("Ollama off");
    // An unset allow-list gives no pill, an empty one gives "No extensions", and one identifier
    // gives "1 extension allowed".
    if (p.allowedExtensions) {
        const std::size_t n = p.allowedExtensions->size();
        if (n == 0) out.emplace_back("No extensions");
        else out.push_back(std::to_string(n) + " extension" + (n == 1 ? "" : "s") + " allowed");
    }
    if (!p.personalTemplates) out.emplace_back("Your own templates off");
    if (!p.libraryTemplates) out.emplace_back("Library templates off");
    if (!p.communityTemplates) out.emplace_back("Community templates off");
    if (!p.copyTeamTemplates) out.emplace_back("Copying team templates off");
    if (p.teamWinsClashes) out.emplace_back("The team’s template wins a clash");
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item is joined with " and ", the ones between with a comma. With two items, i =
        // 1 is already the last, so no comma appears.
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string setUp(const std::string& company, const std::vector<std::string>& admins) {
    std::string out = "Amber Moxel is set up by " + company + " on this computer.";
    // Without admins the second sentence is left out.
    if (admins.size() == 1) out += " Your admin is " + admins[0] + ".";
    else if (admins.size() > 1) out += " Your admins are " + joined(admins) + ".";
    return out;
}

std::string updated(double saved, double now, const char* locale) {
    // A `saved` later than `now` is cut to `now`, so the age is never negative and the text never
    // speaks of the future.
    const double ago = now - std::min(saved, now);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter relative(locale ? icu::Locale(locale) : icu::Locale::getDefault(), nullptr,
                                            UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString told;
    // If ICU cannot build the formatter, the text goes without a time.
    if (U_FAILURE(status)) return "Updated";
    // The largest whole unit.
    struct Unit {
        // Sizes in seconds, with a month of 30 days and a year of 365. The order from largest to
        // smallest matters, as the loop stops at the first unit that fits: 29 days gives 4 weeks,
        // and 360 days gives 12 months.
        double size;
        URelativeDateTimeUnit unit;
    } units[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
                 {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    bool done = false;
    for (const auto& u : units)
        if (ago >= u.size) {
            // The cast drops the fraction and the minus sign means the past: 5400 seconds is 1.5
            // hours, told as 1 hour ago.
            relative.formatNumeric(-double(int64_t(ago / u.size)), u.unit, told, status);
            done = true;
            break;
        }
    // Reached when the age is under 60 seconds.
    if (!done) relative.formatNumeric(-double(int64_t(ago)), UDAT_REL_UNIT_SECOND, told, status);
    std::string text;
    told.toUTF8String(text);
    return "Updated " + text;
}

std::string teamTemplates(const std::vector<TemplatePack>& packs, const std::string& company) {
    if (packs.empty()) return "None yet. " + company + "’s admins add them on the admin page.";
    // Sorts pointers so that the packs are neither copied nor reordered for the caller; they point
    // into `packs` and are used only within this call.
    std::vector<const TemplatePack*> order;
    for (const auto& p : packs) order.push_back(&p);
    // Most templates first, then by name. Sales with 3, Legal with 5 and HR with 3 give "Legal
    // (5), HR (3) and Sales (3)".
    std::stable_sort(order.begin(), order.end(), [](const TemplatePack* a, const TemplatePack* b) {
        if (a->templates.size() != b->templates.size()) return a->templates.size() > b->templates.size();
        return a->name < b->name;
    });
    std::vector<std::string> items;
    for (const auto* p : order) items.push_back(p->name + " (" + std::to_string(p->templates.size()) + ")");
    return joined(items) + ", shared by " + company;
}

}  // namespace moxel::CompanyTexts
