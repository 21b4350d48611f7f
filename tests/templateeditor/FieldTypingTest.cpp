// Typing a field into the template editor without a view: the "${" and "@" tokens the list
// follows, the list's keys, choosing a name or an option, and fallback words typed into a badge,
// each with its undo step.
#include <gtest/gtest.h>

#include "TemplateEditing/BlankEditorCoordinator.h"

using namespace moxel;
using Coordinator = BlankEditorCoordinator;
using Command = Coordinator::Command;

namespace {

std::string typedDrawn(const BadgedText& text) {
    std::string out;
    for (int64_t i = 0; i < text.length(); ++i) {
        if (auto badge = text.badge(i)) out += "[" + writtenOf(*badge) + "]";
        else out += utf8(text.characters().substr(static_cast<std::size_t>(i), 1));
    }
    return out;
}

void typeEachKey(Coordinator& editor, const std::u16string& text) {
    for (char16_t c : text)
        if (!editor.typed(std::u16string(1, c))) editor.type(std::u16string(1, c));
}

std::string highlighted(const Coordinator& editor) {
    const auto& list = editor.typing();
    if (!list) return "(closed)";
    if (list->mode == Coordinator::FieldTyping::Mode::options) return list->options.at(static_cast<std::size_t>(list->index));
    return list->items.at(static_cast<std::size_t>(list->index)).id();
}

}  // namespace

TEST(FieldTyping, FindsTheTokenBeforeTheCaretOnlyWhereAFieldMayStart) {
    struct Case {
        std::u16string text;
        std::optional<Coordinator::Trigger> found;
    };
    std::u16string emoji19, emoji20;
    for (int i = 0; i < 19; ++i) emoji19 += u"\U0001F600";
    emoji20 = emoji19 + u"\U0001F600";
    const Case cases[] = {
        {u"${", Coordinator::Trigger{0, ""}},
        {u"Hi ${me.na", Coordinator::Trigger{3, "me.na"}},
        {u"@", Coordinator::Trigger{0, ""}},
        {u"mail ned@exa", std::nullopt},  // an address
        {u"x9@", std::nullopt},
        {u"(@your", Coordinator::Trigger{1, "your"}},
        {u"\u201C@your", Coordinator::Trigger{1, "your"}},
        {u"line\n@d", Coordinator::Trigger{5, "d"}},
        {u"\\${me", std::nullopt},  // escaped
        {u"${me\nna", std::nullopt},
        {u"${me}na", std::nullopt},
        {u"${me\uFFFCna", std::nullopt},
        {u"$me", std::nullopt},
        {u"${ me", std::nullopt},
        {u"${your  name", std::nullopt},
        {u"${a@b", std::nullopt},
        {u"${" + std::u16string(32, u'a'), Coordinator::Trigger{0, std::string(32, 'a')}},
        {u"${" + std::u16string(33, u'a'), std::nullopt},
        {u"${" + emoji19, Coordinator::Trigger{0, utf8(emoji19)}},  // 38 units
        {u"${" + emoji20, std::nullopt},  // 40 units: the "$" lies beyond the scan
        {u"@" + emoji19 + u"a", Coordinator::Trigger{0, utf8(emoji19 + u"a")}},  // 39 units
    };
    for (const auto& c : cases)
        EXPECT_EQ(Coordinator::trigger(static_cast<int64_t>(c.text.size()), c.text), c.found) << utf8(c.text);
}

TEST(FieldTyping, TheListOpensOnTypingFiltersAndClosesWhenTheTokenEnds) {
    Coordinator editor("Hi ");
    typeEachKey(editor, u"${");
    ASSERT_TRUE(editor.typing());
    EXPECT_EQ(editor.typing()->items, FieldPicker::all({}));
    typeEachKey(editor, u"your n");
    ASSERT_TRUE(editor.typing());
    EXPECT_EQ(editor.typing()->query, "your n");
    EXPECT_EQ(highlighted(editor), "me.name");
    EXPECT_EQ(editor.guess(), "ame");
    typeEachKey(editor, u"  ");  // two spaces end the token
    EXPECT_FALSE(editor.typing());

    // Moving the caret never opens the list; it closes it when the caret leaves the token.
    Coordinator moved("Hi @you");
    moved.select({3, 0});
    moved.select({7, 0});
    EXPECT_FALSE(moved.typing());
    moved.type(u"r");
    ASSERT_TRUE(moved.typing());
    moved.select({1, 0});
    EXPECT_FALSE(moved.typing());
}

