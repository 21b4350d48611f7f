#pragma once
// One of the application's own editors (the scratchpad, the practice field) as the road sees it:
// it stands in for a field read with its own text and caret, draws the grey guess itself and
// takes accepted words as undo steps of its own. The editor's view implements it.
//
// Main thread only; offsets and ranges in UTF-16 units.
#include <cstdint>
#include <string>

#include "Keys/AcceptKey.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

class PracticeEditor {
public:
    virtual ~PracticeEditor() = default;

    virtual std::string text() = 0;
    virtual UTF16Range selection() = 0;
    virtual bool composing() = 0;   // an input method has marked text
    virtual bool focused() = 0;     // it has the keyboard in the key window
    virtual void showGuess(const std::string& guess) = 0;  // "" takes the guess away
    // Replaces a range with text as one undo step of its own.
    virtual void insert(const std::string& text, UTF16Range replacing) = 0;
    virtual void select(UTF16Range range) = 0;
    virtual bool hasWindow() = 0;
    virtual void takeKeyboard() = 0;  // its window makes it the first responder
    // A key press handled exactly as the writer's (characters, key code, modifier flags).
    virtual void keyDown(const std::string& characters, uint16_t keyCode, KeyFlags flags) = 0;
};

}  // namespace moxel
