// The card and tip of a mark: their texts, which controls they carry, where the tip's arrow
// points, and the window: chips, links and the close button call the owner's actions, a show
// starts afresh (the pointer reset without a word), an anchor that cannot be placed shows nothing;
// the kind label's sample of the kind's own mark, and the tip's mascot.
#include <gtest/gtest.h>

#include <functional>

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

#include "Design/Palette.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/PencilStrokes.h"
#include "Overlay/SuggestionPanel.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"

using namespace moxel;

namespace {

using FindingKind = InlineFinding::Kind;

// The tests vary only the kind, message and fixes. The range 4 to 7 is the same for every finding,
// even where the word shown is far longer, because the panel is handed the word itself as a
// separate argument.
InlineFinding finding(FindingKind kind, std::string message, std::vector<std::string> fixes) {
    return InlineFinding::make(kind, 4, 7, std::move(message), std::move(fixes), std::nullopt, false, true, std::nullopt);
}

// Flattens one list of a view so that it can be compared in one go: a map with a "key" becomes
// "key=label" (as in "return=fix"), any other map "text|spoken", and a plain value its own text. A
// view without that entry gives an invalid QVariant, whose list is empty, so a missing list and an
// empty one compare the same.
QStringList strings(const QVariant& list) {
    QStringList out;
    for (const QVariant& v : list.toList()) {
        if (v.typeId() == QMetaType::QVariantMap) {
            QVariantMap m = v.toMap();
            // A map lacking one of its texts is not skipped: that side of the joint comes out
            // empty, as in "the|", and the comparison shows the gap.
            out << (m.contains("key") ? m["key"].toString() + "=" + m["label"].toString()
                                      : m["text"].toString() + "|" + m["spoken"].toString());
        } else {
            out << v.toString();
        }
    }
    return out;
}

// The anchor for tests that need a panel on screen but do not care where: clear of the top and
// left edges, with a real height.
const Rect word{300, 300, 40, 18};

// An item of that name in the visual tree (a repeater's delegates are not its object children).
QQuickItem* named(QQuickItem* item, const QString& name) {
    // Depth first, each child before its own children, and the first match wins. The item passed
    // in is never tested itself, and hidden items count as found.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = named(child, name)) return found;
    }
    // Null is a normal answer here: it proves that a chip is absent, and it ends the loop that
    // walks chip0, chip1 and so on.
    return nullptr;
}

}  // namespace

TEST(MarkPanelTexts, ReasonTitleAndKeys) {
    struct Case {
        const char* name;
        InlineFinding f;
        std::string reason, title, keys;
    };
    // The rows pin down three separate rules. The reason gains the question only for spelling, and
    // an empty message leaves the question alone without a leading space; the title asks for any
    // kind that has a fix and otherwise names the kind; the keys mention Tab only when there is a
    // fix. With "the" and "tea" offered, only the first is asked about.
    const std::vector<Case> cases = {
        {"spelling with a suggestion", finding(FindingKind::spelling, "Not in the dictionary.", {"the", "tea"}),
         "Not in the dictionary. Did you mean \u201Cthe\u201D?", "Did you mean \u201Cthe\u201D?",
         "Press Tab to fix it, or keep typing to leave it."},
        {"spelling without a message", finding(FindingKind::spelling, "", {"the"}), "Did you mean \u201Cthe\u201D?",
         "Did you mean \u201Cthe\u201D?", "Press Tab to fix it, or keep typing to leave it."},
        {"spelling without suggestions", finding(FindingKind::spelling, "Not in the dictionary.", {}), "Not in the dictionary.",
         "Spelling", "Keep typing to leave it."},
        {"grammar is never asked about", finding(FindingKind::grammar, "Two verbs.", {}), "Two verbs.", "Grammar",
         "Keep typing to leave it."},
        {"another kind with a suggestion", finding(FindingKind::repetition, "Said twice.", {"once"}), "Said twice.",
         "Did you mean \u201Conce\u201D?", "Press Tab to fix it, or keep typing to leave it."},
    };
    // The three texts are computed from the finding alone, so no window or application is set up
    // for them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkPanel::reason(c.f), c.reason);
        EXPECT_EQ(MarkPanel::tipTitle(c.f), c.title);
        EXPECT_EQ(MarkPanel::tipKeys(c.f), c.keys);
    }
    FixNote note{1, "teh", "the", ""};
    EXPECT_EQ(MarkPanel::fixedSentence(note),
              "You typed \u2018teh\u2019, which isn\u2019t in your dictionary. Moxel made it \u2018the\u2019.");
}

