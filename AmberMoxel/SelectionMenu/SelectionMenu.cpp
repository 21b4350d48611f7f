#include "SelectionMenu/SelectionMenu.h"

#include <QTimer>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "Accessibility/SelectionMoves.h"
#include "Keyboard/KeyboardTap.h"
#include "Keys/KeyCodes.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Text/SentenceCase.h"

namespace moxel {

namespace {

bool controlOrFunctionKey(std::string_view text) {
    for (char32_t c : graphemes::scalars(text)) {
        if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF)) return true;
    }
    return false;
}

// A digit typed alone: the decimal integer the whole text reads as, an optional sign allowed.
std::optional<int> integerOf(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return text.front() == '-' ? -value : value;
}

std::string changedMessage(const SelectionAction& action) {
    return "The text changed while " + action.title + " ran, so nothing was typed.";
}

std::string messageOf(const std::exception_ptr& error, const SelectionAction& action) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (*e.what()) return e.what();
    } catch (...) {
    }
    return action.title + " failed";
}

// Lines trimmed of spaces and tabs, the empty ones dropped, joined with single spaces.
std::string oneLine(const std::string& text) {
    std::string out, line;
    auto flush = [&] {
        std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t");
        if (a != std::string::npos) {
            if (!out.empty()) out += ' ';
            out += line.substr(a, b - a + 1);
        }
        line.clear();
    };
    for (char32_t c : graphemes::scalars(text)) {
        if (graphemes::isLineBreakScalar(c)) {
            flush();
        } else {
            graphemes::appendScalar(line, c);
        }
    }
    flush();
    return out;
}

bool usable(const Rect& r) { return r.height > 0 && !(r.x == 0 && r.y == 0); }

}  // namespace

SelectionMenu::SelectionMenu(Dependencies dependencies) : d_(std::move(dependencies)) {
    if (!d_.selection) throw std::invalid_argument("The action menu needs the selected text.");
    if (!d_.desk) throw std::invalid_argument("The action menu needs the program's desk.");
    if (!d_.screen) throw std::invalid_argument("The action menu needs its screen.");
}

SelectionMenu::~SelectionMenu() = default;

// ---- Opening

void SelectionMenu::toggle(bool notesFirst) {
    if (state_) return close();
    int request = ++request_;
    Log::debug("SELECT", "shortcut " + std::to_string(request) + ": reading the selection");
    std::weak_ptr<SelectionMenu> weak = weak_from_this();
    auto answered = [weak, request, notesFirst](std::optional<EditableSelection> selection) {
        auto self = weak.lock();
        if (!self) return;
        if (self->request_ != request) {
            Log::debug("SELECT", "the selection read of shortcut " + std::to_string(request) + " came after a newer one");
            return;
        }
        Log::debug("SELECT", std::string("the selection read of shortcut ") + std::to_string(request) + " answered " +
                                 (selection ? "a selection" : "none"));
        self->setOpening(false);
        // Whatever becomes of the answer, the keys typed meanwhile go to the menu or back.
        struct Settle {
            std::weak_ptr<SelectionMenu> menu;
            ~Settle() {
                if (auto m = menu.lock()) m->settleEarly();
            }
        } settle{self};
        State state;
        if (selection) {
            state.pid = selection->pid;
            state.anchor = selection->bounds;
            state.end = selection->end;
            state.selection = std::move(selection);
        } else {
            if (notesFirst && self->d_.desk->nothingSelected()) return;
            state.pid = self->d_.desk->frontPID();
            std::optional<Rect> caret = self->d_.desk->caret(state.pid);
            state.anchor = caret ? *caret : self->pointerRect();
        }
        self->open(std::move(state));
    };
    std::set<std::string> excluded = d_.desk->excluded();
    setOpening(true);
    keepingEarly_ = true;
    earlyBound_ = std::make_unique<QTimer>();
    earlyBound_->setSingleShot(true);
    QObject::connect(earlyBound_.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) self->giveBackEarly();
    });
    earlyBound_->start(int(earlySeconds * 1000));
    d_.selection->read(std::move(excluded), std::move(answered));
}

