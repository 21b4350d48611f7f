#include "Accessibility/SelectedText.h"

#include <QUuid>

#include "Accessibility/SelectionMoves.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

std::string spaced(std::string text) {
    // No-break spaces (U+00A0, C2 A0 in UTF-8) read as spaces.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return text;
}

}  // namespace

SelectionAccess SelectionAccess::reading(std::shared_ptr<TextFieldAccess> access) {
    SelectionAccess a;
    a.selectedRange = [access](const ElementRef& e) -> std::optional<UTF16Range> {
        auto v = access->value(e, AX::selectedTextRange);
        if (auto* r = valueAs<UTF16Range>(v)) return *r;
        return std::nullopt;
    };
    a.selectedText = [access](const ElementRef& e) -> std::optional<std::string> {
        auto v = access->value(e, AX::selectedText);
        if (auto* s = valueAs<std::string>(v)) return *s;
        return std::nullopt;
    };
    a.role = [access](const ElementRef& e) -> std::optional<std::string> {
        auto v = access->value(e, AX::role);
        if (auto* s = valueAs<std::string>(v)) return *s;
        return std::nullopt;
    };
    a.selectedTextSettable = [](const ElementRef&) -> std::optional<bool> { return false; };
    a.setSelectedText = [](const ElementRef&, const std::string&) { return false; };
    a.setTimeout = [access](const ElementRef& e, double seconds) { access->setTimeout(e, seconds); };
    return a;
}

SelectionAccess SelectionAccess::writing(std::shared_ptr<TextFieldAccess> access,
                                         std::shared_ptr<SelectionSetter> setter) {
    SelectionAccess a = reading(access);
    if (!setter) return a;
    a.selectedTextSettable = [setter](const ElementRef& e) -> std::optional<bool> {
        return setter->selectedTextSettable(e);
    };
    auto range = a.selectedRange;
    a.setSelectedText = [setter, range](const ElementRef& e, const std::string& text) {
        auto selection = range(e);
        return selection && setter->replaceText(e, *selection, text);
    };
    a.setTimeout = [access, setter](const ElementRef& e, double seconds) {
        access->setTimeout(e, seconds);
        setter->setTimeout(e, seconds);
    };
    return a;
}

SelectedText::SelectedText(SelectionDesk desk) : desk_(std::move(desk)) {}

bool SelectedText::protectedApp(const std::string& bundleID) {
    static const std::set<std::string> prompts{"com.apple.SecurityAgent", "com.apple.loginwindow",
                                               "com.apple.authorizationhost"};
    if (prompts.count(bundleID)) return true;
    // Password managers, and the desktop's own password and authentication prompts.
    static const char* words[] = {"1password", "bitwarden", "keepass", "keychain", "passwords",
                                  "polkit", "pinentry", "gcr-prompter"};
    std::string name = lower(bundleID);
    for (const char* word : words)
        if (name.find(word) != std::string::npos) return true;
    return false;
}

std::string SelectedText::typedForm(const std::string& text, const std::optional<std::string>& role) {
    std::string unified;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            unified += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            unified += text[i];
        }
    }
    if (!role || (*role != AX::textFieldRole && *role != AX::comboBoxRole)) return unified;
    // One line: split at every character that begins with a line break, trim each piece.
    std::string joined;
    std::string piece;
    auto flush = [&] {
        auto trimmed = graphemes::trim(piece, [](char32_t c) { return graphemes::isSpaceScalar(c); });
        if (!trimmed.empty()) {
            if (!joined.empty()) joined += ' ';
            joined += trimmed;
        }
        piece.clear();
    };
    graphemes::forEach(unified, [&](std::size_t start, std::size_t end) {
        std::string_view character(unified.data() + start, end - start);
        if (graphemes::isLineBreakScalar(graphemes::firstScalar(character))) flush();
        else piece += character;
        return true;
    });
    flush();
    return joined;
}

bool SelectedText::typedOver(const std::string& bundleID) const {
    std::lock_guard lock(mutex_);
    return typedOver_.count(bundleID) > 0;
}

bool SelectedText::frontIs(pid_t pid) const {
    auto front = desk_.desk.frontPID ? desk_.desk.frontPID() : std::nullopt;
    return front && *front == pid;
}

std::optional<EditableSelection> SelectedText::read(const std::optional<FrontApp>& app,
                                                    const std::set<std::string>& excluded, bool inputMethod,
                                                    const Rect& anchor) {
    auto [found, mayCopy] = selection(app, excluded, inputMethod);
    if (!found && mayCopy && app) return copiedSelection(*app, anchor);
    return found;
}

