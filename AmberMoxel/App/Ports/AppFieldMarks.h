#pragma once
// What the marks of another application's field ask of the application: spelling findings (less
// the words the writer let stand this session) and the field's notes, the application records'
// spelling knowledge, the field through the accessibility reader, when it may be read, and what
// the writer decided on a card. Main thread only; the checkers run on a worker of their own.
#include <memory>
#include <set>
#include <string>

#include <QPointer>

#include "MarkCanvas/ExternalMarkNeeds.h"
#include "MarkCanvas/FixMarkRoad.h"
#include "Typing/CheckWorker.h"

namespace moxel {

class AccessibilityReader;
class AppModel;
class MainQueue;
class AppRecords;
class FieldMarksReader;
class TypoChecks;

class AppFieldMarks final : public MarkKnowledge, public MarkFieldAccess, public MarkReading, public MarkChoices {
public:
    // The checkers' answers come back through `main` (null: the event loop's queue).
    AppFieldMarks(AppModel& model, std::shared_ptr<AccessibilityReader> reader, std::shared_ptr<AppRecords> apps,
                  std::shared_ptr<MainQueue> main = nullptr)
        : model_(model), reader_(std::move(reader)), apps_(std::move(apps)), checks_(std::move(main), "marks check") {}

    // The checkers run on the marks' own worker; the words let stand are left out on the main thread.
    void findings(const std::string& text, std::function<void(std::vector<InlineFinding>)> done) override;
    std::vector<FieldNotes::Located> locateNotes(const MarkSource& source) override;
    void seen(const std::string& bundle, const std::vector<std::optional<bool>>& marked) override;
    bool leaves(const std::string& bundle) override;
    // The typo fixer's burst: what the key tap saw typed since the caret last moved.
    std::string typedSinceMove() override;

    void boxes(std::vector<UTF16Range> ranges, const MarkSource& source,
               std::function<void(std::vector<std::vector<Rect>>)> done) override;
    void misspelled(std::vector<UTF16Range> ranges, const MarkSource& source,
                    std::function<void(std::vector<std::optional<bool>>)> done) override;
    void replace(UTF16Range range, const MarkSource& source, const std::string& text, std::function<bool()> quiet,
                 std::function<void(bool made)> done) override;
    std::optional<pid_t> frontPID() override;
    int64_t inputs() override;

    bool paused() override;
    bool ownAppInFront() override;
    void confirmFix(pid_t pid, const std::string& prefix) override;
    bool isCodeApp(const std::string& bundle) override;
    bool takingFix() override;
    void read(std::function<void(std::optional<MarkSource>)> done) override;

    // Words the writer let stand stay unmarked for the rest of the session, in any case, for
    // findings of the same kind.
    void ignore(const InlineFinding& finding, const std::string& words) override;
    // The field's notes lose a fix kept or put back.
    void forget(const FixNote& note) override;

private:
    AppModel& model_;
    std::shared_ptr<AccessibilityReader> reader_;
    std::shared_ptr<AppRecords> apps_;
    std::set<std::string> ignored_;
    CheckWorker checks_;
};

// The fix mark measures the fixed words through the reader, is told once per application and
// hides the field's marks.
class AppFixMarks final : public FixMarkNeeds {
public:
    AppFixMarks(AppModel& model, std::shared_ptr<AccessibilityReader> reader, TypoChecks& checks,
                FieldMarksReader* marks);

    void bounds(std::vector<UTF16Range> ranges, const FieldSnapshot& field,
                std::function<void(std::vector<std::optional<Rect>>)> done) override;
    std::optional<pid_t> frontPID() override;
    bool putBack() override;
    bool firstFix(const std::string& bundle) override;
    std::string showKey() override;
    void say(const std::string& title, const std::string& message, const std::string& symbol) override;
    void hideMarks() override;

private:
    AppModel& model_;
    std::shared_ptr<AccessibilityReader> reader_;
    TypoChecks& checks_;
    QPointer<FieldMarksReader> marks_;
};

}  // namespace moxel