void SelectionMenu::openOwn(const std::shared_ptr<OwnTextView>& view) {
    ++request_;
    setOpening(false);
    State state;
    state.pid = d_.ownPID;
    state.anchor = pointerRect();
    if (view && view->editable()) {
        if (std::optional<Rect> at = view->selectionRect(); at && at->height > 0) state.anchor = *at;
        UTF16Range range = view->selection();
        state.view = view;
        state.viewSelection = range;
        std::optional<std::string> selected = range.length > 0 ? utf16Substring(view->text(), range) : std::nullopt;
        if (selected && !selected->empty()) state.own = OwnSelection{view, range, std::move(*selected)};
    }
    open(std::move(state));
}

bool SelectionMenu::isOpenInThisApp() const { return state_ && state_->pid == d_.ownPID; }

void SelectionMenu::open(State state) {
    setState(std::move(state));
    if (items().empty()) {
        setState(std::nullopt);
        d_.screen->beep();
        return;
    }
    if (onOpen) onOpen();
    if (!show()) {
        close();
        d_.screen->beep();
        return;
    }
    if (!state_ || (!state_->selection && !state_->own) || !onActionsOffered) return;
    std::vector<SelectionAction> actions = d_.desk->actions();
    if (std::any_of(actions.begin(), actions.end(), [](const SelectionAction& a) { return !a.slashCommand; })) {
        onActionsOffered();
    }
}

std::vector<ActionMenu::Item> SelectionMenu::items() const {
    std::vector<ActionMenu::Item> out;
    bool selected = state_ && (state_->selection || state_->own);
    if (selected) {
        for (const SelectionAction& action : d_.desk->actions()) {
            out.push_back(ActionMenu::Item::make(action.id, action.title, action.source, action.arguments,
                                                 !action.modelID && !action.slashCommand, action.name, action.category,
                                                 ActionMenu::Scope::selection, std::nullopt, action.systemImage));
        }
    }
    for (ActionMenu::Item& item : d_.desk->appItems(selected)) out.push_back(std::move(item));
    return out;
}

std::vector<ActionMenu::Row> SelectionMenu::rows() const {
    if (!state_) return {};
    std::optional<ActionMenu::Item> drilled;
    if (state_->drill) {
        const SelectionAction& a = *state_->drill;
        drilled = ActionMenu::Item::make(a.id, a.title, a.source, a.arguments, true, std::nullopt, "",
                                         ActionMenu::Scope::selection, std::nullopt, a.systemImage);
    }
    return ActionMenu::rows(items(), state_->query, drilled);
}

bool SelectionMenu::show() {
    if (!state_) return false;
    ActionCard card;
    card.rows = rows();
    int count = int(card.rows.size());
    state_->index = count == 0 ? 0 : std::clamp(state_->index, 0, count - 1);
    if (!panel_) {
        panel_ = d_.screen->makePanel();
        if (!panel_) return false;
        std::weak_ptr<SelectionMenu> weak = weak_from_this();
        panel_->onSelect = [weak](int index) {
            auto self = weak.lock();
            if (!self || !self->state_) return;
            self->state_->index = index;
            self->state_->keys += 1;
            self->commit();
        };
    }
    card.index = state_->index;
    card.query = state_->query;
    card.guess = ActionMenu::guess(card.rows, state_->index, state_->query);
    if (state_->drill) card.crumb = state_->drill->title;
    std::optional<std::string> selected;
    if (state_->selection) selected = state_->selection->text;
    if (state_->own) selected = state_->own->text;
    card.scope = ActionMenu::scope(selected);
    bool placed = panel_->show(card, state_->anchor);
    watchFront();
    return placed;
}

// ---- Keys

