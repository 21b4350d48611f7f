// The Settings tab follows a membership the administrator's file changes while the program runs:
// the Your company section comes and goes, and its card names the company the file names now.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "AppState/Destination.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "SettingsTab/CompanyCardModel.h"
#include "SettingsTab/SettingsPageModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

// The model, the watch, the page and the card all hang on one preference store. Rereading the file
// has to reach the page and the card through it, without rebuilding either.
TEST(SettingsCompanyFollow, TheSectionAndTheCardFollowTheAdministratorsFile) {
    kittest::kitApp();
    // The process number keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("moxel-settings-managed-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "managed.json";
    // Writes beside the target and then renames, so a reader finds either the old file or the
    // whole new one. The stream is a temporary, closed at the end of its statement, so the text is
    // on file before the rename.
    auto write = [&](const std::string& text) {
        std::ofstream(folder / "managed.json.new", std::ios::binary | std::ios::trunc) << text;
        std::filesystem::rename(folder / "managed.json.new", file);
    };
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(true), "onboardingComplete");
    store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("m-1")}, {"org", PreferenceValue("Larkspur")}}),
               AppSettings::companyMembershipKey);
    store->setForced({AppSettings::companyMembershipKey});
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    options.seams.storageRoot = folder / "support";
    addDesktopServices(options);
    AppModel model(std::move(options));
    CompanyMembershipWatch watch(*store, file);
    SettingsPageModel page(model);
    CompanyCardModel card(model);
    QSignalSpy sections(&page, &SettingsPageModel::sectionsChanged);
    QSignalSpy told(&card, &CompanyCardModel::changed);
    auto listsCompany = [&] { return page.sectionList().contains(int(SettingsSection::company)); };
    // The managed file does not exist yet, so this also shows that creating the watch leaves the
    // stored membership alone.
    ASSERT_TRUE(listsCompany());
    ASSERT_EQ(card.org(), "Larkspur");

    struct Case {
        const char* what;
        std::optional<std::string> text;  // nothing: the file taken away
        bool listed;
        const char* org;
    } cases[] = {
        {"another company", std::string(R"({"companyMembership": {"lid": "m-2", "org": "Harbour"}})"), true, "Harbour"},
        {"a damaged file keeps it", std::string(R"({"companyMembership": )"), true, "Harbour"},
        {"no membership", std::string(R"({"otherSetting": true})"), false, ""},
        {"a membership again", std::string(R"({"companyMembership": {"lid": "m-3", "org": "Quay"}})"), true, "Quay"},
        {"the file taken away", std::nullopt, false, ""},
    };
    // The rows build on one another, so their order matters: the damaged file expects Harbour only
    // because the row before it set that name. Text that can't be parsed keeps the last
    // membership, while valid JSON without the key ends it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) write(*c.text);
        else std::filesystem::remove(file);
        // Called directly, so the result does not wait on a file change notice.
        watch.reread();
        EXPECT_EQ(listsCompany(), c.listed);
        EXPECT_EQ(card.org().toStdString(), c.org);
        EXPECT_EQ(card.present(), std::string(c.org) != "");
        EXPECT_EQ(card.summary().isEmpty(), std::string(c.org) == "");
    }
    // The three are no membership, a membership again, and the file taken away. Going from
    // Larkspur to Harbour changes the name but not the list.
    EXPECT_EQ(sections.count(), 3) << "the section list changed at each coming and going, and only then";
    // Four changes of name: Larkspur to Harbour, to none, to Quay, to none. The damaged file adds
    // none, and the lower bound allows the card to signal more than once for a change.
    EXPECT_GE(told.count(), 4) << "the card told each change of the membership";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace moxel
