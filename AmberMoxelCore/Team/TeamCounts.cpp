#include "Team/TeamCounts.h"

#include <algorithm>

#include "Settings/CoreSettings.h"

namespace moxel {

namespace {

std::string trimmedLower(const std::string& text) {
    // White space other than line breaks, at both ends.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    std::string out = text.substr(start, end - start);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

TeamCounts::TeamCounts(std::shared_ptr<Preferences> preferences, std::function<Date()> now,
                       std::optional<Calendar> calendar)
    : preferences_(std::move(preferences)),
      now_(now ? std::move(now) : std::function<Date()>(dateNow)),
      calendar_(calendar ? *calendar : TemplateCounts::calendar()) {
    if (auto data = CoreSettings::teamTemplateCounts(*preferences_)) {
        if (auto read = TemplateCounts::decode(std::string(data->begin(), data->end()))) state_ = std::move(*read);
    }
    thisMac_ = CoreSettings::countThisComputer(*preferences_);
}

TemplateCounts TeamCounts::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

bool TeamCounts::thisMac() const {
    std::lock_guard guard(lock_);
    return thisMac_;
}

bool TeamCounts::blockedLocked() const {
    auto value = CoreSettings::templateCountsAllowed(*preferences_);
    if (!value) return false;
    if (const bool* on = value->boolean()) return !*on;
    if (const std::string* text = value->text()) {
        std::string word = trimmedLower(*text);
        return word == "false" || word == "no" || word == "0";
    }
    return false;
}

bool TeamCounts::blocked() const {
    std::lock_guard guard(lock_);
    return blockedLocked();
}

bool TeamCounts::countingLocked() const {
    return state_.on && !blockedLocked() && thisMac_ && state_.told.has_value();
}

bool TeamCounts::counting() const {
    std::lock_guard guard(lock_);
    return countingLocked();
}

bool TeamCounts::noteDue() const {
    std::lock_guard guard(lock_);
    return state_.on && !blockedLocked() && thisMac_ && !state_.noteClosed;
}

bool TeamCounts::known() const {
    return CoreSettings::teamTemplateCounts(*preferences_).has_value();
}

bool TeamCounts::assignLocked(TemplateCounts value) {
    if (value == state_) return false;
    state_ = std::move(value);
    std::string text = state_.encoded();
    CoreSettings::setTeamTemplateCounts(*preferences_, PreferenceBytes(text.begin(), text.end()));
    return true;
}

void TeamCounts::setOnChange(std::function<void()> observer) {
    std::lock_guard guard(observerLock_);
    onChange_ = std::move(observer);
}

void TeamCounts::changed(bool did) {
    if (!did) return;
    // Not under the record's lock: the observer may read the record.
    std::lock_guard guard(observerLock_);
    if (onChange_) onChange_();
}

void TeamCounts::typed(const std::string& templateID) {
    bool did = false;
    {
        std::lock_guard guard(lock_);
        if (!countingLocked()) return;
        TemplateCounts copy = state_;
        copy.count(templateID, now_(), calendar_);
        did = assignLocked(std::move(copy));
    }
    changed(did);
}

void TeamCounts::toldLocked(TemplateCounts& copy) const {
    if (!copy.on || blockedLocked() || !thisMac_ || copy.told) return;
    copy.told = now_();
    copy.open(copy.told.value(), calendar_);
}

void TeamCounts::told() {
    bool did = false;
    {
        std::lock_guard guard(lock_);
        TemplateCounts copy = state_;
        toldLocked(copy);
        did = assignLocked(std::move(copy));
    }
    changed(did);
}

void TeamCounts::closeNote() {
    bool did = false;
    {
        std::lock_guard guard(lock_);
        TemplateCounts copy = state_;
        toldLocked(copy);
        copy.noteClosed = true;
        did = assignLocked(std::move(copy));
    }
    changed(did);
}

void TeamCounts::setThisMac(bool on) {
    {
        std::lock_guard guard(lock_);
        thisMac_ = on;
        CoreSettings::setCountThisComputer(*preferences_, on);
        TemplateCounts copy = state_;
        if (on) {
            toldLocked(copy);
            copy.noteClosed = true;
        } else {
            copy.weeks.clear();
        }
        assignLocked(std::move(copy));
    }
    changed(true);
}

void TeamCounts::heard(bool counts, const std::string& team) {
    bool did = false;
    {
        std::lock_guard guard(lock_);
        TemplateCounts copy = state_;
        if (!copy.team || *copy.team != team) {
            copy = TemplateCounts();
            copy.team = team;
        }
        if (counts && !copy.on) {
            copy.on = true;
            copy.told.reset();
            copy.noteClosed = false;
        } else if (!counts && copy.on) {
            copy.stop();
        }
        if (blockedLocked() || !thisMac_) copy.weeks.clear();
        did = assignLocked(std::move(copy));
    }
    changed(did);
}

void TeamCounts::send(TeamService& service) {
    std::vector<std::string> due;
    {
        bool did = false;
        {
            std::lock_guard guard(lock_);
            Date at = now_();
            TemplateCounts copy = state_;
            copy.prune(at, calendar_);
            if (blockedLocked() || !thisMac_) copy.weeks.clear();
            else copy.open(at, calendar_);
            did = assignLocked(std::move(copy));
            if (countingLocked()) due = state_.finished(at, calendar_);
        }
        changed(did);
    }
    for (const std::string& week : due) {
        TemplateCounts::Uses uses;
        {
            std::lock_guard guard(lock_);
            auto it = state_.weeks.find(week);
            if (it == state_.weeks.end()) continue;
            uses = it->second;
        }
        std::optional<TemplateCountsAnswer> answer;
        std::optional<TeamServiceError> failure;
        try {
            answer = service.sendTemplateCounts(week, uses);
        } catch (const TeamServiceError& error) {
            failure = error;
        } catch (const std::exception&) {
            failure = TeamServiceError::unreachable();
        }
        bool did = false;
        bool end = false;
        {
            std::lock_guard guard(lock_);
            TemplateCounts copy = state_;
            if (answer) {
                copy.went(week, now_(), *answer == TemplateCountsAnswer::counted);
            } else if (failure->kind == TeamServiceError::Kind::refused && failure->code == "counts_off") {
                copy.stop();
                end = true;
            } else if (failure->kind == TeamServiceError::Kind::refused && failure->code == "invalid_week") {
                copy.weeks.erase(week);
            } else {
                end = true;
            }
            did = assignLocked(std::move(copy));
        }
        changed(did);
        if (end) return;
    }
}

void TeamCounts::reset() {
    bool did = false;
    {
        std::lock_guard guard(lock_);
        did = assignLocked(TemplateCounts());
    }
    changed(did);
}

}  // namespace moxel
