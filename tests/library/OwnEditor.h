#pragma once
// One of the program's own editors as the road sees it: text and caret in memory, its caret's
// rectangle on screen when the test gives one.
#include <QString>

#include <optional>
#include <string>

#include "Extensions/EditorCommands.h"
#include "Pipeline/PracticeEditor.h"
#include "Platform/TextAnalysis.h"

namespace moxel::test {

// One of the program's own editors, as the road sees it.
struct OwnEditor final : PracticeEditor, EditorCaret {
    std::string content;
    UTF16Range selected;
    std::optional<Rect> caret;
    int inserts = 0;

    void set(const std::string& text) {
        content = text;
        selected = UTF16Range{utf16Length(text), 0};
    }
    std::string text() override { return content; }
    UTF16Range selection() override { return selected; }
    bool composing() override { return false; }
    bool focused() override { return true; }
    void showGuess(const std::string&) override {}
    void insert(const std::string& text, UTF16Range replacing) override {
        ++inserts;
        QString units = QString::fromStdString(content);
        units.replace(int(replacing.location), int(replacing.length), QString::fromStdString(text));
        content = units.toStdString();
        selected = UTF16Range{replacing.location + utf16Length(text), 0};
    }
    void select(UTF16Range range) override { selected = range; }
    bool hasWindow() override { return true; }
    void takeKeyboard() override {}
    void keyDown(const std::string&, uint16_t, KeyFlags) override {}
    std::optional<Rect> caretRect() override { return caret; }
};

}  // namespace moxel::test
