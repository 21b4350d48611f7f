// The reader's writing and marks operations: each is asked on the main thread, hands its work
// to its writer on the reader's queue (the writer re-reads the field there, synchronously,
// just before it writes) and answers once on the main queue.
#include <climits>
#include <unistd.h>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/MarksSupport.h"
#include "Accessibility/TextBoxes.h"

namespace moxel {

namespace {

// This program's identifier, as other applications' identifiers are made.
const std::string& ownBundleID() {
    static const std::string id = [] {
        char path[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return std::string();
        std::string file(path, std::size_t(n));
        return file.substr(file.find_last_of('/') + 1);
    }();
    return id;
}

}  // namespace

void AccessibilityReader::setWriters(Writers writers) {
    queue_.sync([&] {
        writers_ = std::move(writers);
        return 0;
    });
}

void AccessibilityReader::insert(std::string text, int64_t deleting, bool lineBreaks, FieldSnapshot expected,
                                 std::set<std::string> excluded, std::function<bool()> proceed,
                                 std::function<void()> didPost, std::function<void(bool)> completion) {
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async(
        [=, this, text = std::move(text), expected = std::move(expected), excluded = std::move(excluded)]() mutable {
            bool posted = false;
            if (writers_.typing) {
                FieldTyping::Insert request;
                request.text = text;
                request.deleting = deleting;
                request.lineBreaks = lineBreaks;
                request.expected = expected;
                request.inputMethod = inputMethod;
                request.waitForModifiers = !host_;
                FieldReread reread = rereadOf(app, excluded, inputMethod);
                // The input method was read on the main thread when the insert was asked.
                auto outcome = writers_.typing->insert(
                    request, reread, [inputMethod] { return inputMethod; }, proceed, didPost);
                posted = outcome == TypingOutcome::posted;
            }
            answer<bool>(main, std::move(completion), posted);
        });
}

bool AccessibilityReader::typeNow(const std::string& text, int64_t deleting, pid_t pid) {
    if (!writers_.typing) return false;
    return writers_.typing->typeNow(text, deleting, pid, false);
}

FieldReread AccessibilityReader::rereadOf(std::optional<RunningApplication> app, std::set<std::string> excluded,
                                          bool inputMethod) {
    return [this, app = std::move(app), excluded = std::move(excluded), inputMethod]() -> FieldRead {
        if (host_) return host_->read(excluded, true);
        return snapshot(app, excluded, inputMethod);
    };
}

bool AccessibilityReader::mayTypeBack(const std::string& text, int64_t deleting, pid_t pid) {
    return writers_.typing && writers_.typing->mayTypeNow(text, deleting, pid, inputMethodActive());
}

void AccessibilityReader::typeBack(std::string text, int64_t deleting, pid_t pid, std::function<bool()> proceed,
                                   std::function<void(bool)> completion) {
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, text = std::move(text), proceed = std::move(proceed),
                  completion = std::move(completion)]() mutable {
        bool posted = false;
        if (writers_.typing) {
            posted = writers_.typing->typeNow(text, deleting, pid, inputMethod, rereadOf(app, {}, inputMethod), proceed);
        }
        answer<bool>(main, std::move(completion), posted);
    });
}

void AccessibilityReader::put(std::string text, std::optional<StyledText::Placement> styled, int deleting,
                              FieldSnapshot expected, std::set<std::string> excluded,
                              std::function<void(PutResult)> completion) {
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, text = std::move(text), styled = std::move(styled), expected = std::move(expected),
                  excluded = std::move(excluded)]() mutable {
        auto typePlain = [&]() -> bool {
            if (!writers_.typing) return false;
            FieldTyping::Insert request;
            request.text = text;
            request.deleting = deleting;
            // A template's line breaks are typed as line-break presses.
            request.lineBreaks = true;
            request.expected = expected;
            request.inputMethod = inputMethod;
            request.waitForModifiers = !host_;
            FieldReread reread = rereadOf(app, excluded, inputMethod);
            return writers_.typing->insert(request, reread, [inputMethod] { return inputMethod; }) ==
                   TypingOutcome::posted;
        };
        // Without a paste writer the text is typed, as a declined paste would be.
        PutResult result = writers_.paste ? writers_.paste->put(text, styled, deleting, expected, inputMethod, typePlain)
                                          : PutResult{typePlain(), false};
        answer<PutResult>(main, std::move(completion), std::move(result));
    });
}