TEST(FieldTyping, KeysStepWrapChooseAndEscapeKeepsTheTriggerClosed) {
    Coordinator editor;
    typeEachKey(editor, u"${");
    auto n = static_cast<int64_t>(editor.typing()->items.size());
    // A bare trigger lets Tab and Return through.
    EXPECT_FALSE(editor.handle(Command::insertNewline));
    EXPECT_FALSE(editor.typing());

    editor.type(u"y");
    ASSERT_TRUE(editor.typing());
    EXPECT_TRUE(editor.handle(Command::moveUp));
    EXPECT_EQ(editor.typing()->index, static_cast<int64_t>(editor.typing()->items.size()) - 1);
    EXPECT_TRUE(editor.handle(Command::moveDown));
    EXPECT_EQ(editor.typing()->index, 0);
    EXPECT_LT(editor.typing()->items.size(), static_cast<std::size_t>(n));

    EXPECT_TRUE(editor.handle(Command::cancel));
    EXPECT_FALSE(editor.typing());
    editor.type(u"o");  // same trigger: stays closed
    EXPECT_FALSE(editor.typing());
    typeEachKey(editor, u" @y");  // a new trigger opens it
    EXPECT_TRUE(editor.typing());
    EXPECT_FALSE(editor.handle(Command::other));
}

TEST(FieldTyping, AMovedHighlightFollowsItsItemWhileItStillMatches) {
    Coordinator editor;
    typeEachKey(editor, u"${your");
    ASSERT_TRUE(editor.typing());
    editor.handle(Command::moveDown);
    auto chosen = highlighted(editor);
    ASSERT_NE(chosen, editor.typing()->items.front().id());
    editor.type(u" ");
    EXPECT_EQ(highlighted(editor), chosen);
    EXPECT_TRUE(editor.typing()->moved);

    Coordinator still;
    typeEachKey(still, u"${your");
    still.type(u" ");
    EXPECT_EQ(still.typing()->index, 0);  // without a move the first row is highlighted
}

TEST(FieldTyping, ChoosingReplacesExactlyTheTypedTokenWithOneFreshBadge) {
    std::vector<std::string> published;
    Coordinator editor("Dear , bye", [&](const std::string& t) { published.push_back(t); });
    editor.select({5, 0});
    typeEachKey(editor, u"@your na");
    ASSERT_EQ(highlighted(editor), "me.name");
    EXPECT_TRUE(editor.handle(Command::insertTab));
    EXPECT_FALSE(editor.typing());
    EXPECT_EQ(typedDrawn(editor.contents()), "Dear [${me.name}], bye");
    EXPECT_EQ(published.back(), "Dear ${me.name}, bye");
    EXPECT_EQ(editor.fresh(), 5);
    EXPECT_EQ(editor.undoName(), "Insert Field");

    // Choosing a blank sort puts its badge there and opens its form.
    Coordinator blank;
    typeEachKey(blank, u"${choi");
    ASSERT_EQ(highlighted(blank), "blank.choice");
    blank.choose(0);
    EXPECT_EQ(typedDrawn(blank.contents()), "[${1||}]");
    EXPECT_EQ(blank.openForm(), Coordinator::Form::blank);
    EXPECT_FALSE(blank.fresh());
}

TEST(FieldTyping, ABarAfterAFreshFieldListsItsWaysToWriteAndEachChoiceUndoes) {
    Coordinator editor;
    typeEachKey(editor, u"${your na");
    editor.handle(Command::insertNewline);
    ASSERT_EQ(typedDrawn(editor.contents()), "[${me.name}]");

    EXPECT_TRUE(editor.typed(u"|"));
    ASSERT_TRUE(editor.typing());
    EXPECT_EQ(editor.typing()->mode, Coordinator::FieldTyping::Mode::options);
    const auto& options = editor.typing()->options;
    auto first = std::find(options.begin(), options.end(), "first") - options.begin();
    ASSERT_LT(first, static_cast<int64_t>(options.size()));
    editor.choose(first);
    EXPECT_EQ(typedDrawn(editor.contents()), "[${me.name|first}]");
    EXPECT_EQ(editor.undoName(), "Change Field");
    EXPECT_EQ(editor.fresh(), 0);

    // The same option again, in another case: nothing added, a step all the same.
    editor.setField(0, Snippet::Field("me.name", {"FIRST"}));
    EXPECT_TRUE(editor.typed(u"|"));
    editor.choose(first);
    EXPECT_EQ(typedDrawn(editor.contents()), "[${me.name|FIRST}]");
    EXPECT_EQ(editor.undoName(), "Change Field");

    // A caret moved away makes the badge stale: "|" is typed as usual.
    editor.select({0, 0});
    EXPECT_FALSE(editor.fresh());
    EXPECT_FALSE(editor.typed(u"|"));

    Coordinator undone;
    typeEachKey(undone, u"${your na");
    undone.handle(Command::insertNewline);
    undone.typed(u"|");
    undone.choose(0);
    ASSERT_NE(typedDrawn(undone.contents()), "[${me.name}]");
    undone.undo();
    EXPECT_EQ(typedDrawn(undone.contents()), "[${me.name}]");
}

