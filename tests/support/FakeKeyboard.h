#pragma once
// Stand-ins for the writers' desktop: a keyboard that records what is posted, a clock that
// moves when someone sleeps on it, and an editable field that key presses and selection
// writes act on, offsets in UTF-16 units.
#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Accessibility/FieldTyping.h"
#include "Accessibility/SelectionMoves.h"
#include "Platform/Graphemes.h"
#include "Platform/Clock.h"

namespace moxel::testing {

// Time passes only when a sleeper asks for it (or a test advances it): every pause is recorded.
class SteppingClock final : public Clock {
public:
    Instant now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool sleepUntil(Instant deadline, std::stop_token = {}) override {
        {
            std::lock_guard lock(mutex_);
            pauses.push_back(moxel::seconds(deadline - now_));
            if (deadline > now_) now_ = deadline;
        }
        if (onSleep) onSleep();
        return true;
    }
    void advance(double s) {
        std::lock_guard lock(mutex_);
        now_ += duration(s);
    }
    double elapsed() const { return moxel::seconds(now()); }

    std::vector<double> pauses;
    std::function<void()> onSleep;

private:
    mutable std::mutex mutex_;
    Instant now_{0};
};

class FakeKeyboard final : public KeyboardSystem {
public:
    struct Post {
        std::vector<KeyPress> presses;
        pid_t pid = 0;
        double at = 0;  // seconds on the clock
    };

    explicit FakeKeyboard(std::shared_ptr<SteppingClock> clock = nullptr) : clock_(std::move(clock)) {}

    bool secureInput() override { return secure; }
    std::optional<pid_t> frontPID() override {
        ++frontAsked;
        return frontScript ? frontScript() : front;
    }
    uint64_t modifierFlags() override {
        ++modifierChecks;
        return modifierScript ? modifierScript() : modifiers;
    }
    bool keysHeld() override { return keysHeldScript && keysHeldScript(); }
    bool heldModifiersJoinPresses() override { return modifiersJoin; }
    bool canPost(const KeyPress& press) override {
        for (const auto& piece : unpostable)
            if (!piece.empty() && press.text.find(piece) != std::string::npos) return false;
        return true;
    }
    bool post(const std::vector<KeyPress>& presses, pid_t pid) override {
        if (failPost) return false;
        posts.push_back({presses, pid, clock_ ? clock_->elapsed() : 0});
        if (onPost) onPost(presses);
        return true;
    }

    // Every press posted, in order.
    std::vector<KeyPress> allPresses() const {
        std::vector<KeyPress> all;
        for (const auto& p : posts) all.insert(all.end(), p.presses.begin(), p.presses.end());
        return all;
    }

    bool secure = false;
    std::optional<pid_t> front = 42;
    std::function<std::optional<pid_t>()> frontScript;
    uint64_t modifiers = 0;
    std::function<uint64_t()> modifierScript;
    std::function<bool()> keysHeldScript;  // whether a key other than a modifier is down
    bool modifiersJoin = false;  // held modifiers join posted presses, as under X11
    std::set<std::string> unpostable;  // text presses holding one of these cannot be made
    bool failPost = false;
    std::function<void(const std::vector<KeyPress>&)> onPost;
    std::vector<Post> posts;
    int frontAsked = 0;
    int modifierChecks = 0;

private:
    std::shared_ptr<SteppingClock> clock_;
};

// UTF-8 ↔ UTF-16 for the fake field.
inline std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (c > 0xFFFF) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

inline std::string toUTF8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        graphemes::appendScalar(out, c);
    }
    return out;
}

// A text field that answers selection reads and writes, and takes key presses.
class FakeEditing final : public SelectionEditing {
public:
    FakeEditing(std::string text, UTF16Range selection, std::shared_ptr<SteppingClock> clock = nullptr)
        : text_(toUTF16(text)), selection_(selection), clock_(std::move(clock)), element_(std::make_shared<AccessElement>("field")) {}

