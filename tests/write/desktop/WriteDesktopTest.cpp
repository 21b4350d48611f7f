// The real program on a desktop of its own, its main window on the Write tab, Ollama on this
// computer (our stand-in on loopback) as the model, and Debian's hunspell dictionaries behind the
// spell checker. xdotool types into the scratchpad as a new user would: the grey suggestion shows
// after the text and Tab takes its next word; a misspelt word is fixed once finished, and the
// Backspace right after puts the typed word back. The text is read over the accessibility bus.
#include "support/OwnFieldDesk.h"

namespace moxel::test {
namespace {

class WriteDesktop : public OwnFieldDesk {
protected:
    void SetUp() override {
        ollama.on(OllamaStandIn::chat, continuingChat({" lovely", " spring", " flowers."}));
        ollama.on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."}));
        start("write", "Scratchpad");
    }
    std::optional<Field> scratchpad() { return field(); }
};

TEST_F(WriteDesktop, GreySuggestionTakenWithTabAndATypoFixedThenPutBack) {
    // The pointer clicks into the scratchpad, and the window takes the keyboard.
    ASSERT_TRUE(focusField(40, 40));
    const ScreenRect* pad = &fieldRect;

    // Typing brings the model's words as grey text after the caret; Tab takes the next word.
    bool taken = eventually(
        [&] {
            key("ctrl+a BackSpace");
            type("What a");
            if (!textIs("What a")) return false;
            const ScreenRect line{pad->x + 90, pad->y, pad->width - 90, 80};
            if (!eventually([&] { return screen.greyPixels(line) > 30; }, std::chrono::seconds(10))) return false;
            key("Tab");
            return textIs("What a lovely", std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(taken) << "no grey suggestion was taken with Tab" << diagnostics();

    // A misspelt word is fixed once finished; the Backspace right after puts it back.
    key("Escape");
    type(". I will recieve ");
    ASSERT_TRUE(textIs("What a lovely. I will receive ")) << "the typo was not fixed" << diagnostics();
    key("BackSpace");
    ASSERT_TRUE(textIs("What a lovely. I will recieve ")) << "Backspace did not put the word back" << diagnostics();
    EXPECT_EQ(scratchpad()->caret, 30);  // still after the space
}

}  // namespace
}  // namespace moxel::test
