// The company section's sentences: the policy's pills, the set-up sentence, the update line
// against Babel's relative times, and the team packs sentence.
#include <gtest/gtest.h>

#include <QProcess>

#include "CompanyPage/CompanyTexts.h"

namespace moxel {
namespace {

// Compares the company section's sentences with fixed English text, and the update line with what
// Babel itself prints. The first test takes the open policy, which gives three pills, then a
// policy with its settings restricted, where further pills follow those three in a fixed order.
// The set-up and team pack checks pass literals straight to CompanyTexts. The last test starts a
// Python process for each case, so it needs an interpreter with Babel and is skipped without one.
TEST(CompanyTexts, PillsNameWhatThePolicySetsInTheirOrder) {
    EXPECT_EQ(CompanyTexts::pills(CompanyPolicy::open()),
              (std::vector<std::string>{"Cloud models on", "Community extensions on", "Synced folder on"}));
    CompanyPolicy p;
    p.cloudModels = false;
    p.communityExtensions = false;
    p.iCloudSync = false;
    p.ollama = CompanyPolicy::Ollama::local;
    p.allowedExtensions = std::vector<std::string>{"a"};
    p.personalTemplates = p.libraryTemplates = p.communityTemplates = p.copyTeamTemplates = false;
    p.teamWinsClashes = true;
    EXPECT_EQ(CompanyTexts::pills(p),
              (std::vector<std::string>{"Cloud models off", "Community extensions off", "Synced folder off",
                                        "Ollama on this computer only", "1 extension allowed", "Your own templates off",
                                        "Library templates off", "Community templates off",
                                        "Copying team templates off", "The team’s template wins a clash"}));
    p = CompanyPolicy::open();
    p.ollama = CompanyPolicy::Ollama::off;
    // A list that is set but empty is not the same as no list: the open policy shows no extension
    // pill, while the empty list gives "No extensions".
    p.allowedExtensions = std::vector<std::string>{};
    // The cloud, community and synced folder pills fill places 0 to 2, so Ollama is at 3 and the
    // extensions at 4. A new pill placed ahead of them would shift both indexes.
    EXPECT_EQ(CompanyTexts::pills(p)[3], "Ollama off");
    EXPECT_EQ(CompanyTexts::pills(p)[4], "No extensions");
    p.allowedExtensions = std::vector<std::string>{"a", "b", "c"};
    EXPECT_EQ(CompanyTexts::pills(p)[4], "3 extensions allowed");
}

TEST(CompanyTexts, SetUpNamesTheAdminsAndTeamPacksComeMostTemplatesFirst) {
    EXPECT_EQ(CompanyTexts::setUp("Harbour", {}), "Amber Moxel is set up by Harbour on this computer.");
    EXPECT_EQ(CompanyTexts::setUp("Harbour", {"A"}), "Amber Moxel is set up by Harbour on this computer. Your admin is A.");
    EXPECT_EQ(CompanyTexts::setUp("Harbour", {"A", "B", "C"}),
              "Amber Moxel is set up by Harbour on this computer. Your admins are A, B and C.");
    EXPECT_EQ(CompanyTexts::teamTemplates({}, "Harbour"), "None yet. Harbour’s admins add them on the admin page.");
    auto pack = [](const std::string& name, std::size_t n) {
        TemplatePack p;
        p.id = "team." + name;
        p.name = name;
        p.templates.resize(n);
        return p;
    };
    // Support and Onboarding tie at 3 and go in with Support first, yet Onboarding comes out
    // first. The tie is therefore not left in the order given; here it comes out alphabetical.
    EXPECT_EQ(CompanyTexts::teamTemplates({pack("Support", 3), pack("Onboarding", 3), pack("Sales", 12)}, "Harbour"),
              "Sales (12), Onboarding (3) and Support (3), shared by Harbour");
}

// Whole hours, days and minutes ago read as Babel's English relative times; the future as now.
TEST(CompanyTexts, UpdatedLineReadsAsBabelWritesRelativeTimes) {
    const double now = 1'741'168'800;
    struct Case {
        double ago;
        // The same span as `ago`, negated and written as text for the script, so the two must
        // change together: 3 * 86400 is 259200. The minus sign is what makes Babel write "ago"
        // instead of "in".
        const char* seconds;
    } cases[] = {{7200, "-7200"}, {3 * 86400, "-259200"}, {5 * 60, "-300"}};
    for (const Case& c : cases) {
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c", QString("from datetime import timedelta; from babel.dates import format_timedelta; "
                                    "print(format_timedelta(timedelta(seconds=%1), add_direction=True, locale='en'))")
                                .arg(c.seconds)});
        // This also catches an interpreter that cannot start or takes over 30 seconds; a failed
        // import shows up as a non-zero exit code. The skip leaves the whole test, so the
        // remaining cases and the check of a future time do not run either.
        if (!python.waitForFinished(30000) || python.exitCode() != 0) GTEST_SKIP() << "python3-babel is not installed";
        const std::string expected = "Updated " + QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString();
        EXPECT_EQ(CompanyTexts::updated(now - c.ago, now, "en"), expected) << c.ago;
    }
    EXPECT_EQ(CompanyTexts::updated(now + 600, now, "en"), CompanyTexts::updated(now, now, "en"));
}

}  // namespace
}  // namespace moxel
