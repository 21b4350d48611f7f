// Every card at the caret on a desktop with a window manager and no compositor, over a plain
// backdrop, as the screen shows it: around each card's face the backdrop (the window is cut to
// the face, no black box of shadow room, no black corners), and each side's outermost pixels are
// the face's own colour (no thin dark frame of a translucent hairline), in the light and the dark
// look. A picture of each card is written into the test's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>

#include "CaretMenu/ListMenuPanel.h"
#include "Design/Palette.h"
#include "FillCard/FillPanel.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/NotesList.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Platform/Clock.h"
#include "Platform/MemoryPreferences.h"
#include "Scheduling/DelayedWork.h"
#include "Screen/Screens.h"
#include "SelectionMenu/ActionMenuPanel.h"
#include "Suggestion/GuessTip.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

// The application is made on the first call and kept for the whole process. QGuiApplication holds
// on to argc and argv by reference, so both are static and outlive this call.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test_overlay_cards";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        // The platform plugin is chosen while the application is constructed, so the variable has
        // to be set before that.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// Runs the event loop until `check` holds. Each failed round handles events for up to 20 ms and
// then sleeps 20 ms, so the default 250 rounds last at least 5 seconds. Events are handled before
// each check, so the windows keep painting while a test waits.
template <typename Check>
bool eventually(Check check, int tries = 250) {
    for (int i = 0; i < tries; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

const QColor backdropColour(40, 120, 200);

// A plain window over the whole screen, under the cards.
class Backdrop : public QRasterWindow {
protected:
    // The unnamed painter lives to the end of the statement, so painting has ended before the
    // handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), backdropColour); }
};

// The largest difference in one channel, with alpha left out: (40, 120, 200) against (45, 118,
// 200) gives 5. The limits of 8 and 40 used below are on this scale.
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Window 0 stands for the whole screen, so the picture holds what is really visible there, other
// windows included, and not one window's own drawing. That is what lets the tests see the backdrop
// beside a card.
QImage screenArea(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A card shown at the caret: its window, and its face (window coordinates) with the colour
// the face is filled with.
struct Shown {
    // Borrowed from the card's owner in Cards, so it is valid while that Cards lives. A default
    // Shown leaves it null, which is how a case reports that its card did not open.
    SuggestionPanel* window = nullptr;
    QRectF face;
    Palette::Name fill = Palette::Name::raisedSolid;
    // Where along the top and bottom sides to look (a fraction of the width): off a tip's arrow.
    double across = 0.5;
    // The face is the whole window, which must come to hold all the view lays out (its text
    // wrapped): its lowest line is not cut.
    bool wholeWindow = false;
};

// The cards, each made and shown at the caret by its own owner.
struct Cards {
    // Declared ahead of `later`, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ClockDelayedWork> later = std::make_shared<ClockDelayedWork>(clock);
    // FillPanel is handed a plain pointer to these screens. They stand before the cards because
    // members are destroyed in reverse order, so the cards go first.
    std::shared_ptr<FixedScreens> screens;
    test::PinnedMoment pinned;
    std::unique_ptr<FillPanel> fill;
    std::unique_ptr<ListMenuPanel> list;
    std::unique_ptr<ActionMenuPanel> actions;
    std::unique_ptr<GuessTip> tip;
    std::unique_ptr<PhrasebookCard> phrasebook;
    std::unique_ptr<MarkPanel> mark;
    std::unique_ptr<NotesList> notes;

    // Reads the primary screen, so app() must have run. The one screen listed has the real
    // screen's full geometry for both of its rectangles.
    Cards() {
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        const Rect whole{double(s.x()), double(s.y()), double(s.width()), double(s.height())};
        screens = std::make_shared<FixedScreens>(std::vector<ScreenInfo>{{whole, whole, 1}});
    }
};

const Rect caret{300, 200, 2, 18};

// The face left in a window once its margins are taken off: a 300 x 200 window with side 30, top
// 12 and bottom 40 gives a face of 240 x 148 at (30, 12).
QRectF inset(const QSize& window, double side, double top, double bottom) {
    return QRectF(side, top, window.width() - 2 * side, window.height() - top - bottom);
}

std::vector<SlashEntry> entries(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<SlashEntry> out;
    for (const auto& [name, title] : rows) {
        SlashEntry e;
        e.name = name;
        e.title = title;
        out.push_back(e);
    }
    return out;
}

// The panel is stored in `c` so that it outlives this call. The window's size is read after
// open(), and the face is worked out from it with the panel's own margins.
Shown showList(Cards& c, const ListLook& look, const std::vector<SlashEntry>& rows) {
    c.list = std::make_unique<ListMenuPanel>(c.clock);
    if (!c.list->open(rows, 0, look, caret, rows)) return {};
    SuggestionPanel* w = c.list->window();
    return {w, inset(w->size(), ListMenuPanel::marginSide, ListMenuPanel::marginTop, ListMenuPanel::marginBottom)};
}

// The face drawn by the item of `name` in the window's view; a square of `arrow` turned into a
// diamond sticks out of it, and the top and bottom are looked at across from it.
Shown faceOf(SuggestionPanel* w, const QString& name, const QString& arrow = {}) {
    // A missing window, view or face item all end in an empty Shown, which fails the case on its
    // null window instead of crashing here.
    QQuickItem* root = w ? w->rootObject() : nullptr;
    auto* face = root ? root->findChild<QQuickItem*>(name) : nullptr;
    if (!face) return {};
    // The item's rectangle is in its own coordinates; mapping it to the root gives the window
    // coordinates that Shown needs.
    Shown shown{w, face->mapRectToItem(root, QRectF(0, 0, face->width(), face->height()))};
    // An arrow in the left half moves the look to 0.8 of the width, one in the right half to 0.2.
    // On a face from 0 to 200 with the arrow at 50, the top and bottom are examined at 160.
    // Without a visible arrow the middle is kept.
    if (auto* tip = arrow.isEmpty() ? nullptr : root->findChild<QQuickItem*>(arrow); tip && tip->isVisible())
        shown.across = tip->mapToItem(root, QPointF()).x() < shown.face.center().x() ? 0.8 : 0.2;
    return shown;
}

InlineFinding misspelt() {
    return InlineFinding::make(InlineFinding::Kind::spelling, 4, 7, "Not in the dictionary.", {"the", "ten"}, std::nullopt, false, true,
                               std::nullopt);
}

// `card` names the case in failure messages and in its picture's file name. `show` builds the card
// inside the Cards it is given, so the card stays up after the function returns.
struct Case {
    const char* card;
    std::function<Shown(Cards&)> show;
};

// Only the functions are stored here. They run from everyCard, when the application and the
// backdrop already exist, and each run makes its card anew.
const Case cases[] = {
    {"the fill card",
     [](Cards& c) -> Shown {
         c.fill = std::make_unique<FillPanel>(c.screens.get());
         auto session = FillSession::make(Snippet::parse("Hi ${1:there}, see you ${2:Friday}.", {}, test::sampleMoment()),
                                          {}, {}, true, FillOrigin("t", {}, {}, std::nullopt));
         // The session is tested first because it is dereferenced to show the card.
         if (!session || !c.fill->show(*session, ";hi", std::string("Hello"), caret)) return {};
         SuggestionPanel* w = c.fill->window();
         const double m = FillPanel::surfaceMargin;
         return {w, inset(w->size(), m, m, m)};
     }},
    {"the slash card",
     [](Cards& c) {
         return showList(c, ListLook{}, entries({{"shorter", "Make it shorter"}, {"translate", "Translate the text"}}));
     }},
    {"the offer card",
     [](Cards& c) {
         ListLook look;
         look.kind = ListKind::templates;
         look.sigil = ";";
         look.hint.verb = "insert";
         return showList(c, look, entries({{"hi", "Hi there, welcome aboard!"}, {"thx", "Thanks for the call"}}));
     }},
    {"the emoji card",
     [](Cards& c) {
         ListLook look;
         look.kind = ListKind::emoji;
         look.sigil = ":";
         auto rows = entries({{"smile", "\U0001F604 smile"}, {"heart", "\u2764\uFE0F heart"}});
         // The title carries the emoji and its word, while the text to insert is the emoji alone.
         rows[0].insert = "\U0001F604";
         rows[1].insert = "\u2764\uFE0F";
         return showList(c, look, rows);
     }},
    {"the action menu",
     [](Cards& c) -> Shown {
         c.actions = std::make_unique<ActionMenuPanel>();
         ActionCard card;
         for (const char* title : {"Shorter", "Friendlier", "Fix spelling"}) {
             ActionMenu::Row r;
             r.label = ActionMenu::slug(title);
             r.title = title;
             r.aside = title;
             card.rows.push_back(r);
         }
         card.scope = "on 3 words";
         if (!c.actions->show(card, Rect{300, 200, 80, 18})) return {};
         SuggestionPanel* w = c.actions->window();
         // Side, top and bottom room written as plain numbers, so they have to follow the menu's
         // layout: if its margins change and these do not, the walks start from the wrong edges.
         return {w, inset(w->size(), 30, 12, 40)};
     }},
    {"the guess tip",
     [](Cards& c) -> Shown {
         GuessTip::resetTakenForTests();
         c.tip = std::make_unique<GuessTip>(std::make_shared<MemoryPreferences>());
         c.tip->setKeys("Tab", "Return");
         c.tip->setInFirstWeek(true);
         if (!c.tip->show(caret, *c.screens)) return {};
         SuggestionPanel* w = c.tip->panel();
         auto* content = w->rootObject() ? w->rootObject()->findChild<QQuickItem*>("tipContent") : nullptr;
         if (!content) return {};
         const QRectF face = content->mapRectToItem(w->rootObject(), QRectF(0, 0, content->width(), content->height()));
         // The arrow's position is compared with half the face's width, so the top and bottom are
         // examined in the half away from it.
         return {w, face, Palette::Name::raisedSolid, c.tip->arrowX() < face.width() / 2 ? 0.8 : 0.2};
     }},
    {"the phrasebook card",
     [](Cards& c) -> Shown {
         c.phrasebook = std::make_unique<PhrasebookCard>(PhrasebookCard::Dependencies{c.later, c.clock, c.screens, nullptr});
         ExtensionPackage book;
         book.name = "Law";
         book.description = "Words of law";
         book.terms = std::vector<std::string>{"tort", "lien", "clause"};
         if (!c.phrasebook->show(PhrasebookCard::content(book, true), caret)) return {};
         SuggestionPanel* w = c.phrasebook->window();
         // This rectangle is provisional: the last value makes everyCard wait until the window
         // holds the whole view, then take the face from its size again. The face is also filled
         // with another palette colour than the default one.
         return {w, QRectF(QPointF(), QSizeF(w->size())), Palette::Name::control, 0.5, true};
     }},
    {"the spelling card",
     [](Cards& c) {
         // The suite's setup registers the Kit types alone, so each case with a view from this
         // module registers its types before making the panel.
         markcanvas::registerTypes();
         c.mark = std::make_unique<MarkPanel>();
         // show() is not asked for a result here; isShowing() decides afterwards whether there is
         // a window to examine.
         c.mark->show(misspelt(), "teh", MarkPanel::Kind::card(false), Rect{300, 200, 40, 18}, {});
         return c.mark->isShowing() ? faceOf(c.mark->window(), "cardFace") : Shown{};
     }},
    {"the spelling tip",
     [](Cards& c) {
         markcanvas::registerTypes();
         c.mark = std::make_unique<MarkPanel>();
         c.mark->show(misspelt(), "teh", MarkPanel::Kind::tip(), Rect{300, 200, 40, 18}, {});
         return c.mark->isShowing() ? faceOf(c.mark->window(), "tipBubble", "arrow") : Shown{};
     }},
    {"the notes list",
     [](Cards& c) -> Shown {
         markcanvas::registerTypes();
         c.notes = std::make_unique<NotesList>();
         using Row = NotesList::NoteRow;
         std::vector<Row> rows{{"r0", Row::Kind::spelling, "teh", "Fix"}, {"r1", Row::Kind::spelling, "adn", "Fix"}};
         if (!c.notes->open(rows, caret)) return {};
         SuggestionPanel* w = c.notes->window();
         return {w, inset(w->size(), NotesList::sideRoom, NotesList::topRoom, NotesList::bottomRoom)};
     }},
};

class CaretCardsWithoutACompositor : public ::testing::Test {
protected:
    // The order matters: windows need the application, and the types must be known before a card's
    // view loads. The backdrop is shown once, ahead of the cards of both tests.
    static void SetUpTestSuite() {
        app();
        Kit::registerTypes();
        backdrop = new Backdrop;
        // Bypassing the window manager keeps it from framing or placing the backdrop, which has to
        // cover the exact screen geometry, and refusing focus leaves the keyboard alone.
        backdrop->setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop->show();
    }
    static void TearDownTestSuite() {
        delete backdrop;
        backdrop = nullptr;
    }
    void everyCard(bool dark);
    static inline Backdrop* backdrop = nullptr;
};

// Walks from `from` (outside the face) by `step` until the first pixel that is not the backdrop:
// the backdrop must come first, then the card's own colour.
void lookAcross(const QImage& shot, QPoint from, QPoint step, int steps, QColor face, const std::string& where) {
    QPoint at = from;
    // The start must lie in the picture, since there is no pixel to read outside it. This ends
    // only the current walk; the other sides are still examined.
    ASSERT_TRUE(QRect(QPoint(), shot.size()).contains(at)) << where;
    EXPECT_LE(distance(shot.pixelColor(at), backdropColour), 8)
        << where << ": outside the face the screen shows " << shot.pixelColor(at).name().toStdString()
        << ", not the backdrop (the window is not cut to the card)";
    // With 12 steps from 6 pixels outside, a left edge at 38 is searched from x = 32 to 43, so a
    // face a few pixels off its computed place is still found. Only the first pixel that differs
    // from the backdrop is judged, with a wider limit of 40 that leaves room for a smoothed edge.
    for (int i = 0; i < steps; ++i, at += step) {
        if (distance(shot.pixelColor(at), backdropColour) <= 8) continue;
        EXPECT_LE(distance(shot.pixelColor(at), face), 40)
            << where << ": the card's outermost pixel at " << at.x() << "," << at.y() << " is "
            << shot.pixelColor(at).name().toStdString() << ", not its face " << face.name().toStdString()
            << " (a dark frame)";
        return;
    }
    // Reached when the whole walk saw nothing but backdrop, so a card that is absent or far from
    // its expected edge fails too.
    ADD_FAILURE() << where << ": no card found";
}

// Sets the look, then shows, photographs and examines the cards one after another. A failed ASSERT
// in this body leaves the function, so the remaining cards of that look are not tried, while a
// failed EXPECT lets the rest go on.
void CaretCardsWithoutACompositor::everyCard(bool dark) {
    ASSERT_FALSE(SuggestionPanel::composited()) << "a compositor runs";
    // As the program's desktop watcher reports it.
    DesktopLook desktop;
    desktop.compositing = false;
    KitAppearance::shared().setDesktop(desktop);
    // The appearance is shared by the whole process and keeps its choice, so each run sets its own
    // and the two tests can go in either order.
    KitAppearance::shared().setChoice(dark ? 2 : 1);
    ASSERT_TRUE(KitAppearance::shared().opaque());
    const QColor backdropShown = backdropColour;
    // One pixel near the screen's corner tells that the backdrop has been painted. Without this
    // wait, a card could be compared with whatever was on the screen before.
    ASSERT_TRUE(eventually([&] {
        return distance(screenArea(QRect(5, 5, 1, 1)).pixelColor(0, 0), backdropShown) <= 8;
    })) << "the backdrop never showed";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // Made afresh for each case and destroyed at the end of the round, so one card's owner is
        // gone before the next card is made.
        Cards cards;
        const Shown shown = c.show(cards);
        ASSERT_TRUE(shown.window) << "the card did not show";
        SuggestionPanel* w = shown.window;
        ASSERT_TRUE(eventually([&] { return w->isVisible() && w->isExposed(); })) << "the card's window never showed";
        const QColor face = Palette::colour(shown.fill).resolve(Palette::lookFor(dark, false));
        Shown laidOut = shown;
        if (shown.wholeWindow) {
            QQuickItem* root = w->rootObject();
            ASSERT_TRUE(root);
            // Looks at the visible items that have an object name, at any depth, and compares each
            // one's lower edge with the window's height. Half a pixel is allowed for rounding: in
            // a window 120 high, 120.4 fits and 121 does not. The view's own implicit height must
            // fit as well.
            const auto holdsAll = [&] {
                for (auto* item : root->findChildren<QQuickItem*>()) {
                    if (!item->isVisible() || item->objectName().isEmpty()) continue;
                    if (item->mapToItem(root, QPointF(0, item->height())).y() > w->height() + 0.5) return false;
                }
                return root->implicitHeight() <= w->height() + 0.5;
            };
            ASSERT_TRUE(eventually(holdsAll)) << "the window is " << w->height() << " high, the card it shows "
                                              << root->implicitHeight() << " (its lowest line is cut)";
            // The window may have grown during the wait, so the face measured when the card was
            // shown can be out of date.
            laidOut.face = QRectF(QPointF(), QSizeF(w->size()));
        }
        // The window and some of the screen around it, where only the backdrop may show.
        const int around = 8;
        // The strip around the window must be wider than `room` below: where the face fills the
        // window, the walks start 6 pixels outside it and still need pixels to read.
        const QRect onScreen = w->geometry().adjusted(-around, -around, around, around);
        // The picture begins 8 pixels left of and above the window, so a face at (30, 12) in the
        // window is at (38, 20) in the picture.
        const QRectF f = laidOut.face.translated(around, around);
        // Painted: the face's middle left of the content shows the face's colour.
        const QPoint inside(int(f.left()) + 4, int(f.center().y()));
        QImage shot;
        ASSERT_TRUE(eventually([&] {
            shot = screenArea(onScreen);
            return distance(shot.pixelColor(inside), face) <= 40;
        })) << "the card was never drawn: its face shows " << shot.pixelColor(inside).name().toStdString();
        // Taken once more after the face has appeared; the saved picture and all the checks below
        // use this same shot, so a failure can be looked up in the file.
        shot = screenArea(onScreen);
        const QString pictures = QDir::currentPath() + "/caret-cards";
        QDir().mkpath(pictures);
        // Gives names such as "the-fill-card-dark.png", so the two looks do not overwrite each
        // other's pictures.
        shot.save(pictures + "/" + QString(c.card).replace(' ', '-') + (dark ? "-dark" : "-light") + ".png");

        const int midY = int(f.center().y());
        // For a face from 38 that is 240 wide, 0.5 looks at x = 158 and 0.8 at x = 230.
        const int acrossX = int(f.left() + f.width() * shown.across);
        const int room = 6;
        // Beyond each side, then across it.
        lookAcross(shot, QPoint(int(f.left()) - room, midY), {1, 0}, 2 * room, face, "the left side");
        lookAcross(shot, QPoint(int(f.right()) + room, midY), {-1, 0}, 2 * room, face, "the right side");
        lookAcross(shot, QPoint(acrossX, int(f.top()) - room), {0, 1}, 2 * room, face, "the top side");
        lookAcross(shot, QPoint(acrossX, int(f.bottom()) + room), {0, -1}, 2 * room, face, "the bottom side");
        // A rounded corner's outer point shows the backdrop.
        const QPoint corner(int(f.left()) + 1, int(f.top()) + 1);
        EXPECT_LE(distance(shot.pixelColor(corner), backdropColour), 8)
            << "the top left corner shows " << shot.pixelColor(corner).name().toStdString() << ", not the backdrop";
    }
}

TEST_F(CaretCardsWithoutACompositor, InTheLightLook) { everyCard(false); }

TEST_F(CaretCardsWithoutACompositor, InTheDarkLook) { everyCard(true); }

}  // namespace
}  // namespace moxel
