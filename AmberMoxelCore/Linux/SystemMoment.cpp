/*
 * Settles the locale and the time zone once, on construction, and joins them with the current time
 * on each call of current(). A later change to the environment or to the system's zone is
 * therefore not seen by an existing object.
 */
#include "Linux/SystemMoment.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cstdlib>

namespace moxel {

namespace {

// With a non-empty map, a name it lacks reads as empty and does not fall through to the process
// environment. Callers cannot tell an unset variable from an empty one.
std::string variable(const std::map<std::string, std::string>& environment, const char* name) {
    if (!environment.empty()) {
        auto it = environment.find(name);
        return it == environment.end() ? std::string() : it->second;
    }
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string zoneFrom(const std::string& tz) {
    std::string id = tz;
    // POSIX allows a leading colon in TZ; ":Europe/London" becomes "Europe/London" here.
    if (!id.empty() && id[0] == ':') id = id.substr(1);
    // "TZ=/usr/share/zoneinfo/Europe/London" names the zone by its file.
    static const std::string zoneinfo = "/usr/share/zoneinfo/";
    if (id.rfind(zoneinfo, 0) == 0) id = id.substr(zoneinfo.size());
    if (!id.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        icu::UnicodeString found;
        zone->getID(found);
        // ICU answers an id it does not know with the zone Etc/Unknown instead of failing, so a
        // mistyped TZ ends up at the host's zone below.
        if (found != icu::UnicodeString("Etc/Unknown")) {
            std::string out;
            found.toUTF8String(out);
            return out;
        }
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString found;
    host->getID(found);
    std::string out;
    found.toUTF8String(out);
    return out.empty() || out == "Etc/Unknown" ? "UTC" : out;
}

}  // namespace

std::string SystemMoment::localeFrom(const std::string& posix) {
    // Cuts the encoding and the modifier: "sr_RS@latin" becomes "sr_RS", and "C.UTF-8" becomes "C"
    // and so en_US. Without either sign the whole value stays.
    std::string id = posix.substr(0, posix.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US";
    return id;
}

SystemMoment::SystemMoment(std::map<std::string, std::string> environment) {
    std::string posix;
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        posix = variable(environment, name);
        if (!posix.empty()) break;
    }
    locale_ = localeFrom(posix);
    zone_ = zoneFrom(variable(environment, "TZ"));
}

SnippetMoment SystemMoment::current() const {
    SnippetMoment moment;
    moment.now = dateNow();
    moment.calendar = Calendar{zone_, locale_};
    moment.locale = locale_;
    return moment;
}

namespace moment_defaults {
std::shared_ptr<MomentSource> source() { return std::make_shared<SystemMoment>(); }
}  // namespace moment_defaults

}  // namespace moxel