    const ElementRef& element() const override { return element_; }
    std::optional<UTF16Range> selection() override {
        call();
        ++selectionReads;
        if (unreadable) return std::nullopt;
        if (shown_ && clock_ && clock_->now() < shown_->second) return shown_->first;
        shown_.reset();
        return selection_;
    }
    bool setSelection(UTF16Range range) override {
        call();
        ++sets;
        setLog.push_back(range);
        if (ignoresSet || range.end() > int64_t(text_.size())) return !answersNo;
        if (showsLate > 0 && clock_ && !shown_) shown_ = {selection_, clock_->now() + duration(showsLate)};
        selection_ = range;
        return !answersNo;
    }
    std::optional<std::string> text(UTF16Range range) override {
        call();
        if (range.location < 0 || range.length < 0 || range.end() > int64_t(text_.size())) return std::nullopt;
        return toUTF8(text_.substr(range.location, range.length));
    }
    bool selectedTextSettable() override { return settable; }
    bool setSelectedText(const std::string& text) override {
        call();
        ++textSets;
        if (setTextFails) return false;
        if (setTextIgnored) return true;
        replaceSelection(text);
        return true;
    }
    void setTimeout(double seconds) override { timeouts.push_back(seconds); }

    // Key presses act on the field as a host would.
    void press(const std::vector<KeyPress>& presses) {
        if (showsLate > 0 && clock_ && !shown_) shown_ = {selection_, clock_->now() + duration(showsLate)};
        for (const auto& p : presses) {
            switch (p.key) {
            case KeyPress::Key::text: replaceSelection(p.text); break;
            case KeyPress::Key::backspace:
                if (selection_.length > 0) {
                    replaceSelection("");
                } else if (selection_.location > 0) {
                    int64_t n = isLow(selection_.location - 1) && selection_.location >= 2 ? 2 : 1;
                    text_.erase(selection_.location - n, n);
                    selection_ = {selection_.location - n, 0};
                }
                break;
            case KeyPress::Key::rightArrow:
                if (p.flags & ModifierFlag::shift) {
                    if (selection_.end() < int64_t(text_.size())) selection_.length += isHigh(selection_.end()) ? 2 : 1;
                } else if (selection_.length > 0) {
                    selection_ = {selection_.end(), 0};
                } else if (selection_.location < int64_t(text_.size())) {
                    selection_.location += isHigh(selection_.location) ? 2 : 1;
                }
                break;
            case KeyPress::Key::leftArrow:
                if (selection_.length > 0) selection_ = {selection_.location, 0};
                else if (selection_.location > 0) selection_.location -= isLow(selection_.location - 1) ? 2 : 1;
                break;
            default: break;
            }
        }
    }

    std::string value() const { return toUTF8(text_); }
    UTF16Range currentSelection() const { return selection_; }
    void setValue(std::string text, UTF16Range selection) {
        text_ = toUTF16(text);
        selection_ = selection;
    }

    bool ignoresSet = false;
    bool answersNo = false;  // the answer to a set, whether it was made or not
    // Seconds after a set or key presses during which reads still show the old selection (a
    // host whose accessibility answers come from a cache updated later).
    double showsLate = 0;
    bool unreadable = false;
    bool settable = true;
    bool setTextFails = false;
    bool setTextIgnored = false;
    double latency = 0;  // seconds each call takes
    int selectionReads = 0;
    int sets = 0;
    int textSets = 0;
    std::vector<UTF16Range> setLog;
    std::vector<double> timeouts;

private:
    void call() {
        if (clock_ && latency > 0) clock_->advance(latency);
    }
    bool isHigh(int64_t i) const { return i < int64_t(text_.size()) && text_[i] >= 0xD800 && text_[i] < 0xDC00; }
    bool isLow(int64_t i) const { return i >= 0 && i < int64_t(text_.size()) && text_[i] >= 0xDC00 && text_[i] < 0xE000; }
    void replaceSelection(const std::string& text) {
        auto t = toUTF16(text);
        text_.replace(selection_.location, selection_.length, t);
        selection_ = {selection_.location + int64_t(t.size()), 0};
    }

    std::u16string text_;
    UTF16Range selection_;
    std::optional<std::pair<UTF16Range, Clock::Instant>> shown_;  // what reads show until when
    std::shared_ptr<SteppingClock> clock_;
    ElementRef element_;
};

}  // namespace moxel::testing
