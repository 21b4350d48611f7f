#include "Accessibility/AccessibilityReader.h"

#include <algorithm>
#include <deque>
#include <unistd.h>

#include "Accessibility/EditableDocument.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Text/FontNames.h"

namespace moxel {

namespace {

constexpr char kFocusedWindow[] = "AXFocusedWindow";

const char* const kNoField = "No editable field focused";
const char* const kNotWanted = "The read was not wanted any more";

const std::set<std::string>& protectedBundles() {
    static const std::set<std::string> bundles{"com.apple.SecurityAgent", "com.apple.loginwindow",
                                               "com.apple.authorizationhost"};
    return bundles;
}

const std::set<std::string>& documentRoles() {
    static const std::set<std::string> roles{"AXTextArea", "AXTextField",  "AXComboBox", "AXScrollArea",
                                             "AXGroup",    "AXSplitGroup", "AXWindow",   "AXLayoutArea",
                                             "AXWebArea",  "AXDocument",   "AXUnknown"};
    return roles;
}

const std::string* stringOf(const std::optional<AccessValue>& v) {
    return valueAs<std::string>(v);
}

// Whether the element's object is gone or off screen, as its states tell.
bool replacedIn(TextFieldAccess& a, const ElementRef& element) {
    const auto states = a.value(element, AX::states);
    auto* names = valueAs<std::vector<std::string>>(states);
    if (!names) return false;
    auto has = [names](const char* state) { return std::find(names->begin(), names->end(), state) != names->end(); };
    return has("defunct") || (!has("showing") && !has("visible"));
}

// Raw access that answers nothing, without asking the host, once the read the calling thread
// works for is not wanted any more; otherwise the target's.
class StoppingAccess final : public TextFieldAccess {
public:
    explicit StoppingAccess(std::function<TextFieldAccess&()> target) : target_(std::move(target)) {}
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute) override {
        if (ReadToken::stopping()) return std::nullopt;
        return target_().value(e, attribute);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute, UTF16Range range) override {
        if (ReadToken::stopping()) return std::nullopt;
        return target_().value(e, attribute, range);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute,
                                     const AccessParameter& parameter) override {
        if (ReadToken::stopping()) return std::nullopt;
        return target_().value(e, attribute, parameter);
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e,
                                                   const std::vector<std::string>& attributes) override {
        if (ReadToken::stopping()) return std::vector<std::optional<AccessValue>>(attributes.size());
        return target_().values(e, attributes);
    }
    void setTimeout(const ElementRef& e, double seconds) override { target_().setTimeout(e, seconds); }
    bool interrupted() override { return ReadToken::stopping() || target_().interrupted(); }

private:
    std::function<TextFieldAccess&()> target_;
};

std::vector<ElementRef> childrenOf(TextFieldAccess& access, const ElementRef& element) {
    auto v = access.value(element, AX::children);
    if (auto* list = valueAs<std::vector<ElementRef>>(v)) return *list;
    return {};
}

}  // namespace

