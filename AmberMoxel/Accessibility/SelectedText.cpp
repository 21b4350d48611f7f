#include "Accessibility/SelectedText.h"

#include <QUuid>
#include <stdexcept>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FieldTyping.h"
#include "Accessibility/MarkText.h"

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

namespace {

const char* const kNoTextField = "This editor does not expose an editable text field";

class ReadingAccess : public SelectionAccess {
public:
    explicit ReadingAccess(std::shared_ptr<TextFieldAccess> access) : access_(std::move(access)) {}
    std::optional<UTF16Range> selectedRange(const ElementRef& e) override {
        auto v = access_->value(e, AX::selectedTextRange);
        if (auto* r = valueAs<UTF16Range>(v)) return *r;
        return std::nullopt;
    }
    std::optional<std::string> selectedText(const ElementRef& e) override { return text(e, AX::selectedText); }
    std::optional<std::string> role(const ElementRef& e) override { return text(e, AX::role); }
    void setTimeout(const ElementRef& e, double seconds) override { access_->setTimeout(e, seconds); }

private:
    std::optional<std::string> text(const ElementRef& e, const char* attribute) {
        auto v = access_->value(e, attribute);
        if (auto* s = valueAs<std::string>(v)) return *s;
        return std::nullopt;
    }

protected:
    std::shared_ptr<TextFieldAccess> access_;
};

class WritingAccess final : public ReadingAccess {
public:
    WritingAccess(std::shared_ptr<TextFieldAccess> access, std::shared_ptr<SelectionSetter> setter)
        : ReadingAccess(std::move(access)), setter_(std::move(setter)) {}
    std::optional<bool> selectedTextSettable(const ElementRef& e) override { return setter_->selectedTextSettable(e); }
    // A host whose focus flips while the shortcut is pressed (a word processor's between its
    // paragraph and the document's panel) may answer another selection a moment after the one
    // confirmed, or a caret: what is written over is only ever the range confirmed.
    bool setSelectedText(const ElementRef& e, UTF16Range range, const std::string& text) override {
        auto selection = selectedRange(e);
        return selection && *selection == range && setter_->replaceText(e, range, text);
    }
    void setTimeout(const ElementRef& e, double seconds) override {
        access_->setTimeout(e, seconds);
        setter_->setTimeout(e, seconds);
    }

private:
    std::shared_ptr<SelectionSetter> setter_;
};

class ReaderFields final : public SelectionFields {
public:
    ReaderFields(std::weak_ptr<AccessibilityReader> reader, std::shared_ptr<TextFieldAccess> access,
                 std::shared_ptr<FieldTyping> typing, std::shared_ptr<KeyboardSystem> keyboard)
        : reader_(std::move(reader)), access_(std::move(access)), typing_(std::move(typing)),
          keyboard_(std::move(keyboard)) {}

    ElementRef focusedElement(const FrontApp& app) override {
        auto r = reader_.lock();
        return r && app.element ? r->focusedElement(app.element, app.pid).element : nullptr;
    }
    ElementRef fieldInside(const ElementRef& container) override {
        auto r = reader_.lock();
        return r && container ? r->textElement(container, true) : nullptr;
    }
    SelectionCapture captureSelection(const ElementRef& e) override { return MarkText::captureSelection(e, *access_); }
    // A field that will not take the text set over its selection gets it typed over it.
    bool type(const std::string& text, pid_t pid, const std::string& bundleID) override {
        typing_->modifierWait();
        if (text.empty() || typing_->modifiersWouldJoin()) return false;
        auto front = keyboard_->frontPID();
        if (!front || *front != pid) return false;
        TypingPlan plan = FieldTyping::typingBatches(text, 0, bundleID);
        for (const auto& batch : plan)
            for (const auto& press : batch)
                if (!keyboard_->canPost(press)) return false;
        return typing_->sendInOrder(plan, pid, nullptr) == TypingOutcome::posted;
    }

private:
    std::weak_ptr<AccessibilityReader> reader_;
    std::shared_ptr<TextFieldAccess> access_;
    std::shared_ptr<FieldTyping> typing_;
    std::shared_ptr<KeyboardSystem> keyboard_;
};

}  // namespace

std::shared_ptr<SelectionAccess> SelectionAccess::reading(std::shared_ptr<TextFieldAccess> access) {
    return std::make_shared<ReadingAccess>(std::move(access));
}

std::shared_ptr<SelectionAccess> SelectionAccess::writing(std::shared_ptr<TextFieldAccess> access,
                                                          std::shared_ptr<SelectionSetter> setter) {
    if (!setter) return reading(std::move(access));
    return std::make_shared<WritingAccess>(std::move(access), std::move(setter));
}

std::shared_ptr<SelectionFields> SelectionFields::ofReader(std::weak_ptr<AccessibilityReader> reader,
                                                           std::shared_ptr<TextFieldAccess> access,
                                                           std::shared_ptr<FieldTyping> typing,
                                                           std::shared_ptr<KeyboardSystem> keyboard) {
    return std::make_shared<ReaderFields>(std::move(reader), std::move(access), std::move(typing),
                                          std::move(keyboard));
}