// Key hints only for a card opened by a click; "Add to words" only with its action; the chips
// spoken as changes, a fix's chip as putting the word back.
TEST(MarkPanelTexts, CardsCarryTheirControls) {
    // Left as constructed: without an add action the card offers "Ignore" alone, which needs no
    // action set to appear.
    MarkPanel::MarkActions plain;
    MarkPanel::MarkActions adding;
    // An empty body is enough, since the view depends on whether the action is set and nothing
    // here calls it.
    adding.add = [] {};
    adding.action = MarkPanel::MarkActions::Extra{"Rewrite", [] {}};
    InlineFinding teh = finding(FindingKind::spelling, "", {"the", "ten", "tea"});
    InlineFinding none = finding(FindingKind::grammar, "Two verbs.", {});
    struct Case {
        const char* name;
        QVariantMap view;
        QStringList chips, links, hints;
        QString spoken, action;
    };
    // The hovered and clicked rows share one finding, so the differences between them come from
    // the flag and from the actions. The last row shows that "return=fix" needs a fix as well as a
    // click, while "esc=close" needs only the click.
    const std::vector<Case> cases = {
        {"hovered", MarkPanel::cardView(teh, "teh", false, plain),
         {"the|Change to the", "ten|Change to ten", "tea|Change to tea"}, {"Ignore"}, {}, "Spelling: teh", ""},
        {"clicked", MarkPanel::cardView(teh, "teh", true, adding),
         {"the|Change to the", "ten|Change to ten", "tea|Change to tea"}, {"Ignore", "Add to words"},
         {"return=fix", "esc=close"}, "Spelling: teh", "Rewrite"},
        {"clicked, nothing to fix", MarkPanel::cardView(none, "is are", true, plain), {}, {"Ignore"}, {"esc=close"},
         "Grammar: is are", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strings(c.view["chips"]), c.chips);
        EXPECT_EQ(strings(c.view["links"]), c.links);
        EXPECT_EQ(strings(c.view["hints"]), c.hints);
        EXPECT_EQ(c.view["spoken"].toString(), c.spoken);
        // A view without an action title reads as an empty string, which is what the rows without
        // the extra action expect.
        EXPECT_EQ(c.view["actionTitle"].toString(), c.action);
    }
    MarkPanel::FixedActions keepOnly;
    // With none of its actions set, a fix's card still offers its chip and "Keep it"; only "Add to
    // words" waits for its action.
    QVariantMap fixed = MarkPanel::fixedView({1, "teh", "the", ""}, keepOnly);
    // The quotation marks are in the text that is seen and not in the spoken one.
    EXPECT_EQ(strings(fixed["chips"]), QStringList{"Put back \u2018teh\u2019|Put back teh"});
    EXPECT_EQ(strings(fixed["links"]), QStringList{"Keep it"});
    EXPECT_EQ(fixed["kindLabel"].toString(), "Fixed");
    EXPECT_EQ(fixed["spoken"].toString(), "Fixed: teh to the");
}

TEST(MarkPanelTexts, TipArrowFollowsTheWord) {
    struct Case {
        Rect anchor;
        // The expected x is measured from the card's left edge, not from the screen's.
        double cardLeft, x;
    };
    // Only the second row lies between the limits: the word starts 300 - 100 = 200 into the card,
    // and the arrow stands 24 further in, at 224. The third word starts 800 in and is held at 312;
    // the last starts 50 to the left of the card and is held at 28.
    const std::vector<Case> cases = {
        {{100, 0, 40, 18}, 100, 28},   // the card's edge at the word: at least 28 in
        {{300, 0, 100, 18}, 100, 224}, // pushed left by the screen's edge: under the word's start
        {{900, 0, 10, 18}, 100, 312},  // never past the bubble's far corner
        {{50, 0, 4, 18}, 100, 28},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MarkPanel::arrowX(c.anchor, c.cardLeft), c.x) << c.anchor.x;
}

