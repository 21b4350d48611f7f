// The Home tab's sentences.
#include "Overview/HomeTexts.h"

#include <algorithm>
#include <memory>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "Kit/NameOrder.h"
#include "Inference/InferenceCenter.h"
#include "Permissions/Permissions.h"
#include "Templates/TemplatePack.h"

namespace moxel::HomeTexts {

namespace {

// The two "allow" texts serve twice in headline(): as the detail for their own need, and as the
// fallback when the state lacks access but no need is given.
const char* allowAccessibility = "Allow Accessibility to suggest in your apps.";
const char* reopenKeyboard = "Reopen Amber Moxel so it can connect to your keyboard.";
const char* allowScreen = "Allow screen reading so suggestions line up with your text.";
const char* reopenScreen = "Reopen Amber Moxel to start using screen reading.";

// toUTF8String appends to its argument, so the string starts empty.
std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A null name takes ICU's default locale as it is at the time of the call, so nothing is cached
// between sentences.
icu::Locale localeOf(const char* name) { return name ? icu::Locale(name) : icu::Locale::getDefault(); }

// The ends are compared as strings and not as single characters because the ellipsis takes three
// bytes in UTF-8. A text shorter than an end is skipped before compare(), so an empty text gives
// false.
bool endsSentence(const std::string& text) {
    for (const char* end : {".", "\u2026", "!", "?"}) {
        const std::string e(end);
        if (text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

// Only the two access states read `need`, and each other state ignores it. The switch has no
// default, so a compiler can warn when a new status is left out; the return after it catches
// values outside the enum.
Headline headline(MoxelStatus status, std::optional<AccessNeed> need, const HeadlineFacts& facts) {
    const std::string almost = "Almost there.";
    switch (status) {
    case MoxelStatus::ready: return {"Ready when you are.", "Suggesting in all your apps."};
    case MoxelStatus::loading: return {almost, facts.activeName + " is getting ready."};
    case MoxelStatus::downloading:
        return {almost, facts.downloadingName.value_or("On this computer") + " is downloading. Suggestions start once it\u2019s here."};
    case MoxelStatus::noModel:
        // The status line comes from elsewhere and may lack its full stop: "No model chosen" gains
        // one, while a line ending in an ellipsis stays as it is.
        return {almost, endsSentence(facts.inferenceStatus) ? facts.inferenceStatus : facts.inferenceStatus + "."};
    case MoxelStatus::checking: return {almost, "Checking access to your apps."};
    case MoxelStatus::noAccess:
    case MoxelStatus::noScreen: {
        const bool screen = status == MoxelStatus::noScreen;
        // The status picks the first guess and a known need then overrides it. With noScreen and
        // reopenForKeyboard, the detail is the keyboard sentence, not the screen one.
        std::string detail = screen ? allowScreen : allowAccessibility;
        if (need) {
            switch (*need) {
            case AccessNeed::allowAccessibility: detail = allowAccessibility; break;
            case AccessNeed::reopenForKeyboard: detail = reopenKeyboard; break;
            case AccessNeed::allowScreenRecording: detail = allowScreen; break;
            case AccessNeed::reopenForScreenRecording: detail = reopenScreen; break;
            }
        }
        return {almost, detail};
    }
    case MoxelStatus::paused: return {"Taking a break.", "Suggestions are off everywhere."};
    }
    return {almost, ""};
}

// Collects the facts from the live services and leaves the wording to the overload above, which
// needs no model.
Headline headline(AppModel& model) {
    const auto& inference = model.inference();
    HeadlineFacts facts;
    facts.activeName = inference.activeName();
    // When no catalogue entry has the built-in model's id, downloadingName stays empty and the
    // downloading sentence opens with its substitute words instead.
    for (const auto& m : inference.catalogue())
        if (m.id == inference.builtInModelID()) {
            facts.downloadingName = m.name;
            break;
        }
    facts.inferenceStatus = inference.status();
    return headline(model.moxelStatus(), model.permissions().need(), facts);
}

// Ready, loading, downloading, checking and paused give no button. A step without a destination
// stands for reopening the program, so a caller must tell it apart from no step at all.
std::optional<NextStep> next(MoxelStatus status, std::optional<AccessNeed> need) {
    // Destination is filled by position: the tab, then the settings section, then the add-ons
    // section. The model step below leaves the second empty and sets the third.
    const Destination statusPage{MainTab::settings, SettingsSection::status, std::nullopt, std::nullopt};
    if (status == MoxelStatus::noModel)
        return NextStep{"Choose a model", Destination{MainTab::addOns, std::nullopt, AddOnsSection::model, std::nullopt}};
    if (status != MoxelStatus::noAccess && status != MoxelStatus::noScreen) return std::nullopt;
    if (need) {
        switch (*need) {
        case AccessNeed::allowAccessibility: return NextStep{"Allow Accessibility", statusPage};
        case AccessNeed::allowScreenRecording: return NextStep{"Allow screen reading", statusPage};
        case AccessNeed::reopenForKeyboard:
        case AccessNeed::reopenForScreenRecording: return NextStep{"Reopen Amber Moxel", std::nullopt};
        }
    }
    // Without a known need the label follows the status, the same choice headline() makes, so the
    // sentence and the button agree.
    return NextStep{status == MoxelStatus::noAccess ? "Allow Accessibility" : "Allow screen reading", statusPage};
}

// A recipient decides alone: when there is one, `ollama` and `activeName` are not read.
std::string privacy(const std::optional<std::string>& recipient, bool ollama, const std::string& activeName) {
    if (recipient) return *recipient + " writes your suggestions. Text near your cursor is sent to it from the apps you allow.";
    return (ollama ? std::string("Ollama") : activeName) +
           " writes your suggestions here on this computer, and nothing you write leaves it.";
}

std::string privacy(AppModel& model) {
    // With no model in use nothing writes suggestions, here or anywhere: no sentence.
    if (!model.modelInUse()) return {};
    const auto& inference = model.inference();
    return privacy(inference.remoteRecipient(), inference.source() == InferenceSource::ollama, inference.activeName());
}

// Joins up to three names in full and shortens longer lists: A, B, C gives "A, B and C", and five
// packs give "A, B and 3 more". Without packs it returns early, so `saved` is not told then.
std::string teamSummary(const std::string& company, const std::vector<std::string>& packs, std::optional<double> saved,
                        double now, const char* locale) {
    const std::size_t n = packs.size();
    if (n == 0) return company + " has no team packs on this computer yet. An admin adds them on the admin page.";
    std::string list;
    if (n == 1) {
        list = packs[0];
    } else if (n <= 3) {
        // Runs up to the last name but one, with a comma before each but the first; the last name
        // is joined by "and" below.
        for (std::size_t i = 0; i + 1 < n; ++i) list += (i ? ", " : "") + packs[i];
        list += " and " + packs[n - 1];
    } else {
        list = packs[0] + ", " + packs[1] + " and " + std::to_string(n - 2) + " more";
    }
    std::string out;
    if (n == 1) {
        out = company + "\u2019s team pack, " + list + ", is on this computer.";
    } else {
        std::string count = std::to_string(n);
        // Counts from 2 to 9 are spelled out by ICU in the locale, 10 and up stay digits. If the
        // speller can't be made, the digits already in `count` remain.
        if (n < 10) {
            UErrorCode status = U_ZERO_ERROR;
            icu::RuleBasedNumberFormat spell(icu::URBNF_SPELLOUT, localeOf(locale), status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString words;
                spell.format(int32_t(n), words);
                count = utf8(words);
            }
        }
        out = company + "\u2019s " + count + " team packs, " + list + ", are on this computer.";
    }
    if (saved) {
        // The result is zero or negative, so `ago` below is never negative. A pack saved at now +
        // 50 gives 0, not 50 seconds ahead.
        const double seconds = std::min(*saved, now) - now;  // the future counts as now
        UErrorCode status = U_ZERO_ERROR;
        icu::RelativeDateTimeFormatter relative(localeOf(locale), nullptr, UDAT_STYLE_LONG,
                                                UDISPCTX_CAPITALIZATION_NONE, status);
        icu::UnicodeString told;
        if (U_SUCCESS(status)) {
            // The largest whole unit, as the platform's formatter names it.
            const double ago = -seconds;
            struct Unit {
                double size;
                URelativeDateTimeUnit unit;
            } units[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                         {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                         {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
            bool done = false;
            // The sizes must run from largest to smallest, as the first one that fits wins. A year
            // is 365 days and a month 30, and the division drops the remainder: 364 days give 12
            // months, 365 days give 1 year, and 10 days give 1 week.
            for (const auto& u : units)
                if (ago >= u.size) {
                    relative.formatNumeric(-double(int64_t(ago / u.size)), u.unit, told, status);
                    done = true;
                    break;
                }
            // Under a minute, whole seconds are told. The minus is applied after the conversion to
            // double, so zero becomes negative zero, whose sign ICU reads as the past: "0 seconds
            // ago" rather than "in 0 seconds".
            if (!done) relative.formatNumeric(-double(int64_t(ago)), UDAT_REL_UNIT_SECOND, told, status);
        }
        out += std::string(n == 1 ? " It was last updated " : " They were last updated ") + utf8(told) + ".";
    }
    return out;
}

std::vector<AppRow> apps(const AppRecords& records, std::size_t limit) {
    std::vector<AppRow> rows;
    for (const auto& id : records.known()) {
        // The program's own windows are no application Moxel works in.
        if (id == ownProcess) continue;
        rows.push_back({records.name(id), records.excluded().count(id) == 0});
    }
    // Applications that are on come first, then names in NameOrder. Names that compare equal keep
    // the order the records gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const AppRow& a, const AppRow& b) {
        if (a.on != b.on) return a.on;
        return NameOrder::compare(a.name, b.name) < 0;
    });
    // Cut after sorting, so excluded applications are the first to go: with three on, two off and
    // a limit of 4, one excluded row is left.
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

namespace {

bool holds(const TemplatePack& pack, const std::string& id) {
    return std::any_of(pack.templates.begin(), pack.templates.end(), [&](const Template& t) { return t.id == id; });
}

}  // namespace

// The order of the lookups is the rule: an id held both by the user's own pack and by a team pack
// counts as the user's own.
std::optional<std::string> home(const std::string& templateID, const TemplatePack& mine,
                                const std::vector<TemplatePack>& team, const std::vector<TemplatePack>& packs,
                                const std::optional<std::string>& company) {
    if (holds(mine, templateID)) return std::nullopt;
    if (std::any_of(team.begin(), team.end(), [&](const TemplatePack& p) { return holds(p, templateID); })) {
        if (company && !company->empty()) return company;
        // A team template without a named company ends here and does not go on to the learned
        // packs, even if one of them holds the same id.
        return std::nullopt;
    }
    for (const auto& pack : packs)
        if (holds(pack, templateID)) return pack.name;
    return std::nullopt;
}

// Missing access and checking keep the "ready" mood; the headline alone tells of them. The
// returned pointers are string literals, so callers need not copy or free them.
const char* mood(MoxelStatus status) {
    switch (status) {
    case MoxelStatus::loading:
    case MoxelStatus::downloading: return "working";
    case MoxelStatus::noModel:
    case MoxelStatus::paused: return "paused";
    case MoxelStatus::ready:
    case MoxelStatus::checking:
    case MoxelStatus::noAccess:
    case MoxelStatus::noScreen: return "ready";
    }
    return "ready";
}

}  // namespace moxel::HomeTexts
