// Keys as a Linux user meets them: every cap, key face and shortcut shows words as Linux
// keyboards label their keys, capitalised, with no Mac key glyph and no Globe glyph the fonts
// lack, and a screen reader is given the words that are shown.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>

#include "Design/KeyCombo.h"
#include "KitScene.h"

namespace moxel {
namespace {

using kittest::Scene;

// The glyphs a Mac prints on its keys, which Linux keyboards write as words.
const char* const macGlyphs[] = {"\u2303", "\u2325", "\u21E7", "\u2318", "\u21E5", "\u238B",
                                 "\u232B", "\u2326", "\u2305", "\u2423", "\U0001F310"};

bool hasMacGlyph(const std::string& text) {
    for (const char* glyph : macGlyphs)
        if (text.find(glyph) != std::string::npos) return true;
    return false;
}

// Every word begins with a capital or is no word at all ("/", "↩", "F5").
bool capitalised(const std::string& text) {
    bool start = true;
    for (char c : text) {
        if (start && c >= 'a' && c <= 'z') return false;
        start = c == '+' || c == ' ';
    }
    return true;
}

struct KeyCase {
    const char* label;  // as stored or as a view names it
    const char* shown;  // the words on the caps
    const char* read;   // what a screen reader is given: the shown words, arrows by name
};

const KeyCase keyCases[] = {
    {"\u21E5", "Tab", "Tab"},
    {"tab", "Tab", "Tab"},
    {"esc", "Esc", "Esc"},
    {"Escape", "Esc", "Esc"},
    {"\u238B", "Esc", "Esc"},
    {"\u2303F", "Ctrl+F", "Ctrl+F"},
    {"\u2303\u21E5", "Ctrl+Tab", "Ctrl+Tab"},
    {"\u2303\u2325Space", "Ctrl+Alt+Space", "Ctrl+Alt+Space"},
    {"\u2318\u21E7K", "Super+Shift+K", "Super+Shift+K"},
    {"\u2423", "Space", "Space"},
    {"space", "Space", "Space"},
    {"\u232B", "Backspace", "Backspace"},
    {"\u2326", "Delete", "Delete"},
    {"\u2305", "Enter", "Enter"},
    {"\U0001F310", "Fn", "Fn"},
    {"\U0001F310E", "Fn+E", "Fn+E"},
    {"Ctrl", "Ctrl", "Ctrl"},               // the show key as it names itself
    {"Ctrl+Super+/", "Ctrl+Super+/", "Ctrl+Super+/"},
    {"F5", "F5", "F5"},
    {"\u2303,", "Ctrl+,", "Ctrl+,"},
    // Arrows are printed on Linux keyboards too: drawn, and read by name.
    {"\u21A9", "\u21A9", "Return"},
    {"return", "\u21A9", "Return"},
    {"\u2325\u21A9", "Alt+\u21A9", "Alt+Return"},
    {"\u2191", "\u2191", "Up"},
};

TEST(KitKeyWords, EveryKeyInCapitalisedWordsWithoutMacGlyphs) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.label);
        const std::string shown = KeyCombo::words(c.label), read = KeyCombo::words(c.label, true);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(read, c.read);
        EXPECT_FALSE(hasMacGlyph(shown));
        EXPECT_TRUE(capitalised(shown));
        EXPECT_FALSE(hasMacGlyph(read));
    }
}

// Text with glyphs keeps its sentence: a modifier glyph before a key is its name and "+", before
// a space or a mark the name alone.
TEST(KitKeyWords, GlyphsInASentenceBecomeWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"a key with \u2318, \u2325 or \u2303 held", "a key with Super, Alt or Ctrl held"},
        {"such as \u21E7\u2318;", "such as Shift+Super;"},
        {"Hold \u2303", "Hold Ctrl"},
        {"Hold \U0001F310 to see what Moxel fixed", "Hold Fn to see what Moxel fixed"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(KeyCombo::shown(in), out) << in;
}

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
    return element ? element->text(QAccessible::Name) : QString();
}

// What the views draw and what they tell the accessibility bus are the same words.
TEST(KitKeyWords, CapsFacesAndShortcutsReadAsTheyShow) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.label);
        const QByteArray label = QByteArray(c.label).replace("\\", "\\\\").replace("\"", "\\\"");
        {
            Scene scene("KeyCombo { label: \"" + label + "\" }");
            ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
            QStringList caps;
            for (QQuickItem* child : scene.item()->childItems())
                if (child->property("shown").isValid()) caps << child->property("shown").toString();
            EXPECT_EQ(caps.join("+").toStdString(), c.shown);
            EXPECT_EQ(accessibleName(scene.item()).toStdString(), c.read);
        }
        {
            Scene scene("KeyCap { key: \"" + label + "\" }");
            ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
            const std::string shown = scene.item()->property("shown").toString().toStdString();
            EXPECT_FALSE(hasMacGlyph(shown)) << shown;
            EXPECT_TRUE(capitalised(shown)) << shown;
            EXPECT_EQ(accessibleName(scene.item()).toStdString(), c.read);
        }
        {
            Scene scene("KeyButton { label: \"" + label + "\"; accessibility: \"Key\" }");
            ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
            QQuickItem* words = scene.find("keyWords");
            ASSERT_TRUE(words);
            EXPECT_EQ(words->property("text").toString().toStdString(), c.shown);
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(scene.item());
            ASSERT_TRUE(element);
            EXPECT_EQ(element->text(QAccessible::Description).toStdString(), c.read);
        }
    }
}

}  // namespace
}  // namespace moxel