namespace {

struct PanelRig {
    // The panel member is constructed before this body runs, so MarkPanel's constructor must not
    // rely on the kit's application or on the registered types. Both are in place by the first
    // show, which is when the window's items are needed.
    PanelRig() {
        kittest::kitApp();
        markcanvas::registerTypes();
    }
    // Null as long as the panel has no window, so tests assert on it, or on the panel showing,
    // before they reach into the items.
    QQuickItem* root() { return panel.window() ? panel.window()->rootObject() : nullptr; }
    MarkPanel panel;
    std::vector<std::string> told;
    // Every callback writes into this rig's own list through `this`, so the rig must stay where it
    // is: a copy or a move would leave the panel's actions writing to the old one.
    MarkPanel::MarkActions actions() {
        MarkPanel::MarkActions a;
        a.fix = [this](int i) { told.push_back("fix " + std::to_string(i)); };
        a.ignore = [this] { told.push_back("ignore"); };
        a.add = [this] { told.push_back("add"); };
        a.close = [this] { told.push_back("close"); };
        return a;
    }
};

}  // namespace

// The view's chips and links reach the actions: the third chip fixes with 2, the second link
// adds; the tip's close button closes, but a card's does nothing.
TEST(MarkPanelWindow, ControlsCallTheOwnersActions) {
    PanelRig rig;
    // Created before the first show, so that what the window logs while it is being loaded is
    // collected too.
    kittest::Messages messages;
    rig.panel.show(finding(FindingKind::spelling, "", {"the", "ten", "tea"}), "teh", MarkPanel::Kind::card(false), word,
                   rig.actions());
    ASSERT_TRUE(rig.panel.isShowing());
    ASSERT_TRUE(rig.root());
    kittest::settle();
    // The sentence is an object child and findChild reaches it; the chips and links come from
    // repeaters and need named().
    auto* reason = rig.root()->findChild<QQuickItem*>("reason");
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->property("text").toString(), "Did you mean \u201Cthe\u201D?");
    // Chips are numbered from 0, so chip2 is the third fix and chip3 would be a fourth.
    EXPECT_TRUE(named(rig.root(), "chip2")) << "three chips";
    EXPECT_FALSE(named(rig.root(), "chip3"));
    auto* link = qobject_cast<QQuickItem*>(named(rig.root(), "link1"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->property("text").toString(), "Add to words");
    // Calls the root item's function by its name. The result is not looked at, so a renamed
    // function shows up only as an entry missing from the list compared below.
    QMetaObject::invokeMethod(rig.root(), "chip", Q_ARG(int, 2));
    QMetaObject::invokeMethod(rig.root(), "chip", Q_ARG(int, 3));  // no such chip
    QMetaObject::invokeMethod(rig.root(), "link", Q_ARG(int, 1));
    QMetaObject::invokeMethod(rig.root(), "closeTip");
    // Comparing the whole list checks order and silence together: four calls went in, and the chip
    // that does not exist and the card's closeTip left no entry.
    EXPECT_EQ(rig.told, (std::vector<std::string>{"fix 2", "add"}));

    // Cleared so that the next comparison holds only what the tip's actions report.
    rig.told.clear();
    rig.panel.show(finding(FindingKind::spelling, "", {"the"}), "teh", MarkPanel::Kind::tip(), word, rig.actions());
    ASSERT_TRUE(rig.panel.isShowing());
    kittest::settle();
    auto* title = rig.root()->findChild<QQuickItem*>("tipTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Did you mean \u201Cthe\u201D?");
    QMetaObject::invokeMethod(rig.root(), "closeTip");
    EXPECT_EQ(rig.told, (std::vector<std::string>{"close"}));

    rig.told.clear();
    MarkPanel::FixedActions fixed;
    // Only these two actions are set. They report into the same list as the finding's actions, so
    // a call that still went to the replaced finding would show up there as well.
    fixed.putBack = [&] { rig.told.push_back("put back"); };
    fixed.keep = [&] { rig.told.push_back("keep"); };
    rig.panel.showFixed({9, "teh", "the", ""}, word, fixed);
    ASSERT_TRUE(rig.panel.shownFixed());
    EXPECT_FALSE(rig.panel.shown()) << "a fix's card replaces the finding's";
    QMetaObject::invokeMethod(rig.root(), "chip", Q_ARG(int, 0));
    QMetaObject::invokeMethod(rig.root(), "link", Q_ARG(int, 0));
    QMetaObject::invokeMethod(rig.root(), "link", Q_ARG(int, 1));  // no "Add to words" without its action
    EXPECT_EQ(rig.told, (std::vector<std::string>{"put back", "keep"}));
    // Qt's platform plugins log lines with this opening for window operations they do not offer;
    // they say nothing about the panel's items. Everything else is joined into one string, so a
    // failure prints all the warnings at once.
    std::string warnings;
    for (const QString& m : messages.all())
        if (!m.startsWith(QStringLiteral("This plugin does not support"))) warnings += m.toStdString() + "\n";
    EXPECT_EQ(warnings, "");
}

