// The template editor page in the real main window, offscreen: where the share popover hangs
// from the Share button and how it settles in, the Fields shelf coming and going, the field
// form's foot (the token cut in the middle, selectable, copied whole), and the symbols of badges
// made once and kept.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>

#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "Settings/AppSettings.h"
#include "Sharing/ShareTeam.h"
#include "Shell/MainWindow.h"
#include "Team/TeamService.h"
#include "TemplateEditor/BadgeTextObject.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "kit/SteppedTime.h"
#include "support/QtTestApp.h"
#include "templateswindow/TemplatesRig.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

const char* const popoverOwnID = "00000000-0000-4000-8000-0000000000a1";

// The Templates tab of the real main window, its editor open on the template given.
struct PopoverPage : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit PopoverPage(std::vector<Template> mine) : TabRig(std::move(mine)) {
        view.reset();  // the route table makes the tab's own
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
        window->routes()->model<TemplatesView>("templatesView")->openID(popoverOwnID);
        kittest::settle(10);
    }
    ~PopoverPage() { window.reset(); }
    TemplateEditorModel* editor() { return window->routes()->model<TemplateEditors>("templateEditors")->current(); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isVisible()) return false;
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(10);
        return true;
    }
    QRectF scene(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // The share popover's body (the popup's own item) in scene coordinates.
    QRectF popupBody() {
        for (QQuickItem* item = find("sharePopover"); item; item = item->parentItem())
            if (QString(item->metaObject()->className()).contains("PopupItem")) return scene(item);
        return {};
    }
};

// Says whose computer this is, for a company of that name (none: without a name).
class PopoverMember final : public TeamService {
public:
    explicit PopoverMember(std::optional<std::string> org) : org_(std::move(org)) {}
    std::optional<CompanyMembership> membership() const override { return CompanyMembership{"lid", org_, std::nullopt}; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }

private:
    std::optional<std::string> org_;
};

}  // namespace