void AccessibilityReader::select(SelectionMove move, UTF16Range from, std::optional<int64_t> base, ElementRef element,
                                 pid_t pid, std::function<void(bool)> completion) {
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, element = std::move(element)]() mutable {
        bool done = false;
        if (writers_.moves) {
            std::unique_ptr<SelectionEditing> editing;
            if (element && base) {
                if (host_) editing = host_->editing(element);
                if (!editing && writers_.setter)
                    editing = std::make_unique<SystemSelectionEditing>(element, access(), *writers_.setter,
                                                                       EditableDocument::make(element, access()));
            }
            done = writers_.moves->select(move, from, base, editing.get(), pid, inputMethod);
        }
        answer<bool>(main, std::move(completion), done);
    });
}

void AccessibilityReader::moveCaret(int64_t offset, MarkSource source, std::function<void(bool)> completion) {
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, source = std::move(source)]() mutable {
        bool done = false;
        if (writers_.moves && source.element) {
            std::unique_ptr<SelectionEditing> editing;
            if (host_) editing = host_->editing(source.element);
            if (!editing && writers_.setter)
                editing = std::make_unique<SystemSelectionEditing>(source.element, access(), *writers_.setter,
                                                                   EditableDocument::make(source.element, access()));
            if (editing) done = writers_.moves->moveCaret(offset, source, *editing, inputMethod);
        }
        answer<bool>(main, std::move(completion), done);
    });
}

void AccessibilityReader::replace(UTF16Range range, MarkSource source, std::string text, std::function<bool()> quiet,
                                  std::function<void(ReplaceOutcome)> completion) {
    bool inputMethod = inputMethodActive();
    // Work queued for reads waits; the replacement does not, and the main thread waits for it.
    ReplaceOutcome outcome = fixing_.sync([&]() -> ReplaceOutcome {
        if (!writers_.replacing || !source.element) return ReplaceOutcome::refused;
        std::unique_ptr<SelectionEditing> editing;
        if (host_) editing = host_->editing(source.element);
        if (!editing && writers_.setter)
            editing = std::make_unique<SystemSelectionEditing>(source.element, access(), *writers_.setter,
                                                               EditableDocument::make(source.element, access()));
        if (!editing) return ReplaceOutcome::refused;
        return writers_.replacing->replace(range, source, text, *editing, inputMethod, quiet);
    });
    answer<ReplaceOutcome>(mainQueue_, std::move(completion), outcome);
}

void AccessibilityReader::readSelection(std::set<std::string> excluded,
                                        std::function<void(std::optional<EditableSelection>)> completion) {
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    Rect anchor = pointerAnchor();
    auto main = mainQueue_;
    queue_.async([=, this, excluded = std::move(excluded)]() mutable {
        std::optional<EditableSelection> selection;
        if (host_) {
            if (!inputMethod) selection = host_->selection(excluded);
        } else if (writers_.selected) {
            std::optional<FrontApp> front;
            if (app)
                front = FrontApp{app->pid, app->bundleID, platform_ ? platform_->applicationElement(*app) : nullptr};
            selection = writers_.selected->read(front, excluded, inputMethod, anchor);
        }
        answer<std::optional<EditableSelection>>(main, std::move(completion), std::move(selection));
    });
}

void AccessibilityReader::replaceSelection(std::string text, EditableSelection expected, std::set<std::string> excluded,
                                           std::function<void(SelectionWrite)> completion) {
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, text = std::move(text), expected = std::move(expected),
                  excluded = std::move(excluded)]() mutable {
        SelectionWrite result = SelectionWrite::refused;
        if (writers_.selected) {
            std::optional<FrontApp> front;
            if (app)
                front = FrontApp{app->pid, app->bundleID, platform_ ? platform_->applicationElement(*app) : nullptr};
            result = writers_.selected->replace(text, expected, front, excluded, inputMethod);
        }
        answer<SelectionWrite>(main, std::move(completion), result);
    });
}