TEST(MarkPanelWindow, PointerIsToldOnlyOnChangesAndEveryShowStartsAfresh) {
    PanelRig rig;
    std::vector<bool> told;
    // Set once on the panel itself, unlike the actions, which are handed over anew with every
    // show.
    rig.panel.onPointer = [&](bool on) { told.push_back(on); };
    rig.panel.show(finding(FindingKind::spelling, "", {"the"}), "teh", MarkPanel::Kind::card(false), word, rig.actions());
    // The first call changes the state and is told; the second repeats it and is not.
    rig.panel.pointer(true);
    rig.panel.pointer(true);
    EXPECT_TRUE(rig.panel.pointerOn());
    rig.panel.show(finding(FindingKind::grammar, "Two verbs.", {}), "is are", MarkPanel::Kind::card(true), word, rig.actions());
    EXPECT_FALSE(rig.panel.pointerOn()) << "a show while the pointer is on the old card";
    // The show above has already put the state to off, so this is a repeat and stays silent: the
    // list still holds the single `true` from before it.
    rig.panel.pointer(false);
    EXPECT_EQ(told, std::vector<bool>{true}) << "no word of the reset, nor of a repeat";
    // After the reset, going on is a change again, and so is going off, which makes the list true,
    // true, false.
    rig.panel.pointer(true);
    rig.panel.pointer(false);
    EXPECT_EQ(told, (std::vector<bool>{true, true, false}));

    // Hiding also drops the recorded request, whereas a show that could not be placed keeps it.
    rig.panel.hide();
    EXPECT_FALSE(rig.panel.isShowing());
    EXPECT_FALSE(rig.panel.shown());
    rig.panel.hide();  // hidden already
    EXPECT_FALSE(rig.panel.shown());
    EXPECT_TRUE(rig.panel.onPointer) << "kept across hides";
}

TEST(MarkPanelWindow, AnchorThatCannotBePlacedShowsNothing) {
    PanelRig rig;
    InlineFinding f = finding(FindingKind::spelling, "", {"the"});
    // This anchor has no height, where the anchors that do get a panel are 18 high.
    rig.panel.show(f, "teh", MarkPanel::Kind::card(false), Rect{0, 300, 2, 0}, rig.actions());
    EXPECT_FALSE(rig.panel.isShowing());
    // isShowing() tells whether a window is up, shown() what was last asked for; here they differ.
    // The assertion comes first because the next lines dereference the optional.
    ASSERT_TRUE(rig.panel.shown()) << "the request is still recorded";
    EXPECT_EQ(rig.panel.shown()->finding, f);
    EXPECT_TRUE(rig.panel.shown()->kind == MarkPanel::Kind::card(false));
    // Whether a card was opened by a click is part of its kind, so a hovered and a clicked card of
    // one finding are not equal.
    EXPECT_FALSE(rig.panel.shown()->kind == MarkPanel::Kind::card(true));
    EXPECT_TRUE((MarkPanel::Kind::tip() == MarkPanel::Kind{MarkPanel::Kind::Is::tip, true}));
}