TEST(FieldTyping, AColonTypesFallbackWordsIntoTheBadge) {
    struct Case {
        std::u16string keys;  // after ":"; \n Return, \x1b Escape, \b Backspace
        std::string after;
        bool stepped;
    };
    const Case cases[] = {
        {u"my friend\n", "[${me.name:my friend}]", true},
        {u"ab\b\n", "[${me.name:a}]", true},
        {u"\x1b", "[${me.name}]", false},
        {u"\n", "[${me.name}]", false},
        {u"ab\x1b", "[${me.name}]", false},
        {u"a\b\b", "[${me.name}]", false},  // Backspace on nothing ends without keeping
        // Backspace takes the whole character it sees, not a piece of it.
        {u"ok\U0001F44D\U0001F3FD\b\n", "[${me.name:ok}]", true},
        {u"cafe\u0301\b\n", "[${me.name:caf}]", true},
    };
    for (const auto& c : cases) {
        Coordinator editor;
        typeEachKey(editor, u"${your na");
        editor.handle(Command::insertNewline);
        ASSERT_TRUE(editor.typed(u":"));
        ASSERT_EQ(editor.entering(), 0);
        EXPECT_EQ(editor.guess(), FieldPicker::fallbackHint("me.name"));
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            char16_t k = c.keys[i];
            if (k == u'\n') editor.handle(Command::insertNewline);
            else if (k == u'\x1b') editor.handle(Command::cancel);
            else if (k == u'\b') editor.handle(Command::deleteBackward);
            else if (k >= 0xD800 && k < 0xDC00) EXPECT_TRUE(editor.typed(c.keys.substr(i++, 2)));  // one code point
            else EXPECT_TRUE(editor.typed(std::u16string(1, k)));
        }
        EXPECT_FALSE(editor.entering()) << utf8(c.keys);
        EXPECT_EQ(typedDrawn(editor.contents()), c.after) << utf8(c.keys);
        EXPECT_EQ(editor.text(), c.after.substr(1, c.after.size() - 2));
        EXPECT_EQ(editor.undoName(), c.stepped ? "Change Field" : "Insert Field") << utf8(c.keys);
        auto cell = std::get_if<ValueCell>(editor.contents().badge(0));
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->entering);
    }

    // A field that is never empty, or one with a fallback already, takes ":" as text.
    for (const char* text : {"${date}", "${me.name:you}", "${me.name|a,b|}"}) {
        Coordinator editor(text);
        auto field = std::get<ValueCell>(*editor.contents().badge(0)).field;
        editor.select({0, 0});
        editor.insert(field, Coordinator::Range{0, 1});
        ASSERT_EQ(editor.fresh(), 0) << text;
        EXPECT_FALSE(editor.typed(u":")) << text;
    }
}

