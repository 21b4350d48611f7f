// The Home tab's sentences: the headline and next step for every state, where typed text goes,
// the company's team packs in words (numbers spelled out, dates told relative to now, the locale
// pinned), and the applications met.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include "AppRecords/AppRecords.h"
#include "Home/HomePageModel.h"
#include "Overview/HomeTexts.h"
#include "Platform/MemoryPreferences.h"
#include "Templates/TemplatePack.h"

namespace moxel {
namespace {

using Status = MoxelStatus;
using Need = AccessNeed;

// All rows share one set of facts, so two rows differ through the status and the need alone. A
// need, when given, outranks the sentence the status would get by itself: noScreen asks for screen
// reading, but noScreen with allowAccessibility asks for Accessibility.
TEST(HomeTexts, TheHeadlineSaysTheStateAndWhatIsMissing) {
    // The three facts surface in different states: the first name while loading, the second while
    // downloading, and the status line for noModel, where a full stop is added because the line
    // ends without punctuation.
    HomeTexts::HeadlineFacts facts{"Quenta", std::string("Quenta Small"), "Choose a model to start"};
    struct Case {
        Status status;
        std::optional<Need> need;
        const char* title;
        const char* detail;
    } cases[] = {
        {Status::ready, std::nullopt, "Ready when you are.", "Suggesting in all your apps."},
        {Status::loading, std::nullopt, "Almost there.", "Quenta is getting ready."},
        {Status::downloading, std::nullopt, "Almost there.", "Quenta Small is downloading. Suggestions start once it\u2019s here."},
        {Status::noModel, std::nullopt, "Almost there.", "Choose a model to start."},
        {Status::checking, std::nullopt, "Almost there.", "Checking access to your apps."},
        {Status::noAccess, std::nullopt, "Almost there.", "Allow Accessibility to suggest in your apps."},
        {Status::noAccess, Need::reopenForKeyboard, "Almost there.", "Reopen Amber Moxel so it can connect to your keyboard."},
        {Status::noAccess, Need::allowScreenRecording, "Almost there.", "Allow screen reading so suggestions line up with your text."},
        {Status::noScreen, std::nullopt, "Almost there.", "Allow screen reading so suggestions line up with your text."},
        {Status::noScreen, Need::allowAccessibility, "Almost there.", "Allow Accessibility to suggest in your apps."},
        {Status::noScreen, Need::reopenForScreenRecording, "Almost there.", "Reopen Amber Moxel to start using screen reading."},
        {Status::paused, std::nullopt, "Taking a break.", "Suggestions are off everywhere."},
    };
    // The rows carry no name, so a failure prints the status; two rows with the same status are
    // told apart by the sentences in the message.
    for (const auto& c : cases) {
        auto h = HomeTexts::headline(c.status, c.need, facts);
        EXPECT_EQ(h.title, c.title) << rawValue(c.status);
        EXPECT_EQ(h.detail, c.detail) << rawValue(c.status);
    }
    // A status line that already ends a sentence is kept; no model downloading: "On this computer".
    EXPECT_EQ(HomeTexts::headline(Status::noModel, std::nullopt, {"", std::nullopt, "Ollama isn\u2019t running\u2026"}).detail,
              "Ollama isn\u2019t running\u2026");
    // Both names are empty here, so the fallback words are the whole subject of the sentence.
    EXPECT_EQ(HomeTexts::headline(Status::downloading, std::nullopt, {"", std::nullopt, ""}).detail,
              "On this computer is downloading. Suggestions start once it\u2019s here.");
}

// Ready and paused offer no button. The paused row carries a need on purpose: a pause the user
// chose outranks a missing permission, so nothing urges them to grant it.
TEST(HomeTexts, OneButtonForTheNextStep) {
    struct Case {
        Status status;
        std::optional<Need> need;
        const char* label;  // "" none
        // An empty tab has two meanings: there is no button at all, or there is one that leads to
        // no tab, as with reopening the program.
        std::optional<MainTab> tab;
    } cases[] = {
        {Status::ready, std::nullopt, "", std::nullopt},
        {Status::paused, Need::allowAccessibility, "", std::nullopt},
        {Status::noModel, std::nullopt, "Choose a model", MainTab::addOns},
        {Status::noAccess, std::nullopt, "Allow Accessibility", MainTab::settings},
        {Status::noScreen, std::nullopt, "Allow screen reading", MainTab::settings},
        {Status::noAccess, Need::reopenForKeyboard, "Reopen Amber Moxel", std::nullopt},
        {Status::noScreen, Need::reopenForScreenRecording, "Reopen Amber Moxel", std::nullopt},
    };
    for (const auto& c : cases) {
        auto n = HomeTexts::next(c.status, c.need);
        // A missing step becomes an empty label, so the same comparison covers the rows with a
        // button and those without, and an unexpected button fails here too.
        EXPECT_EQ(n ? n->label : "", c.label) << rawValue(c.status);
        // The destination is itself optional and must be tested before its tab is read. The reopen
        // rows depend on this: they have a label but no destination.
        if (n) EXPECT_EQ(n->destination ? std::optional(n->destination->tab) : std::nullopt, c.tab) << rawValue(c.status);
    }
}

// The first argument decides the promise. When a provider is named, the sentence says text is sent
// to it; when it is empty, the sentence says nothing leaves the computer. The flag then picks
// whose name is shown: with it set, "Ollama" stands in place of the model, so "llama3" does not
// appear.
TEST(HomeTexts, WhereTypedTextGoes) {
    EXPECT_EQ(HomeTexts::privacy(std::string("OpenAI"), false, "GPT"),
              "OpenAI writes your suggestions. Text near your cursor is sent to it from the apps you allow.");
    EXPECT_EQ(HomeTexts::privacy(std::nullopt, true, "llama3"),
              "Ollama writes your suggestions here on this computer, and nothing you write leaves it.");
    EXPECT_EQ(HomeTexts::privacy(std::nullopt, false, "Quenta"),
              "Quenta writes your suggestions here on this computer, and nothing you write leaves it.");
}

TEST(HomeTexts, TeamPacksInWords) {
    // Seconds since 1970, not milliseconds. All the ages below are offsets from this fixed moment,
    // so the test does not depend on the clock.
    const double now = 1'797'336'000;
    struct Case {
        std::vector<std::string> packs;
        // Without a saved time the second sentence is dropped. With no packs it is dropped even
        // though a time is given, as the first row shows.
        std::optional<double> saved;
        // The locale reaches the number word but not the rest of the sentence: "de" gives "zwei"
        // inside English text.
        const char* locale;
        const char* text;
    } cases[] = {
        {{}, now - 60, "en", "Acme has no team packs on this computer yet. An admin adds them on the admin page."},
        {{"Sales"}, std::nullopt, "en", "Acme\u2019s team pack, Sales, is on this computer."},
        {{"Sales", "Support"}, now - 2 * 3600 - 5, "en",
         "Acme\u2019s two team packs, Sales and Support, are on this computer. They were last updated 2 hours ago."},
        {{"A", "B", "C"}, now - 3 * 86400, "en", "Acme\u2019s three team packs, A, B and C, are on this computer. They were last updated 3 days ago."},
        {{"A", "B", "C", "D", "E"}, std::nullopt, "en", "Acme\u2019s five team packs, A, B and 3 more, are on this computer."},
        {{"Sales"}, now - 60, "en", "Acme\u2019s team pack, Sales, is on this computer. It was last updated 1 minute ago."},
        {{"A", "B"}, std::nullopt, "de", "Acme\u2019s zwei team packs, A and B, are on this computer."},
    };
    // The rows cover the changes in grammar and listing: one pack takes "is" and "It was", several
    // take "are" and "They were". Up to three names are written out, while five become two names
    // and "3 more". An age of 2 * 3600 + 5 seconds still reads "2 hours".
    for (const auto& c : cases)
        EXPECT_EQ(HomeTexts::teamSummary("Acme", c.packs, c.saved, now, c.locale), c.text) << c.packs.size();
    // Twelve is written in digits, unlike the two, three and five above. The packs all have the
    // same name and still count as twelve, so equal names are not merged.
    std::vector<std::string> twelve(12, "P");
    EXPECT_NE(HomeTexts::teamSummary("Acme", twelve, std::nullopt, now, "en").find("Acme\u2019s 12 team packs"), std::string::npos);
    // A date in the future counts as now.
    auto future = HomeTexts::teamSummary("Acme", {"Sales"}, now + 7200, now, "en");
    // Taken by its size alone, the gap of 7200 seconds would read as two hours, so the word must
    // be absent.
    EXPECT_EQ(future.find("hours"), std::string::npos) << future;
}

// The apps are met out of order, and Notes after Terminal is switched off, so the expected rows
// cannot come from the order of meeting.
TEST(HomeTexts, AppsMetOnFirstByNameThenOff) {
    AppRecords records(std::make_shared<MemoryPreferences>(), nullptr, std::nullopt);
    records.met("b.mail", "Mail");
    // This pair pins the comparison. Byte by byte, "Editor 10" would come first, since "E" sorts
    // before "e" and "1" before "9"; ignoring case and comparing digits as numbers puts 9 before
    // 10.
    records.met("b.ed10", "Editor 10");
    records.met("b.ed9", "editor 9");
    records.met("b.term", "Terminal");
    // Excluding an app does not remove it from the list: its row stays, with false, after those
    // that are on.
    records.setExcluded("b.term", true);
    records.met("b.notes", "Notes");
    // The program's own windows, met like any other, are not listed.
    records.met("ambermoxel", "ambermoxel");
    // The limit applies after sorting, so with five apps to list and room for four, the one left
    // out is the excluded Terminal.
    auto rows = HomeTexts::apps(records, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (HomeTexts::AppRow{"editor 9", true}));
    EXPECT_EQ(rows[1], (HomeTexts::AppRow{"Editor 10", true}));
    EXPECT_EQ(rows[2], (HomeTexts::AppRow{"Mail", true}));
    EXPECT_EQ(rows[3], (HomeTexts::AppRow{"Notes", true}));
    // A limit above the number of apps is no error and adds no empty rows: six were met, the
    // program itself is left out, and five remain.
    auto all = HomeTexts::apps(records, 10);
    EXPECT_EQ(all.back(), (HomeTexts::AppRow{"Terminal", false}));
    EXPECT_EQ(all.size(), 5u);
    for (const auto& row : all) EXPECT_NE(row.name, "ambermoxel");
}

TEST(HomeTexts, ATemplatesHomeIsItsTeamsCompanyOrItsFirstLearnedPack) {
    // The name doubles as the pack's id, and each template's id as its trigger, so a row below
    // needs nothing but the id.
    auto pack = [](std::string name, std::vector<std::string> ids) {
        TemplatePack p;
        p.id = name;
        p.name = name;
        for (auto& id : ids) {
            Template t;
            t.id = id;
            t.trigger = id;
            p.templates.push_back(t);
        }
        return p;
    };
    // The ids overlap on purpose: "both" is in the user's pack and the team's, "sales" in the
    // team's and a learned one, "hello" in two learned ones. Each overlap tests one step of the
    // search order.
    const TemplatePack mine = pack("Mine", {"own", "both"});
    const std::vector<TemplatePack> team{pack("Sales", {"both", "sales"})};
    const std::vector<TemplatePack> learned{pack("Greetings", {"hello", "sales"}), pack("Replies", {"hello", "thanks"})};
    struct Case {
        std::string id;
        std::optional<std::string> company;
        std::optional<std::string> home;
    };
    // The search stops at the first pack that holds the id, even if that gives no name. "sales"
    // without a company yields nothing, although Greetings holds it too; going on to the learned
    // packs would credit the wrong source.
    const Case cases[] = {
        {"own", "Acme", std::nullopt},
        {"both", "Acme", std::nullopt},          // the user's own before the team's
        {"sales", "Acme", "Acme"},               // the team's before a learned pack's
        {"sales", std::nullopt, std::nullopt},   // no company to name
        {"sales", std::string(), std::nullopt},  // a company without a name
        {"hello", "Acme", "Greetings"},          // the first learned pack that holds it
        {"thanks", std::nullopt, "Replies"},
        {"gone", "Acme", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomeTexts::home(c.id, mine, team, learned, c.company), c.home) << c.id;
}

TEST(HomeTexts, TheMascotsMoodFollowsTheReadiness) {
    // Eight statuses share three moods. Waiting for a check or a permission still looks "ready",
    // while a missing model looks the same as a pause.
    const std::pair<Status, std::string> cases[] = {
        {Status::ready, "ready"},      {Status::checking, "ready"},   {Status::noAccess, "ready"},
        {Status::noScreen, "ready"},   {Status::loading, "working"},  {Status::downloading, "working"},
        {Status::noModel, "paused"},   {Status::paused, "paused"},
    };
    for (const auto& [status, mood] : cases) EXPECT_EQ(HomeTexts::mood(status), mood) << int(status);
}

// What CLDR says, read through Babel (Debian's python3-babel); nothing when it is not installed.
std::optional<std::string> babel(const QString& program) {
    QProcess python;
    // The program is passed as one argument with no shell between, so its quotes and semicolons
    // need no escaping.
    python.start("/usr/bin/python3", {"-c", program});
    // The wait also fails when Python cannot be started, and a failed import ends with a non-zero
    // exit code, so both give an empty result instead of a wrong expectation.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return std::nullopt;
    // Python's print adds a newline, which would break the exact comparisons if it were kept.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
}

// The day above the headline: the weekday, the day and the month in full, ordered and punctuated
// as each locale's CLDR data says (the skeleton's best pattern, widened to full names as ICU does).
TEST(HomeTexts, TheDayReadsAsCldrWritesItInEachLocale) {
    // This is the moment used above, here in milliseconds. At noon UTC, zones from twelve hours
    // behind to just under twelve ahead share the same date.
    const double noon = 1'797'336'000'000.0;  // 15 December 2026, 12:00 UTC
    for (const char* locale : {"en", "en_GB", "de", "fr", "es"}) {
        // The replacements widen the matched pattern to full names: "EEE, MMM d" becomes "EEEE,
        // MMMM d". The order and punctuation stay the locale's own, which is what is compared.
        auto expected = babel(QString(
            "import re; from datetime import datetime, timezone; from babel import Locale; "
            "from babel.dates import match_skeleton, format_datetime; "
            "l = Locale.parse('%1'); s = l.datetime_skeletons; p = s[match_skeleton('EEEEdMMMM', s)].pattern; "
            "p = re.sub('E+', 'EEEE', re.sub('c+', 'cccc', re.sub('M+', 'MMMM', re.sub('L+', 'LLLL', p)))); "
            "print(format_datetime(datetime(2026, 12, 15, 12, tzinfo=timezone.utc), p, tzinfo=timezone.utc, locale=l))")
                                  .arg(locale));
        // GTEST_SKIP returns from the test body, so the remaining locales are not tried either.
        if (!expected) GTEST_SKIP() << "python3-babel is not installed";
        EXPECT_EQ(HomePageModel::dayFor(noon, locale).toStdString(), *expected) << locale;
    }
}

// When the team packs were last updated reads as Babel tells a time before now.
TEST(HomeTexts, TheTeamsLastUpdateReadsAsCldrTellsTimeAgo) {
    const double now = 1'797'336'000;
    // Exactly 3600 seconds sits where minutes turn into hours and must read as one hour, in the
    // singular.
    for (double ago : {3600.0, 2 * 3600.0, 3 * 86400.0, 5 * 60.0}) {
        // The minus sign makes the span lie in the past; with add_direction Babel then adds "ago".
        auto phrase = babel(QString("from datetime import timedelta; from babel.dates import format_timedelta; "
                                    "print(format_timedelta(timedelta(seconds=-%1), add_direction=True, locale='en'))")
                                .arg(ago));
        if (!phrase) GTEST_SKIP() << "python3-babel is not installed";
        EXPECT_EQ(HomeTexts::teamSummary("Acme", {"Sales"}, now - ago, now, "en"),
                  "Acme\u2019s team pack, Sales, is on this computer. It was last updated " + *phrase + ".")
            << ago;
    }
}

}  // namespace
}  // namespace moxel
