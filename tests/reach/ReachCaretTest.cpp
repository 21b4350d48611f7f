// The caret road in applications people use, each from Debian's archive on a desktop of its own
// with a window manager: "/" opens the menu at the caret, typed letters filter it and Return runs
// a command whose text the model (a stand-in) writes; the selection shortcut's menu rewrites
// exactly the selected words; a typo typed at speed is fixed, its copper fix mark drawn under the
// fixed word (within a few pixels of the word's extents on the accessibility bus), and Backspace
// puts the typed word back. The field is read without help from the program.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "reach/ReachDesk.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace moxel::test::reach {
namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

const std::string written = "Lunch at noon suits me.";
const std::string shorter = "small cat";

// A command the model writes, one that writes its own text, and a selection action.
const std::string extension =
    "// moxel {\"id\":\"test.caret\",\"name\":\"Caret\",\"version\":\"1.0.0\",\"author\":\"Ana\","
    "\"description\":\"Writes at the caret.\"}\n"
    "moxel.define({ id: 'test.caret', name: 'Caret', version: '1.0.0', author: 'Ana', description: "
    "'Writes at the caret.', commands: {\n"
    "  reply: { title: 'Reply for me', written: [{ input: 'lunch', output: 'Lunch at noon suits me.' }],\n"
    "    run: function (ctx) { return { ask: { instruction: 'Write a short reply.', text: ctx.args || 'lunch' } }; } },\n"
    "  shout: { title: 'Shout', usage: '<text>', run: function (ctx) { return ctx.args.toUpperCase(); } }\n"
    "}, actions: [{ id: 'shorter', title: 'Make shorter', instruction: 'Make it shorter.' }] });\n";

// The model's text for the command and the action; anything else is a continuation.
std::optional<std::string> answer(const std::string& body) {
    if (body.find("Write a short reply.") != std::string::npos) return written;
    if (body.find("Make it shorter.") != std::string::npos) return shorter;
    return std::nullopt;
}

// The box of the copper pixels (the pencil stroke's colour: red well over green, green over
// blue, unlike a host's own red spelling underline) in an area of the screen, if any.
std::optional<ScreenRect> copperIn(ScreenRect area) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    area.x = std::max(area.x, 0), area.y = std::max(area.y, 0);
    area.width = std::min(area.width, attributes.width - area.x);
    area.height = std::min(area.height, attributes.height - area.y);
    std::optional<ScreenRect> found;
    if (area.width > 0 && area.height > 0) {
        if (XImage* image =
                XGetImage(display, root, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap)) {
            int left = area.width, right = -1, top = area.height, bottom = -1;
            for (int y = 0; y < area.height; ++y)
                for (int x = 0; x < area.width; ++x) {
                    unsigned long p = XGetPixel(image, x, y);
                    int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
                    if (r - b < 60 || r - g < 30 || g - b < 18) continue;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
            XDestroyImage(image);
            if (right >= 0) found = ScreenRect{area.x + left, area.y + top, right - left + 1, bottom - top + 1};
        }
    }
    XCloseDisplay(display);
    return found;
}

std::string boxText(const ScreenRect& r) {
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + "]";
}

class ReachCaret : public ::testing::Test {
protected:
    static void TearDownTestSuite() { desk_.reset(); }

    // The application with the program beside it, started once for the suite; `field` is the
    // browsers' textarea ("area") or an editor's one field ("").
    void open(const std::string& name, const std::string& field) {
        field_ = field;
        if (desk_) return;
        auto app = application(name);
        ASSERT_TRUE(app) << "no application " << name;
        // The spelling checks read the user's language.
        app->programEnvironment["LANG"] = "en_US.UTF-8";
        // Keys posted on a loaded machine may be released late: no repeats of their own.
        if (Display* display = XOpenDisplay(nullptr)) {
            XAutoRepeatOff(display);
            XCloseDisplay(display);
        }
        desk_ = std::make_unique<ReachDesk>(*app);
        if (app->kind == HostKind::writer) quietWriter();
        if (auto problem = desk_->startApplication()) FAIL() << *problem << desk_->diagnostics();
        if (auto problem = desk_->startProgramWith({{"test.caret.js", extension}}, answer))
            FAIL() << *problem << desk_->diagnostics();
    }
    ReachDesk& desk() { return *desk_; }

