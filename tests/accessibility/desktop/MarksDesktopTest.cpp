// Mark text, selected text and text boxes read from real fields of our Qt and GTK hosts,
// checked against what each host reports about its own fields.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>

#include "Accessibility/MarkText.h"
#include "Accessibility/TextBoxes.h"
#include "DesktopHost.h"
#include "Linux/AtspiFieldAccess.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::eventually;

class MarksHost : public DesktopHost {
protected:
    // Sets the field's text and caret and waits until accessibility sees both.
    ElementRef prepare(const std::string& field, const std::string& text, int64_t caret) {
        ElementRef element = find(field);
        if (!element) return nullptr;
        if (!host->setText(field, text)) return nullptr;
        if (host->send("caret " + field + " " + std::to_string(caret)) != "ok") return nullptr;
        bool seen = eventually([&] {
            auto v = access->value(element, AX::value);
            auto r = access->value(element, AX::selectedTextRange);
            return valueAs<std::string>(v) && *valueAs<std::string>(v) == text && valueAs<UTF16Range>(r) &&
                   *valueAs<UTF16Range>(r) == UTF16Range{caret, 0};
        });
        return seen ? element : nullptr;
    }

    Rect geometry(const std::string& field) {
        auto g = host->sendJSON("geometry " + field);
        return {g["x"].get<double>(), g["y"].get<double>(), g["width"].get<double>(), g["height"].get<double>()};
    }

    void checkMarkText(const std::vector<std::string>& fields) {
        struct Case {
            std::string text;
            int64_t caret;
        };
        const std::vector<Case> cases = {
            {"Helo wrld, this is a tset", 9},
            {"caf\u00e9 \U0001F600 emoji tset", 8},       // caret after the emoji
            {"first line\nsecond lyne\nthird", 17},
            {"", 0},
        };
        for (const auto& field : fields) {
            for (const auto& c : cases) {
                if (field == "single" && c.text.find('\n') != std::string::npos) continue;
                SCOPED_TRACE(field + ": " + c.text);
                ElementRef element = prepare(field, c.text, c.caret);
                ASSERT_TRUE(element);
                auto report = host->sendJSON("report " + field);
                auto source = MarkText::markSource(element, host->pid(), "org.example.host", *access);
                ASSERT_TRUE(source);
                EXPECT_EQ(source->text, report["text"].get<std::string>());
                EXPECT_EQ(source->caret, report["caret"].get<int64_t>());
                EXPECT_EQ(source->start, 0);
                EXPECT_FALSE(source->realigned);
                ASSERT_TRUE(source->frame);
                EXPECT_EQ(*source->frame, geometry(field));
                // A word's range in the mark text is the same range of the field.
                if (!c.text.empty()) {
                    auto range = source->fieldRange({source->caret - 3, 3});
                    ASSERT_TRUE(range);
                    auto part = access->value(element, AX::stringForRange, *range);
                    ASSERT_TRUE(valueAs<std::string>(part));
                    auto bytes = textRange(source->text, {source->caret - 3, 3});
                    ASSERT_TRUE(bytes);
                    EXPECT_EQ(*valueAs<std::string>(part), source->text.substr(bytes->start, bytes->size()));
                }
            }
            // A selection is no caret: no mark text.
            ASSERT_TRUE(prepare(field, "some words", 2));
            ASSERT_EQ(host->send("select " + field + " 0 4"), "ok");
            ElementRef element = find(field);
            EXPECT_TRUE(eventually([&] { return !MarkText::markSource(element, host->pid(), "h", *access); }));
            auto capture = MarkText::captureSelection(element, *access);
            ASSERT_TRUE(capture.captured()) << *capture.blockedReason();
            EXPECT_EQ(capture.captured()->text, "some");
            EXPECT_EQ(capture.captured()->range, (UTF16Range{0, 4}));
            EXPECT_GT(capture.captured()->bounds.height, 0);
        }
        // The password field is never read.
        ElementRef password = find("password");
        ASSERT_TRUE(password);
        ASSERT_TRUE(host->setText("password", "hunter2 secret"));
        EXPECT_FALSE(MarkText::markSource(password, host->pid(), "h", *access));
        auto capture = MarkText::captureSelection(password, *access);
        ASSERT_TRUE(capture.blockedReason());
        EXPECT_EQ(*capture.blockedReason(), "Protected field");
    }