std::pair<std::optional<EditableSelection>, bool> SelectedText::selection(const std::optional<FrontApp>& app,
                                                                          const std::set<std::string>& excluded,
                                                                          bool inputMethod) {
    if (desk_.hostSelection) return {desk_.hostSelection(excluded), false};
    if (desk_.desk.secureInput() || inputMethod || !app || app->bundleID.empty()) return {std::nullopt, false};
    const std::string& id = app->bundleID;
    if (id == desk_.ownBundleID || excluded.count(id) || protectedApp(id)) return {std::nullopt, false};

    ElementRef element = desk_.focusedElement ? desk_.focusedElement(*app) : nullptr;
    if (!element) element = desk_.focusedEditable ? desk_.focusedEditable(*app) : nullptr;
    if (!element || !desk_.captureSelection) return {std::nullopt, true};
    if (desk_.access.setTimeout) desk_.access.setTimeout(element, 0.2);
    SelectionCapture capture = desk_.captureSelection(element);
    if (auto* ready = capture.captured()) {
        EditableSelection s;
        s.element = element;
        s.pid = app->pid;
        s.bundleID = id;
        s.text = spaced(ready->text);
        s.range = ready->range;
        s.bounds = ready->bounds;
        s.end = ready->end;
        return {std::move(s), false};
    }
    const std::string reason = capture.blockedReason() ? *capture.blockedReason() : "";
    if (reason == "This editor does not expose an editable text field" ||
        reason == "This editor does not expose the cursor position" ||
        reason == "Selection active or caret unavailable") {
        if (desk_.requestEnhancedInterface) desk_.requestEnhancedInterface(*app);
        return {std::nullopt, true};
    }
    return {std::nullopt, false};
}

std::optional<EditableSelection> SelectedText::copiedSelection(const FrontApp& app, const Rect& anchor) {
    const PasteDesk& desk = desk_.desk;
    if (app.bundleID.empty() || desk.secureInput() || !desk.pasteboard) return std::nullopt;
    Pasteboard& pasteboard = *desk.pasteboard;

    std::string marker =
        markerPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    PasteboardItem item;
    item.set(PasteboardType::plain, marker);
    markOurs(item, desk.sourceID, false);
    auto loan = PasteboardLoan::lend(item, pasteboard);
    if (!loan) return std::nullopt;

    std::optional<EditableSelection> found;
    std::vector<int64_t> ours;  // the change our copy made, given back like our own item
    desk.modifierWait();
    if (frontIs(app.pid) && desk.post && desk.post(app.pid, chordFor(WriterKey::copy, app.bundleID), 1)) {
        for (int poll = 0; poll < copyPolls; ++poll) {
            desk.pause(copyPause);
            int64_t count = pasteboard.changeCount();
            if (count == loan->changeCount) continue;
            auto text = pasteboard.string();
            if (!text || *text == marker) continue;
            ours.push_back(count);
            int64_t units = graphemes::utf16Units(*text);
            if (!text->empty() && units <= copyLimit) {
                EditableSelection s;
                s.element = app.element;
                s.pid = app.pid;
                s.bundleID = app.bundleID;
                s.text = spaced(*text);
                s.range = {0, graphemes::utf16Units(s.text)};
                s.bounds = anchor;
                s.viaClipboard = true;
                found = std::move(s);
            }
            break;
        }
    }
    loan->giveBack(pasteboard, ours);
    return found;
}

SelectionWrite SelectedText::replace(const std::string& text, const EditableSelection& expected,
                                     const std::optional<FrontApp>& app, const std::set<std::string>& excluded,
                                     bool inputMethod) {
    if (expected.viaClipboard) return pastePath(text, expected, app, inputMethod);
    return accessibilityPath(text, expected, app, excluded, inputMethod);
}

SelectionWrite SelectedText::pastePath(const std::string& text, const EditableSelection& expected,
                                       const std::optional<FrontApp>& app, bool inputMethod) {
    const PasteDesk& desk = desk_.desk;
    int64_t units = graphemes::utf16Units(text);
    if (desk.secureInput() || inputMethod || text.empty() || units > copyLimit) return SelectionWrite::changed;
    if (!app || app->pid != expected.pid || app->bundleID != expected.bundleID || !frontIs(expected.pid))
        return SelectionWrite::changed;
    if (!desk.pasteboard || !desk.post) return SelectionWrite::changed;
    Pasteboard& pasteboard = *desk.pasteboard;

    auto before = desk_.fieldText ? desk_.fieldText(expected.pid) : std::nullopt;
    PasteboardItem item;
    item.set(PasteboardType::plain, text);
    markOurs(item, desk.sourceID, false);
    auto loan = PasteboardLoan::lend(item, pasteboard);
    if (!loan) return SelectionWrite::changed;
    desk.modifierWait();
    if (!desk.post(expected.pid, chordFor(WriterKey::paste, expected.bundleID), 1)) {
        loan->giveBack(pasteboard);
        return SelectionWrite::changed;
    }
    // The paste settles; meanwhile the field, where it can be read, shows whether it landed.
    bool seen = false;
    double start = desk.now();
    while (true) {
        desk.pause(watchPause);
        if (before && !seen) {
            auto now = desk_.fieldText(expected.pid);
            seen = now && *now != *before && graphemes::contains(spaced(*now), spaced(text));
        }
        if (desk.now() - start >= pasteSettle) break;
    }
    loan->giveBack(pasteboard);
    return seen ? SelectionWrite::written : SelectionWrite::unconfirmed;
}