KeyVerdict SelectionMenu::keyDown(const KeyDown& key) {
    // A key the menu would take that the application has already (the claim was not in place
    // yet) changed the selection: the menu closes, giving back the keys it kept, and acts on
    // nothing.
    if (key.passedOn() && (key.modifiers & KeyFlag::controlOptionOrCommand) == 0 &&
        ((!state_ && opening_ && keepingEarly_) || (state_ && !isOpenInThisApp()))) {
        close();
        return KeyVerdict::next;
    }
    // Typed while the selection is read: kept for the menu on its way.
    if (!state_ && opening_ && keepingEarly_ && (key.modifiers & KeyFlag::controlOptionOrCommand) == 0) {
        early_.push_back({key.code, key.modifiers, key.text, d_.desk->frontPID()});
        return KeyVerdict::swallow;
    }
    // A menu open in the program's own window takes its keys from that window.
    if (!state_ || isOpenInThisApp() || (key.modifiers & KeyFlag::controlOptionOrCommand) != 0) return KeyVerdict::next;
    handleKey(key.code, key.text);
    return KeyVerdict::swallow;
}

void SelectionMenu::handleKey(uint16_t code, const std::string& text) {
    if (!state_) return;
    state_->keys += 1;
    switch (code) {
    case KeyCode::down: return move(true);
    case KeyCode::up: return move(false);
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: return commit();
    case KeyCode::tab: return takeGuessOrRun();
    case KeyCode::escape: return escape();
    case KeyCode::deleteKey:
    case KeyCode::forwardDelete:
        if (state_->query.empty()) return escape();
        state_->query.erase(graphemes::offsetOfLast(state_->query, 1));
        state_->index = 0;
        show();
        return;
    default: break;
    }
    if (text.empty()) return;
    if (state_->query.empty() && !state_->drill && text == "/") return;
    if (controlOrFunctionKey(text)) return;
    if (graphemes::count(state_->query) + graphemes::count(text) > ActionMenu::queryLimit) return;
    if (state_->query.empty()) {
        std::optional<int> n = integerOf(text);
        if (n && *n >= 1 && *n <= 9 && *n <= int(rows().size())) {
            state_->index = *n - 1;
            return commit();
        }
    }
    state_->query += text;
    state_->index = 0;
    show();
}

void SelectionMenu::move(bool down) {
    int n = int(rows().size());
    if (!state_ || n == 0) return;
    state_->index = (state_->index + (down ? 1 : -1) + n) % n;
    show();
}

void SelectionMenu::takeGuessOrRun() {
    if (!state_) return;
    std::optional<std::string> guess = ActionMenu::guess(rows(), state_->index, state_->query);
    if (!guess || graphemes::count(state_->query) + graphemes::count(*guess) > ActionMenu::queryLimit) return commit();
    state_->query += *guess;
    state_->index = 0;
    show();
}

void SelectionMenu::escape() {
    if (!state_) return;
    if (!state_->drill) return close();
    state_->query = state_->drillQuery;
    state_->index = state_->drillIndex;
    state_->drill.reset();
    show();
}

void SelectionMenu::commit() {
    if (!state_) return;
    std::vector<ActionMenu::Row> shown = rows();
    if (state_->index < 0 || state_->index >= int(shown.size())) return;
    ActionMenu::Row row = shown[std::size_t(state_->index)];
    std::vector<SelectionAction> actions = d_.desk->actions();
    auto found = std::find_if(actions.begin(), actions.end(), [&](const SelectionAction& a) { return a.id == row.id; });
    if (found == actions.end()) return runAppRow(row);
    if (!state_->selection && !state_->own) return;
    if (row.drills) {
        state_->drill = *found;
        state_->drillQuery = state_->query;
        state_->drillIndex = state_->index;
        state_->query.clear();
        state_->index = 0;
        show();
        return;
    }
    runAction(*found, row);
}

// ---- Running and writing back