// A floating tip near the screen's top stands below the word, pointing up; lower down it
// stands above, pointing down.
TEST(MarkPanelWindow, FloatingTipPrefersAboveTheWord) {
    PanelRig rig;
    InlineFinding f = finding(FindingKind::spelling, "", {"the"});
    rig.panel.show(f, "teh", MarkPanel::Kind::tip(), Rect{300, 500, 40, 18}, rig.actions());
    ASSERT_TRUE(rig.panel.isShowing());
    EXPECT_TRUE(rig.panel.placement().above);
    EXPECT_FALSE(rig.root()->property("view").toMap()["pointsUp"].toBool());
    // The window is larger than the bubble, so bottomRoom is taken off to get the bubble's lower
    // end. It has to end at the word's top, 500, with less than one unit to spare for rounding.
    EXPECT_LT(rig.panel.window()->y() + rig.panel.window()->height() - MarkPanel::bottomRoom, 500 + 1);

    // The available area may start below 0 where a bar takes the top of the screen, so "near the
    // top" is counted from there; with no screen it is counted from 0.
    QScreen* screen = QGuiApplication::primaryScreen();
    double top = screen ? screen->availableGeometry().top() : 0;
    // Only 4 units are free above this word, too few for a tip, so it has to go below.
    rig.panel.show(f, "teh", MarkPanel::Kind::tip(), Rect{300, top + 4, 40, 18}, rig.actions());
    ASSERT_TRUE(rig.panel.isShowing());
    EXPECT_FALSE(rig.panel.placement().above);
    EXPECT_TRUE(rig.root()->property("view").toMap()["pointsUp"].toBool());
    // The bubble's own top, topRoom below the window's, may not cover the word, which ends at top
    // + 4 + 18 = top + 22.
    EXPECT_GE(rig.panel.window()->y() + MarkPanel::topRoom, top + 4 + 18);
}

// Where no compositor blends (the offscreen platform has none), the card's and the tip's windows
// are cut to their rounded faces, the tip's with its arrow: the shadow's margins and the rounded
// corners are out, so no black rectangle stands around them; the face itself is in.
TEST(MarkPanelWindow, WithoutACompositorTheWindowIsCutToTheCard) {
    PanelRig rig;
    // The cut is expected only where nothing blends, so with a compositor the checks below would
    // test the wrong thing; the test stops here instead.
    ASSERT_FALSE(SuggestionPanel::composited());
    struct Case {
        const char* where;
        QPointF point;  // from the face's top left (a negative x or y: from its right or bottom)
        bool inside;
    };
    // A failed ASSERT returns from this lambda only, so the test goes on to the next panel.
    auto check = [&](const char* what, const QString& faceName, const std::vector<Case>& cases) {
        ASSERT_TRUE(rig.panel.isShowing()) << what;
        const QRegion mask = rig.panel.window()->mask();
        // Qt treats an empty mask as no mask at all, so this must be ruled out first: an empty
        // region contains no point, and the checks for points outside would pass on an uncut
        // window.
        ASSERT_FALSE(mask.isEmpty()) << what << ": the window is not cut";
        QQuickItem* face = named(rig.root(), faceName);
        ASSERT_TRUE(face) << what;
        // The mask is in the window's coordinates, so the face is mapped to the root item before
        // points are compared with it.
        QRectF box = face->mapRectToItem(rig.root(), QRectF(0, 0, face->width(), face->height()));
        for (const Case& c : cases) {
            // With {1, 1} the point is one unit in from the left and the top; with {-2, -2} it is
            // two units in from the right and the bottom. Zero counts from the left or top.
            QPointF at(c.point.x() < 0 ? box.right() + c.point.x() : box.left() + c.point.x(),
                       c.point.y() < 0 ? box.bottom() + c.point.y() : box.top() + c.point.y());
            EXPECT_EQ(mask.contains(at.toPoint()), c.inside) << what << ": " << c.where;
        }
        // Four units from the window's left edge, halfway down the face, lies in the margin beside
        // it and not near a rounded corner.
        EXPECT_FALSE(mask.contains(QPoint(4, int(box.center().y())))) << what << ": the shadow's margin";
    };
    // The corner and edge points are both 1 unit from the left side: out at the corner but in at
    // 20 down. So the cut follows the rounding and has not merely shrunk the whole face.
    const std::vector<Case> corners = {
        {"the top left corner", {1, 1}, false},
        {"the bottom right corner", {-2, -2}, false},
        {"the left edge halfway down", {1, 20}, true},
        {"well inside", {40, 16}, true},
    };
    rig.panel.show(finding(FindingKind::spelling, "", {"the"}), "teh", MarkPanel::Kind::card(true), word, rig.actions());
    check("card", "cardFace", corners);

    InlineFinding f = finding(FindingKind::spelling, "", {"the"});
    // Low enough on the screen for the tip to stand above the word, with its arrow at the bottom.
    rig.panel.show(f, "teh", MarkPanel::Kind::tip(), Rect{300, 500, 40, 18}, rig.actions());
    check("tip", "tipBubble", corners);
    QQuickItem* arrow = named(rig.root(), "arrow");
    ASSERT_TRUE(arrow);
    // Together with the centre this gives a point midway between the arrow's middle and its bottom
    // right corner: for an arrow 12 by 12, the point (9, 9) of the item. Mapping takes the item's
    // rotation into account, and staying short of the corner keeps rounding from deciding the
    // result.
    QPointF tipOfArrow = arrow->mapToItem(rig.root(), QPointF(arrow->width(), arrow->height()));
    QPointF towards = arrow->mapToItem(rig.root(), QPointF(arrow->width() / 2, arrow->height() / 2));
    EXPECT_TRUE(rig.panel.window()->mask().contains(((tipOfArrow + towards) / 2).toPoint())) << "the arrow is in";

    FixNote note;
    note.original = "teh";
    note.fixed = "the";
    MarkPanel::FixedActions fixed;
    fixed.putBack = [] {};
    fixed.keep = [] {};
    fixed.close = [] {};
    rig.panel.showFixed(note, word, fixed);
    check("fixed card", "cardFace", corners);
}