TEST(FieldTyping, AnUnknownNameBecomesABlankPlainTextOrTheFieldItMeant) {
    using Fix = Coordinator::UnknownFix;
    struct Case {
        Fix fix;
        std::string name;
        std::string text;
        int64_t caret;
    };
    const Case cases[] = {
        {Fix::makeBlank, "", "Hi ${3:my first name} ${2}", 4},
        {Fix::keepText, "", "Hi \\${my_first.name|upper} ${2}", 26},
        {Fix::use, "me.first", "Hi ${me.first|upper} ${2}", 4},
    };
    for (const auto& c : cases) {
        Coordinator editor("Hi ${my_first.name|upper} ${2}");
        ASSERT_TRUE(std::holds_alternative<UnknownCell>(*editor.contents().badge(3)));
        ASSERT_TRUE(editor.open(3));
        EXPECT_EQ(editor.openForm(), Coordinator::Form::unknown);
        ASSERT_TRUE(editor.fixUnknown(3, c.fix, c.name));
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_EQ(editor.selection().location, c.caret);
        EXPECT_EQ(editor.openForm(), Coordinator::Form::none);
        EXPECT_EQ(editor.undoName(), "Change Field");
        // Kept as text, it stays text when the editor reads it again.
        if (c.fix == Fix::keepText) EXPECT_EQ(BlankEditor::badged(c.text).badgeOffsets(), (std::vector<int64_t>{27}));
        editor.undo();
        EXPECT_EQ(editor.text(), "Hi ${my_first.name|upper} ${2}");
    }
    Coordinator editor("Hi ${me.name} ${nosuch}");
    EXPECT_FALSE(editor.fixUnknown(3, Fix::makeBlank));  // a known field
    EXPECT_FALSE(editor.fixUnknown(5, Fix::use, "not.a.field"));
    EXPECT_EQ(editor.text(), "Hi ${me.name} ${nosuch}");
}

TEST(FieldTyping, RemovingABadgeTakesOneNeighbouringSpaceWhereItWouldBeLeftOver) {
    struct Case {
        std::string text;
        int64_t index;
        std::string after;
        int64_t caret;
    };
    const Case cases[] = {
        {"Hi ${me.name} there", 3, "Hi there", 2},
        {"Hi ${me.name}.", 3, "Hi.", 2},
        {"Hi ${me.name}", 3, "Hi", 2},
        {"${me.name} there", 0, "there", 0},
        {"Hi\n${me.name} there", 3, "Hi\nthere", 3},
        {"Hi,${me.name} there", 3, "Hi, there", 3},
        {"Hi ${me.name}x", 3, "Hi x", 3},
    };
    for (const auto& c : cases) {
        Coordinator editor(c.text);
        ASSERT_TRUE(editor.removeChip(c.index)) << c.text;
        EXPECT_EQ(editor.text(), c.after) << c.text;
        EXPECT_EQ(editor.selection().location, c.caret) << c.text;
        EXPECT_EQ(editor.undoName(), "Delete");
        editor.undo();
        EXPECT_EQ(editor.text(), c.text);
    }
    Coordinator plain("Hi there");
    EXPECT_EQ(plain.removeChip(1), std::nullopt);
}

// A badge dragged elsewhere in the text leaves no double space or space before punctuation
// behind and gets the spaces it wants where it lands, as one "Move" step; dropped on its own
// place, or right after it, nothing changes and no step is recorded.
TEST(FieldTyping, AMovedBadgeTakesItsSpaceAlongAndGetsTheSpacesItWantsWhereItLands) {
    struct Case {
        std::string text;
        int64_t from, to;
        std::optional<std::string> after;  // nothing: no move
    };
    const Case cases[] = {
        {"Hi ${1} there\nSee you soon", 3, 23, "Hi there\nSee you soon ${1}"},
        {"${1} first\nsecond ", 0, 15, "first\nsecond ${1}"},
        {"Say ${me.name} now.", 4, 9, "Say now ${me.name}."},
        {"A ${1}\nBC", 2, 5, "A\nB ${1} C"},
        {"one two ${1}", 8, 3, "one ${1} two"},
        {"(x) ${1}", 4, 1, "(${1} x)"},
        {"Hi ${1} there", 3, 3, std::nullopt},
        {"Hi ${1} there", 3, 4, std::nullopt},
        {"Hi there", 1, 5, std::nullopt},  // not a badge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
        Coordinator editor(c.text);
        ASSERT_EQ(editor.move(c.from, c.to), c.after.has_value());
        if (!c.after) {
            EXPECT_EQ(editor.text(), c.text);
            EXPECT_FALSE(editor.canUndo());
            continue;
        }
        EXPECT_EQ(editor.text(), *c.after);
        EXPECT_EQ(editor.undoName(), "Move");
        editor.undo();
        EXPECT_EQ(editor.text(), c.text);
        EXPECT_FALSE(editor.canUndo());  // one step
    }
}

