#pragma once
// What typo fixing asks of the application, as a test sets it: conditions from plain fields
// (not paused, may run, another application in front, no code editors, no commands, every
// revision current), checkers from a function (none: nothing is checked) answering at once or
// when told, and everything that follows a fix or a held chord recorded.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Typing/TypoCheckNeeds.h"

namespace moxel::test {

class FakeTypoNeeds final : public TypoConditions, public TypoCheckers, public TypoAfterFix, public TypoHeldChords {
public:
    bool isPaused = false, running = true, ownInFront = false;
    std::set<std::string> codeApps, ownSpelling;
    std::vector<UTF16Range> commands;
    std::optional<uint64_t> currentRevision;  // nothing: every revision is current
    std::function<std::optional<TypoFindings>(const std::string&)> checker;
    bool chordPosted = true;
    bool holdChecks = false;
    std::vector<std::function<void()>> checksWaiting;

    int afterFix = 0, trackerForgot = 0, entered = 0;
    std::vector<std::tuple<std::string, std::string, std::string>> notes;
    std::vector<std::array<int64_t, 4>> saved;
    std::vector<HoldWatcher::HeldChord> chords;
    int moves = 0;

    bool paused() override { return isPaused; }
    bool mayRun() override { return running; }
    bool ownAppInFront() override { return ownInFront; }
    bool isCodeApp(const std::string& bundle) override { return codeApps.count(bundle) > 0; }
    bool leavesSpelling(const std::string& bundle) override { return ownSpelling.count(bundle) > 0; }
    std::vector<UTF16Range> commandRanges(const std::string&) override { return commands; }
    bool sessionCurrent(uint64_t revision) override { return !currentRevision || *currentRevision == revision; }

    // At once, or when told while `holdChecks` (each answer with what the checker found then).
    void check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) override {
        auto found = checker ? checker(text) : std::nullopt;
        if (!holdChecks) return done(std::move(found));
        checksWaiting.push_back([found = std::move(found), done = std::move(done)] { done(found); });
    }

    void requestAfterFix() override { ++afterFix; }
    void forgetTracker() override { ++trackerForgot; }
    void enterNotes(const ElementRef&, pid_t) override { ++entered; }
    void note(const std::string& original, const std::string& fixed, const std::string& before) override {
        notes.emplace_back(original, fixed, before);
    }
    void timeSaved(int64_t characters, int64_t keys, int64_t replacing, int64_t after) override {
        saved.push_back({characters, keys, replacing, after});
    }

    bool postChord(const HoldWatcher::HeldChord& chord) override {
        chords.push_back(chord);
        return chordPosted;
    }
    void handleMove(double) override { ++moves; }
};

}  // namespace moxel::test
