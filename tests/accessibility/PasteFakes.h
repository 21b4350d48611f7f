#pragma once
// Stand-ins for the pasting writers: a clipboard in memory, a field of another application that
// takes (or ignores) the keys the writers post, and a desk wired to both on a hand-driven clock.
#include <memory>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/PasteboardLoan.h"
#include "Platform/Graphemes.h"
#include "Platform/Clock.h"

namespace moxel::testing {

class FakeBoard final : public Pasteboard {
public:
    PasteboardItems items() override { return content; }
    std::vector<std::string> types() override {
        std::vector<std::string> list;
        for (const auto& item : content)
            for (const auto& entry : item.entries) list.push_back(entry.first);
        return list;
    }
    std::optional<std::string> string() override {
        for (const auto& item : content)
            if (auto* text = item.data(PasteboardType::plain)) return *text;
        return std::nullopt;
    }
    bool write(const PasteboardItems& list) override {
        ++writes;
        if (failWrites) return false;
        content = list;
        ++count;
        return true;
    }
    int64_t changeCount() override { return count; }
    // Another application copies.
    void copy(PasteboardItems list) {
        content = std::move(list);
        ++count;
    }

    PasteboardItems content;
    int64_t count = 0;
    int writes = 0;
    bool failWrites = false;
};

inline PasteboardItem plainItem(const std::string& text) {
    PasteboardItem item;
    item.set(PasteboardType::plain, text);
    return item;
}

// The text an HTML fragment shows (enough of HTML for the fragments we paste).
inline std::string shownHTML(const std::string& html) {
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, 4, "<br>") == 0) {
            out += '\n';
            i += 4;
        } else if (html[i] == '<') {
            i = html.find('>', i) + 1;
        } else if (html[i] == '&') {
            std::size_t end = html.find(';', i);
            std::string name = html.substr(i + 1, end - i - 1);
            if (name == "nbsp") out += ' ';
            else if (name == "amp") out += '&';
            else if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "quot") out += '"';
            else if (name[0] == '#') graphemes::appendScalar(out, char32_t(std::stoul(name.substr(1))));
            i = end + 1;
        } else {
            out += html[i++];
        }
    }
    return out;
}

// A field of another application (ASCII text in these tests, so bytes are UTF-16 units).
struct FakeField {
    enum class Takes { rich, plain, nothing };
    std::string text;
    int64_t caret = 0;
    Takes takes = Takes::rich;
    pid_t pid = 42;
    ElementRef element = std::make_shared<AccessElement>("field");
    std::vector<std::string> posted;  // chords as "ctrl+v", "BackSpace×3"

    FieldSnapshot snapshot() const {
        FieldSnapshot s;
        s.element = element;
        s.pid = pid;
        s.bundleID = "org.example.Mail";
        s.selection = {caret, 0};
        s.documentLength = int64_t(text.size());
        s.context = TextContext(std::string_view(text), caret);
        s.editable = true;
        return s;
    }
    void press(const KeyChord& chord, int count, Pasteboard& board) {
        std::string name = std::string(chord.control ? "ctrl+" : "") + (chord.shift ? "shift+" : "") + chord.key;
        posted.push_back(count == 1 ? name : name + "x" + std::to_string(count));
        if (chord.key == "BackSpace") {
            int64_t n = std::min<int64_t>(count, caret);
            text.erase(std::size_t(caret - n), std::size_t(n));
            caret -= n;
        } else if (chord.key == "v" && takes != Takes::nothing) {
            auto items = board.items();
            if (items.empty()) return;
            std::string insert;
            if (takes == Takes::rich && items[0].has(PasteboardType::html))
                insert = shownHTML(*items[0].data(PasteboardType::html));
            else if (auto* plain = items[0].data(PasteboardType::plain))
                insert = *plain;
            text.insert(std::size_t(caret), insert);
            caret += int64_t(insert.size());
        }
    }
};

// A desk on a hand-driven clock: every pause moves the clock on and is recorded.
struct FakeDesk {
    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<double> pauses;
    std::optional<pid_t> front = 42;
    std::function<std::optional<pid_t>()> frontAnswer;  // when set, asked in place of `front`
    bool secure = false;

    // The front and the password state as set here; every post handed to `onPost` and taken.
    struct Desktop final : PasteDesk::Desktop {
        Desktop(FakeDesk& fake, std::function<void(const KeyChord&, int)> onPost)
            : f(fake), onPost(std::move(onPost)) {}
        std::optional<pid_t> frontPID() override { return f.frontAnswer ? f.frontAnswer() : f.front; }
        bool secureInput() override { return f.secure; }
        bool post(pid_t, const KeyChord& chord, int count) override {
            onPost(chord, count);
            return true;
        }
        void sleep(Clock&, double s) override {
            f.pauses.push_back(s);
            f.clock->advance(duration(s));
        }
        FakeDesk& f;
        std::function<void(const KeyChord&, int)> onPost;
    };

    PasteDesk desk(std::function<void(const KeyChord&, int)> onPost) {
        return PasteDesk{board, std::make_shared<Desktop>(*this, std::move(onPost)), clock, "app.ambermoxel.test"};
    }
};

}  // namespace moxel::testing