    // Boxes of words lie inside the field, on their own lines.
    void checkBoxes(const std::string& field, bool multiline) {
        std::string text = multiline ? "first words\nsecond words" : "first words here";
        ElementRef element = prepare(field, text, multiline ? 6 : 5);
        ASSERT_TRUE(element);
        auto source = MarkText::markSource(element, host->pid(), "h", *access);
        ASSERT_TRUE(source);
        Rect frame = geometry(field);
        Rect grown{frame.x - 2, frame.y - 2, frame.width + 4, frame.height + 4};
        std::vector<UTF16Range> ranges{{6, 5}, {0, 5}};
        if (multiline) ranges.push_back({12, 6});
        auto boxes = TextBoxes::boxes(ranges, *source, *access);
        ASSERT_EQ(boxes.size(), ranges.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(boxes[i].size(), 1u);
            const Rect& r = boxes[i][0];
            EXPECT_GT(r.width, 0);
            EXPECT_GT(r.height, 0);
            EXPECT_TRUE(TextBoxes::contains(grown, r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        }
        // "words" lies right of "first" on the same line.
        EXPECT_GT(boxes[0][0].minX(), boxes[1][0].maxX() - 1);
        EXPECT_NEAR(boxes[0][0].minY(), boxes[1][0].minY(), 1);
        if (multiline) {
            // "second" starts the next line, below "first".
            EXPECT_GE(boxes[2][0].minY(), boxes[1][0].maxY() - 1);
            // Marks lie within one line of the text: a range over a line break is not measured.
            auto spanning = TextBoxes::boxes({{6, 12}}, *source, *access);
            ASSERT_EQ(spanning.size(), 1u);
            EXPECT_TRUE(spanning[0].empty());
            // Line boxes of the caret's line count from its start.
            auto line = TextBoxes::boxes({{0, 6}}, "second words", 12, element, *access);
            ASSERT_TRUE(line[0]);
            EXPECT_NEAR(line[0]->minY(), boxes[2][0].minY(), 1);
        }
        // The host marks nothing misspelled here: no range is judged misspelled.
        for (const auto& judged : TextBoxes::misspelled(ranges, *source, *access)) EXPECT_NE(judged, true);
    }

    // A range over a line that the field wraps gives one rectangle a visual line.
    void checkWrappedLine(const std::string& field) {
        std::string text;
        while (text.size() < 240) text += "wrapping words ";
        ElementRef element = prepare(field, text, 0);
        ASSERT_TRUE(element);
        auto source = MarkText::markSource(element, host->pid(), "h", *access);
        ASSERT_TRUE(source);
        auto boxes = TextBoxes::boxes({{0, int64_t(text.size())}}, *source, *access);
        ASSERT_EQ(boxes.size(), 1u);
        ASSERT_GE(boxes[0].size(), 2u);
        Rect frame = geometry(field);
        for (std::size_t i = 0; i < boxes[0].size(); ++i) {
            EXPECT_TRUE(TextBoxes::contains({frame.x - 2, frame.y - 2, frame.width + 4, frame.height + 4}, boxes[0][i]));
            if (i > 0) EXPECT_GE(boxes[0][i].minY(), boxes[0][i - 1].maxY() - 1);
        }
    }
};

class MarksQtHost : public MarksHost {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class MarksGtkHost : public MarksHost {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

TEST_F(MarksQtHost, MarkTextAroundTheCaretMatchesTheField) { checkMarkText({"single", "multi"}); }
TEST_F(MarksGtkHost, MarkTextAroundTheCaretMatchesTheField) { checkMarkText({"single", "multi"}); }
// (Qt's plain text editor reports every line's characters on its first line; its rich text
// editor places them right.)
TEST_F(MarksQtHost, BoxesOfWordsLieInTheFieldOnTheirLines) {
    checkBoxes("rich", true);
    checkWrappedLine("rich");
}
TEST_F(MarksGtkHost, BoxesOfWordsLieInTheFieldOnTheirLines) {
    checkBoxes("single", false);
    checkBoxes("multi", true);
}

}  // namespace
}  // namespace moxel