// The sample beside a card's kind label is the kind's own mark for a 9 pt font: grammar's dashes,
// every other kind's swipe, in the colour the kind's marks have in fields; a fix's card shows a
// copper swipe. The tip's mascot is the pleased one.
TEST(MarkPanelWindow, KindLabelShowsTheKindsOwnMark) {
    PanelRig rig;
    // The expected colours are resolved below for one fixed look, so the kit's look is set before
    // anything is shown.
    kittest::useLook(0);
    kittest::Messages messages;
    using Palette::Name;
    QColor copper = Palette::colour(Name::copper).resolve(Palette::lookFor(false, false));
    // Spelling, grammar and a fix share this slightly transparent copper, while the other kinds
    // keep the palette's own alpha. The comparison by rgba() includes alpha, here 235 of 255.
    copper.setAlphaF(0.92f);
    auto palette = [](Name n) { return Palette::colour(n).resolve(Palette::lookFor(false, false)); };
    struct Case {
        FindingKind kind;
        // Also the middle of the reference picture's file name: "passive" stands for
        // mark-sample-passive.png.
        const char* picture;
        bool dashed;
        QColor colour;
    };
    // Spelling and grammar have the same colour, so the dashes alone tell them apart.
    const Case cases[] = {
        {FindingKind::spelling, "spelling", false, copper},
        {FindingKind::grammar, "grammar", true, copper},
        {FindingKind::punctuation, "punctuation", false, palette(Name::markPunctuation)},
        {FindingKind::repetition, "repetition", false, palette(Name::markRepetition)},
        {FindingKind::passiveVoice, "passive", false, palette(Name::markPassive)},
        {FindingKind::cliche, "cliche", false, palette(Name::markCliche)},
        {FindingKind::inclusive, "inclusive", false, palette(Name::markInclusive)},
        {FindingKind::custom, "custom", false, palette(Name::markCustom)},
    };
    const QString dir = QString::fromStdString(test::sourceDir()) + "/tests/marks/reference/";
    // The card's only pencil stroke item.
    auto sampleIn = [&]() -> QQuickItem* {
        QQuickItem* face = rig.root() ? ::named(rig.root(), "cardFace") : nullptr;
        // Found by type, so a second pencil stroke item added to the card could be returned in
        // place of the sample.
        return face ? face->findChild<PencilStrokes*>() : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        rig.panel.show(finding(c.kind, "A note.", {}), "word", MarkPanel::Kind::card(false), word, rig.actions());
        ASSERT_TRUE(rig.panel.isShowing());
        kittest::settle();
        QQuickItem* sample = sampleIn();
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->property("dashed").toBool(), c.dashed);
        EXPECT_EQ(sample->property("color").value<QColor>().rgba(), c.colour.rgba());
        EXPECT_DOUBLE_EQ(sample->property("pointSize").toDouble(), 9);
        // From x 2.5 to 14.5; the centre line 0.6 under the box's foot: across the middle.
        const QVariantList boxes = sample->property("boxes").toList();
        ASSERT_EQ(boxes.size(), 1);
        // The box runs from 2.5 to 2.5 + 12 = 14.5 and its foot is at 6.4, which puts the line at
        // 6.4 + 0.6 = 7.
        EXPECT_EQ(boxes.front().toRectF(), QRectF(2.5, 0, 12, 6.4));
        // The label and its sample, as drawn.
        const QRectF row = sample->parentItem()->mapRectToScene(
            QRectF(-4, -4, sample->parentItem()->width() + 8, sample->parentItem()->height() + 8));
        // The row is cropped with 4 units of room on every side, and toAlignedRect rounds
        // outwards, so strokes that reach past the items are not clipped from the picture.
        const QImage shot = rig.panel.window()->grabWindow().copy(row.toAlignedRect());
        EXPECT_TRUE(moxel::testing::looksAsReviewed(shot, dir + "mark-sample-" + c.picture + ".png"));
    }

    MarkPanel::FixedActions fixed;
    fixed.putBack = [] {};
    fixed.keep = [] {};
    rig.panel.showFixed({9, "teh", "the", ""}, word, fixed);
    kittest::settle();
    QQuickItem* sample = sampleIn();
    ASSERT_TRUE(sample);
    EXPECT_FALSE(sample->property("dashed").toBool()) << "a fix's card: a swipe";
    EXPECT_EQ(sample->property("color").value<QColor>().rgba(), copper.rgba());

    rig.panel.show(finding(FindingKind::grammar, "Two verbs.", {"is"}), "is are", MarkPanel::Kind::tip(), word,
                   rig.actions());
    kittest::settle();
    QQuickItem* mascot = rig.root() ? ::named(rig.root(), "tipMascot") : nullptr;
    ASSERT_TRUE(mascot);
    EXPECT_EQ(mascot->property("mood").toString(), "done");

    std::string warnings;
    for (const QString& m : messages.all())
        if (!m.startsWith(QStringLiteral("This plugin does not support"))) warnings += m.toStdString() + "\n";
    EXPECT_EQ(warnings, "");
}