bool isProtectedApplication(const std::string& bundleID) {
    if (protectedBundles().count(bundleID)) return true;
    std::string lower = graphemes::lowercased(bundleID);
    // Password managers, and the desktop's own password and authentication prompts (polkit
    // agents, pinentry, the keyring's prompter, ssh-askpass helpers).
    for (const char* word : {"1password", "bitwarden", "keepass", "keychain", "passwords", "polkit", "pinentry",
                             "gcr-prompter", "askpass"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

AccessibilityReader::AccessibilityReader(Dependencies d)
    : access_(std::move(d.access)),
      watch_(d.watch ? std::move(d.watch) : std::make_shared<AXWatch>()),
      platform_(std::move(d.platform)),
      mainQueue_(std::move(d.mainQueue)),
      inputMethodActive_(std::move(d.inputMethodActive)),
      host_(std::move(d.host)),
      metrics_(std::move(d.metrics)),
      clock_(d.clock ? std::move(d.clock) : Clock::uptime()),
      readAccess_(std::make_shared<StoppingAccess>([this]() -> TextFieldAccess& { return *sharedAccess(); })),
      fieldAccess_(std::make_shared<StoppingAccess>([this]() -> TextFieldAccess& { return *access_; })) {}

AccessibilityReader::~AccessibilityReader() {
    if (platform_) platform_->interruptSearches();
    {
        std::lock_guard lock(editorWaitMutex_);
        editorWaitStop_.request_stop();
    }
    queue_.stop();
    fixing_.stop();
}

const std::set<std::string>& AccessibilityReader::marksStillRead() {
    static const std::set<std::string> reasons{emptyBeforeCaretReason, lineEndReason};
    return reasons;
}

double AccessibilityReader::now() const {
    return seconds(clock_->now());
}

TextFieldAccess& AccessibilityReader::access() {
    return *readAccess_;
}

std::shared_ptr<TextFieldAccess> AccessibilityReader::sharedAccess() {
    if (host_)
        if (auto a = host_->access()) return a;
    return access_;
}

AccessibleFieldReader& AccessibilityReader::fieldReader() {
    if (!fieldReader_) fieldReader_ = std::make_unique<AccessibleFieldReader>(fieldAccess_, metrics_, clock_);
    return *fieldReader_;
}

Rect AccessibilityReader::pointerAnchor() {
    auto at = platform_ ? platform_->pointer() : std::nullopt;
    return FieldTypeface::pointerAnchor(at.value_or(Point{}));
}

bool AccessibilityReader::inputMethodActive() {
    return inputMethodActive_ && inputMethodActive_();
}

std::optional<RunningApplication> AccessibilityReader::frontApplication() {
    if (host_ || !platform_) return std::nullopt;
    return platform_->frontApplication();
}

std::optional<pid_t> AccessibilityReader::frontPID() {
    if (host_)
        if (auto pid = host_->pid()) return pid;
    if (!platform_) return std::nullopt;
    if (auto app = platform_->frontApplication()) return app->pid;
    return std::nullopt;
}

void AccessibilityReader::reset() {
    if (platform_) platform_->interruptSearches();
    {
        // A wait for a cell editor under way ends; later ones wait again.
        std::lock_guard lock(editorWaitMutex_);
        editorWaitStop_.request_stop();
        editorWaitStop_ = std::stop_source();
    }
    queue_.async([this] {
        enhancedInterfaceRequested_.clear();
        fontControls_.reset();
        nudged_.reset();
        webAreas_.reset();
        editorHomes_.clear();
        foundFields_.clear();
        fontlessWindows_.clear();
    });
}

void AccessibilityReader::read(std::optional<RunningApplication> app, std::set<std::string> excluded,
                               std::shared_ptr<ReadToken> unwanted, ReadCompletion completion) {
    if (!app && !host_ && platform_) app = platform_->frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    ++readsAsked_;
    queue_.async([this, app = std::move(app), excluded = std::move(excluded), unwanted = std::move(unwanted),
                  completion = std::move(completion), inputMethod, main]() mutable {
        --readsAsked_;
        FieldRead answer = FieldRead::blocked(kNotWanted);
        if (unwanted && unwanted->isSet()) {
            // Not wanted any more: no application is touched.
        } else if (host_) {
            answer = inputMethod ? FieldRead::blocked("Input method active — host keeps control")
                                 : host_->read(excluded, false);
        } else {
            answer = snapshot(app, excluded, inputMethod, unwanted);
            // The keys went to a sheet whose cell editor is not made yet: looked at again when
            // the host tells of a new focus, or soon, rather than answered without a field.
            if (ElementRef sheet = editorAwaited_; sheet && app) {
                const double until = now() + editorWait;
                ElementRef told = sheet;
                while (editorAwaited_ && awaitEditor(app->pid, told, until, unwanted))
                    answer = snapshot(app, excluded, inputMethod, unwanted);
            }
            // Stopped part way: what it found is not an answer.
            if (unwanted && unwanted->isSet()) answer = FieldRead::blocked(kNotWanted);
        }
        noteOutcome(answer);
        AccessibilityReader::answer<FieldRead>(main, std::move(completion), std::move(answer));
    });
}

void SerialQueue::logFailure(const std::string& label, const char* what) {
    Log::error("FIELD", "Work on the " + label + " queue stopped at an error" + (what ? std::string(": ") + what : ".") +
                            " The queue goes on.");
}

bool AccessibilityReader::lastReadReached(const std::string& identity) const {
    if (identity.empty()) return false;
    pid_t pid = 0, sheetPid = 0, windowPid = 0;
    std::string screenRead, sheetHome, window;
    std::vector<std::string> reached;  // the element the read found, and what it went through
    {
        std::lock_guard lock(lastFocusMutex_);
        if (identity == lastFocusRead_ ||
            std::find(lastFocusThrough_.begin(), lastFocusThrough_.end(), identity) != lastFocusThrough_.end())
            return true;
        pid = lastFocusPid_;
        if (!lastFocusRead_.empty()) reached.push_back(lastFocusRead_);
        reached.insert(reached.end(), lastFocusThrough_.rbegin(), lastFocusThrough_.rend());
        screenRead = lastScreenRead_;
        sheetPid = lastSheetPid_;
        sheetHome = lastSheetHome_;
        windowPid = lastWindowPid_;
        window = lastWindow_;
    }
    if (!platform_) return false;
    auto holds = [](const std::vector<std::string>& above, const std::string& id) {
        return std::find(above.begin(), above.end(), id) != above.end();
    };
    // The window the read found the focus in tells of its root pane's focus once it has the
    // keyboard, which a loaded host does after the keys typed into it (a word processor's window
    // read from the screen, a spreadsheet's as it takes the keyboard back after the grab of an
    // accept key): focus is where the read found it, in that window, and the root pane takes no
    // text. The pane is the window's child, or lies above the element the read found or one it
    // went through (as that one's own notice told: a spreadsheet may give the pane a parent other
    // than the window it lists). A pane of another window is elsewhere.
    if (!window.empty()) {
        auto ancestry = platform_->focusedAncestry(windowPid, identity);
        if (ancestry && ancestry->pane && !ancestry->ancestors.empty() && ancestry->ancestors.front() == window)
            return true;
    }
    if (auto ancestry = platform_->focusedAncestry(pid, identity); ancestry && ancestry->pane) {
        for (const auto& below : reached)
            if (auto known = platform_->focusedAncestry(pid, below); known && holds(known->ancestors, identity))
                return true;
    }
    // A focused container read from the screen (nothing below it told of a caret in time): the
    // host tells of the focus of what it holds later (a word processor's paragraph inside the
    // document's panel). A sheet told of there is a field of its own.
    if (!screenRead.empty()) {
        auto ancestry = platform_->focusedAncestry(pid, identity);
        if (ancestry && !ancestry->sheet && holds(ancestry->ancestors, screenRead)) return true;
    }
    // The sheet's host tells of the cell editor a while after it took the keys typed into the
    // cell (after the words an accept key typed, on a quiet machine): the editor, or the cell's
    // panel that holds it, lies under the sheet's parent (its parent or grandparent), or is not
    // placed in the tree yet when it tells (no parent). Another sheet there is another field.
    if (sheetHome.empty()) return false;
    auto ancestry = platform_->focusedAncestry(sheetPid, identity);
    if (!ancestry || ancestry->sheet) return false;
    const auto& above = ancestry->ancestors;
    const auto near = above.begin() + std::ptrdiff_t(std::min<std::size_t>(above.size(), 2));
    return above.empty() || std::find(above.begin(), near, sheetHome) != near;
}

bool AccessibilityReader::awaitEditor(pid_t pid, ElementRef& told, double until,
                                      const std::shared_ptr<ReadToken>& unwanted) {
    std::stop_token stop;
    {
        std::lock_guard lock(editorWaitMutex_);
        stop = editorWaitStop_.get_token();
    }
    const double look = std::min(until, now() + editorLook);
    for (;;) {
        if (stop.stop_requested() || readsAsked_ > 0 || (unwanted && unwanted->isSet()) || now() >= until)
            return false;
        // A new focus notice of the process (the editor, or the panel that holds it).
        if (ElementRef notice = platform_->lastFocused(pid); notice && !sameElement(notice, told)) {
            told = notice;
            return true;
        }
        if (now() >= look) return true;
        clock_->sleepFor(duration(std::min(0.004, look - now())), stop);
    }
}

FieldRead AccessibilityReader::snapshot(const std::optional<RunningApplication>& app,
                                        const std::set<std::string>& excluded, bool inputMethod,
                                        const std::shared_ptr<ReadToken>& unwanted) {
    editorAwaited_.reset();
    if (!platform_) return FieldRead::blocked("No active application");
    std::optional<FieldRead> answer;
    bool ran = platform_->perform([&] {
        ReadToken::Scope scope(unwanted.get());
        answer = snapshotOnAccessThread(app, excluded, inputMethod);
    });
    // The debug log tells the three ways a read finds the application busy apart.
    if (!ran || !answer) return FieldRead::busy("the read never started: the accessibility thread was held by other work");
    return std::move(*answer);
}

FieldRead AccessibilityReader::snapshotOnAccessThread(const std::optional<RunningApplication>& app,
                                                      const std::set<std::string>& excluded, bool inputMethod) {
    if (platform_->secureInput()) return FieldRead::blocked(secureInputReason, "secure input: the keyboard is held");
    if (inputMethod) return FieldRead::blocked("Input method active — host keeps control", "input method active");
    if (!app || app->bundleID.empty()) return FieldRead::blocked("No active application", "no application in front");
    if (app->pid == ::getpid()) return FieldRead::blocked("Use the practice field to try suggestions", "own application");
    const std::string& name = app->name.empty() ? app->bundleID : app->name;
    if (excluded.count(app->bundleID))
        return FieldRead::blocked("Disabled in " + name, "excluded application " + app->bundleID);
    if (isProtectedApplication(app->bundleID))
        return FieldRead::blocked("Protected application", "protected application " + app->bundleID);

    auto& a = access();
    ElementRef application = platform_->applicationElement(*app);
    watch_->timedOut = false;
    // An application that tells the accessibility bus nothing draws its own text (a terminal):
    // it is read from the screen.
    if (!application) {
        CanvasHost host;
        host.pid = app->pid;
        host.bundleID = app->bundleID;
        host.appName = name;
        return FieldRead::canvas(std::move(host));
    }

    // The field a search found before, as this read found it (the look at it below forgets a
    // field that is not focused).
    std::optional<FoundField> earlier;
    if (auto known = foundFields_.find(app->pid); known != foundFields_.end()) earlier = known->second;
    auto focused = focusedElement(application, app->pid);
    // A read no longer wanted ends here and at each step below: what it found part way is no
    // answer, and nothing of it is kept.
    if (ReadToken::stopping()) return FieldRead::blocked(kNotWanted);
    // Nothing is focused and no window of the application in front is active: another client
    // grabs the keyboard (see foundBefore), and the host may tell the window's deactivation
    // only while this read asks it. The field found before, still there, is where the keys go.
    if (!focused.element && !focused.cannotComplete && earlier && !focusedWindowElement(application) &&
        !replacedIn(access(), earlier->field) && takesText(earlier->field)) {
        focused.element = earlier->field;
        focused.through = earlier->through;
        foundFields_[app->pid] = *earlier;
    }
    {
        std::lock_guard lock(lastFocusMutex_);
        if (focused.element) {
            lastFocusPid_ = app->pid;
            lastFocusRead_ = focused.element->identity();
            lastFocusThrough_ = focused.through;
            lastSheetPid_ = 0;
            lastSheetHome_.clear();
        }
        lastScreenRead_.clear();
        lastWindowPid_ = 0;
        lastWindow_.clear();
    }
    if (focused.apiDisabled) return FieldRead::blocked("The desktop is not allowing Accessibility access");
    if (focused.cannotComplete) return FieldRead::busy("the application told no focused element in time");
    if (focused.editorAwaited) {
        editorAwaited_ = focused.editorAwaited;
        // The keys went to the sheet: the editor its host makes for them, told of later, lies
        // beside it, under its parent, as after a read of the sheet from the screen.
        auto parent = a.value(focused.editorAwaited, AX::parent);
        if (auto* p = valueAs<ElementRef>(parent); p && *p) {
            std::lock_guard lock(lastFocusMutex_);
            lastSheetPid_ = app->pid;
            lastSheetHome_ = (*p)->identity();
        }
        return FieldRead::blocked(kNoField, "a focused sheet whose cell editor is not made yet");
    }
    // A password field in focus is secure input: nothing in it is read.
    if (focused.element) {
        auto subrole = a.value(focused.element, AX::subrole);
        if (auto* s = stringOf(subrole); s && *s == AX::secureTextFieldSubrole)
            return FieldRead::blocked(secureInputReason, "secure input: password field in focus");
    }

    ElementRef window = focusedWindowElement(application);
    if (!window && focused.element) {
        // Without a window marked active, the window is the focused element's top ancestor.
        ElementRef at = focused.element;
        for (int step = 0; step < 64 && at; ++step) {
            auto parent = a.value(at, AX::parent);
            auto* p = valueAs<ElementRef>(parent);
            if (!p || !*p) break;
            if (sameElement(*p, application)) {
                window = at;
                break;
            }
            at = *p;
        }
    }
    if (window && focused.element) {
        std::lock_guard lock(lastFocusMutex_);
        lastWindowPid_ = app->pid;
        lastWindow_ = window->identity();
    }
    // The window's frame only serves a read that goes to the screen: asked then.
    auto windowFrameOf = [&a](const ElementRef& w) { return w ? FieldTypeface::frame(w, a) : std::nullopt; };

    ElementRef element = focused.element;
    if (!element) {
        if (!window) return FieldRead::blocked(kNoField, "nothing focused and no active window");
        element = focusedEditable(window);
        if (ReadToken::stopping()) return FieldRead::blocked(kNotWanted);
        requestEnhancedInterface(app->pid);
        if (!element) {
            if (timedOut()) return FieldRead::busy("no answer in time");
            if (auto windowFrame = windowFrameOf(window)) {
                {
                    std::lock_guard lock(lastFocusMutex_);
                    lastWindowPid_ = app->pid;
                    lastWindow_ = window->identity();
                }
                return FieldRead::canvas(canvasHost(application, *app, application, windowFrame));
            }
            return FieldRead::blocked(kNoField, "no focused text element in the active window");
        }
    }

    // An editable block of a web page holds each of its paragraphs as an object of its own,
    // one object character in its text: the caret standing on one is in that paragraph.
    for (int depth = 0; depth < 8; ++depth) {
        auto inner = a.value(element, AX::caretElement);
        auto* e = valueAs<ElementRef>(inner);
        if (!e || !*e || sameElement(*e, element)) break;
        element = *e;
    }

    // What a search found and could be read is asked first next time; what was found before
    // and cannot be read now is searched for again.
    auto found = [&](const ElementRef& read, FieldRead& result) {
        if (!focused.searchedUnder || ReadToken::stopping()) return;
        const std::string* reason = result.blockedReason();
        if (result.snapshot() || (reason && marksStillRead().count(*reason)))
            rememberFound(app->pid, focused, read, application);
        else
            foundFields_.erase(app->pid);
    };
    auto first = readElement(element, *app, application, window);
    if (ReadToken::stopping()) return FieldRead::blocked(kNotWanted);
    if (!first.container) {
        found(focused.element ? focused.element : element, first.result);
        return std::move(first.result);
    }

    ElementRef better;
    if (*first.container == AX::webAreaRole) better = editable(element);
    if (!better) better = textElement(element, true);
    if (ReadToken::stopping()) return FieldRead::blocked(kNotWanted);
    if (better && !sameElement(better, element)) {
        auto second = readElement(better, *app, application, window);
        if (ReadToken::stopping()) return FieldRead::blocked(kNotWanted);
        found(better, second.result);
        if (second.result.snapshot()) return std::move(second.result);
    } else {
        foundFields_.erase(app->pid);
    }
    if (timedOut()) return FieldRead::busy("no answer in time after the focused container was read");
    if (requestEnhancedInterface(app->pid)) nudgeIntoDocument(element);
    // The focused container itself went to the screen (a sheet has rules of its own).
    if (first.result.canvasHost() && sameElement(element, focused.element) && !sameElement(element, screenSheet_)) {
        std::lock_guard lock(lastFocusMutex_);
        lastScreenRead_ = element->identity();
    }
    return std::move(first.result);
}

std::string AccessibilityReader::describe(const ElementRef& element) {
    auto& a = access();
    auto role = a.value(element, AX::roleDescription);
    auto states = a.value(element, AX::states);
    auto interfaces = a.value(element, AX::interfaces);
    auto list = [](const std::optional<AccessValue>& v) {
        std::string out;
        if (auto* names = valueAs<std::vector<std::string>>(v))
            for (const auto& n : *names) out += (out.empty() ? "" : " ") + n;
        return out;
    };
    return "role '" + (stringOf(role) ? *stringOf(role) : std::string("?")) + "', states [" + list(states) +
           "], interfaces [" + list(interfaces) + "]";
}

void AccessibilityReader::noteOutcome(const FieldRead& read) {
    std::string line;
    if (auto* reason = read.blockedReason()) {
        const std::string& rule = *read.blockedRule();
        line = "skipped (" + *reason + ")" + (rule.empty() ? "" : ": " + rule);
    } else if (read.canvasHost()) {
        line = "read from the screen: the accessibility interface gives no usable caret";
    }
    if (line == lastOutcome_) return;
    lastOutcome_ = line;
    if (!line.empty()) Log::debug("FIELD", line);
}

CanvasHost AccessibilityReader::canvasHost(const ElementRef& element, const RunningApplication& app,
                                           const ElementRef& application, std::optional<Rect> window) {
    CanvasHost host;
    host.element = element;
    host.pid = app.pid;
    host.bundleID = app.bundleID;
    host.appName = app.name.empty() ? app.bundleID : app.name;
    host.window = window;
    host.typeface = toolbarTypeface(application);
    return host;
}

AccessibilityReader::ElementRead AccessibilityReader::readElement(const ElementRef& element,
                                                                  const RunningApplication& app,
                                                                  const ElementRef& application,
                                                                  const ElementRef& windowElement) {
    auto& a = access();
    auto frame = [&] { return windowElement ? FieldTypeface::frame(windowElement, a) : std::nullopt; };
    a.setTimeout(element, 0.15);
    const std::string& name = app.name.empty() ? app.bundleID : app.name;
    FieldRead result = fieldReader().snapshot(element, app.pid, app.bundleID, name);
    if (ReadToken::stopping()) return {FieldRead::blocked(kNotWanted), std::nullopt};
    if (auto* reason = result.blockedReason()) {
        if (timedOut()) return {FieldRead::busy("no answer in time: " + describe(element)), std::nullopt};
        if (holdsOnlyInvisibles(element)) {
            Log::debug("FIELD", "to be read from the screen: its text is only invisible characters");
            return {FieldRead::canvas(canvasHost(element, app, application, frame())), std::nullopt};
        }
        if (*reason == "This editor does not expose the cursor position" ||
            *reason == "This editor does not expose an editable text field") {
            auto roleValue = a.value(element, AX::role);
            std::string role = stringOf(roleValue) ? *stringOf(roleValue) : "AXUnknown";
            if (documentRoles().count(role)) {
                Log::debug("FIELD", "to be read from the screen (" + *reason + "): " + *result.blockedRule() + ": " +
                                        describe(element));
                noteSheetRead(element, app.pid);
                return {FieldRead::canvas(canvasHost(element, app, application, frame())), role};
            }
        }
        auto& blocked = std::get<FieldRead::Blocked>(result.value);
        blocked.rule = (blocked.rule.empty() ? std::string() : blocked.rule + ": ") + describe(element);
        return {std::move(result), std::nullopt};
    }
    if (result.canvasHost()) return {std::move(result), std::nullopt};
    FieldSnapshot snapshot = *result.snapshot();
    snapshot.sheet = sheetOfEditor(element, app.pid);
    Point probe{snapshot.caret.minX(), snapshot.caret.y + snapshot.caret.height / 2};
    if (!platform_->windowContains(app.pid, probe)) {
        Log::debug("FIELD", "to be read from the screen: the caret's place (" + std::to_string(int(probe.x)) + ", " +
                                std::to_string(int(probe.y)) + ") lies in no window of the application");
        return {FieldRead::canvas(canvasHost(element, app, application, frame())), std::nullopt};
    }
    if (!snapshot.typeface || !snapshot.typeface->family) {
        if (auto toolbar = toolbarTypeface(application); toolbar && toolbar->family) {
            double size = snapshot.typeface ? snapshot.typeface->size : 12;
            if (auto face = HostTypeface::fromToolbarName(*toolbar->family, size)) snapshot.typeface = face;
        }
    }
    return {FieldRead::ready(std::move(snapshot)), std::nullopt};
}

// A focused sheet of cells read from the screen: where its host makes the editor of the cell
// typed into, for the focus notice of that editor (see lastReadReached).
void AccessibilityReader::noteSheetRead(const ElementRef& element, pid_t pid) {
    auto& a = access();
    const auto states = a.value(element, AX::states);
    auto* names = valueAs<std::vector<std::string>>(states);
    if (!names || std::find(names->begin(), names->end(), "manages-descendants") == names->end()) return;
    if (std::find(names->begin(), names->end(), "focused") == names->end()) return;
    auto parent = a.value(element, AX::parent);
    auto* p = valueAs<ElementRef>(parent);
    if (!p || !*p) return;
    {
        std::lock_guard lock(lastFocusMutex_);
        if (lastFocusRead_ != element->identity()) return;
        lastSheetPid_ = pid;
        lastSheetHome_ = (*p)->identity();
    }
    screenSheet_ = element;
    screenSheetPid_ = pid;
    screenSheetHome_ = (*p)->identity();
}

ElementRef AccessibilityReader::sheetOfEditor(const ElementRef& element, pid_t pid) {
    if (!screenSheet_) return nullptr;
    if (pid == screenSheetPid_ && element && !sameElement(element, screenSheet_)) {
        auto& a = access();
        ElementRef at = element;
        for (int step = 0; step < 2 && at; ++step) {
            auto parent = a.value(at, AX::parent);
            auto* p = valueAs<ElementRef>(parent);
            at = p ? *p : nullptr;
            if (at && at->identity() == screenSheetHome_) return screenSheet_;
        }
    }
    screenSheet_.reset();
    screenSheetPid_ = 0;
    screenSheetHome_.clear();
    return nullptr;
}

AccessibilityReader::Focused AccessibilityReader::focusedElement(const ElementRef& application, pid_t pid) {
    Focused answer;
    auto& a = access();
    // The element the last focus notification named, while it still has focus, spares a
    // search of the application's tree.
    ElementRef hint = pid > 0 && platform_ ? platform_->lastFocused(pid) : nullptr;
    bool hintAnswered = false;
    bool hintFocused = false;
    std::optional<bool> hintFocusedValue;
    bool container = false;
    auto askHintFocused = [&] {
        auto focused = a.value(hint, AX::focused);
        if (auto* f = valueAs<bool>(focused)) hintFocusedValue = *f;
    };
    if (hint) {
        a.setTimeout(hint, 0.15);
        // Toolkits report more than the field focused (a tab, a web document, a panel): an
        // element that takes no typing is no answer, the application is asked instead. An
        // element without text is such a container whatever its states (its interfaces are
        // known for its life): its states are asked only if the field found before is gone.
        const auto interfaces = a.value(hint, AX::interfaces);
        auto* names = valueAs<std::vector<std::string>>(interfaces);
        container = names && std::find(names->begin(), names->end(), "Text") == names->end();
        if (!container) {
            askHintFocused();
            const auto editableValue = a.value(hint, AX::editable);
            auto* editable = valueAs<bool>(editableValue);
            container = editable && !*editable;
            if (hintFocusedValue.value_or(false) && !container) {
                answer.element = hint;
                return answer;
            }
        }
    }
    const std::string under = hint ? hint->identity() : std::string();
    // A search costs a round trip per element visited (tens of milliseconds in a busy host):
    // the field the last search found is asked first while it is still the field.
    if (ElementRef field = foundBefore(pid, hint, application, answer.through)) {
        answer.element = field;
        answer.searchedUnder = under;
        return answer;
    }
    if (hint) {
        if (container && !hintFocusedValue) askHintFocused();
        const bool* f = hintFocusedValue ? &*hintFocusedValue : nullptr;
        // The field usually lies inside the focused container (an editor's view): looked for
        // there before the whole application is searched. A sheet keeps the focus while one of
        // its cells is edited, and the cell editor lies beside it, under the same parent: when
        // nothing inside the container takes typing, there.
        if (f && *f && container) {
            std::vector<std::string> inside{hint->identity()};
            ElementRef e = focusedBelow(hint, inside);
            answer.searchedUnder = under;
            if (e && takesText(e)) {
                answer.element = e;
                answer.through = std::move(inside);
                return answer;
            }
            auto parent = a.value(hint, AX::parent);
            if (auto* p = valueAs<ElementRef>(parent); p && *p && !sameElement(*p, application)) {
                a.setTimeout(*p, 0.15);
                std::vector<std::string> between;
                ElementRef b = focusedBelow(*p, between);
                if (b && !sameElement(b, hint) && takesText(b)) {
                    if (pid > 0) {
                        if (editorHomes_.size() > 64) editorHomes_.clear();
                        editorHomes_[pid] = *p;
                    }
                    answer.element = b;
                    answer.through = std::move(between);
                    return answer;
                }
            }
            // A sheet between edits of its cells: the keys typed go to a cell editor its host
            // makes as it takes the first of them. A search of the application would walk to the
            // end of its time budget and find nothing more.
            const auto states = a.value(hint, AX::states);
            if (auto* names = valueAs<std::vector<std::string>>(states);
                names && std::find(names->begin(), names->end(), "manages-descendants") != names->end()) {
                answer.element = hint;
                answer.editorAwaited = hint;
                answer.searchedUnder.reset();
                return answer;
            }
            if (e) {
                answer.element = e;
                answer.through = std::move(inside);
                return answer;
            }
        }
        hintAnswered = f != nullptr && !container;
        hintFocused = f && *f;
    }
    // A cell editor found beside its sheet before is looked for there first while the last
    // focus notification names nothing focused: the host made the editor anew as its text
    // grew, without telling.
    if (auto home = pid > 0 && !hintFocused ? editorHomes_.find(pid) : editorHomes_.end(); home != editorHomes_.end()) {
        a.setTimeout(home->second, 0.15);
        std::vector<std::string> between;
        if (ElementRef b = focusedBelow(home->second, between); b && takesText(b)) {
            answer.element = b;
            answer.searchedUnder = under;
            answer.through = std::move(between);
            return answer;
        }
    }
    // Nothing of the application in front holds the focus and none of its windows is active:
    // a toolkit takes the focus from its window while another client grabs the keyboard (GTK
    // does, for the key tap's own grab of an accept key or a key typed through a suggestion)
    // and gives it back after. The element the last focus notification named, still there, is
    // where the keys go; the tree need not be searched.
    if (hintAnswered && !focusedWindowElement(application)) {
        answer.element = hint;
        return answer;
    }
    // The search of the application goes down through the window and the containers above the
    // field (a word processor's panels): those are what it went through, and a host may tell of
    // their focus only after the read (a loaded word processor does, after the keys typed into
    // the window). An access that tells no way down answers the focused element alone.
    auto wayDown = [&]() -> std::vector<ElementRef> {
        auto path = a.value(application, AX::focusedPath);
        if (auto* list = valueAs<std::vector<ElementRef>>(path)) {
            if (!list->empty() && list->back()) return *list;
            return {};
        }
        if (watch_->timedOut) return {};
        auto focused = a.value(application, AX::focusedUIElement);
        if (auto* e = valueAs<ElementRef>(focused); e && *e) return {*e};
        return {};
    };
    a.setTimeout(application, 0.15);
    bool before = watch_->timedOut.exchange(false);
    auto way = wayDown();
    if (way.empty() && watch_->timedOut) {
        watch_->timedOut = false;
        a.setTimeout(application, 0.3);
        way = wayDown();
    }
    answer.cannotComplete = way.empty() && watch_->timedOut;
    watch_->timedOut = before || watch_->timedOut;
    if (!way.empty()) {
        answer.element = way.back();
        answer.searchedUnder = under;
        for (std::size_t i = 0; i + 1 < way.size(); ++i)
            if (way[i]) answer.through.push_back(way[i]->identity());
    }
    return answer;
}

ElementRef AccessibilityReader::foundBefore(pid_t pid, const ElementRef& hint, const ElementRef& application,
                                            std::vector<std::string>& through) {
    auto known = pid > 0 ? foundFields_.find(pid) : foundFields_.end();
    if (known == foundFields_.end()) return nullptr;
    const FoundField found = known->second;
    foundFields_.erase(known);
    // A read stopped on its way (a newer key asked for another) learnt nothing of the field:
    // it is still asked first, rather than the next read searching the whole tree.
    auto notThis = [&]() -> ElementRef {
        if (searchStopped()) foundFields_[pid] = found;
        return nullptr;
    };
    if (found.under != (hint ? hint->identity() : std::string())) return nullptr;
    ElementRef window = focusedWindowElement(application);
    // No window of the application in front is active: a toolkit takes the focus from its
    // window while another client grabs the keyboard (GTK does, for the key tap's grab of an
    // accept key) and gives it back after, so nothing in it is focused meanwhile. The field
    // found before, still there, is where the keys go.
    const bool grabbed = !window;
    if (!grabbed && window->identity() != found.window) return notThis();
    auto& a = access();
    a.setTimeout(found.field, 0.15);
    auto focusedValue = a.value(found.field, AX::focused);
    auto* focused = valueAs<bool>(focusedValue);
    if (!focused) return notThis();
    // A toolkit may keep "focused" on an object it has replaced.
    if (replacedIn(a, found.field)) return nullptr;
    if (!takesText(found.field)) return notThis();
    if (!*focused && !grabbed) {
        if (!found.byCaret) return nullptr;
        if (!valueAs<UTF16Range>(a.value(found.field, AX::selectedTextRange))) return notThis();
    }
    foundFields_[pid] = found;
    through = found.through;
    return found.field;
}

void AccessibilityReader::rememberFound(pid_t pid, const Focused& focused, const ElementRef& field,
                                        const ElementRef& application) {
    ElementRef window = pid > 0 ? focusedWindowElement(application) : nullptr;
    if (!window) return;
    auto holds = access().value(field, AX::focused);
    auto* f = valueAs<bool>(holds);
    if (foundFields_.size() > 64) foundFields_.clear();
    foundFields_[pid] = FoundField{window->identity(), focused.searchedUnder.value_or(std::string()), field, !(f && *f),
                                   focused.through};
}

ElementRef AccessibilityReader::focusedBelow(const ElementRef& container, std::vector<std::string>& through) {
    auto path = access().value(container, AX::focusedPath);
    auto* list = valueAs<std::vector<ElementRef>>(path);
    if (!list || list->empty() || !list->back()) return nullptr;
    for (std::size_t i = 0; i + 1 < list->size(); ++i)
        if ((*list)[i]) through.push_back((*list)[i]->identity());
    return list->back();
}

bool AccessibilityReader::takesText(const ElementRef& element) {
    auto& a = access();
    const auto interfaces = a.value(element, AX::interfaces);
    auto* names = valueAs<std::vector<std::string>>(interfaces);
    if (names && std::find(names->begin(), names->end(), "Text") == names->end()) return false;
    const auto editable = a.value(element, AX::editable);
    auto* e = valueAs<bool>(editable);
    return e && *e;
}

ElementRef AccessibilityReader::focusedWindowElement(const ElementRef& application) {
    auto v = access().value(application, kFocusedWindow);
    if (auto* e = valueAs<ElementRef>(v)) return *e;
    return nullptr;
}

ElementRef AccessibilityReader::focusedEditable(const ElementRef& window) {
    auto& a = access();
    double t = now();
    if (!webAreas_ || !sameElement(webAreas_->window, window) || t - webAreas_->at > 5) {
        std::vector<ElementRef> areas;
        std::deque<ElementRef> queue{window};
        // Each element a round trip: a quarter of a second at most.
        for (int taken = 0; taken < 400 && !queue.empty() && now() - t < 0.25 && !searchStopped(); ++taken) {
            ElementRef e = queue.front();
            queue.pop_front();
            auto role = a.value(e, AX::role);
            if (auto* r = stringOf(role); r && *r == AX::webAreaRole) {
                areas.push_back(e);
                continue;
            }
            for (auto& child : childrenOf(a, e)) queue.push_back(child);
        }
        // A search cut short is not kept: the next read searches again.
        if (searchStopped()) return nullptr;
        webAreas_ = WebAreas{window, std::move(areas), t};
    }
    for (const auto& area : webAreas_->areas) {
        ElementRef holder = EditableDocument::editableHolding(area, a);
        if (!holder) continue;
        auto focused = a.value(holder, AX::focused);
        if (auto* f = valueAs<bool>(focused); f && *f) return holder;
    }
    return textElement(window, false);
}

ElementRef AccessibilityReader::textElement(const ElementRef& container, bool caretHolder) {
    auto& a = access();
    double started = now();
    std::deque<ElementRef> queue{container};
    std::vector<ElementRef> candidates;
    for (int taken = 0; taken < 1500 && !queue.empty() && now() - started < 0.08 && !searchStopped(); ++taken) {
        ElementRef e = queue.front();
        queue.pop_front();
        if (!sameElement(e, container)) {
            auto roleValue = a.value(e, AX::role);
            auto* role = stringOf(roleValue);
            bool text = role && (*role == AX::textAreaRole || *role == AX::textFieldRole || *role == AX::comboBoxRole);
            bool test = text;
            if (!text) {
                auto editableValue = a.value(e, AX::editable);
                auto* editable = valueAs<bool>(editableValue);
                test = editable && *editable;
            }
            if (test) {
                auto focusedValue = a.value(e, AX::focused);
                if (auto* f = valueAs<bool>(focusedValue); f && *f) return e;
                if (text && caretHolder && valueAs<UTF16Range>(a.value(e, AX::selectedTextRange)))
                    candidates.push_back(e);
            }
        }
        for (auto& child : childrenOf(a, e)) queue.push_back(child);
    }
    return candidates.size() == 1 ? candidates.front() : nullptr;
}

ElementRef AccessibilityReader::editable(const ElementRef& webArea) {
    auto& a = access();
    ElementRef holder = EditableDocument::editableHolding(webArea, a);
    if (!holder) return nullptr;
    auto focused = a.value(holder, AX::focused);
    if (auto* f = valueAs<bool>(focused); f && *f) return holder;
    return nullptr;
}

void AccessibilityReader::nudgeIntoDocument(const ElementRef& element) {
    auto& a = access();
    std::deque<ElementRef> queue{element};
    for (int taken = 0; taken < 40 && !queue.empty() && !searchStopped(); ++taken) {
        ElementRef e = queue.front();
        queue.pop_front();
        if (!sameElement(e, element)) {
            auto role = a.value(e, AX::role);
            if (auto* r = stringOf(role); r && (*r == AX::textAreaRole || *r == "AXLayoutArea")) {
                if (sameElement(e, nudged_)) return;
                nudged_ = e;
                platform_->focus(e);
                return;
            }
        }
        auto children = childrenOf(a, e);
        for (std::size_t i = 0; i < children.size() && i < 12; ++i) queue.push_back(children[i]);
    }
}

bool AccessibilityReader::requestEnhancedInterface(pid_t pid) {
    // AT-SPI has no enhanced interface to ask for; the request is only recorded, so that a
    // document is nudged once per process.
    return enhancedInterfaceRequested_.insert(pid).second;
}

bool AccessibilityReader::holdsOnlyInvisibles(const ElementRef& element) {
    auto v = access().value(element, AX::value);
    auto* s = stringOf(v);
    if (!s || s->empty()) return false;
    for (char32_t c : graphemes::scalars(*s))
        if (c != 0x200B && c != 0x200C && c != 0x200D && c != 0x2060 && c != 0xFEFF) return false;
    return true;
}

std::optional<HostTypeface> AccessibilityReader::toolbarTypeface(const ElementRef& application) {
    auto& a = access();
    ElementRef window = focusedWindowElement(application);
    if (!window) return std::nullopt;
    double t = now();
    bool reuse = fontControls_ && sameElement(fontControls_->window, window) &&
                 (fontControls_->name || t - fontControls_->at <= 3);
    // A window whose search found no font control has none to find: a search every few seconds
    // would cost each time what the first one did.
    if (!reuse && fontlessWindows_.count(window->identity())) return std::nullopt;
    if (!installedFamilies_) installedFamilies_ = platform_ ? platform_->installedFamilies() : std::set<std::string>{};
    if (!reuse) {
        // Every element costs a round trip to the host over the accessibility bus, hundreds of
        // milliseconds for a window's menus and toolbars on a busy desktop: the search stops
        // after a quarter of a second, and what it found by then is its answer.
        auto found = FieldTypeface::fontControls(window, *installedFamilies_, a,
                                                 [this, t] { return now() - t > 0.25 || searchStopped(); });
        // A search cut short is not kept: the next read searches again.
        if (searchStopped()) return std::nullopt;
        fontControls_ = FontControlsCache{window, found.name, found.size, t};
        if (!found.name) {
            if (fontlessWindows_.size() >= 64) fontlessWindows_.clear();
            fontlessWindows_.insert(window->identity());
        }
    }
    if (!fontControls_->name) return std::nullopt;
    auto text = FieldTypeface::text(fontControls_->name, a);
    std::optional<std::string> family;
    if (text) family = FontNames::family(*text, *installedFamilies_, true);
    if (!family) {
        fontControls_->name.reset();
        return std::nullopt;
    }
    double size = fontControls_->size ? FieldTypeface::sizeFromText(FieldTypeface::text(fontControls_->size, a)) : 12;
    return HostTypeface::fromToolbarName(*family, size);
}

}  // namespace moxel
