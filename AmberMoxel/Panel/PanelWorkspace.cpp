/*
 * Connects the panel's insertion to the system: which application is in front, its focused field,
 * bringing it back, typing and the clipboard. frontmost() remembers the application so that
 * field() can later read it by process id alone. activate() raises a window, then poll() waits for
 * the application and awaitField() for its focus, both on timers. Results come through callbacks,
 * some of them before the call returns.
 */
#include "Panel/PanelWorkspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "Accessibility/AccessibilityReader.h"

namespace moxel {

const char* rawValue(PanelInsertion insertion) {
    switch (insertion) {
    case PanelInsertion::typed: return "typed";
    case PanelInsertion::card: return "card";
    case PanelInsertion::copied: return "copied";
    case PanelInsertion::refused: return "refused";
    }
    // Reached only by a value outside the enumerators.
    return "refused";
}

SystemPanelWorkspace::SystemPanelWorkspace(std::shared_ptr<AccessibilityReader> reader,
                                           std::function<std::set<std::string>()> excluded, int ownPID)
    : reader_(std::move(reader)), excluded_(std::move(excluded)), ownPID_(ownPID) {}

std::optional<std::pair<pid_t, std::string>> SystemPanelWorkspace::frontmost() {
    if (!reader_) return std::nullopt;
    auto app = reader_->frontApplication();
    // The panel's own process does not count as a target.
    if (!app || int(app->pid) == ownPID_) return std::nullopt;
    // Kept whole for field(), which gets just a process id while the reader wants the full
    // identity.
    front_ = std::make_shared<RunningApplication>(*app);
    std::string name = !app->name.empty() ? app->name : !app->bundleID.empty() ? app->bundleID : "the app";
    return std::make_pair(app->pid, name);
}

void SystemPanelWorkspace::field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) {
    if (!reader_) return done(std::nullopt);
    // The reader needs the application's identity, not only its process.
    std::optional<RunningApplication> app;
    // The remembered application is preferred, as it may no longer be in front; otherwise the one
    // in front now serves if its id matches.
    if (front_ && front_->pid == pid) app = *front_;
    else if (auto now = reader_->frontApplication(); now && now->pid == pid) app = now;
    if (!app) return done(std::nullopt);
    reader_->read(*app, excluded_ ? excluded_() : std::set<std::string>{}, nullptr,
                  [app = *app, done = std::move(done)](FieldRead read) {
                      auto* snapshot = read.snapshot();
                      if (snapshot && snapshot->editable && !snapshot->canvas) return done(*snapshot);
                      // An empty field, or a caret inside a line: nothing to suggest there, but
                      // an editable field in focus that a template can be typed into.
                      auto* reason = read.blockedReason();
                      if (reason && AccessibilityReader::marksStillRead().contains(*reason)) {
                          // This snapshot carries no element, and by that type() knows to type at
                          // the caret.
                          FieldSnapshot bare;
                          bare.pid = app.pid;
                          bare.bundleID = app.bundleID;
                          bare.appName = !app.name.empty() ? app.name : app.bundleID;
                          bare.editable = true;
                          return done(bare);
                      }
                      done(std::nullopt);
                  });
}

// An application already in front is reported at once, without waiting for a field.
void SystemPanelWorkspace::activate(pid_t pid, std::function<void(bool)> done) {
    if (!reader_ || pid <= 0) return done(false);
    if (auto front = reader_->frontPID(); front && *front == pid) return done(true);
    if (!raiseApplicationWindow(pid)) return done(false);
    poll(pid, activationPolls, std::move(done));
}

// The first look comes straight after raising, so a count of 3 gives four looks with three waits
// between them. The timer holds a weak pointer: if the workspace goes away meanwhile, the answer
// is false. That pointer works only for an object owned by a shared_ptr.
void SystemPanelWorkspace::poll(pid_t pid, int left, std::function<void(bool)> done) {
    auto p = reader_->frontPID();
    bool front = p && *p == pid;
    // In front: once its field has its focus back (or after a while without), it is there.
    if (front) return awaitField(pid, focusLooks, std::move(done));
    if (left <= 0) return done(false);
    std::weak_ptr<SystemPanelWorkspace> self = weak_from_this();
    QTimer::singleShot(int(activationPoll * 1000), [self, pid, left, done = std::move(done)]() mutable {
        if (auto workspace = self.lock()) workspace->poll(pid, left - 1, std::move(done));
        else done(false);
    });
}

void SystemPanelWorkspace::awaitField(pid_t pid, int left, std::function<void(bool)> done) {
    std::weak_ptr<SystemPanelWorkspace> self = weak_from_this();
    field(pid, [self, pid, left, done = std::move(done)](std::optional<FieldSnapshot> found) mutable {
        // Running out of looks still answers true, since the application is in front; whoever
        // asked must read the field and handle its absence.
        if (found || left <= 0) return done(true);
        // The next wait starts after the read has answered, so looks don't overlap however slow a
        // read is.
        QTimer::singleShot(int(focusLook * 1000), [self, pid, left, done = std::move(done)]() mutable {
            if (auto workspace = self.lock()) workspace->awaitField(pid, left - 1, std::move(done));
            else done(false);
        });
    });
}

void SystemPanelWorkspace::type(std::string text, std::optional<StyledText::Placement> styled, FieldSnapshot field,
                                std::function<void(bool)> done) {
    if (!reader_) return done(false);
    // Only the plain text is typed on this path; the styled form is not used. While an input
    // method is active nothing is typed and the answer is false.
    if (!field.element) {
        // A field read without its text: typed at its caret, the application checked in front.
        if (reader_->inputMethodActive()) return done(false);
        // The work runs on the reader's queue, so it holds the reader itself and does not depend
        // on this workspace staying alive.
        auto reader = reader_;
        const pid_t pid = field.pid;
        reader_->onQueue<bool>([reader, text = std::move(text), pid] { return reader->typeNow(text, 0, pid); },
                               std::move(done));
        return;
    }
    // Success means the reader reports the text as written. The exclusions are asked for again
    // here, so a change since the field was read counts.
    reader_->put(std::move(text), std::move(styled), 0, std::move(field),
                 excluded_ ? excluded_() : std::set<std::string>{},
                 [done = std::move(done)](PutResult result) { done(result.written); });
}

// Replaces what the clipboard held; without a clipboard it does nothing.
void SystemPanelWorkspace::copy(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

}  // namespace moxel
