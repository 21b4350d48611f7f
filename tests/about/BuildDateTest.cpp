// The build line's date: the user's locale's abbreviated style, on the day the build was made
// where the user is.
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "About/AboutInfo.h"

namespace moxel {
namespace {

// Sets the process's time zone for one case and puts the old one back.
class ZoneForCase {
public:
    // getenv hands back a pointer that the setenv below may invalidate, so the old value is copied
    // into old_ first. The C library picks up the new zone at tzset.
    explicit ZoneForCase(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForCase() {
        // An empty old_ means TZ was not set at all. That is restored by unsetting it, since a TZ
        // that is set but empty is a different state.
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// The default locale for one case.
class LocaleForCase {
public:
    explicit LocaleForCase(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleForCase() { QLocale::setDefault(old_); }

private:
    // Default-constructed, so it takes the default locale in force before the constructor's body
    // replaces it.
    QLocale old_;
};

TEST(AboutBuildDate, TheBuildLineDatesInTheLocalesAbbreviatedStyleOnTheLocalDay) {
    const std::string dot = " \u00b7 ";
    struct Case {
        const char* name;
        const char* locale;
        const char* zone;
        const char* built;
        std::string line;
        int year;
    } cases[] = {
        {"American English puts the month first", "en_US", "UTC", "2024-03-05T10:20:30Z", "3f2a9c1" + dot + "Mar 5, 2024", 2024},
        {"British English puts the day first", "en_GB", "UTC", "2024-03-05T10:20:30Z", "3f2a9c1" + dot + "5 Mar 2024", 2024},
        {"German writes the date in figures", "de_DE", "UTC", "2024-03-05T10:20:30Z", "3f2a9c1" + dot + "05.03.2024", 2024},
        {"late on New Year's Eve west of Greenwich", "en_GB", "America/New_York", "2025-01-01T03:00:00Z",
         "3f2a9c1" + dot + "31 Dec 2024", 2024},
        {"early on New Year's Day east of Greenwich", "en_GB", "Asia/Tokyo", "2024-12-31T20:00:00Z",
         "3f2a9c1" + dot + "1 Jan 2025", 2025},
    };
    for (const auto& c : cases) {
        // Both guards live until the end of this pass, so the date is read and formatted under
        // them and the next case starts from the original settings.
        ZoneForCase zone(c.zone);
        LocaleForCase locale(c.locale);
        const AboutInfo info = AboutInfo::fromInfo({{"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDate", c.built}});
        EXPECT_EQ(info.buildLine(), std::optional<std::string>(c.line)) << c.name;
        EXPECT_EQ(info.copyright(), "\u00a9 " + std::to_string(c.year) + " " + AboutInfo::maker) << c.name;
    }
}

}  // namespace
}  // namespace moxel