std::optional<bool> SelectedText::asRead(const EditableSelection& expected) {
    auto range = desk_.access.selectedRange ? desk_.access.selectedRange(expected.element) : std::nullopt;
    if (!range) return std::nullopt;
    if (*range != expected.range) return false;
    auto text = desk_.access.selectedText ? desk_.access.selectedText(expected.element) : std::nullopt;
    if (!text) return std::nullopt;
    return spaced(*text) == expected.text;
}

SelectedText::Watch SelectedText::watch(const EditableSelection& expected, double span) {
    const PasteDesk& desk = desk_.desk;
    Watch outcome = Watch::none;
    double start = desk.now();
    while (desk.now() - start < span) {
        auto range = desk_.access.selectedRange ? desk_.access.selectedRange(expected.element) : std::nullopt;
        if (range && *range != expected.range) return Watch::gone;
        auto text = desk_.access.selectedText ? desk_.access.selectedText(expected.element) : std::nullopt;
        if (text) {
            if (spaced(*text) != expected.text) return Watch::gone;
            outcome = Watch::stillThere;
        }
        desk.pause(watchPause);
    }
    return outcome;
}

SelectionWrite SelectedText::accessibilityPath(const std::string& text, const EditableSelection& expected,
                                               const std::optional<FrontApp>& app,
                                               const std::set<std::string>& excluded, bool inputMethod) {
    const PasteDesk& desk = desk_.desk;
    auto fresh = selection(app, excluded, inputMethod).first;
    if (!fresh) return SelectionWrite::changed;
    if (fresh->pid != expected.pid || fresh->bundleID != expected.bundleID ||
        !sameElement(fresh->element, expected.element) || fresh->text != expected.text ||
        fresh->range != expected.range || desk.secureInput() || inputMethod || !frontIs(expected.pid))
        return SelectionWrite::changed;
    if (text.empty()) return SelectionWrite::changed;
    if (text == expected.text) return SelectionWrite::written;

    const ElementRef& element = expected.element;
    if (desk_.access.setTimeout) desk_.access.setTimeout(element, 0.15);
    bool attempted = false;
    auto settable = desk_.access.selectedTextSettable ? desk_.access.selectedTextSettable(element) : std::nullopt;
    if (settable && *settable && !typedOver(expected.bundleID) && graphemes::utf16Units(text) <= copyLimit &&
        desk_.access.setSelectedText) {
        attempted = true;
        if (desk_.access.setTimeout) desk_.access.setTimeout(element, 0.5);
        bool set = desk_.access.setSelectedText(element, text);
        if (desk_.access.setTimeout) desk_.access.setTimeout(element, 0.15);
        if (set) {
            Watch seen = watch(expected, setWatch);
            if (seen == Watch::gone) return SelectionWrite::written;
            if (seen == Watch::none) return SelectionWrite::unconfirmed;
            std::lock_guard lock(mutex_);
            typedOver_.insert(expected.bundleID);
        }
    }

    auto role = desk_.access.role ? desk_.access.role(element) : std::nullopt;
    std::string typed = typedForm(text, role);
    if (typed.empty() || graphemes::utf16Units(typed) > typingLimit || !desk_.type) return SelectionWrite::refused;
    auto still = asRead(expected);
    if (still && !*still) return attempted ? SelectionWrite::unconfirmed : SelectionWrite::changed;
    if (desk.secureInput() || (desk_.inputMethodActive && desk_.inputMethodActive()) || !frontIs(expected.pid))
        return SelectionWrite::changed;
    if (!desk_.type(typed, expected.pid, expected.bundleID)) return SelectionWrite::refused;
    switch (watch(expected, typedWatch)) {
    case Watch::stillThere: return SelectionWrite::refused;
    case Watch::gone: return SelectionWrite::written;
    case Watch::none: return SelectionWrite::unconfirmed;
    }
    return SelectionWrite::unconfirmed;
}

}  // namespace moxel