void SelectionMenu::runAction(const SelectionAction& action, const ActionMenu::Row& row) {
    std::optional<std::string> argument = row.argument;
    std::optional<std::string> note = !action.modelID && !action.slashCommand ? row.note : std::nullopt;
    State kept = *state_;
    close();
    int number = ++runs_;
    if (!action.slashCommand) showWorking(kept);
    std::weak_ptr<SelectionMenu> weak = weak_from_this();
    if (kept.own) {
        OwnSelection own = *kept.own;
        d_.desk->run(action, argument, note, own.text,
            [weak, number, action, own](std::optional<std::string> text, std::exception_ptr error) {
                auto self = weak.lock();
                if (!self) return;
                if (self->runs_ == number) self->hideWorking();
                if (text && !error) return self->replaceOwn(own, *text, action);
                if (self->onFailed) self->onFailed(action.title, messageOf(error, action), own.view);
            });
        return;
    }
    EditableSelection selection = *kept.selection;
    d_.desk->run(action, argument, note, selection.text,
        [weak, number, action, selection, keys = kept.keys](std::optional<std::string> text, std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            if (self->runs_ == number) self->hideWorking();
            if (text && !error) return self->replace(selection, *text, action, keys);
            if (self->onFailed) self->onFailed(action.title, messageOf(error, action), nullptr);
        });
}

void SelectionMenu::runAppRow(const ActionMenu::Row& row) {
    State kept = *state_;
    close();
    struct Work {
        int number = 0;
        bool ended = false;
    };
    auto work = std::make_shared<Work>();
    std::weak_ptr<SelectionMenu> weak = weak_from_this();
    // Text selected in an own view goes to the row as its text alone, with no application named.
    std::optional<EditableSelection> selected = kept.selection;
    if (!selected && kept.own) {
        selected.emplace();
        selected->pid = kept.pid;
        selected->text = kept.own->text;
    }
    bool goesOn = d_.desk->appRow(row, selected, [weak, work] {
        work->ended = true;
        auto self = weak.lock();
        if (self && work->number != 0 && self->runs_ == work->number) self->hideWorking();
    });
    if (!goesOn || work->ended) return;
    showWorking(kept);
    work->number = ++runs_;
}

void SelectionMenu::replace(const EditableSelection& selection, const std::string& result,
                            const SelectionAction& action, int keys) {
    std::string text = result;
    if (!action.slashCommand) {
        if (std::optional<std::string> before = d_.selection->textBefore(selection, lookBack))
            text = SentenceCase::fit(result, *before);
    }
    std::weak_ptr<SelectionMenu> weak = weak_from_this();
    std::set<std::string> excluded = d_.desk->excluded();
    d_.selection->replace(text, selection, std::move(excluded), [weak, action, selection, text, keys](SelectionWrite write) {
        auto self = weak.lock();
        if (!self) return;
        switch (write) {
        case SelectionWrite::written:
            if (self->onReplaced) self->onReplaced(selection.text, text, keys);
            break;
        case SelectionWrite::changed:
            if (self->onRefused) self->onRefused();
            if (self->onFailed) self->onFailed(action.title, changedMessage(action), nullptr);
            break;
        case SelectionWrite::refused: self->leaveOnClipboard(action, text, selection); break;
        case SelectionWrite::unconfirmed: break;  // it may have landed: never sent again
        }
    });
}

// In an own view the write is checked against the text as the menu opened; a single-line view
// takes the result as one line.
void SelectionMenu::replaceOwn(const OwnSelection& own, const std::string& result, const SelectionAction& action) {
    const std::string all = own.view->text();
    if (utf16Substring(all, own.range) != std::optional<std::string>(own.text)) {
        if (onRefused) onRefused();
        if (onFailed) onFailed(action.title, changedMessage(action), own.view);
        return;
    }
    std::string text = result;
    if (!action.slashCommand) text = SentenceCase::fit(result, utf16Substring(all, UTF16Range{0, own.range.location}).value_or(""));
    if (own.view->singleLine()) text = oneLine(text);
    if (own.view->replace(own.range, text)) return;
    if (onRefused) onRefused();
    if (onFailed) onFailed(action.title, changedMessage(action), own.view);
}

void SelectionMenu::leaveOnClipboard(const SelectionAction& action, const std::string& text,
                                     const EditableSelection& selection) {
    d_.desk->copy(text);
    if (onRefused) onRefused();
    std::optional<std::string> name = d_.desk->appName(selection.pid);
    std::string who = name && !name->empty() ? *name : "That app";
    if (onFailed) onFailed(action.title, who + " would not take it. Your clipboard has the result: press Ctrl+V.", nullptr);
}

