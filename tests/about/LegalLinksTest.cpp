// The links of the small legal lines (the wizard's agreement, a model's terms line): licence
// links open the notices window at their document, web pages and mail open outside, and any
// other address does nothing.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Kit/Links.h"
#include "ModelPage/ModelPageModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

TEST(LegalLinks, OnlyWebPagesMailAndLicencesOpen) {
    kittest::kitApp();
    auto store = std::make_shared<MemoryPreferences>();
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    // The options are moved into the model on the next line, so everything must be set on them
    // before that.
    addDesktopServices(options);
    AppModel model(std::move(options));
    ModelPageModel page(model);
    std::vector<std::string> licences;
    page.openLicences = [&](const std::string& document) { licences.push_back(document); };
    std::vector<QUrl> opened;
    // The opener is set statically, not on this page. This one only records the address and
    // reports success, so no browser or mail program starts.
    Links::setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });

    struct Case {
        const char* link;
        bool opensOutside;
        // With nullopt, openLicences must not have been called.
        std::optional<std::string> licence;
    };
    // Schemes match in any letter case, yet plain http is refused. A licence address loses its
    // trailing slash, as in "notices/", but keeps its capitals: "gemmaTerms" must not arrive in
    // lower case, as QUrl's host() would return it.
    const Case cases[] = {
        {"https://ambermoxel.app/terms/", true, std::nullopt},
        {"HTTPS://ambermoxel.app/terms/", true, std::nullopt},
        {"mailto:hello@ambermoxel.app", true, std::nullopt},
        {"ambermoxel-licences://gemmaTerms", false, "gemmaTerms"},
        {"ambermoxel-licences://notices/", false, "notices"},
        {"http://ambermoxel.app/terms/", false, std::nullopt},
        {"file:///etc/passwd", false, std::nullopt},
        {"javascript:alert(1)", false, std::nullopt},
        {"ambermoxel://library/pack", false, std::nullopt},
        {"/home/user/run.sh", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both records start empty for each case, or an address opened earlier would count for one
        // that should do nothing.
        opened.clear();
        licences.clear();
        page.openLink(QString::fromUtf8(c.link));
        EXPECT_EQ(opened.size(), c.opensOutside ? 1u : 0u) << c.link;
        EXPECT_EQ(licences.empty() ? std::nullopt : std::optional(licences.front()), c.licence) << c.link;
    }
    // The recording opener refers to the local list of opened addresses, so it must be replaced
    // before that list goes out of scope.
    Links::setOpener([](const QUrl&) { return false; });
}

}  // namespace
}  // namespace moxel
