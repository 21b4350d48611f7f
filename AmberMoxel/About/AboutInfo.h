#pragma once
// The build facts the program reads from its information dictionary (version, build number,
// commit, uncommitted changes, build date, release channel), the lines the About window makes of
// them, and the web addresses the About window and the legal texts open. Plain values; any thread.
#include <QDate>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace moxel {

struct AboutInfo {
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> commit;
    bool uncommitted = false;
    std::optional<QDate> builtAt;  // the day of the build where the user is (local time)
    bool staging = false;

    static constexpr const char* versionKey = "CFBundleShortVersionString";
    static constexpr const char* buildKey = "CFBundleVersion";
    static constexpr const char* commitKey = "MoxelBuildCommit";
    static constexpr const char* dirtyKey = "MoxelBuildDirty";
    static constexpr const char* dateKey = "MoxelBuildDate";
    static constexpr const char* channelKey = "MoxelChannel";
    // Who makes the program, in the maker line and the copyright line.
    static constexpr const char* maker = "The Amber Moxel team";

    // Reads the six facts; a missing key or a value of another type gives the fact's default,
    // and a build date that is not ISO 8601 counts as missing. Never fails.
    static AboutInfo fromInfo(const nlohmann::json& info);

    // "Version 1.4 (212) · Staging", or "Development build" when there is no version.
    std::string versionLine() const;
    // The commit, "modified" and the build date, joined by " · "; none without a commit.
    std::optional<std::string> buildLine() const;
    // "© <year> <maker>", the year of the build date, else this year.
    std::string copyright() const;
    // The line copied for a bug report and sent to the support page.
    std::string summary() const;

    bool operator==(const AboutInfo&) const = default;
};

// The web addresses, by role.
namespace AboutLinks {
QUrl website();
QUrl company();
QUrl community();
QUrl terms();
// The support page with the program's summary and the running system's name filled in.
QUrl support(const AboutInfo& info, const QString& system);
// The running system as the support page is told it ("Debian GNU/Linux 12 (bookworm)").
QString systemName();
}  // namespace AboutLinks

}  // namespace moxel