void AccessibilityReader::readMarks(std::set<std::string> excluded,
                                    std::function<void(std::optional<MarkSource>)> completion) {
    class ReaderSearches final : public MarksSupport::Searches {
    public:
        explicit ReaderSearches(AccessibilityReader& reader) : r_(reader) {}
        ElementRef application(const RunningApplication& a) override { return r_.platform_->applicationElement(a); }
        ElementRef focusedElement(const ElementRef& application) override { return r_.focusedElement(application).element; }
        ElementRef editableFromSelection(const ElementRef& area) override { return r_.editable(area); }
        ElementRef textElement(const ElementRef& container) override { return r_.textElement(container, true); }

    private:
        AccessibilityReader& r_;
    };
    auto app = frontApplication();
    bool inputMethod = inputMethodActive();
    auto main = mainQueue_;
    queue_.async([=, this, excluded = std::move(excluded)]() mutable {
        std::optional<MarkSource> source;
        if (host_) {
            if (!inputMethod) source = host_->markSource(excluded);
        } else if (platform_) {
            platform_->perform([&] {
                ReaderSearches searches(*this);
                bool secure = platform_->secureInput();
                source =
                    MarksSupport::markSource(app, excluded, inputMethod, secure, ownBundleID(), access(), searches);
            });
        }
        answer<std::optional<MarkSource>>(main, std::move(completion), std::move(source));
    });
}

template <typename T>
void AccessibilityReader::perRange(std::size_t count, T missing, std::function<std::vector<T>()> read,
                                   std::function<void(std::vector<T>)> completion) {
    onQueue<std::vector<T>>(
        [this, count, missing = std::move(missing), read = std::move(read)] {
            std::vector<T> found;
            if (platform_) platform_->perform([&] { found = read(); });
            if (found.size() != count) found.assign(count, missing);
            return found;
        },
        std::move(completion));
}

void AccessibilityReader::boxes(std::vector<UTF16Range> ranges, MarkSource source,
                                std::function<void(std::vector<std::vector<Rect>>)> completion) {
    std::size_t count = ranges.size();
    perRange<std::vector<Rect>>(
        count, {}, [this, ranges = std::move(ranges), source = std::move(source)] {
            return TextBoxes::boxes(ranges, source, access());
        },
        std::move(completion));
}

void AccessibilityReader::misspelled(std::vector<UTF16Range> ranges, MarkSource source,
                                     std::function<void(std::vector<std::optional<bool>>)> completion) {
    std::size_t count = ranges.size();
    perRange<std::optional<bool>>(
        count, std::nullopt, [this, ranges = std::move(ranges), source = std::move(source)] {
            return TextBoxes::misspelled(ranges, source, access());
        },
        std::move(completion));
}

void AccessibilityReader::bounds(std::vector<UTF16Range> rangesOfLine, FieldSnapshot snapshot,
                                 std::function<void(std::vector<std::optional<Rect>>)> completion) {
    std::size_t count = rangesOfLine.size();
    perRange<std::optional<Rect>>(
        count, std::nullopt, [this, ranges = std::move(rangesOfLine), snapshot = std::move(snapshot)] {
            return MarksSupport::boundsOfLine(ranges, snapshot, access());
        },
        std::move(completion));
}

void AccessibilityReader::scrollClip(FieldSnapshot snapshot, std::function<void(std::optional<Rect>)> completion) {
    onQueue<std::optional<Rect>>(
        [this, snapshot = std::move(snapshot)] {
            std::optional<Rect> clip;
            if (platform_) platform_->perform([&] { clip = TextBoxes::scrollClip(snapshot.element, access()); });
            return clip;
        },
        std::move(completion));
}

std::optional<std::string> AccessibilityReader::textBefore(const EditableSelection& selection, int64_t limit) {
    return MarksSupport::textBefore(selection.element, selection.range.location, selection.viaClipboard, limit,
                                    access());
}

}  // namespace moxel