// A word too long for a line of the card breaks where the line ends: the whole sentence is laid
// out within the card's width, nothing elided, and the window is tall enough for all of it. A
// chip of such a word ends in an ellipsis at the card's edge instead of running past it.
TEST(MarkPanelWindow, LongWordsWrapWithinTheCard) {
    PanelRig rig;
    // Fifty letters without a space, so wrapping at spaces alone could not keep it within a line.
    const std::string longWord = "Ourteammeetingmovedtothursdayafternoonbecauseofthe";
    const std::string message = "\u2018" + longWord + "\u2019 isn\u2019t in your dictionary.";
    MarkPanel::FixedActions fixed;
    fixed.putBack = [] {};
    fixed.keep = [] {};
    struct Case {
        const char* what;
        // The shows take different arguments, so each row holds its own call. The closures refer
        // to the locals above, which outlive the loop.
        std::function<void()> show;
        const char* text;  // the sentence's item
    } cases[] = {
        {"a finding's card",
         [&] { rig.panel.show(finding(FindingKind::spelling, message, {}), longWord, MarkPanel::Kind::card(false), word, rig.actions()); },
         "reason"},
        {"a finding's card with a long suggestion",
         [&] {
             // The long word is the second fix: the sentence asks about "the", and chip1 is the
             // one that has to be shortened.
             rig.panel.show(finding(FindingKind::spelling, message, {"the", longWord}), longWord, MarkPanel::Kind::card(false), word,
                            rig.actions());
         },
         "reason"},
        {"a finding's tip",
         [&] { rig.panel.show(finding(FindingKind::spelling, message, {}), longWord, MarkPanel::Kind::tip(), word, rig.actions()); },
         "tipSentence"},
        {"a fix's card", [&] { rig.panel.showFixed({9, longWord, "the", ""}, word, fixed); }, "reason"},
    };
    for (const Case& c : cases) {
        c.show();
        kittest::settle();
        ASSERT_TRUE(rig.root()) << c.what;
        auto* text = qobject_cast<QQuickItem*>(named(rig.root(), c.text));
        ASSERT_TRUE(text) << c.what;
        EXPECT_FALSE(text->property("truncated").toBool()) << c.what;
        // Without this, a sentence that never needed to wrap would pass the width checks below and
        // prove nothing.
        EXPECT_GE(text->property("lineCount").toInt(), 2) << c.what;
        // contentWidth is the width of the text as laid out, which can exceed the item's own; the
        // half unit allows for rounding.
        EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << c.what << ": a line runs past the card";
        // Measured by contentHeight, since text may be laid out taller than its item, and that
        // overflow is what the window would cut.
        const QRectF laid = text->mapRectToItem(rig.root(), QRectF(0, 0, text->width(), text->property("contentHeight").toReal()));
        // In a window 200 high, the last line may reach 160.5 at most.
        EXPECT_LE(laid.bottom(), rig.panel.window()->height() - 40 + 0.5) << c.what << ": the window cuts the sentence";
        EXPECT_LE(laid.right(), rig.panel.window()->width() - 30 + 0.5) << c.what;
        // Ends at the first number without a chip, so the numbering must have no gaps or later
        // chips go unchecked. Rows without fixes have no chips of this kind and pass through.
        for (int i = 0; QQuickItem* chip = named(rig.root(), "chip" + QString::number(i)); ++i) {
            const QRectF at = chip->mapRectToItem(rig.root(), QRectF(0, 0, chip->width(), chip->height()));
            // The chip must stop 14 units short of the limit set for the sentence, 44 from the
            // window's right edge in all.
            EXPECT_LE(at.right(), rig.panel.window()->width() - 30 - 14 + 0.5) << c.what << ": chip " << i << " runs past the card";
            // Only children with an "elide" property are texts to measure; others, such as a
            // background, lack it and are passed over. The text is measured as laid out, because
            // an item can be narrow while its text runs on.
            for (QQuickItem* part : chip->childItems())
                if (part->property("elide").isValid())
                    EXPECT_LE(part->mapRectToItem(rig.root(), QRectF(0, 0, part->property("contentWidth").toReal(), 1)).right(),
                              at.right() + 0.5)
                        << c.what << ": chip " << i << "'s text";
        }
    }
}