    // The word processor's own corrections as it types (its replacement table fixes common
    // typos itself, its sentence rules change capitals) and its red spelling underline, off:
    // what is tried is the program's.
    void quietWriter() {
        const auto user = desk_->folder() / "config" / "libreoffice" / "4" / "user";
        std::filesystem::create_directories(user);
        std::ofstream(user / "registrymodifications.xcu") << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/AutoCorrect"><prop oor:name="UseReplacementTable" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/AutoCorrect"><prop oor:name="CapitalAtStartSentence" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/AutoCorrect"><prop oor:name="TwoCapitalsAtStart" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Linguistic/SpellChecking"><prop oor:name="IsSpellAuto" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";
    }

    // An empty field with the keyboard focus.
    void emptyField() { ASSERT_TRUE(desk().focusField(field_)) << "the field could not be focused" << desk().diagnostics(); }

    // Empties the field with keys, as a user would.
    void clear() {
        auto now = desk().text();
        if (now && !now->empty()) desk().key("ctrl+a BackSpace");
        desk().textOnce("", std::chrono::seconds(3));
    }

    // The program's list just below the caret after `typed` (the caret at its end): its top a
    // little under the character before the caret, its left edge a little left of the caret. (The
    // word processor tells its characters' places some 20 px above where it draws them.)
    std::optional<ScreenRect> listAtCaret(const std::string& typed) {
        const int end = int(typed.size());
        auto before = desk().rangeBox(end - 1, end);
        if (!before) return std::nullopt;
        for (const ScreenRect& w : desk().programWindows()) {
            const bool below = w.y >= before->maxY() - 24 && w.y <= before->maxY() + 32;
            const bool across = std::abs(w.x - (before->maxX() - 30)) <= 48;
            if (below && across && w.height >= 84) return w;
        }
        return std::nullopt;
    }

    std::string windowsText() {
        std::string out = "\nwindows of the program:";
        for (const ScreenRect& w : desk().programWindows()) out += " " + boxText(w);
        return out;
    }

    void slashOpensFiltersAndRuns();
    void selectionRewriteReplacesTheSelection();
    void typoIsFixedMarkedAndPutBack();

    static std::unique_ptr<ReachDesk> desk_;
    std::string field_;
};

std::unique_ptr<ReachDesk> ReachCaret::desk_;