void SelectionMenu::showWorking(const State& state) {
    if (state.own && d_.screen->showSpinnerIn(*state.own->view, state.own->range)) {
        working_ = true;
        return;
    }
    Rect place = pointerRect();
    if (state.end && usable(*state.end)) {
        place = *state.end;
    } else if (usable(state.anchor)) {
        place = state.anchor;
    }
    Rect caret{place.x + place.width - 1, place.y, 1, std::clamp(place.height, 1.0, 18.0)};
    d_.screen->showSpinner(caret);
    working_ = true;
}

void SelectionMenu::hideWorking() {
    d_.screen->hideSpinner();
    working_ = false;
}

// ---- Leaving and closing

void SelectionMenu::watchFront() {
    if (watch_) return;
    watch_ = std::make_unique<QTimer>();
    watch_->setInterval(int(watchSeconds * 1000));
    std::weak_ptr<SelectionMenu> weak = weak_from_this();
    // Activations and desktop switches are watched from the first show on, for the menu's life.
    if (!leavesWatched_) {
        leavesWatched_ = true;
        leaves_ = d_.screen->watchLeaves([weak] {
            if (auto self = weak.lock()) self->closeIfLeft();
        });
    }
    QObject::connect(watch_.get(), &QTimer::timeout, [weak] {
        if (auto self = weak.lock()) self->closeIfLeft();
    });
    watch_->start();
}

void SelectionMenu::stopWatch() {
    if (!watch_) return;
    watch_->stop();
    watch_.release()->deleteLater();
}

void SelectionMenu::closeIfLeft() {
    if (!state_) return stopWatch();
    if (isOpenInThisApp()) {
        // In an own view: its selection (or caret) moved or it lost the keyboard.
        const auto& view = state_->view;
        if (view && (view->selection() != state_->viewSelection || !view->focused())) close();
        return;
    }
    pid_t front = d_.desk->frontPID();
    if (front == 0 || front != state_->pid) {
        Log::debug("SELECT", "closed: the process in front (" + std::to_string(front) + ") is not the menu's (" +
                                 std::to_string(state_->pid) + ")");
        close();
    }
}

void SelectionMenu::close() {
    ++request_;
    setOpening(false);
    giveBackEarly();
    setState(std::nullopt);
    stopWatch();
    if (panel_) panel_->hide();  // forgets its place, ordered out when shown
}

void SelectionMenu::settleEarly() {
    if (!isOpen() || isOpenInThisApp()) return giveBackEarly();
    keepingEarly_ = false;
    if (earlyBound_) earlyBound_->stop();
    auto keys = std::exchange(early_, {});
    std::size_t handled = 0;
    for (; handled < keys.size() && isOpen(); ++handled) handleKey(keys[handled].code, keys[handled].text);
    // A key that ran or closed the menu: the rest go back.
    early_.assign(keys.begin() + std::ptrdiff_t(handled), keys.end());
    giveBackEarly();
}

void SelectionMenu::giveBackEarly() {
    keepingEarly_ = false;
    if (earlyBound_) earlyBound_->stop();
    auto keys = std::exchange(early_, {});
    auto replayer = KeyboardTap::replayer();
    for (const Early& key : keys)
        if (!replayer || !replayer->deliverTyped(key.code, key.modifiers, key.text, key.pid))
            Log::info("KEYS", "A key typed while the action menu was opening was not given back: another application is in front now.");
}

void SelectionMenu::setOpening(bool opening) {
    if (opening_ == opening) return;
    opening_ = opening;
    if (onOpenChanged) onOpenChanged();
}

void SelectionMenu::setState(std::optional<State> state) {
    bool was = state_.has_value();
    state_ = std::move(state);
    if (was != state_.has_value() && onOpenChanged) onOpenChanged();
}

Rect SelectionMenu::pointerRect() const {
    Point p = d_.desk->pointer();
    return Rect{p.x, p.y, 1, 18};
}

}  // namespace moxel