// How the card of a clicked mark, a tip pointing up at its word and a fix's card look.
TEST(MarkPanelWindow, LooksAsReviewed) {
    PanelRig rig;
    const QString dir = QString::fromStdString(test::sourceDir()) + "/tests/marks/reference/";
    MarkPanel::MarkActions actions = rig.actions();
    // A clicked card with three fixes and an add action, so the picture includes the chips, both
    // links and the key hints.
    rig.panel.show(finding(FindingKind::spelling, "Not in the dictionary.", {"the", "ten", "tea"}), "teh",
                   MarkPanel::Kind::card(true), word, actions);
    // The picture is taken only after the window has settled; grabbing earlier could catch it
    // before its layout is done.
    kittest::settle();
    EXPECT_TRUE(moxel::testing::looksAsReviewed(rig.panel.window()->grabWindow(), dir + "mark-card.png"));

    rig.panel.show(finding(FindingKind::spelling, "Not in the dictionary.", {"the"}), "teh", MarkPanel::Kind::tip(),
                   Rect{300, 4, 40, 18}, actions);
    kittest::settle();
    EXPECT_TRUE(moxel::testing::looksAsReviewed(rig.panel.window()->grabWindow(), dir + "mark-tip.png"));

    MarkPanel::FixedActions fixed;
    fixed.putBack = [] {};
    fixed.keep = [] {};
    // Set here, unlike in the other tests of a fix's card, so that the picture also has the "Add
    // to words" link.
    fixed.add = [] {};
    rig.panel.showFixed({9, "teh", "the", ""}, word, fixed);
    kittest::settle();
    EXPECT_TRUE(moxel::testing::looksAsReviewed(rig.panel.window()->grabWindow(), dir + "fixed-card.png"));
}