// Without a company the share popover stands at the Share button's leading side, its arrow on
// its trailing edge pointing across at the button; on a company's computer (named or not) it
// hangs below the button, its arrow on its top edge pointing up at it. Either way it stays in the
// window and its content settles in with the move motion each time it opens.
TEST(EditorPopovers, TheSharePopoverHangsFromTheButtonByItsArrowAndSettlesIn) {
    struct Row {
        const char* name;
        std::optional<std::optional<std::string>> company;
        const char* edge;
    };
    const Row rows[] = {
        {"no company", std::nullopt, "leading"},
        {"a company without a name", std::optional<std::string>(), "bottom"},
        {"a named company", std::optional<std::string>("Acme"), "bottom"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kittest::Messages messages;
        PopoverPage rig({test::makeTemplate("hi", "Hello", popoverOwnID)});
        if (row.company) ShareTeam::attach(*rig.model, std::make_shared<PopoverMember>(*row.company));
        ASSERT_TRUE(rig.visible("editor-share"));
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(time == 0 ? "first opening" : "second opening");
            ASSERT_TRUE(rig.click("editor-share"));
            ASSERT_TRUE(rig.visible("sharePopover"));
            rig.quick->grabWindow();
            kittest::settle(5);
            ASSERT_NE(rig.find("share-popup-arrow"), nullptr);
            QQuickItem* settles = rig.find("share-settles");
            ASSERT_NE(settles, nullptr);
            EXPECT_EQ(settles->property("motion").toInt(), int(KitMotion::Move));

            const QRectF button = rig.scene(rig.find("editor-share"));
            const QRectF body = rig.popupBody();
            ASSERT_FALSE(body.isEmpty());
            const QRectF window(0, 0, rig.quick->width(), rig.quick->height());
            EXPECT_TRUE(window.contains(body)) << "the popover stays in the window";
            QObject* share = rig.find("template-editor")->findChild<QObject*>("share-popup");
            ASSERT_NE(share, nullptr);
            EXPECT_EQ(share->property("edge").toString(), row.edge);
            // The arrow's point, in the scene.
            const QPointF tip = QPointF(body.topLeft()) + share->property("arrowTip").toPointF();
            if (std::string(row.edge) == "bottom") {
                EXPECT_GT(body.top(), button.bottom()) << "below the button";
                EXPECT_NEAR(tip.y(), body.top() - 8, 0.5) << "the arrow stands on the top edge";
                EXPECT_GT(tip.y(), button.bottom()) << "its point just under the button";
                EXPECT_NEAR(tip.x(), button.center().x(), 1) << "pointing at the button's middle";
            } else {
                EXPECT_LT(body.right(), button.left()) << "at the button's leading side";
                EXPECT_NEAR(tip.x(), body.right() + 8, 0.5) << "the arrow stands on the trailing edge";
                EXPECT_LT(tip.x(), button.left()) << "its point just before the button";
                EXPECT_NEAR(tip.y(), button.center().y(), 1) << "pointing at the button's middle";
            }
            QMetaObject::invokeMethod(share, "close");
            kittest::settle(10);
            EXPECT_FALSE(rig.visible("sharePopover"));
        }
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// The Insert list hangs below its button, its arrow on its top edge pointing up at the button's
// middle, and stays so as it is opened again.
TEST(EditorPopovers, TheInsertListHangsBelowItsButtonByAnArrow) {
    kittest::Messages messages;
    PopoverPage rig({test::makeTemplate("hi", "Hello", popoverOwnID)});
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "first opening" : "second opening");
        ASSERT_TRUE(rig.click("editor-insert-button"));
        ASSERT_TRUE(rig.visible("field-insert"));
        rig.quick->grabWindow();
        kittest::settle(5);
        QQuickItem* arrow = rig.find("field-insert-arrow");
        ASSERT_NE(arrow, nullptr);
        QObject* popup = rig.find("template-editor")->findChild<QObject*>("field-insert-popup");
        ASSERT_NE(popup, nullptr);
        const QRectF button = rig.scene(rig.find("editor-insert-button"));
        QRectF body;
        for (QQuickItem* item = rig.find("field-insert"); item; item = item->parentItem())
            if (QString(item->metaObject()->className()).contains("PopupItem")) body = rig.scene(item);
        ASSERT_FALSE(body.isEmpty());
        const QPointF tip = QPointF(body.topLeft()) + arrow->property("tip").toPointF();
        EXPECT_GT(body.top(), button.bottom()) << "below the button";
        EXPECT_NEAR(tip.y(), body.top() - 8, 0.5) << "the arrow stands on the top edge";
        EXPECT_GT(tip.y(), button.bottom()) << "its point just under the button";
        EXPECT_NEAR(tip.x(), button.center().x(), 1) << "pointing at the button's middle";
        QMetaObject::invokeMethod(popup, "close");
        kittest::settle(10);
        EXPECT_FALSE(rig.visible("field-insert"));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The share popover's content grows in from 97 % while it fades in, on the move motion; at once
// under Reduce Motion.
TEST(EditorPopovers, TheSharePopoversContentSettlesOnTheMoveMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        PopoverPage rig({test::makeTemplate("hi", "Hello", popoverOwnID)});
        ASSERT_TRUE(rig.visible("editor-share"));
        const int half = int(KitMotion().seconds(KitMotion::Move) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;
        ASSERT_TRUE(rig.click("editor-share"));
        QQuickItem* settles = rig.find("share-settles");
        ASSERT_NE(settles, nullptr);
        QQuickItem* holder = settles->childItems().value(0);
        ASSERT_NE(holder, nullptr);
        time.step(half);
        if (reduced) {
            EXPECT_EQ(holder->opacity(), 1);
        } else {
            EXPECT_GT(holder->opacity(), 0);
            EXPECT_LT(holder->opacity(), 1);
        }
        time.step(half * 4);
        EXPECT_EQ(holder->opacity(), 1);
    }
    kittest::useLook(0, false);
}

// The Fields shelf comes in from the trailing edge while it fades in when its switch goes on,
// and goes out the same way (still drawn until it has gone), the page beside it making room and
// taking it back as it moves; at once under Reduce Motion.
TEST(EditorPopovers, TheFieldsShelfSlidesInAndOutFromTheTrailingEdge) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        kittest::Messages messages;
        PopoverPage rig({test::makeTemplate("hi", "Hello", popoverOwnID)});
        QQuickItem* page = rig.find("template-editor");
        ASSERT_NE(page, nullptr);
        page->setProperty("playsInTests", true);
        QQuickItem* shelf = rig.find("field-shelf");
        QQuickItem* frame = rig.find("editor-frame");
        ASSERT_NE(shelf, nullptr);
        ASSERT_NE(frame, nullptr);
        ASSERT_FALSE(shelf->isVisible());
        // The room the page leaves beside it.
        auto room = [&] { return frame->parentItem()->width() - frame->width(); };
        auto left = [&] { return shelf->mapToScene(QPointF(0, 0)).x(); };
        EXPECT_NEAR(room(), 0, 0.5);
        const int half = int(KitMotion().seconds(KitMotion::Appear) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;

        rig.editor()->setShelf(true);
        time.step(half);
        ASSERT_TRUE(shelf->isVisible());
        const double halfOpacity = shelf->opacity();
        const double halfLeft = left();
        const double halfRoom = room();
        time.step(half * 4);
        const double restLeft = left();
        EXPECT_EQ(shelf->opacity(), 1);
        EXPECT_NEAR(room(), shelf->width() + 20, 0.5);
        if (reduced) {
            EXPECT_EQ(halfOpacity, 1);
            EXPECT_NEAR(halfLeft, restLeft, 0.5);
        } else {
            EXPECT_GT(halfOpacity, 0);
            EXPECT_LT(halfOpacity, 1);
            EXPECT_GT(halfLeft, restLeft + 1) << "still on its way in from the trailing edge";
            EXPECT_GT(halfRoom, 0.5);
            EXPECT_LT(halfRoom, shelf->width() + 20 - 0.5);
        }

        ASSERT_TRUE(rig.click("field-shelf-close"));
        EXPECT_FALSE(rig.model->settings().templateFieldsShelf());
        time.step(half);
        if (reduced) {
            EXPECT_FALSE(shelf->isVisible());
        } else {
            ASSERT_TRUE(shelf->isVisible()) << "drawn while it goes";
            EXPECT_GT(shelf->opacity(), 0);
            EXPECT_LT(shelf->opacity(), 1);
            EXPECT_GT(left(), restLeft + 1) << "on its way out to the trailing edge";
        }
        time.step(half * 4);
        EXPECT_FALSE(shelf->isVisible());
        EXPECT_NEAR(room(), 0, 0.5);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
    kittest::useLook(0, false);
}

// The foot of a field's form shows the token cut in the middle when it is long; it can be
// selected, and a copy of a selection gives the token's own text, the cut-out middle with it
// when the selection runs over the cut.
TEST(EditorPopovers, TheFieldFormsFootIsCutInTheMiddleAndCopiesTheWholeToken) {
    const QString token = "${me.name|first|upper|check:Someone who writes to us every week}";
    kittest::Messages messages;
    PopoverPage rig({test::makeTemplate("hi", "Hello " + token.toStdString(), popoverOwnID)});
    QQuickItem* text = rig.find("badge-text");
    ASSERT_NE(text, nullptr);
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("field-form"));
    ASSERT_NE(rig.find("field-source"), nullptr);
    EXPECT_EQ(rig.find("field-source")->property("text").toString(), token) << "the token as it is written";
    QQuickItem* foot = rig.find("field-source-shown");
    ASSERT_NE(foot, nullptr);
    const QString shown = foot->property("text").toString();
    const int cut = shown.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0) << shown.toStdString();
    EXPECT_LT(shown.size(), token.size());
    EXPECT_TRUE(token.startsWith(shown.left(cut)));
    EXPECT_TRUE(token.endsWith(shown.mid(cut + 1)));

    struct Row {
        const char* name;
        int start;  // in the shown text; -1: its length
        int end;
        QString copied;
    };
    const int tailStart = int(token.size() - (shown.size() - cut - 1));
    const Row rows[] = {
        {"all of it", 0, -1, token},
        {"a piece before the cut", 0, 4, token.left(4)},
        {"a piece after the cut", cut + 1, -1, token.mid(tailStart)},
        {"the ellipsis alone", cut, cut + 1, token.mid(cut, tailStart - cut)},
        {"over the cut", cut - 2, cut + 3, token.mid(cut - 2, tailStart + 2 - (cut - 2))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText("before");
        foot->forceActiveFocus();
        ASSERT_TRUE(QMetaObject::invokeMethod(foot, "select", Q_ARG(int, row.start),
                                              Q_ARG(int, row.end < 0 ? int(shown.size()) : row.end)));
        QTest::keySequence(rig.quick, QKeySequence::Copy);
        kittest::settle(5);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), row.copied.toStdString());
    }
    EXPECT_TRUE(rig.visible("field-form")) << "copying leaves the form open";
    EXPECT_EQ(rig.editor()->text().toStdString(), "Hello " + token.toStdString()) << "and the token as it was";
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A badge's symbol is made once for its name, size and weight and kept: drawing the badge again
// makes none, another weight or size makes another, and a name the set lacks keeps nothing.
TEST(EditorPopovers, ABadgesSymbolIsMadeOnceAndKept) {
    kittest::kitApp();
    BadgeChip chip;
    chip.words = "Your name";
    chip.symbol = "person";
    const QTextCharFormat format = BadgeTextObject::format(chip, {}, false, "Your name");
    QImage canvas(200, 22, QImage::Format_ARGB32_Premultiplied);
    auto draw = [&] {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        BadgeTextObject::paint(&painter, QRectF(0, 0, BadgeTextObject::size(format).width(), 22), format);
    };
    draw();
    const int made = BadgeTextObject::symbolImagesMade();
    const QImage first = canvas.copy();
    for (int again = 0; again < 3; ++again) draw();
    EXPECT_EQ(BadgeTextObject::symbolImagesMade(), made) << "drawn again from the kept picture";
    EXPECT_EQ(canvas, first);
    BadgeTextObject::symbolImage("person", 12, 600);
    EXPECT_EQ(BadgeTextObject::symbolImagesMade(), made) << "the draw keeps the picture it made";

    // The symbol is drawn, in the words' colour: the badge's left part holds more than its fill.
    int inked = 0;
    for (int y = 4; y < 18; ++y)
        for (int x = 9; x < 21; ++x)
            if (canvas.pixelColor(x, y) != canvas.pixelColor(3, 11)) ++inked;
    EXPECT_GT(inked, 10);

    struct Row {
        const char* name;
        const char* symbol;
        double points;
        int weight;
        bool exists;
    };
    const Row rows[] = {
        {"the badges' own", "person", 12, 600, true},
        {"another weight", "person", 12, 400, true},
        {"another size", "person", 14, 600, true},
        {"a name the set lacks", "no.such.symbol", 12, 600, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto once = BadgeTextObject::symbolImage(row.symbol, row.points, row.weight);
        const int after = BadgeTextObject::symbolImagesMade();
        const auto twice = BadgeTextObject::symbolImage(row.symbol, row.points, row.weight);
        EXPECT_EQ(BadgeTextObject::symbolImagesMade(), after) << "asked again, nothing new is made";
        ASSERT_EQ(once.has_value(), row.exists);
        if (!row.exists) continue;
        EXPECT_EQ(once->cacheKey(), twice->cacheKey());
        EXPECT_EQ(once->size(), QSize(int(std::ceil(row.points)), int(std::ceil(row.points))));
    }
    EXPECT_NE(BadgeTextObject::symbolImage("person", 12, 400)->cacheKey(), BadgeTextObject::symbolImage("person", 12, 600)->cacheKey());
}