SelectedText::SelectedText(SelectionDesk desk) : desk_(std::move(desk)) {
    if (!desk_.access) throw std::invalid_argument("SelectedText needs a selection access");
    if (!desk_.fields) throw std::invalid_argument("SelectedText needs the selection fields");
}

bool SelectedText::protectedApp(const std::string& bundleID) { return isProtectedApplication(bundleID); }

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
    auto front = desk_.desk.frontPID();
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
    SelectionFields& fields = *desk_.fields;
    if (fields.hostAnswers()) return {fields.hostSelection(excluded), false};
    if (desk_.desk.secureInput() || inputMethod || !app || app->bundleID.empty()) return {std::nullopt, false};
    const std::string& id = app->bundleID;
    if (id == desk_.ownBundleID || excluded.count(id) || protectedApp(id)) return {std::nullopt, false};

    ElementRef element = fields.focusedElement(*app);
    if (!element) element = fields.focusedEditable(*app);
    if (!element) return {std::nullopt, true};
    desk_.access->setTimeout(element, 0.2);
    SelectionCapture capture = fields.captureSelection(element);
    // A focused container that takes no text: a host whose focus flips while the shortcut is
    // pressed (a word processor's, between its paragraph and the document's panel, as the
    // shortcut's grab takes the keyboard and gives it back) names the panel a moment, and a walk
    // below it on a loaded machine may end before the paragraph. The field inside it that holds
    // the selection is the one read; copying is for a container with none.
    if (const std::string* why = capture.blockedReason(); why && *why == kNoTextField) {
        if (ElementRef inside = fields.fieldInside(element); inside && !sameElement(inside, element)) {
            desk_.access->setTimeout(inside, 0.2);
            SelectionCapture within = fields.captureSelection(inside);
            if (within.captured()) {
                element = inside;
                capture = std::move(within);
            }
        }
    }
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
    if (reason == kNoTextField ||
        reason == "This editor does not expose the cursor position" ||
        reason == "Selection active or caret unavailable") {
        fields.requestEnhancedInterface(*app);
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
    if (frontIs(app.pid) && desk.post(app.pid, chordFor(WriterKey::copy, app.bundleID), 1)) {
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
    if (!desk.pasteboard || !desk.desktop) return SelectionWrite::changed;
    Pasteboard& pasteboard = *desk.pasteboard;

    auto before = desk_.fields->fieldText(expected.pid);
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
            auto now = desk_.fields->fieldText(expected.pid);
            seen = now && *now != *before && graphemes::contains(spaced(*now), spaced(text));
        }
        if (desk.now() - start >= pasteSettle) break;
    }
    loan->giveBack(pasteboard);
    return seen ? SelectionWrite::written : SelectionWrite::unconfirmed;
}

std::optional<bool> SelectedText::asRead(const EditableSelection& expected) {
    auto range = desk_.access->selectedRange(expected.element);
    if (!range) return std::nullopt;
    if (*range != expected.range) return false;
    auto text = desk_.access->selectedText(expected.element);
    if (!text) return std::nullopt;
    return spaced(*text) == expected.text;
}

SelectedText::Watch SelectedText::watch(const EditableSelection& expected, double span) {
    const PasteDesk& desk = desk_.desk;
    Watch outcome = Watch::none;
    double start = desk.now();
    while (desk.now() - start < span) {
        auto range = desk_.access->selectedRange(expected.element);
        if (range && *range != expected.range) return Watch::gone;
        auto text = desk_.access->selectedText(expected.element);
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
    SelectionAccess& access = *desk_.access;
    access.setTimeout(element, 0.15);
    bool attempted = false;
    auto settable = access.selectedTextSettable(element);
    if (settable && *settable && !typedOver(expected.bundleID) && graphemes::utf16Units(text) <= copyLimit) {
        attempted = true;
        access.setTimeout(element, 0.5);
        bool set = access.setSelectedText(element, expected.range, text);
        access.setTimeout(element, 0.15);
        if (set) {
            Watch seen = watch(expected, setWatch);
            if (seen == Watch::gone) return SelectionWrite::written;
            if (seen == Watch::none) return SelectionWrite::unconfirmed;
            std::lock_guard lock(mutex_);
            typedOver_.insert(expected.bundleID);
        }
    }

    std::string typed = typedForm(text, access.role(element));
    if (typed.empty() || graphemes::utf16Units(typed) > typingLimit) return SelectionWrite::refused;
    auto still = asRead(expected);
    if (still && !*still) return attempted ? SelectionWrite::unconfirmed : SelectionWrite::changed;
    if (desk.secureInput() || desk_.fields->inputMethodActive() || !frontIs(expected.pid))
        return SelectionWrite::changed;
    if (!desk_.fields->type(typed, expected.pid, expected.bundleID)) return SelectionWrite::refused;
    switch (watch(expected, typedWatch)) {
    case Watch::stillThere: return SelectionWrite::refused;
    case Watch::gone: return SelectionWrite::written;
    case Watch::none: return SelectionWrite::unconfirmed;
    }
    return SelectionWrite::unconfirmed;
}

}  // namespace moxel