// One chip dropped on the text, a field from the shelf or any other chip, goes in as its badge
// with the spaces it wants, as one step named "Insert"; a dropped field is fresh, so "|" lists
// its ways to write it at once.
TEST(FieldTyping, ADroppedChipGoesInWithTheSpacesItWantsAsOneInsertStep) {
    struct Case {
        std::string text;
        std::string dropped;
        int64_t at;
        std::string after;
        bool fresh;
    };
    const Case cases[] = {
        {"Hello", "${me.first}", 5, "Hello ${me.first}", true},
        {"Hello", "${1}", 5, "Hello ${1}", false},
        {"Helloworld", "${me.name|first}", 5, "Hello ${me.name|first} world", true},
        {"(x)", "${me.first}", 1, "(${me.first} x)", true},
        {"Hi", "${2:name}", 99, "Hi ${2:name}", false},
        {"Hi", "${not.a.field}", 0, "${not.a.field} Hi", false},
        {"", "${me.first}", 0, "${me.first}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " + " + c.dropped);
        Coordinator editor(c.text);
        ASSERT_TRUE(Coordinator::oneChip(c.dropped));
        ASSERT_TRUE(editor.drop(c.dropped, c.at, false));
        EXPECT_EQ(editor.text(), c.after);
        EXPECT_EQ(editor.undoName(), "Insert");
        EXPECT_EQ(editor.fresh().has_value(), c.fresh);
        if (c.fresh) {
            EXPECT_TRUE(editor.typed(u"|"));
            ASSERT_TRUE(editor.typing());
            EXPECT_EQ(editor.typing()->mode, Coordinator::FieldTyping::Mode::options);
        }
        editor.undo();
        EXPECT_EQ(editor.text(), c.text);
    }
    for (const char* text : {"${me.first} ", "${1}${2}", "Hi", "", "x ${1}"}) EXPECT_FALSE(Coordinator::oneChip(text)) << text;
    Coordinator editor("Hi");
    EXPECT_FALSE(editor.drop("no chip here", 2, false));
    EXPECT_FALSE(editor.canUndo());
}

// A drag of a badge closes the list; the form a badge opens, or the text losing the focus,
// keeps the fallback words being typed into a fresh field (one "Change Field" step) and closes
// the list.
TEST(FieldTyping, ADragAFormOrLeavingTheTextEndsTheListAndTheFallbackWords) {
    Coordinator editor("Dear ");
    typeEachKey(editor, u"${your na");
    EXPECT_EQ(editor.dragOut(4), std::nullopt);  // plain text: no drag
    editor.handle(Command::insertNewline);
    ASSERT_EQ(editor.fresh(), 5);
    typeEachKey(editor, u"|");
    ASSERT_TRUE(editor.typing());
    EXPECT_EQ(editor.dragOut(5), "${me.name}");
    EXPECT_FALSE(editor.typing());
    EXPECT_EQ(editor.moving(), 5);

    Coordinator entering("Dear ");
    typeEachKey(entering, u"${your na");
    entering.handle(Command::insertNewline);
    ASSERT_EQ(entering.fresh(), 5);
    typeEachKey(entering, u":friend");
    ASSERT_EQ(entering.entering(), 5);
    ASSERT_TRUE(entering.open(5));
    EXPECT_EQ(entering.entering(), std::nullopt);
    EXPECT_EQ(entering.text(), "Dear ${me.name:friend}");
    EXPECT_FALSE(std::get<ValueCell>(*entering.contents().badge(5)).entering);
    EXPECT_EQ(entering.openForm(), Coordinator::Form::field);
    EXPECT_EQ(entering.undoName(), "Change Field");

    Coordinator leaving("Dear ");
    typeEachKey(leaving, u"${your na");
    ASSERT_TRUE(leaving.typing());
    leaving.endEditing();
    EXPECT_FALSE(leaving.typing());
    EXPECT_EQ(leaving.text(), "Dear ${your na");
    typeEachKey(leaving, u"m");  // the same token, the focus back: the list follows again
    ASSERT_TRUE(leaving.typing());
    leaving.handle(Command::insertNewline);
    ASSERT_EQ(leaving.fresh(), 5);
    typeEachKey(leaving, u":my friend");
    leaving.endEditing();
    EXPECT_EQ(leaving.entering(), std::nullopt);
    EXPECT_EQ(leaving.fresh(), std::nullopt);
    EXPECT_EQ(leaving.text(), "Dear ${me.name:my friend}");
    EXPECT_EQ(leaving.undoName(), "Change Field");
    EXPECT_FALSE(leaving.typed(u"|"));  // no longer fresh
}
