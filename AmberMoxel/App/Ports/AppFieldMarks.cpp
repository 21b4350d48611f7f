/*
 * Answers what the marks of another application's field need to know, mostly by passing the
 * question to the model, the application records or the accessibility reader. Spelling findings
 * take the longest path: the options are gathered on the main thread, the checkers run on the
 * worker, and the answer is filtered against the words let stand before it reaches the caller.
 * Field reads and edits go through the reader and answer by callback. The second class serves the
 * mark of a fix in the same way, with the typo fixer's state, the notices and the field's marks.
 */
#include "App/Ports/AppFieldMarks.h"

#include <QPointer>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "MarkCanvas/ExternalMarks.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Notices/NoticeCenter.h"
#include "Platform/Graphemes.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "TemplateStore/TemplateStore.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"
#include "Typing/WritingChoice.h"
#include "Scheduling/DelayedWork.h"
#include "Templates/SlashEntry.h"

namespace moxel {

namespace {

// What a finding let stand is kept as: its kind's name, a NUL, and its words lower-cased.
std::string ignoreKey(InlineFinding::Kind kind, std::string_view words) {
    // The NUL keeps the two parts apart: without it, kind "ab" with words "c" would give the same
    // key as kind "a" with words "bc".
    std::string key = InlineFinding::rawValue(kind);
    key.push_back('\0');
    key += graphemes::lowercased(words);
    return key;
}

}  // namespace

// Takes effect at the next answer of `findings`, which builds the same key from the text. Letting
// the same words stand twice changes nothing.
void AppFieldMarks::ignore(const InlineFinding& finding, const std::string& words) {
    ignored_.insert(ignoreKey(finding.kind, words));
}

void AppFieldMarks::findings(const std::string& text, std::function<void(std::vector<InlineFinding>)> done) {
    // What the writing checker's options ask for, without the words it accepts and the writer's
    // template triggers; the options are read here, the checkers asked on the worker.
    WritingChoice choice = WritingChoice::of(model_.extensions().store(), model_.templates(), model_.templatePrefix());
    // The worker's step carries its own choice and text, so it does not reach into the model while
    // the main thread may be changing it.
    checks_.ask<std::vector<InlineFinding>>(
        [choice = std::move(choice), text] { return choice.findings(text); },
        [this, text, done = std::move(done)](std::vector<InlineFinding> found) {
            // Let stand here, or in the scratchpad.
            const std::set<std::string>& scratchpad = model_.scratchpadIgnored();
            // Both sets are looked at when the answer arrives, so words let stand while the
            // checkers ran are left out too. With both empty the conversion is skipped.
            if (!ignored_.empty() || !scratchpad.empty()) {
                // Findings count in UTF-16 units, not bytes: in "é teh" the word "teh" starts at
                // unit 2 but at byte 3, so the UTF-8 text is converted before it is cut.
                std::u16string units = marktext::toUTF16(text);
                std::erase_if(found, [&](const InlineFinding& f) {
                    // A range that is empty or reaches outside the text has no words to compare,
                    // so its finding is kept: with 5 units, 2 to 6 stays. The test also keeps
                    // `substr` from throwing.
                    if (f.lower < 0 || f.upper > int64_t(units.size()) || f.upper <= f.lower) return false;
                    auto words = std::u16string_view(units).substr(std::size_t(f.lower), std::size_t(f.upper - f.lower));
                    const std::string key = ignoreKey(f.kind, marktext::toUTF8(words));
                    return ignored_.count(key) > 0 || scratchpad.count(key) > 0;
                });
            }
            done(std::move(found));
        });
}

std::vector<FieldNotes::Located> AppFieldMarks::locateNotes(const MarkSource& source) {
    return model_.fieldNotes().locate(source);
}

void AppFieldMarks::forget(const FixNote& note) { model_.fieldNotes().forget(note); }

// What was seen goes to the application's record, which then leaves spelling to an application
// that marks the words itself.
void AppFieldMarks::seen(const std::string& bundle, const std::vector<std::optional<bool>>& marked) {
    apps_->spellingSeen(bundle, marked);
}

bool AppFieldMarks::leaves(const std::string& bundle) { return apps_->leavesSpelling(bundle); }

std::string AppFieldMarks::typedSinceMove() { return model_.typos().burst.text(); }

void AppFieldMarks::boxes(std::vector<UTF16Range> ranges, const MarkSource& source,
                          std::function<void(std::vector<std::vector<Rect>>)> done) {
    if (reader_) reader_->boxes(std::move(ranges), source, std::move(done));
}

void AppFieldMarks::misspelled(std::vector<UTF16Range> ranges, const MarkSource& source,
                               std::function<void(std::vector<std::optional<bool>>)> done) {
    // One unknown for each range, so the answer still lines up with the question: three ranges
    // give three empty values, neither misspelled nor correct.
    if (!reader_) return done(std::vector<std::optional<bool>>(ranges.size()));
    reader_->misspelled(std::move(ranges), source, std::move(done));
}

void AppFieldMarks::replace(UTF16Range range, const MarkSource& source, const std::string& text,
                            std::function<bool()> quiet, std::function<void(bool made)> done) {
    if (!reader_) return done(false);
    // The outcome may come after the model is gone; the pointer is then null, the pipeline is left
    // out and `done` still gets its answer.
    QPointer<AppModel> model(&model_);
    reader_->replace(range, source, text, std::move(quiet),
                     [model, done = std::move(done)](ReplaceOutcome outcome) {
                         // Any outcome other than `written` is reported as not made, and the
                         // pipeline is left alone.
                         const bool made = outcome == ReplaceOutcome::written;
                         // The line changed under the grey text: it goes at once, not at the next key.
                         if (made && model) model->pipeline().fieldChangedInPlace();
                         done(made);
                     });
}

std::optional<pid_t> AppFieldMarks::frontPID() { return model_.frontPID(); }

int64_t AppFieldMarks::inputs() { return SessionInputs::count(); }

bool AppFieldMarks::paused() { return model_.paused(); }

bool AppFieldMarks::ownAppInFront() { return model_.frontmostIsSelf(); }

bool AppFieldMarks::isCodeApp(const std::string& bundle) { return SlashMenu::isCodeApp(bundle); }

bool AppFieldMarks::takingFix() { return model_.typos().isTakingFix(); }

void AppFieldMarks::confirmFix(pid_t pid, const std::string& prefix) { model_.typos().confirm(pid, prefix); }

// The excluded applications are asked for at each read, so a changed list counts from the next
// one. Without a reader the empty answer comes before this call returns.
void AppFieldMarks::read(std::function<void(std::optional<MarkSource>)> done) {
    if (reader_) reader_->readMarks(apps_->excluded(), std::move(done));
    else done(std::nullopt);
}

AppFixMarks::AppFixMarks(AppModel& model, std::shared_ptr<AccessibilityReader> reader, TypoChecks& checks,
                         FieldMarksReader* marks)
    : model_(model), reader_(std::move(reader)), checks_(checks), marks_(marks) {}

void AppFixMarks::bounds(std::vector<UTF16Range> ranges, const FieldSnapshot& field,
                         std::function<void(std::vector<std::optional<Rect>>)> done) {
    if (reader_) reader_->bounds(std::move(ranges), field, std::move(done));
}

std::optional<pid_t> AppFixMarks::frontPID() { return model_.frontPID(); }

// Only a question: true while the typo fixer's `last` holds a value. Nothing is undone here.
bool AppFixMarks::putBack() { return model_.typos().last.has_value(); }

bool AppFixMarks::firstFix(const std::string& bundle) { return checks_.firstFix(bundle); }

std::string AppFixMarks::showKey() { return model_.showKey().display(); }

void AppFixMarks::say(const std::string& title, const std::string& message, const std::string& symbol) {
    model_.notices().say(title, message, symbol);
}

// `marks_` turns null by itself when the marks reader is destroyed, so a late call does nothing.
void AppFixMarks::hideMarks() {
    if (marks_) marks_->marks().hide();
}

}  // namespace moxel
