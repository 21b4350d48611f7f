#pragma once
// This computer's team-template counts: owns the TemplateCounts record and the "Count this computer"
// switch, keeps both in the preferences ("teamTemplateCounts" as JSON bytes, "countThisMac"),
// counts inserted team templates once the user has been told, takes the company's switch from
// each team templates reply and sends finished weeks, oldest first. The company's IT can block
// counting with the managed value "TemplateCounts". Shared between threads (the template store
// sends from a worker): every member locks; the change observer is called after each change, on
// the thread that made it, without the lock held.
#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Preferences.h"
#include "Settings/CoreSettingsTable.h"
#include "Team/TeamService.h"
#include "Team/TemplateCounts.h"

namespace moxel {

class TeamCounts final : public TeamUseCounts {
public:
    static constexpr const char* countsKey = CoreSettingKeys::teamTemplateCountsKey;
    static constexpr const char* thisMacKey = CoreSettingKeys::countThisComputerKey;
    static constexpr const char* blockKey = CoreSettingKeys::templateCountsAllowedKey;

    // `now` gives the current date (the system clock when empty); `calendar` is fixed here
    // (the zone the computer has now, unless given).
    TeamCounts(std::shared_ptr<Preferences> preferences, std::function<Date()> now = {},
               std::optional<Calendar> calendar = std::nullopt);

    TemplateCounts state() const;
    bool thisMac() const;
    bool blocked() const;
    bool counting() const;
    bool noteDue() const;
    bool known() const override;
    Date now() const { return now_(); }
    const Calendar& calendar() const { return calendar_; }

    // A team template was just inserted.
    void typed(const std::string& templateID) override;
    void told();
    void closeNote();
    void setThisMac(bool on);
    void heard(bool counting, const std::string& team) override;
    void send(TeamService& service) override;
    // Leaving the team: a fresh record.
    void reset() override;

    // Replaces the change observer (none: empty); waits for a call under way to finish, so an
    // observer removed is never called afterwards.
    void setOnChange(std::function<void()> observer);

private:
    bool blockedLocked() const;
    bool countingLocked() const;
    void toldLocked(TemplateCounts& copy) const;
    // Assigns and saves when it differs; answers whether it changed.
    bool assignLocked(TemplateCounts value);
    void changed(bool did);

    std::shared_ptr<Preferences> preferences_;
    std::function<Date()> now_;
    Calendar calendar_;
    mutable std::mutex lock_;
    TemplateCounts state_;
    bool thisMac_ = true;
    std::mutex observerLock_;
    std::function<void()> onChange_;
};

}  // namespace moxel