void ReachCaret::slashOpensFiltersAndRuns() {
    emptyField();
    if (HasFatalFailure()) return;
    // The program's key tap and focus watch come up after it starts: the opening words are typed
    // again until the menu answers the slash.
    const std::string opening = "Hi /";
    std::optional<ScreenRect> opened;
    ASSERT_TRUE(eventually(
        [&] {
            clear();
            desk().type(opening);
            if (desk().textOnce(opening, std::chrono::seconds(4)) != opening) return false;
            return eventually([&] { return (opened = listAtCaret(opening)).has_value(); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(120)))
        << "no list at the caret after a slash; the slash at "
        << (desk().rangeBox(3, 4) ? boxText(*desk().rangeBox(3, 4)) : std::string("no place")) << windowsText()
        << desk().diagnostics();
    EXPECT_GE(opened->height, 32 * 2 + 104) << "both commands listed";

    ASSERT_TRUE(desk().type("reply"));
    ASSERT_EQ(desk().textOnce(opening + "reply"), opening + "reply") << desk().diagnostics();
    std::optional<ScreenRect> narrowed;
    EXPECT_TRUE(eventually(
        [&] {
            narrowed = listAtCaret(opening + "reply");
            return narrowed && narrowed->height == 32 + 104;
        },
        std::chrono::seconds(8)))
        << "the list did not narrow to one row" << windowsText() << desk().diagnostics();

    ASSERT_TRUE(desk().key("Return"));
    std::string last;
    EXPECT_TRUE(eventually(
        [&] {
            last = desk().text().value_or("");
            return last.find("unch at noon suits me.") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << "the command's text never reached the field: " << last << desk().diagnostics();
    EXPECT_EQ(last.rfind("Hi ", 0), 0u) << last;
    EXPECT_EQ(last.find("/reply"), std::string::npos) << last;
    EXPECT_EQ(last.find('\n'), std::string::npos) << "Return went to the field: " << last;
    EXPECT_TRUE(eventually([&] { return !listAtCaret(opening); }, std::chrono::seconds(8)))
        << "the list stayed open" << windowsText();
}

void ReachCaret::selectionRewriteReplacesTheSelection() {
    emptyField();
    if (HasFatalFailure()) return;
    const std::string before = "the big cat sat there";
    ASSERT_TRUE(desk().type(before));
    ASSERT_EQ(desk().textOnce(before), before) << desk().diagnostics();
    // "big cat" selected from the keyboard: ten letters back, then seven with Shift.
    ASSERT_TRUE(desk().key("Escape"));
    ASSERT_TRUE(desk().key("Left Left Left Left Left Left Left Left Left Left"));
    ASSERT_TRUE(desk().key("shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left"));
    // What the keys selected, once the host has handled every one of them: "big cat" is selected
    // by the last key only (a loaded host handles posted keys seconds late, with pauses longer
    // than any quiet spell to judge by, and a Shift+Left handled after a selection set in its
    // place widens that one to "the big cat"); set right when a key went astray.
    const std::pair<int, int> bigCat{4, 11};
    auto settled = [&] {
        auto last = desk().selection();
        auto since = std::chrono::steady_clock::now();
        const auto limit = since + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto now = desk().selection();
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(800)) {
                break;
            }
        }
        return last;
    };
    if (!eventually([&] { return desk().selection() == bigCat; }, std::chrono::seconds(15))) {
        ASSERT_TRUE(desk().select(4, 11) && settled() == bigCat)
            << "\"big cat\" could not be selected" << desk().diagnostics();
    }
    // The key tap may still be coming up on a loaded machine: the shortcut is pressed again
    // until the rewrite lands, the field never changed by it.
    const std::string after = "the small cat sat there";
    std::string last;
    ASSERT_TRUE(eventually(
        [&] {
            desk().key("ctrl+super+slash");
            const bool menu = eventually(
                [&] {
                    for (const ScreenRect& w : desk().programWindows())
                        if (w.height >= 140) return true;
                    return false;
                },
                std::chrono::seconds(4));
            if (!menu) return false;
            desk().key("Return");
            return eventually([&] { return (last = desk().text().value_or("")) == after; }, std::chrono::seconds(15));
        },
        std::chrono::seconds(90)))
        << "the rewrite never replaced the selection: " << nlohmann::json(last).dump() << windowsText() << desk().diagnostics();
}

void ReachCaret::typoIsFixedMarkedAndPutBack() {
    emptyField();
    if (HasFatalFailure()) return;
    // The fix mark shows for a moment under the fixed word ("receive", characters 2 to 9). The
    // words are typed again until the field shows them fixed with the mark under them (the key
    // tap may come up late; a loaded machine may draw the mark after its moment).
    std::optional<ScreenRect> stroke, word;
    int fixes = 0;
    // The word processor draws its characters some 20 px below the places it tells: the mark
    // goes under the drawn word.
    const int drawnBelow = desk().app().kind == HostKind::writer ? 32 : 0;
    const bool marked = eventually(
        [&] {
            clear();
            xdotool("type --delay 40 " + shellWord("I recieve "));
            if (desk().textOnce("I receive ", std::chrono::seconds(5)) != "I receive ") return false;
            ++fixes;
            if (!(word = desk().rangeBox(2, 9))) return false;
            const ScreenRect around{word->x - 40, word->y - 10, word->width + 80, word->height + 30 + drawnBelow};
            return eventually([&] { return (stroke = copperIn(around)).has_value(); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(120));
    ASSERT_GT(fixes, 0) << "the typo was never fixed" << desk().diagnostics();
    ASSERT_TRUE(word) << "the word has no extents on the bus" << desk().diagnostics();
    EXPECT_TRUE(marked) << "no fix mark near the word at " << boxText(*word) << " after " << fixes << " fixes"
                        << desk().diagnostics();

    ASSERT_TRUE(desk().key("BackSpace"));
    EXPECT_EQ(desk().textOnce("I recieve "), "I recieve ") << "Backspace did not put the typed word back"
                                                           << desk().diagnostics();
    if (!stroke) return;
    const std::string where = "stroke " + boxText(*stroke) + ", word " + boxText(*word);
    EXPECT_NEAR(stroke->x, word->x, 4) << "the stroke's left end; " << where;
    EXPECT_GE(stroke->maxX(), word->maxX() - 4) << "the stroke's right end; " << where;
    EXPECT_LE(stroke->maxX(), word->maxX() + 8) << "the stroke's right end; " << where;
    EXPECT_GE(stroke->y, word->y + word->height / 2) << "the stroke is under the word; " << where;
    EXPECT_LE(stroke->maxY(), word->maxY() + 8 + drawnBelow) << "the stroke is right under the word; " << where;
}

// One suite per application: each starts it once.
class ReachCaretMousepad : public ReachCaret {};
class ReachCaretFirefox : public ReachCaret {};
class ReachCaretWriter : public ReachCaret {};

TEST_F(ReachCaretMousepad, SlashOpensTheMenuLettersFilterItAndReturnRunsTheCommand) {
    open("mousepad", "");
    if (!HasFatalFailure()) slashOpensFiltersAndRuns();
}

TEST_F(ReachCaretMousepad, TheSelectionRewriteReplacesExactlyTheSelection) {
    open("mousepad", "");
    if (!HasFatalFailure()) selectionRewriteReplacesTheSelection();
}

TEST_F(ReachCaretMousepad, ATypoTypedAtSpeedIsFixedMarkedUnderTheWordAndPutBack) {
    open("mousepad", "");
    if (!HasFatalFailure()) typoIsFixedMarkedAndPutBack();
}

TEST_F(ReachCaretFirefox, SlashOpensTheMenuLettersFilterItAndReturnRunsTheCommand) {
    open("firefox", "area");
    if (!HasFatalFailure()) slashOpensFiltersAndRuns();
}

TEST_F(ReachCaretFirefox, TheSelectionRewriteReplacesExactlyTheSelection) {
    open("firefox", "area");
    if (!HasFatalFailure()) selectionRewriteReplacesTheSelection();
}

TEST_F(ReachCaretFirefox, ATypoTypedAtSpeedIsFixedMarkedUnderTheWordAndPutBack) {
    open("firefox", "area");
    if (!HasFatalFailure()) typoIsFixedMarkedAndPutBack();
}

TEST_F(ReachCaretWriter, SlashOpensTheMenuLettersFilterItAndReturnRunsTheCommand) {
    open("writer", "");
    if (!HasFatalFailure()) slashOpensFiltersAndRuns();
}

TEST_F(ReachCaretWriter, TheSelectionRewriteReplacesExactlyTheSelection) {
    open("writer", "");
    if (!HasFatalFailure()) selectionRewriteReplacesTheSelection();
}

TEST_F(ReachCaretWriter, ATypoTypedAtSpeedIsFixedMarkedUnderTheWordAndPutBack) {
    open("writer", "");
    if (!HasFatalFailure()) typoIsFixedMarkedAndPutBack();
}

}  // namespace
}  // namespace moxel::test::reach
