// The template editor page in the real main window (its route table, app model and template
// store on disk), offscreen: a new template typed as a user would (syntax turning into badges
// drawn inline by Qt Quick's text renderer), stored half a second after the last key on the
// app model's clock; undo; Edit on an own template's page; a draft that cannot be stored kept
// when the page goes; qmllint; the page light and dark against reviewed pictures.
#include <functional>

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTest>
#include <QPainter>
#include <QImage>
#include <gtest/gtest.h>

#include "Design/Palette.h"
#include "Settings/AppSettings.h"
#include "Sharing/ShareTeam.h"
#include "Shell/MainWindow.h"
#include "Team/TeamService.h"
#include "Kit/KitMotion.h"
#include "TemplateEditor/BadgeTextObject.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "Templates/MeProfile.h"
#include "Templates/TemplateFields.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"
#include "templateswindow/TemplatesRig.h"
#include "support/SourceTree.h"
#include "kit/SteppedTime.h"
#include "Kit/KitAppearance.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

const char* const ownID = "00000000-0000-4000-8000-000000000001";

struct Page : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    explicit Page(std::vector<Template> mine = {}, std::shared_ptr<TeamService> team = nullptr,
                  const std::function<void(AppModelOptions&)>& tune = {})
        : TabRig(std::move(mine), std::nullopt, std::move(team), tune) {
        view.reset();  // the route table makes the tab's own
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
    }
    ~Page() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    TemplateEditors& editors() { return *window->routes()->model<TemplateEditors>("templateEditors"); }
    TemplateEditorModel* editor() { return editors().current(); }
    // An item of the main window, or of a window of its own (the list at the caret).
    QQuickItem* find(const QString& name) {
        if (!quick) return nullptr;
        if (QQuickItem* item = kittest::Scene::find(quick->contentItem(), name)) return item;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto other = qobject_cast<QQuickWindow*>(window); other && other != quick)
                if (QQuickItem* item = kittest::Scene::find(other->contentItem(), name)) return item;
        return nullptr;
    }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible() && item->window() && item->window()->isVisible();
    }
    bool click(const QString& name) {
        QQuickItem* item = find(name);
        if (!item || !item->isVisible() || !item->window()) return false;
        QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(10);
        return true;
    }
    // Types into the editor's text view as keys.
    void type(const QString& keys) {
        QQuickItem* text = find("badge-text");
        ASSERT_NE(text, nullptr);
        text->forceActiveFocus();
        for (QChar c : keys) QTest::keyClick(quick, c.toLatin1());
        kittest::settle(10);
    }
    // Types into whatever has the keyboard focus.
    void keys(const QString& text) {
        for (QChar c : text) QTest::keyClick(quick, c.toLatin1());
        kittest::settle(10);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(quick, key, modifiers);
        kittest::settle(10);
    }
    QString shown() {
        QQuickItem* text = find("badge-text");
        auto document = text ? text->property("textDocument").value<QQuickTextDocument*>() : nullptr;
        return document ? document->textDocument()->toRawText() : QString();
    }
    std::optional<Template> stored(const std::string& id) {
        for (const auto& t : store().mine().templates)
            if (t.id == id) return t;
        return std::nullopt;
    }
    // Closes the popup that shows the item `name`.
    void closePopupOf(const QString& name) {
        for (QQuickItem* item = find(name); item; item = item->parentItem())
            if (QString(item->metaObject()->className()).contains("PopupItem")) {
                QMetaObject::invokeMethod(item->parent(), "close");
                break;
            }
        kittest::settle(10);
    }
    // Polishes and draws the scene, as a window on screen would.
    void draw() {
        if (quick) quick->grabWindow();
        kittest::settle(5);
    }
    // Presses on the middle of `from`, moves the pointer in small steps to a point of the text
    // and lets go there, as a hand would drag it; `during` looks at the scene on the way.
    void drag(QQuickItem* from, QPointF textPoint, const std::function<void()>& during = {}) {
        ASSERT_NE(from, nullptr);
        QQuickItem* text = find("badge-text");
        ASSERT_NE(text, nullptr);
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, from->height() / 2)).toPoint();
        const QPoint end = text->mapToScene(textPoint).toPoint();
        QTest::mousePress(quick, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(quick, start + (end - start) * step / 12);
            kittest::settle(2);
        }
        if (during) during();
        QTest::mouseRelease(quick, Qt::LeftButton, Qt::NoModifier, end);
        kittest::settle(10);
    }
    // Half a second on the app model's continuous clock, then the editor's timer.
    void pause(double seconds = 0.5) {
        fakes.continuous->advance(duration(seconds));
        if (editor()) editor()->fireDue();
        kittest::settle(10);
    }
};

// A company's team service that says whose computer this is and, when given, reads the kept
// company details file as `details`.
class MemberOf final : public TeamService {
public:
    explicit MemberOf(std::optional<std::string> org, std::optional<CompanyDetails> details = std::nullopt)
        : org_(std::move(org)), details_(std::move(details)) {}
    std::optional<CompanyMembership> membership() const override { return CompanyMembership{"lid", org_, std::nullopt}; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return details_; }

private:
    std::optional<std::string> org_;
    std::optional<CompanyDetails> details_;
};

// Pixels of the badge colour (copper tint or copper text) inside a rectangle of the window.
int copperPixels(const QImage& shot, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            QColor c = shot.pixelColor(x, y);
            if (c.red() - c.blue() > 12) ++count;
        }
    return count;
}

}  // namespace

TEST(TemplateEditorPage, ANewTemplateTypedAsAUserWouldIsStoredAfterThePause) {
    kittest::Messages messages;
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    ASSERT_NE(rig.editor(), nullptr);
    EXPECT_EQ(rig.find("save-state-text")->property("text").toString(), "Not saved yet");

    rig.type("Dear ${1");
    EXPECT_EQ(rig.shown(), "Dear ${1");
    rig.type("},");
    EXPECT_EQ(rig.shown(), QString("Dear ") + QChar::ObjectReplacementCharacter + ",");
    EXPECT_EQ(rig.editor()->text(), "Dear ${1},");
    EXPECT_EQ(rig.editor()->badgeLabels(), QStringList{"Blank, Blank 1"});
    EXPECT_EQ(rig.find("save-state-text")->property("text").toString(), "Give it a shortcut to save it.");

    // The badge is drawn inline, in copper, where the text layout puts its character.
    QQuickItem* text = rig.find("badge-text");
    QRectF at;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, 5));
    QImage shot = rig.quick->grabWindow();
    QPointF corner = text->mapToScene(at.topLeft()) * shot.devicePixelRatio();
    QRect badge(corner.toPoint(), QSize(40, 20) * shot.devicePixelRatio());
    EXPECT_GT(copperPixels(shot, badge), 100);

    auto* shortcut = rig.find("editor-shortcut");
    ASSERT_NE(shortcut, nullptr);
    rig.editor()->setTrigger("dear");
    rig.pause(0.4);
    EXPECT_TRUE(rig.store().mine().templates.empty());
    rig.pause(0.1);
    ASSERT_EQ(rig.store().mine().templates.size(), 1u);
    EXPECT_EQ(rig.store().mine().templates.front().text, "Dear ${1},");
    EXPECT_EQ(rig.store().mine().templates.front().trigger, "dear");
    kittest::settle(10);
    EXPECT_FALSE(rig.tab().page().value("isNew").toBool());
    EXPECT_TRUE(rig.visible("template-editor"));
    EXPECT_EQ(rig.find("save-state-text")->property("text").toString(), "Saved");

    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, UndoTakesBackTheBadgeThenTheTyping) {
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    ASSERT_TRUE(rig.visible("template-editor"));
    rig.type(" $0");
    EXPECT_EQ(rig.editor()->text(), "Hello $0");
    rig.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rig.shown(), "Hello $0");
    EXPECT_TRUE(rig.editor()->badgeLabels().isEmpty());
    rig.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rig.shown(), "Hello");
    rig.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    rig.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rig.editor()->badgeLabels(), QStringList{"Where the caret ends"});
    ASSERT_TRUE(rig.click("editor-done"));
    EXPECT_EQ(rig.stored(ownID)->text, "Hello $0");  // leaving stores at once
}

TEST(TemplateEditorPage, LeavingWithAProblemKeepsTheDraftAndSaysWhy) {
    Page rig({makeTemplate("hi", "Hello", ownID), makeTemplate("bye", "Bye", "00000000-0000-4000-8000-000000000002")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.type(" there, a long answer");
    rig.editor()->setTrigger("bye");
    ASSERT_TRUE(rig.click("editor-done"));
    EXPECT_EQ(rig.stored(ownID)->text, "Hello");
    ASSERT_FALSE(rig.announcer->said().isEmpty());
    EXPECT_TRUE(rig.announcer->said().back().contains(QString::fromUtf8("weren\u2019t stored")));

    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    EXPECT_EQ(rig.editor()->text(), "Hello there, a long answer");
    EXPECT_EQ(rig.editor()->trigger(), "bye");
    EXPECT_TRUE(rig.visible("editor-notice"));
    rig.editor()->setTrigger("hi");
    rig.pause();
    EXPECT_EQ(rig.stored(ownID)->text, "Hello there, a long answer");
    // Once stored, the warning about the earlier visit goes.
    EXPECT_EQ(rig.editor()->stateText(), "Saved");
    EXPECT_FALSE(rig.visible("editor-notice"));
}

TEST(TemplateEditorPage, ABadgeFormOpensBesideItAndItsChangesUndoInOneStep) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.type(" ");
    ASSERT_TRUE(rig.click("insert blank"));
    ASSERT_TRUE(rig.visible("badge-form"));
    EXPECT_EQ(rig.editor()->form(), "blank");
    // The form's field has the focus.
    for (QChar c : QString("name")) QTest::keyClick(rig.quick, c.toLatin1());
    kittest::settle(10);
    EXPECT_EQ(rig.editor()->text(), "Hello ${1:name}");
    ASSERT_TRUE(rig.click("form-done"));
    EXPECT_FALSE(rig.visible("badge-form"));
    EXPECT_EQ(rig.editor()->undoName(), "Insert Blank");

    // Return on the selected badge opens its form again; a change there is one "Change Blank".
    QQuickItem* text = rig.find("badge-text");
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("badge-form"));
    ASSERT_TRUE(rig.click("form-kind"));
    rig.editor()->setFormText("tea, coffee");
    EXPECT_EQ(rig.editor()->text(), "Hello ${1|tea,coffee|}");
    ASSERT_TRUE(rig.click("form-done"));
    EXPECT_EQ(rig.editor()->undoName(), "Change Blank");
    rig.editor()->undo();
    EXPECT_EQ(rig.editor()->text(), "Hello ${1:name}");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, AFieldTypedAfterItsTriggerBecomesABadgeWithItsWaysAndWords) {
    kittest::Messages messages;
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    auto label = [&] { return rig.find("field-list-card")->property("label").toString(); };
    auto guess = [&] { return rig.find("field-guess")->property("text").toString(); };

    rig.type("Dear ${your na");
    ASSERT_TRUE(rig.visible("field-list-card"));
    EXPECT_EQ(label(), "Blanks and fields");
    EXPECT_EQ(guess(), "me");
    EXPECT_TRUE(rig.visible("field-guess-key")) << "Tab takes the guess: its key cap follows it";
    EXPECT_TRUE(rig.find("field-row 0")->property("chosen").toBool());
    EXPECT_TRUE(rig.find("badge-text")->hasActiveFocus());  // the list never takes the keys
    rig.key(Qt::Key_Tab);
    EXPECT_FALSE(rig.visible("field-list-card"));
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name}");
    EXPECT_EQ(rig.shown(), QString("Dear ") + QChar::ObjectReplacementCharacter);

    // "|" lists the ways to write it; the arrows and Return pick one.
    rig.type("|");
    ASSERT_TRUE(rig.visible("field-list-card"));
    EXPECT_EQ(label(), "Ways to write it");
    rig.key(Qt::Key_Down);
    EXPECT_TRUE(rig.find("field-row 1")->property("chosen").toBool());
    rig.key(Qt::Key_Return);
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name|first}");
    EXPECT_EQ(rig.shown(), QString("Dear ") + QChar::ObjectReplacementCharacter);

    // ":" types fallback words into the badge, not the text.
    rig.type(":");
    EXPECT_EQ(guess().toStdString(), FieldPicker::fallbackHint("me.name"));
    rig.type("friend");
    EXPECT_EQ(guess(), "");
    rig.key(Qt::Key_Return);
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name|first:friend}");
    EXPECT_EQ(rig.shown(), QString("Dear ") + QChar::ObjectReplacementCharacter);

    // An "@" in an address opens nothing; Escape closes a list for good at its trigger.
    rig.type(" ned@ex");
    EXPECT_FALSE(rig.visible("field-list-card"));
    rig.type(" @da");
    ASSERT_TRUE(rig.visible("field-list-card"));
    rig.key(Qt::Key_Escape);
    EXPECT_FALSE(rig.visible("field-list-card"));
    rig.type("t");
    EXPECT_FALSE(rig.visible("field-list-card"));
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name|first:friend} ned@ex @dat");

    // Each step undoes on its own: the typing, the words, the way, the field.
    for (const char* was : {"Dear ${me.name|first:friend}", "Dear ${me.name|first}", "Dear ${me.name}"}) {
        rig.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(rig.editor()->text(), was);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The pointer resting on a field's badge shows what the field types now and where that comes
// from; on a name the schema does not know, what it does; a blank's badge has no tip.
TEST(TemplateEditorPage, FieldBadgesTellWhatTheyTypeWhenPointedAt) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hi ${me.name}, ${1:name} ${nosuch}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    const QVariantList badges = rig.editor()->badges();
    ASSERT_EQ(badges.size(), 3);
    const QString unknown = QString::fromUtf8("Not a field Moxel knows, so it types \u201c${nosuch}\u201d as written.\n"
                                              "Click it to make it a blank or keep it as text.");
    struct Case {
        int index;
        bool tipped;
        QString exact;  // "" when only the field's own tip is asked for
    };
    for (const Case& c : {Case{0, true, ""}, Case{1, false, ""}, Case{2, true, unknown}}) {
        SCOPED_TRACE(c.index);
        const int at = badges[c.index].toMap()["at"].toInt();
        QQuickItem* handle = rig.find(QString("badge-handle %1").arg(at));
        ASSERT_NE(handle, nullptr);
        QTest::mouseMove(rig.quick, handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint());
        kittest::settle(10);
        QQuickItem* tipItem = rig.find(QString("badge-tip %1").arg(at));
        ASSERT_NE(tipItem, nullptr);
        const QString tip = tipItem->property("tip").toString();
        EXPECT_EQ(!tip.isEmpty(), c.tipped) << tip.toStdString();
        if (!c.exact.isEmpty()) EXPECT_EQ(tip, c.exact);
        if (c.tipped && c.exact.isEmpty()) EXPECT_EQ(tip, rig.editor()->badgeTip(at));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A badge inside the selection draws selected: a pill filled with the accent, its words in the
// colour drawn on it; the bare caret beside it, or a selection elsewhere, leaves it plain.
TEST(TemplateEditorPage, ABadgeInTheSelectionDrawsSelected) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hi ${1:name}, see you ${me.first}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    const QVariantList badges = rig.editor()->badges();
    ASSERT_EQ(badges.size(), 2);
    QQuickItem* text = rig.find("badge-text");
    ASSERT_NE(text, nullptr);
    // The share of a badge's pixels in the accent's own colour (the text view's selection tint
    // over a plain badge, or a square of it, is much lighter).
    const QColor accent = Palette::colour(Palette::Name::copper).resolve(Palette::lookFor(false, false));
    auto filled = [&](int index) {
        const int at = badges[index].toMap()["at"].toInt();
        QQuickItem* handle = rig.find(QString("badge-handle %1").arg(at));
        if (!handle) return -1;
        const QImage shot = rig.quick->grabWindow();
        const double scale = shot.width() / double(rig.quick->width());
        const QRectF r(handle->mapToScene(QPointF(0, 0)), handle->size());
        const QRect px = QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale).toAlignedRect();
        int n = 0;
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) < 30 && std::abs(c.green() - accent.green()) < 30 &&
                    std::abs(c.blue() - accent.blue()) < 30)
                    ++n;
            }
        return n * 100 / std::max(1, px.width() * px.height());
    };
    auto select = [&](int start, int end) {
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, start), Q_ARG(int, end));
        rig.draw();
    };
    const int first = badges[0].toMap()["at"].toInt(), second = badges[1].toMap()["at"].toInt();
    struct Case {
        const char* name;
        int start, end;
        bool firstSelected, secondSelected;
    } cases[] = {
        {"the caret before the first", first, first, false, false},
        {"the first badge", first, first + 1, true, false},
        {"words and both badges", 0, second + 1, true, true},
        {"the words between them", first + 1, second, false, false},
    };
    for (const Case& c : cases) {
        select(c.start, c.end);
        EXPECT_EQ(BadgeTextObject::selectedAt(rig.editor()->document(), first), c.firstSelected) << c.name;
        const int one = filled(0), two = filled(1);
        EXPECT_EQ(one > 40, c.firstSelected) << c.name << ": " << one << "% filled";
        EXPECT_EQ(two > 40, c.secondSelected) << c.name << ": " << two << "% filled";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, AFieldBadgesFormChangesItLiveAndUndoesInOneStep) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello ${me.name|frist}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    QQuickItem* text = rig.find("badge-text");
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(rig.visible("field-form"));
    // The popup moves to stay inside the window as the form's height changes: lay it out first.
    auto press = [&](const QString& name) {
        rig.quick->grabWindow();
        return rig.click(name);
    };
    EXPECT_EQ(rig.find("field-chip")->property("words").toString(), "Your name");
    EXPECT_EQ(rig.find("field-source")->property("text").toString(), "${me.name|frist}");
    EXPECT_TRUE(rig.visible("field-written"));
    EXPECT_FALSE(rig.visible("field-day"));

    // The problem's fix, a written form, the check box: each applies at once.
    ASSERT_TRUE(press("field-fix 0"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.name|first}");
    EXPECT_FALSE(rig.visible("field-fix 0"));
    ASSERT_TRUE(press("field-radio Full name"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.name}");
    ASSERT_TRUE(press("field-check"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.name|check}");
    ASSERT_TRUE(press("field-radio Type nothing"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.name|check:}");
    EXPECT_EQ(rig.find("field-source")->property("text").toString(), "${me.name|check:}");

    // Another field, from the list; the day box of a date.
    ASSERT_TRUE(press("field-change"));
    ASSERT_TRUE(rig.visible("field-changing"));
    ASSERT_TRUE(press("field-search"));
    for (QChar c : QString("date")) QTest::keyClick(rig.quick, c.toLatin1());
    kittest::settle(10);
    ASSERT_TRUE(press("field-pick date"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${date|check}");
    EXPECT_TRUE(rig.visible("field-day"));
    EXPECT_FALSE(rig.visible("field-unset"));

    rig.editor()->closeForm();
    kittest::settle(10);
    EXPECT_EQ(rig.editor()->undoName(), "Change Field");
    rig.editor()->undo();
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.name|frist}");

    // Remove takes the badge and the space before it.
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(press("field-remove"));
    EXPECT_EQ(rig.editor()->text(), "Hello");
    EXPECT_FALSE(rig.visible("field-form"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The field form's head shows the field's chip whole, its words for when it is not set
// included, and what it types now: a detail of the writer's that is not set offers "Set…",
// which closes the form and opens Your details at it. Its list of fields to change to offers
// the writer's own details too.
TEST(TemplateEditorPage, TheFieldFormsHeadAndListKnowTheWritersDetails) {
    kittest::Messages messages;
    struct Case {
        const char* text;
        QString aside;
        QString from;  // the source line, with what it types now
        bool notSet;
        bool set;  // "Set…" shows
    };
    const Case cases[] = {
        {"Hello ${me.email:there}", "or there", "From Your details", true, true},
        {"Hello ${company.name:}", "or nothing", "From your company\u2019s details", true, false},
        {"Hello ${me.pet}", "", "From Your details \u00B7 now \u201CRex\u201D", false, false},
    };
    for (const auto& c : cases) {
        Page rig({makeTemplate("hi", c.text, ownID)});
        ASSERT_TRUE(rig.store().saveMe(MeProfile({{"pet", "Rex"}})));
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        QQuickItem* text = rig.find("badge-text");
        text->forceActiveFocus();
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
        rig.key(Qt::Key_Return);
        ASSERT_TRUE(rig.visible("field-form")) << c.text;
        EXPECT_EQ(rig.find("field-chip")->property("aside").toString(), c.aside) << c.text;
        EXPECT_EQ(rig.find("field-chip")->property("size").toString(), "list") << c.text;
        EXPECT_EQ(rig.find("field-from")->property("text").toString(), c.from) << c.text;
        EXPECT_EQ(rig.editor()->formState()["notSet"].toBool(), c.notSet) << c.text;
        EXPECT_EQ(rig.visible("field-set-detail"), c.set) << c.text;
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }

    Page rig({makeTemplate("hi", "Hello ${me.email:there}", ownID)});
    ASSERT_TRUE(rig.store().saveMe(MeProfile({{"pet", "Rex"}})));
    rig.tab().openID(ownID);
    kittest::settle(10);
    QQuickItem* text = rig.find("badge-text");
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(rig.visible("field-form"));
    rig.quick->grabWindow();
    ASSERT_TRUE(rig.click("field-change"));
    rig.quick->grabWindow();
    EXPECT_NE(rig.find("field-pick me.pet"), nullptr);  // the writer's own detail is offered
    ASSERT_TRUE(rig.click("field-change"));  // back
    rig.quick->grabWindow();
    ASSERT_TRUE(rig.click("field-set-detail"));
    EXPECT_EQ(rig.editor() ? rig.editor()->form() : QString(), "");
    EXPECT_EQ(rig.model->templatesRoute.scope.kind, TemplateScope::Kind::me);
    kittest::settle(5);
    EXPECT_TRUE(rig.visible("detail-row-email"));
    EXPECT_EQ(rig.stored(ownID)->text, "Hello ${me.email:there}");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The text's lines stand 25 points apart and a line break adds 5 below its line, whether the
// text came in whole or the break was typed; an empty text is one line high.
TEST(TemplateEditorPage, LinesStandApartAndALineBreakAddsRoomBelowIt) {
    kittest::Messages messages;
    struct Case {
        const char* text;
        double height;
    } cases[] = {
        {"one line", 25},
        {"a\nb\nc", 30 + 30 + 25},
        {"ends with a break\n", 30 + 25},
    };
    for (const auto& c : cases) {
        Page rig({makeTemplate("hi", c.text, ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        EXPECT_EQ(rig.find("badge-text")->height(), c.height) << c.text;
    }
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    ASSERT_NE(rig.editor(), nullptr);
    EXPECT_EQ(rig.find("badge-text")->height(), 25);  // empty
    rig.type("Hi");
    rig.key(Qt::Key_Return);
    rig.type("there");
    EXPECT_EQ(rig.editor()->text(), "Hi\nthere");
    EXPECT_EQ(rig.find("badge-text")->height(), 30 + 25);
    rig.key(Qt::Key_Home);
    rig.key(Qt::Key_Backspace);  // the break taken away again
    EXPECT_EQ(rig.editor()->text(), "Hithere");
    EXPECT_EQ(rig.find("badge-text")->height(), 25);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A blank put in below the page's fold scrolls into sight as its form opens.
TEST(TemplateEditorPage, ABlankPutInBelowTheFoldComesIntoSight) {
    kittest::Messages messages;
    std::string text;
    for (int line = 1; line <= 60; ++line) text += "Line " + std::to_string(line) + "\n";
    text += "Thanks";
    Page rig({makeTemplate("hi", text, ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    QQuickItem* frame = rig.find("editor-frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->property("contentY").toDouble(), 0);
    QQuickItem* textView = rig.find("badge-text");
    textView->forceActiveFocus();
    const int end = textView->property("length").toInt();
    rig.editor()->select(end, end);
    rig.editor()->insert("blank");
    kittest::settle(20);
    ASSERT_EQ(rig.editor()->form(), "blank");
    EXPECT_GT(frame->property("contentY").toDouble(), 0);
    QRectF badge;
    QMetaObject::invokeMethod(textView, "positionToRectangle", Q_RETURN_ARG(QRectF, badge), Q_ARG(int, rig.editor()->formAt()));
    const QPointF top = textView->mapToItem(frame, badge.topLeft());
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + badge.height(), frame->height());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Choosing "A new choice" in the words form's Follow menu gives the keys to its words box.
TEST(TemplateEditorPage, ANewChoiceInTheWordsFormTakesTheKeys) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Tea ${1|green,black|} ", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.find("badge-text")->forceActiveFocus();
    rig.key(Qt::Key_End, Qt::ControlModifier);
    rig.editor()->insert("words");
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("badge-form"));
    ASSERT_TRUE(rig.visible("form-follow"));
    EXPECT_FALSE(rig.visible("form-field"));  // the words follow choice 1
    QMetaObject::invokeMethod(rig.find("form-follow"), "pick", Q_ARG(QVariant, 1));  // "A new choice"
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("form-field"));
    QQuickItem* input = kittest::Scene::find(rig.find("form-field"), "input");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A badge's symbol keeps its room even when no picture of it can be drawn: 12 points and the
// gap before its words.
TEST(TemplateEditorLook, ABadgeSymbolKeepsItsRoomWithoutAPicture) {
    moxel::testing::qtApp();
    const BadgeChip bare{"words", std::nullopt, BadgeChip::Style::plain, std::nullopt};
    const double plain = BadgeTextObject::size(BadgeTextObject::format(bare, {}, false, "")).width();
    struct Case {
        const char* symbol;
        const char* words;
        double more;
    } cases[] = {
        {"no.such.symbol", "words", 12 + 5},
        {"list.bullet", "words", 12 + 5},
    };
    for (const auto& c : cases) {
        BadgeChip chip{c.words, std::string(c.symbol), BadgeChip::Style::plain, std::nullopt};
        EXPECT_NEAR(BadgeTextObject::size(BadgeTextObject::format(chip, {}, false, "")).width(), plain + c.more, 1) << c.symbol;
    }
    // Drawn, the words of a badge whose symbol has no picture start 5 points further in.
    auto wordsStart = [](const BadgeChip& chip) {
        const QTextCharFormat format = BadgeTextObject::format(chip, {}, false, "");
        const QSizeF size = BadgeTextObject::size(format);
        QImage image(size.toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        BadgeTextObject::paint(&painter, QRectF(QPointF(0, 0), size), format);
        painter.end();
        const QColor fill = image.pixelColor(4, image.height() / 2);
        for (int x = 5; x < image.width(); ++x)
            for (int y = 3; y < image.height() - 3; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 90)
                    return x;
            }
        return -1;
    };
    const int bareStart = wordsStart(bare);
    ASSERT_GT(bareStart, 0);
    EXPECT_NEAR(wordsStart({"words", std::string("no.such.symbol"), BadgeChip::Style::plain, std::nullopt}), bareStart + 5, 1);
}

TEST(TemplateEditorPage, AnUnknownNamesFormOffersTheFieldItMeantABlankOrText) {
    kittest::Messages messages;
    struct Case {
        QString press;  // a button, or "" for Return
        std::string after;
    };
    const Case cases[] = {
        {"unknown-use", "Hello ${them.first}"},
        {"unknown-keep", "Hello \\${them.frist}"},
        {"", "Hello ${1:them frist}"},
    };
    for (const auto& c : cases) {
        Page rig({makeTemplate("hi", "Hello ${them.frist}", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        QQuickItem* text = rig.find("badge-text");
        text->forceActiveFocus();
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, 6), Q_ARG(int, 7));
        rig.key(Qt::Key_Return);
        ASSERT_TRUE(rig.visible("unknown-form"));
        EXPECT_TRUE(rig.visible("unknown-meant"));
        // Pointed at, the chip of the field it meant says what a click does.
        QQuickItem* use = rig.find("unknown-use");
        ASSERT_NE(use, nullptr);
        rig.draw();
        const QPoint onUse = use->mapToScene(QPointF(use->width() / 2, use->height() / 2)).toPoint();
        QTest::mouseMove(rig.quick, onUse - QPoint(0, 40));
        kittest::settle(5);
        QTest::mouseMove(rig.quick, onUse);
        kittest::settle(10);
        QQuickItem* tip = rig.find("unknown-use-tip");
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->property("shown").toBool());
        EXPECT_EQ(tip->property("text").toString(), "Use " + QString::fromStdString(TemplateFields::list().listed("them.first")->label));
        if (c.press.isEmpty()) rig.key(Qt::Key_Return);
        else ASSERT_TRUE(rig.click(c.press));
        EXPECT_EQ(rig.editor()->text().toStdString(), c.after) << c.press.toStdString();
        EXPECT_FALSE(rig.visible("unknown-form"));
        EXPECT_EQ(rig.editor()->undoName(), "Change Field");
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, TheShortcutFormKeepsWhatAShortcutMayHoldAndSaysWhy) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID), makeTemplate("bye", "Bye", "00000000-0000-4000-8000-000000000002")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    ASSERT_TRUE(rig.click("editor-shortcut"));
    ASSERT_TRUE(rig.visible("shortcut-form"));
    QQuickItem* input = rig.find("shortcut-input");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->hasActiveFocus());
    QMetaObject::invokeMethod(input, "selectAll");
    for (QChar c : QString("My Note.2")) QTest::keyClick(rig.quick, c.toLatin1());
    kittest::settle(10);
    EXPECT_EQ(rig.editor()->trigger(), "mynote2");
    EXPECT_EQ(input->property("text").toString(), "mynote2");
    EXPECT_EQ(rig.find("shortcut-message")->property("text").toString(),
              QString::fromUtf8("Lower case letters, digits and hyphens. Type ") + rig.editor()->prefix() + "mynote2 anywhere, then Tab.");
    rig.editor()->setTrigger("bye");
    EXPECT_TRUE(rig.editor()->shortcutProblem());
    EXPECT_NE(rig.find("shortcut-message")->property("text").toString(), rig.editor()->prefix());
    rig.key(Qt::Key_Return);
    EXPECT_FALSE(rig.visible("shortcut-form"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, WarnsOfAGluedBlankAndItsButtonAddsTheSpace) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Dear${1:Sam}, thanks", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    EXPECT_TRUE(rig.visible("warning-glued"));
    EXPECT_FALSE(rig.visible("warning-choices"));
    ASSERT_TRUE(rig.click("add-spaces"));
    EXPECT_EQ(rig.editor()->text(), "Dear ${1:Sam}, thanks");
    EXPECT_FALSE(rig.visible("warning-glued"));
    EXPECT_EQ(rig.editor()->undoName(), "Add Spaces");
    rig.editor()->undo();
    EXPECT_EQ(rig.editor()->text(), "Dear${1:Sam}, thanks");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, EachBlankHasAHintFieldThatWritesItsDescription) {
    Page rig({makeTemplate("hi", "Dear ${1:name}, see you ${2:today}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    ASSERT_TRUE(rig.visible("hint 1"));
    ASSERT_TRUE(rig.visible("hint 2"));
    EXPECT_EQ(rig.find("hint 1")->property("title").toString(), "What name holds");
    auto* input = rig.find("hint 1")->property("input").value<QQuickItem*>();
    input->forceActiveFocus();
    QTest::keyClick(rig.quick, 'f');
    kittest::settle(5);
    EXPECT_TRUE(rig.find("hint 1")->property("input").value<QQuickItem*>()->hasActiveFocus());
    for (QChar c : QString("irst name")) QTest::keyClick(rig.quick, c.toLatin1());
    kittest::settle(10);
    rig.pause();
    ASSERT_TRUE(rig.stored(ownID)->blanks);
    EXPECT_EQ(rig.stored(ownID)->blanks->at("1").hint, "first name");
}

// The editor's foot is the reading page's: under "Blanks" and the note, each numbered blank's
// chip (a choice's with the list symbol) beside its hint field, and the button that tries the
// template, which opens Write with the shortcut that is in the page now.
TEST(TemplateEditorPage, TheFootListsTheBlanksByTheirChipsAndTriesTheTemplate) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Dear ${1:name}, ${2|yes,no|}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    QQuickItem* foot = rig.find("editor-hints");
    ASSERT_NE(foot, nullptr);
    std::vector<std::pair<QString, QString>> chips;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == "blank-chip" && item->isVisible())
            chips.emplace_back(item->property("text").toString(), item->property("symbol").toString());
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(foot);
    EXPECT_EQ(chips, (std::vector<std::pair<QString, QString>>{{"name", ""}, {"yes", "list.bullet"}}));
    EXPECT_EQ(foot->property("note").toString(), rig.tab().foot(ownID)["note"].toString()) << "the reading page's note";
    EXPECT_FALSE(foot->property("note").toString().isEmpty());
    EXPECT_EQ(rig.find("hint 2")->property("prompt").toString(), "One of 2 choices");
    ASSERT_TRUE(rig.visible("try-template"));
    auto tryName = [&] {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(rig.find("try-template"));
        return button ? button->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(tryName(), "Try ;hi");
    EXPECT_EQ(rig.find("try-caption")->property("text").toString(),
              "Opens Write with ;hi typed, so you can fill it in as you would anywhere.");

    // A new shortcut, tried at once: it is stored, and Write opens to try it.
    rig.editor()->setTrigger("dear");
    kittest::settle(5);
    EXPECT_EQ(tryName(), "Try ;dear");
    EXPECT_EQ(rig.find("try-chip")->property("name").toString(), "dear");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    ASSERT_TRUE(rig.click("try-template"));
    EXPECT_EQ(rig.model->destination().tab, MainTab::write);
    ASSERT_TRUE(rig.stored(ownID));
    EXPECT_EQ(rig.stored(ownID)->trigger, "dear");
}

// The foot lays out as the reading page's: "Blanks" and its note side by side on one baseline
// when they fit, else the note 2 under the heading; the blanks a grid whose second column starts
// 14 after the widest chip; the button "Try" and the shortcut's chip; both columns standing on
// the foot's bottom.
TEST(TemplateEditorPage, TheFootsBlanksStandInAGridBesideTheTryButton) {
    kittest::Messages messages;
    struct Row {
        const char* what;
        double width;
        bool sideBySide;
    };
    const Row rows[] = {{"wide", 900, true}, {"narrow", 560, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Page rig({makeTemplate("hi", "Dear ${1:name}, ${2|yes,no|} ${3:a much longer blank}", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        QQuickItem* foot = rig.find("editor-hints");
        ASSERT_NE(foot, nullptr);
        foot->setWidth(row.width);
        kittest::settle(10);
        rig.draw();
        auto at = [&](QQuickItem* item) { return item->mapToItem(foot, QPointF(0, 0)); };
        // The heading line.
        QQuickItem* line = rig.find("blanks-heading");
        ASSERT_NE(line, nullptr);
        QQuickItem* heading = line->childItems().value(0);
        QQuickItem* note = rig.find("blanks-note");
        ASSERT_NE(note, nullptr);
        if (row.sideBySide) {
            EXPECT_DOUBLE_EQ(at(note).x(), at(heading).x() + heading->implicitWidth() + 10);
            EXPECT_DOUBLE_EQ(at(note).y() + note->baselineOffset(), at(heading).y() + heading->baselineOffset());
        } else {
            EXPECT_DOUBLE_EQ(at(note).x(), at(heading).x());
            EXPECT_DOUBLE_EQ(at(note).y(), at(heading).y() + heading->height() + 2);
        }
        // The grid: every hint starts 14 after the widest chip.
        std::vector<QQuickItem*> chips, hints;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == "blank-chip" && item->isVisible()) chips.push_back(item);
            if (item->objectName().startsWith("hint ")) hints.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(foot);
        ASSERT_EQ(chips.size(), 3u);
        ASSERT_EQ(hints.size(), 3u);
        double widest = 0;
        for (QQuickItem* chip : chips) widest = std::max(widest, chip->implicitWidth());
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(at(chips[i]).x(), at(chips[0]).x()) << i;
            EXPECT_DOUBLE_EQ(at(hints[i]).x(), at(chips[0]).x() + widest + 14) << i;
        }
        // The try button: "Try" and the chip of the shortcut; both columns on the bottom.
        QQuickItem* chip = rig.find("try-chip");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->property("prefix").toString(), ";");
        EXPECT_EQ(chip->property("name").toString(), "hi");
        QQuickItem* blanks = rig.find("page-blanks");
        QQuickItem* caption = rig.find("try-caption");
        EXPECT_DOUBLE_EQ(at(blanks).y() + blanks->height(), at(caption).y() + caption->height());
        EXPECT_DOUBLE_EQ(at(blanks).y() + blanks->height(), foot->height());
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The editor stands in the page frame the reading page has: its header, facts, title, when to
// use it, text and the blanks' hints in the frame's slots, the foot 24 above the bottom of a page
// taller than its content, and a click in the room under the text puts the caret at its end
// while a click on the text's own links leaves the caret where it was.
TEST(TemplateEditorPage, TheEditorStandsInThePageFrameTheReadingPageHas) {
    kittest::Messages messages;
    Page rig({inCategory(makeTemplate("hi", "Dear ${1:name}, hello", ownID), "Sales")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    QQuickItem* frame = rig.find("editor-frame");
    ASSERT_NE(frame, nullptr);
    auto within = [&](const char* item, const char* slot) {
        QQuickItem* in = rig.find(slot);
        for (QQuickItem* up = rig.find(item); up; up = up->parentItem())
            if (up == in) return true;
        return false;
    };
    EXPECT_TRUE(within("editor-done", "layout-top"));
    EXPECT_TRUE(within("editor-shortcut", "layout-facts"));
    EXPECT_TRUE(within("editor-category", "layout-facts"));
    EXPECT_TRUE(within("editor-title", "layout-title"));
    EXPECT_TRUE(within("editor-when", "layout-when"));
    EXPECT_TRUE(within("badge-text", "layout-text"));
    EXPECT_TRUE(within("editor-warnings", "layout-text"));
    EXPECT_TRUE(within("hint 1", "layout-foot"));
    EXPECT_EQ(rig.find("editor-eyebrow")->property("text").toString(), QString::fromUtf8("Yours \u00B7 Sales"));
    EXPECT_TRUE(frame->property("editable").toBool());
    QQuickItem* foot = rig.find("layout-foot");
    EXPECT_NEAR(frame->height() - foot->mapToItem(frame, QPointF(0, foot->height())).y(), 24, 0.5)
        << "the foot rests 24 above the bottom";

    QQuickItem* text = rig.find("badge-text");
    rig.find("editor-title")->property("input").value<QQuickItem*>()->forceActiveFocus();
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 2), Q_ARG(int, 2));
    ASSERT_TRUE(rig.click("insert blank"));
    EXPECT_EQ(rig.editor()->text().left(2), "De") << "the link inserts at the caret";
    EXPECT_NE(rig.editor()->text().left(4), "Dear");
    const int after = text->property("cursorPosition").toInt();
    EXPECT_LT(after, text->property("length").toInt()) << "the caret stays by what the link put in";
    if (rig.editor()->form() != "") rig.closePopupOf("badge-form");

    rig.find("editor-title")->property("input").value<QQuickItem*>()->forceActiveFocus();
    const QPointF under = foot->mapToScene(QPointF(40, -12));
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, under.toPoint());
    kittest::settle(10);
    EXPECT_TRUE(text->hasActiveFocus()) << "the room under the text is the text's";
    EXPECT_EQ(text->property("cursorPosition").toInt(), text->property("length").toInt());

    // A badge let go in the room under the text goes to the end of the text.
    rig.editor()->undo();
    ASSERT_EQ(rig.editor()->text(), "Dear ${1:name}, hello");
    kittest::settle(10);
    rig.drag(rig.find("badge-handle 5"), QPointF(40, text->height() + 30));
    EXPECT_EQ(rig.editor()->text(), "Dear, hello ${1:name}");  // its space went with it
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The sentence that keeps the draft from being stored stays on its line in the top row and
// never runs under the buttons at its end: cut short where the row is narrow, its whole words
// on pointing, and only its symbol where no word fits.
TEST(TemplateEditorPage, TheSaveStateKeepsClearOfTheButtons) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID), makeTemplate("mt", "Meeting", "00000000-0000-4000-8000-000000000002")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    const int height = rig.quick->height();
    const struct {
        const char* trigger;
        int width;
    } cases[] = {{"", 1300}, {"mt", 1300}, {"", 1200}, {"mt", 1200}, {"mt", 1100}, {"", 1040}};
    for (const auto& c : cases) {
        rig.quick->resize(c.width, height);
        rig.editor()->setTrigger(c.trigger);
        kittest::settle(40);
        SCOPED_TRACE(std::string("\"") + c.trigger + "\" at " + std::to_string(c.width));
        ASSERT_EQ(rig.editor()->state(), "problem");
        QQuickItem* state = rig.find("save-state");
        QQuickItem* text = rig.find("save-state-text");
        QQuickItem* insert = rig.find("editor-insert-button");
        ASSERT_NE(state, nullptr);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(insert, nullptr);
        const qreal limit = insert->mapToScene(QPointF(0, 0)).x() - 8;
        if (state->isVisible()) EXPECT_LE(state->mapToScene(QPointF(state->width(), 0)).x(), limit);
        if (text->isVisible()) {
            const qreal left = text->mapToScene(QPointF(0, 0)).x();
            EXPECT_LE(left + std::max(text->width(), text->property("contentWidth").toReal()), limit);
            EXPECT_EQ(text->property("lineCount").toInt(), 1);
        }
        QQuickItem* whole = rig.find("save-state-whole");
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->property("text").toString(), rig.editor()->stateText()) << "the whole sentence is still told";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, TheCategoryMenuFilesTheTemplate) {
    kittest::Messages messages;
    Template t = makeTemplate("hi", "Hello", ownID);
    Page rig({t, inCategory(makeTemplate("bye", "Bye", "00000000-0000-4000-8000-000000000002"), "Sales")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    ASSERT_TRUE(rig.visible("editor-category"));
    auto entries = rig.editor()->categoryEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toMap()["title"].toString(), "Sales");
    EXPECT_EQ(entries[1].toMap()["title"].toString(), "No Category");
    EXPECT_EQ(entries[2].toMap()["title"].toString(), QString::fromUtf8("New Category\u2026"));
    EXPECT_FALSE(entries[2].toMap().contains("unavailable"));
    QMetaObject::invokeMethod(rig.find("editor-category"), "picked", Q_ARG(QVariant, QVariant(QString("Sales"))));
    kittest::settle(10);
    rig.pause();
    EXPECT_EQ(rig.stored(ownID)->category, "Sales");

    // "New Category…" stores the template and starts naming a category it then moves into.
    rig.editor()->setTitle("Greeting");
    QMetaObject::invokeMethod(rig.find("editor-category"), "picked", Q_ARG(QVariant, entries[2].toMap()["value"]));
    kittest::settle(10);
    EXPECT_EQ(rig.stored(ownID)->title, "Greeting");
    EXPECT_EQ(rig.tab().namingKind(), "move");
    EXPECT_EQ(rig.stored(ownID)->category, "Sales");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A new template's page starts with the caret in its title and has no menu of its own; an
// existing one's "More for ;trigger" opens the template's own menu, as its card has it.
TEST(TemplateEditorPage, ANewPageStartsInItsTitleAndAStoredOneHasItsOwnMenu) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().startNew();
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    QQuickItem* title = rig.find("editor-title")->property("input").value<QQuickItem*>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->hasActiveFocus());
    rig.keys("Thanks");
    EXPECT_EQ(rig.editor()->title(), "Thanks");
    EXPECT_FALSE(rig.visible("editor-more"));
    const QVariantMap fresh = rig.editor()->categoryEntries().last().toMap();
    EXPECT_EQ(fresh["title"].toString(), QString::fromUtf8("New Category\u2026"));
    EXPECT_TRUE(fresh.contains("unavailable")) << "a template never stored has nothing to move";
    // The page's words for what each empty place holds.
    struct Place {
        const char* item;
        QString shown;
    };
    for (const Place& p : {Place{"editor-title", "Untitled"}, Place{"editor-when", QString::fromUtf8("For when\u2026")},
                           Place{"badge-text-placeholder", QString::fromUtf8("Write what it types\u2026")}}) {
        SCOPED_TRACE(p.item);
        QQuickItem* item = rig.find(p.item);
        ASSERT_NE(item, nullptr);
        const QVariant prompt = item->property("prompt");
        EXPECT_EQ(prompt.isValid() ? prompt.toString() : item->property("text").toString(), p.shown);
    }
    EXPECT_EQ(rig.find("editor-shortcut-help")->property("text").toString(), "Change the shortcut");

    Page stored({makeTemplate("hi", "Hello", ownID)});
    stored.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(stored.visible("editor-more"));
    EXPECT_EQ(stored.find("editor-more")->property("label").toString(),
              QString::fromStdString("More for " + stored.model->templatePrefix() + "hi"));
    EXPECT_FALSE(stored.find("editor-title")->property("input").value<QQuickItem*>()->hasActiveFocus())
        << "an existing template's page takes no focus";
    ASSERT_TRUE(stored.click("editor-more"));
    QQuickItem* trash = stored.find("editor-trash");
    ASSERT_NE(trash, nullptr);
    QObject* menu = trash->parentItem()->findChild<QObject*>("editor-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("target").toMap().value("id").toString(), QString::fromStdString(ownID));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Share stores what waits first and opens the share popover on the cleaned draft; its help text
// names the company only when the computer belongs to one with a name.
TEST(TemplateEditorPage, ShareStoresTheDraftAndOpensTheSharePopover) {
    struct Case {
        const char* name;
        std::optional<std::optional<std::string>> company;  // none: no company; inner none: no name
        std::string helpEnd;
    };
    const std::vector<Case> cases{
        {"no company", std::nullopt, ""},
        {"a company without a name", std::optional<std::string>(), ""},
        {"a named company", std::optional<std::string>("Acme"), " with Acme, or with your other computers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        Page rig({makeTemplate("hi", "Hello", ownID)});
        if (c.company) ShareTeam::attach(*rig.model, std::make_shared<MemberOf>(*c.company));
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        ASSERT_TRUE(rig.visible("editor-share"));
        EXPECT_EQ(rig.find("editor-share-help")->property("text").toString().toStdString(),
                  "Share " + rig.model->templatePrefix() + "hi" + c.helpEnd);

        rig.editor()->setTitle("Warm hello   ");
        rig.type(" there");
        EXPECT_EQ(rig.stored(ownID)->text, "Hello");  // the pause has not passed
        EXPECT_FALSE(rig.visible("sharePopover"));
        ASSERT_TRUE(rig.click("editor-share"));
        EXPECT_EQ(rig.stored(ownID)->text, "Hello there");
        ASSERT_TRUE(rig.visible("sharePopover"));
        EXPECT_EQ(rig.find("shareLabel")->property("text").toString(), "Warm hello");
        ASSERT_TRUE(rig.click("shareCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello there");
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// A new template gets its Share button with its first save.
TEST(TemplateEditorPage, ShareShowsOnceANewTemplateIsStored) {
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    EXPECT_FALSE(rig.visible("editor-share"));
    EXPECT_FALSE(rig.visible("editor-more"));
    rig.type("Thanks");
    rig.editor()->setTrigger("thx");
    rig.pause();
    ASSERT_EQ(rig.store().mine().templates.size(), 1u);
    EXPECT_TRUE(rig.visible("editor-share"));
    // Stored, it is no longer new: its own menu shows, named after the shortcut as it is typed.
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("editor-more"));
    rig.editor()->setTrigger("thanks");
    kittest::settle(5);
    EXPECT_EQ(rig.find("editor-more")->property("label").toString().toStdString(),
              "More for " + rig.model->templatePrefix() + "thanks");
    ASSERT_TRUE(rig.click("editor-more"));
    QObject* menu = rig.find("editor-trash")->parentItem()->findChild<QObject*>("editor-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("target").toMap().value("id").toString().toStdString(), rig.store().mine().templates.front().id);
}

// A route asking to share a template opens the popover when the editor of that stored template
// comes on screen, once; on another template's editor or an unsaved one it waits in the route.
TEST(TemplateEditorPage, ARouteAskingToShareOpensThePopoverOnlyOnThatStoredTemplate) {
    const char* const otherID = "00000000-0000-4000-8000-000000000002";
    {
        Page rig({makeTemplate("hi", "Hello", ownID), makeTemplate("bye", "Bye", otherID)});
        TemplatesRoute route = rig.model->templatesRoute;
        route.templateID = ownID;
        route.sharing = true;
        rig.model->setTemplatesRoute(route);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        EXPECT_TRUE(rig.visible("sharePopover"));
        EXPECT_FALSE(rig.model->templatesRoute.sharing);
        EXPECT_EQ(rig.model->templatesRoute.templateID, ownID);
        // Coming back to the page does not open it again.
        rig.closePopupOf("sharePopover");
        EXPECT_FALSE(rig.visible("sharePopover"));
        ASSERT_TRUE(rig.click("editor-done"));
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        EXPECT_FALSE(rig.visible("sharePopover"));
    }
    struct Case {
        const char* name;
        const char* opened;  // nullptr: a new template, named by the route
    };
    for (const Case& c : {Case{"another template's editor", otherID}, Case{"an editor not yet stored", nullptr}}) {
        SCOPED_TRACE(c.name);
        Page rig({makeTemplate("hi", "Hello", ownID), makeTemplate("bye", "Bye", otherID)});
        if (c.opened) {
            rig.tab().openID(c.opened);
            kittest::settle(10);
            ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        } else {
            rig.tab().startNew();
            kittest::settle(10);
        }
        ASSERT_NE(rig.editor(), nullptr);
        TemplatesRoute route = rig.model->templatesRoute;
        route.templateID = c.opened ? std::string(ownID) : rig.editor()->draft().draft().id;
        route.sharing = true;
        rig.model->templatesRoute = route;  // as it stands when the page comes on screen
        QMetaObject::invokeMethod(rig.find("template-editor"), "takeSharing");
        kittest::settle(10);
        EXPECT_FALSE(rig.visible("sharePopover"));
        EXPECT_TRUE(rig.model->templatesRoute.sharing);
    }
}

// The Insert button's list: a search typed as a user would chooses the first entry it shows, the
// arrows move the choice and Return inserts it as a badge; every opening starts afresh; a blank
// chip inserts its blank with its form open; a search that finds nothing says so.
TEST(TemplateEditorPage, TheInsertListFindsAndInsertsBlanksAndFields) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello ", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.editor()->select(6, 6);
    ASSERT_TRUE(rig.click("editor-insert-button"));
    ASSERT_TRUE(rig.visible("field-insert"));
    QQuickItem* list = rig.find("field-insert");
    EXPECT_EQ(list->property("query").toString(), "");
    EXPECT_EQ(list->property("list").toMap()["chosen"].toString(), "blank.blank");
    EXPECT_TRUE(rig.find("field-insert-search")->hasActiveFocus());

    rig.keys("website");
    EXPECT_EQ(list->property("list").toMap()["chosen"].toString(), "me.website");
    EXPECT_FALSE(rig.visible("blank.blank"));
    rig.key(Qt::Key_Down);
    EXPECT_EQ(list->property("list").toMap()["chosen"].toString(), "company.website");
    // Typing keeps the choice: hidden by the search, it comes back as the search shows it again.
    rig.keys("x");
    EXPECT_EQ(list->property("list").toMap()["chosen"].toString(), "");
    rig.key(Qt::Key_Backspace);
    EXPECT_EQ(list->property("list").toMap()["chosen"].toString(), "company.website");
    rig.key(Qt::Key_Return);
    EXPECT_FALSE(rig.visible("field-insert"));
    EXPECT_EQ(rig.editor()->text(), "Hello ${company.website}");
    EXPECT_EQ(rig.editor()->undoName(), "Insert Field");

    ASSERT_TRUE(rig.click("editor-insert-button"));
    list = rig.find("field-insert");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("query").toString(), "");  // afresh
    ASSERT_TRUE(rig.click("blank.date"));
    EXPECT_FALSE(rig.visible("field-insert"));
    EXPECT_EQ(rig.editor()->badgeLabels().size(), 2);
    EXPECT_NE(rig.editor()->form(), "");

    rig.editor()->closeForm();
    ASSERT_TRUE(rig.click("editor-insert-button"));
    rig.keys("zzz");
    EXPECT_EQ(rig.find("field-insert-empty")->property("text").toString(), QString::fromUtf8("Nothing called \u201czzz\u201d"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The list at the caret is a frameless window of its own over the editor's, which never takes
// the focus: the text keeps the keys. It is 32 a row and 52 more (one row at least, five at
// most), stays 8 inside the editor's window however far right the caret is, and a click on a
// row takes it; "Set…" on a detail of the user's that is not set goes to Your details.
TEST(TemplateEditorPage, TheFieldListIsAWindowThatNeverTakesTheFocus) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.key(Qt::Key_End, Qt::ControlModifier);
    rig.type(" ${");
    ASSERT_TRUE(rig.visible("field-list-card"));
    QQuickItem* card = rig.find("field-list-card");
    auto* list = qobject_cast<QQuickWindow*>(card->window());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, rig.quick);
    EXPECT_TRUE(list->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(list->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(list->transientParent(), rig.quick);
    EXPECT_EQ(QGuiApplication::focusWindow(), rig.quick);
    EXPECT_TRUE(rig.find("badge-text")->hasActiveFocus());
    EXPECT_GE(rig.editor()->fieldList()["rows"].toList().size(), 7);
    EXPECT_EQ(card->height(), 5 * 32 + 52);  // many rows: five shown
    EXPECT_GE(card->width(), 300);
    // Room for the card's shadow: 30 at either side, 12 above and 40 below.
    EXPECT_EQ(list->width(), card->width() + 60);
    EXPECT_EQ(list->height(), card->height() + 52);
    const QPointF cardAt = card->mapToGlobal(QPointF(0, 0));
    EXPECT_EQ(cardAt, QPointF(list->x() + 30, list->y() + 12));
    const QRect host = rig.quick->geometry();
    EXPECT_GE(cardAt.x(), host.x() + 8);
    EXPECT_LE(cardAt.x() + card->width(), host.right() + 1 - 8);
    const int top = list->y();

    rig.keys("zzz");  // nothing matches: the list closes
    rig.key(Qt::Key_Backspace);
    rig.key(Qt::Key_Backspace);
    rig.key(Qt::Key_Backspace);
    rig.keys("your emai");
    ASSERT_TRUE(rig.visible("field-list-card"));
    EXPECT_EQ(rig.editor()->fieldList()["rows"].toList().size(), 1);
    EXPECT_EQ(card->height(), 32 + 52);
    EXPECT_EQ(list->height(), 32 + 52 + 52);
    EXPECT_EQ(list->y(), top);  // under the same token's start, it grows and shrinks in place
    // A detail of the user's not set reads so; the list at the caret offers no action of its
    // own (its rows insert), Set… belongs to the field's form.
    EXPECT_TRUE(rig.visible("now 0"));
    EXPECT_FALSE(rig.visible("set 0"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The list's place, decided once for its anchor: under it unless the screen lacks the room for
// the card grown to five rows (212), then above; the card's left edge 8 inside the editor's
// window and 4 inside the screen; the window 30 wider at either side, 12 above and 40 below.
TEST(TemplateEditorPage, TheFieldListStandsWhereItHasRoomToGrow) {
    const QRectF window(100, 50, 800, 900), screen(0, 0, 1200, 1000);
    struct Case {
        const char* name;
        QRectF caret;
        QSizeF card;
        double x;
        bool above;
    } cases[] = {
        {"room below", {300, 400, 2, 18}, {320, 84}, 300, false},
        {"room for one row but not for five", {300, 800, 2, 18}, {320, 84}, 300, true},
        {"five rows just fit", {300, 1000 - 18 - 4 - 212, 2, 18}, {320, 212}, 300, false},
        {"five rows one point short", {300, 1000 - 18 - 4 - 211, 2, 18}, {320, 212}, 300, true},
        {"near the window's right edge", {850, 400, 2, 18}, {320, 84}, 900 - 320 - 8, false},
        {"left of the window", {20, 400, 2, 18}, {320, 84}, 108, false},
        {"a window past the screen's edge", {1100, 400, 2, 18}, {320, 84}, 1200 - 320 - 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRectF wide = c.name == std::string("a window past the screen's edge") ? QRectF(600, 50, 900, 900) : window;
        const auto placement = TemplateEditorModel::placeFieldList(c.caret, wide, screen, c.card);
        ASSERT_FALSE(placement.isEmpty());
        EXPECT_DOUBLE_EQ(placement["x"].toDouble(), c.x);
        EXPECT_EQ(placement["above"].toBool(), c.above);
        const QRectF frame = TemplateEditorModel::fieldListFrame(placement, c.caret, c.card);
        const double cardTop = c.above ? c.caret.top() - 4 - c.card.height() : c.caret.bottom() + 4;
        EXPECT_EQ(frame, QRectF(c.x - 30, cardTop - 12, c.card.width() + 60, c.card.height() + 52));
        // Where no compositor blends a shadow, the window is the card alone.
        EXPECT_EQ(TemplateEditorModel::fieldListFrame(placement, c.caret, c.card, false), QRectF(QPointF(c.x, cardTop), c.card));
    }
    // An anchor not laid out: nothing is shown.
    EXPECT_TRUE(TemplateEditorModel::placeFieldList(QRectF(0, 0, 0, 0), window, screen, QSizeF(320, 84)).isEmpty());
}

// The card fades in from nothing as the list opens, and stands at once while the desktop asks
// for reduced motion; more typing redraws it in place without a fade.
TEST(TemplateEditorPage, TheFieldListFadesIn) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        kittest::useLook(0, reduced);
        Page rig;
        rig.tab().startNew();
        kittest::settle(10);
        QQuickItem* holder = rig.find("field-list-holder");
        ASSERT_NE(holder, nullptr);
        std::vector<double> seen;
        QObject::connect(holder, &QQuickItem::opacityChanged, holder, [&] { seen.push_back(holder->opacity()); });
        rig.type("Dear ${your na");
        ASSERT_TRUE(rig.visible("field-list-card"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return holder->opacity() == 1.0; }, 5000));
        if (reduced) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), 0.0);
        }
        const auto fades = seen.size();
        rig.type("m");
        kittest::settle(10);
        EXPECT_EQ(seen.size(), fades);
    }
    kittest::useLook(0);
}

// The highlight of the list at the caret moves to the next row with the panel's motion, and at
// once with less motion.
TEST(TemplateEditorPage, TheListsHighlightMovesWithThePanelsMotion) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        kittest::useLook(0, reduced);
        Page rig;
        rig.tab().startNew();
        kittest::settle(10);
        rig.type("Dear ${your");
        ASSERT_TRUE(rig.visible("field-list-card"));
        QQuickItem* second = rig.find("field-row 1");
        ASSERT_NE(second, nullptr);
        const QColor copper = Palette::colour(Palette::Name::copper).resolve(Palette::lookFor(false, false));
        {
            test::SteppedTime time;
            rig.key(Qt::Key_Down);
            time.step(16);
            const QColor now = second->property("color").value<QColor>();
            if (reduced) EXPECT_EQ(now.rgba(), copper.rgba());
            else EXPECT_LT(now.alphaF(), copper.alphaF() - 0.05);  // on its way from clear
            time.step(2000);
            EXPECT_EQ(second->property("color").value<QColor>().rgba(), copper.rgba());
        }
    }
    kittest::useLook(0);
}

// A click on a row of the list takes that row, as Tab would.
TEST(TemplateEditorPage, AClickOnARowOfTheListTakesIt) {
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    rig.type("Dear ${your na");
    ASSERT_TRUE(rig.visible("field-list-card"));
    ASSERT_TRUE(rig.click("field-row 0"));
    EXPECT_FALSE(rig.visible("field-list-card"));
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name}");
    EXPECT_EQ(QGuiApplication::focusWindow(), rig.quick);
}

// The text losing the focus closes the list and keeps the fallback words typed into a badge.
TEST(TemplateEditorPage, LeavingTheTextClosesTheListAndKeepsTheWordsTyped) {
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    rig.type("Dear ${your na");
    ASSERT_TRUE(rig.visible("field-list-card"));
    QQuickItem* title = rig.find("editor-title")->property("input").value<QQuickItem*>();
    ASSERT_NE(title, nullptr);
    title->forceActiveFocus();
    kittest::settle(5);
    EXPECT_FALSE(rig.find("badge-text")->hasActiveFocus());
    EXPECT_FALSE(rig.visible("field-list-card"));
    EXPECT_FALSE(rig.editor()->fieldList()["open"].toBool());

    rig.find("badge-text")->forceActiveFocus();
    rig.type("m");
    ASSERT_TRUE(rig.visible("field-list-card"));
    rig.key(Qt::Key_Return);
    rig.type(":friend");
    ASSERT_EQ(rig.editor()->text(), "Dear ${me.name:friend}");
    title->forceActiveFocus();
    kittest::settle(5);
    EXPECT_EQ(rig.editor()->text(), "Dear ${me.name:friend}");
    EXPECT_EQ(rig.editor()->undoName(), "Change Field");
}

// A badge dragged with the pointer to another line moves there, as one "Move" step that Undo
// takes back; the chip follows the pointer on the way, and a plain click on the badge opens
// its form.
TEST(TemplateEditorPage, ABadgeDraggedToAnotherLineMovesThereInOneStep) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hi ${1:name} there\nSee you soon", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(20);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    QQuickItem* text = rig.find("badge-text");
    QQuickItem* handle = rig.find("badge-handle 3");
    ASSERT_NE(handle, nullptr);
    EXPECT_GT(handle->width(), 10);

    QRectF lineEnd;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, lineEnd), Q_ARG(int, 23));  // after "soon"
    QQuickItem* drag = rig.find("badge-drag");
    ASSERT_NE(drag, nullptr);
    QQuickItem* caret = rig.find("badge-drop-caret");
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isVisible());
    rig.drag(handle, lineEnd.center(), [&] {
        EXPECT_TRUE(drag->isVisible());
        EXPECT_EQ(drag->property("words").toString(), "name");
        // A copper caret stands where the badge would land.
        EXPECT_TRUE(caret->isVisible());
        EXPECT_NEAR(caret->x() + caret->width() / 2, lineEnd.x(), 1.5);
        EXPECT_GE(caret->y(), lineEnd.y() - 1);
        EXPECT_LE(caret->y() + caret->height(), lineEnd.bottom() + 1);
    });
    EXPECT_FALSE(drag->isVisible());
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(rig.editor()->text(), "Hi there\nSee you soon ${1:name}");  // no space left over, one where it lands
    EXPECT_EQ(rig.editor()->undoName(), "Move");
    rig.editor()->undo();
    EXPECT_EQ(rig.editor()->text(), "Hi ${1:name} there\nSee you soon");

    // A click on a badge selects it and opens its form; nothing moves.
    ASSERT_TRUE(rig.click("badge-handle 3"));
    EXPECT_EQ(rig.editor()->text(), "Hi ${1:name} there\nSee you soon");
    EXPECT_EQ(rig.editor()->selectionStart(), 3);
    EXPECT_EQ(rig.editor()->selectionEnd(), 4);
    EXPECT_EQ(rig.editor()->form(), "blank");
    EXPECT_TRUE(rig.visible("badge-form"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A chip of the Fields shelf dragged onto the text with the pointer goes in as the field's
// badge where it is let go; on the way the page-size chip with the field's full label follows.
TEST(TemplateEditorPage, AShelfChipDraggedOntoTheTextBecomesItsBadge) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello  and welcome", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.editor()->setShelf(true);
    kittest::settle(20);
    ASSERT_TRUE(rig.visible("shelf me.first"));
    // The shelf's chips flow into their rows as the window draws, and the text moves with them:
    // the gap is taken once it stands still (on a busy machine that takes more than one frame).
    QRectF gap;
    QPointF was(-1, -1);
    for (int frame = 0; frame < 60; ++frame) {
        rig.draw();
        QTest::qWait(frame ? 50 : 0);
        QMetaObject::invokeMethod(rig.find("badge-text"), "positionToRectangle", Q_RETURN_ARG(QRectF, gap), Q_ARG(int, 6));
        const QPointF at = rig.find("badge-text")->mapToScene(gap.center());
        if (at == was) break;
        was = at;
    }
    QQuickItem* drag = rig.find("badge-drag");
    rig.drag(rig.find("shelf me.first"), gap.center(), [&] {
        EXPECT_TRUE(drag->isVisible());
        EXPECT_EQ(drag->property("words").toString(), "Your first name");  // the label, not the short name
        EXPECT_EQ(drag->findChild<QQuickItem*>()->property("size").toString(), "page");
    });
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.first} and welcome");
    EXPECT_EQ(rig.editor()->badgeLabels().size(), 1);
    EXPECT_TRUE(rig.find("badge-text")->hasActiveFocus());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The clipboard field says what it would type now from what is copied, but never a clipboard
// another program marked secret: that reads as nothing copied.
TEST(TemplateEditorPage, AConcealedClipboardIsNeverShownAsWhatTheFieldTypes) {
    Page rig;
    rig.tab().startNew();
    kittest::settle(10);
    auto clipboardNow = [&] {
        for (const auto& group : rig.editor()->insertList("copied", "")["groups"].toList())
            for (const auto& row : group.toMap()["rows"].toList())
                if (row.toMap()["id"].toString() == "clipboard") return row.toMap()["now"].toString();
        return QString("(no row)");
    };
    struct Case {
        const char* text;
        const char* hint;  // the password managers' hint, when given
        QString now;
    } cases[] = {
        {"order 1234", nullptr, "order 1234"},
        {"hunter2", "secret", "Nothing copied"},
        {"hunter2", " Secret\n", "Nothing copied"},
        {"hunter2", "public", "hunter2"},
        {"", nullptr, "Nothing copied"},
    };
    for (const auto& c : cases) {
        auto* data = new QMimeData;
        data->setText(c.text);
        if (c.hint) data->setData("x-kde-passwordManagerHint", c.hint);
        QGuiApplication::clipboard()->setMimeData(data);
        kittest::settle(2);
        EXPECT_EQ(clipboardNow(), c.now) << c.text << " " << (c.hint ? c.hint : "");
    }
    // The list at the caret reads the same.
    auto* secret = new QMimeData;
    secret->setText("hunter2");
    secret->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(secret);
    rig.type("${what you");
    const auto rows = rig.editor()->fieldList()["rows"].toList();
    ASSERT_FALSE(rows.isEmpty());
    for (const auto& row : rows) EXPECT_NE(row.toMap()["now"].toString(), "hunter2");
    QGuiApplication::clipboard()->clear();
}

// With the Fields shelf out, the list of templates is left out when the page would get less
// than 640 beside the shelf, the gap and the list (a pane under 1,158 wide); the page then
// offers to show the list, which puts the shelf away. Without the shelf the list always shows.
TEST(TemplateEditorPage, TheListMakesRoomForTheShelfInANarrowPane) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    QQuickItem* page = rig.find("template-editor");
    ASSERT_NE(page, nullptr);
    struct Case {
        bool shelf;
        double pane;
        bool list;
    } cases[] = {{true, 1157, false}, {true, 1158, true}, {false, 700, true}, {true, 2000, true}};
    for (const auto& c : cases) {
        rig.editor()->setShelf(c.shelf);
        page->setProperty("paneWidth", c.pane);
        kittest::settle(5);
        EXPECT_EQ(rig.visible("template-list"), c.list) << c.pane;
        EXPECT_EQ(rig.visible("editor-show-list"), !c.list) << c.pane;
        EXPECT_EQ(rig.visible("field-shelf"), c.shelf) << c.pane;
    }
    rig.editor()->setShelf(true);
    page->setProperty("paneWidth", 900);
    kittest::settle(5);
    rig.draw();  // the head row makes room for the button as the window draws
    ASSERT_TRUE(rig.click("editor-show-list"));
    EXPECT_FALSE(rig.model->settings().templateFieldsShelf());
    EXPECT_TRUE(rig.visible("template-list"));
    EXPECT_FALSE(rig.visible("field-shelf"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// "Set…" beside one of the writer's own details that has no value stores the draft and sends the
// Templates tab to Your details at that detail, with the search cleared.
TEST(TemplateEditorPage, SettingAMissingDetailFromTheInsertListStoresFirst) {
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    rig.type(" you");
    EXPECT_EQ(rig.stored(ownID)->text, "Hello");
    ASSERT_TRUE(rig.click("editor-insert-button"));
    rig.keys("your email");
    ASSERT_TRUE(rig.click("set me.email"));
    EXPECT_EQ(rig.stored(ownID)->text, "Hello you");
    EXPECT_EQ(rig.model->templatesRoute.scope.kind, TemplateScope::Kind::me);
    kittest::settle(5);
    EXPECT_EQ(rig.model->templatesRoute.detail, std::nullopt);  // taken by Your details
    ASSERT_TRUE(rig.visible("detail-row-email"));
    EXPECT_TRUE(kittest::Scene::find(rig.find("detail-row-email"), "input")->hasActiveFocus());
    EXPECT_EQ(rig.store().query(), "");
}

// The list's switch shows the Fields shelf (a stored setting); its search filters the chips,
// its close button hides it, and a chip's text dropped on the page becomes the field's badge.
TEST(TemplateEditorPage, TheFieldsShelfShowsFromTheSwitchAndItsChipsDropAsBadges) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello ", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
    EXPECT_FALSE(rig.visible("field-shelf"));
    ASSERT_TRUE(rig.click("editor-insert-button"));
    ASSERT_TRUE(rig.click("field-insert-shelf"));
    EXPECT_TRUE(rig.model->settings().templateFieldsShelf());
    rig.closePopupOf("field-insert");
    ASSERT_TRUE(rig.visible("field-shelf"));
    EXPECT_EQ(rig.find("field-shelf-note")->property("text").toString(), "Drag one onto the page.");
    QQuickItem* chip = rig.find("shelf me.first");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("words").toString(), "First name");  // the short name; the label speaks
    const auto entry = rig.editor()->shelfGroups("your first").value(0).toMap()["chips"].toList().value(0).toMap();
    EXPECT_EQ(entry["label"].toString(), "Your first name");
    EXPECT_EQ(entry["drag"].toString(), "${me.first}");

    rig.find("field-shelf-search")->forceActiveFocus();
    rig.keys("zzz");
    EXPECT_EQ(rig.find("field-shelf-note")->property("text").toString(), QString::fromUtf8("No field called \u201czzz\u201d"));
    EXPECT_FALSE(rig.visible("shelf me.first"));

    rig.editor()->dropText(6, "${me.first}");
    EXPECT_EQ(rig.editor()->text(), "Hello ${me.first}");
    EXPECT_EQ(rig.editor()->badgeLabels().size(), 1);
    EXPECT_EQ(rig.editor()->undoName(), "Insert");
    rig.editor()->dropText(0, "${not.a.field} ");
    EXPECT_EQ(rig.editor()->text(), "${not.a.field} Hello ${me.first}");
    // Any one chip goes in with the spaces it wants, a blank as much as a field.
    rig.editor()->dropText(1, "${1}");
    EXPECT_EQ(rig.editor()->text(), "${not.a.field} ${1} Hello ${me.first}");
    EXPECT_EQ(rig.editor()->undoName(), "Insert");

    ASSERT_TRUE(rig.click("field-shelf-close"));
    EXPECT_FALSE(rig.visible("field-shelf"));
    EXPECT_FALSE(rig.model->settings().templateFieldsShelf());
    // Shown again, it starts with an empty search and every group.
    rig.editor()->setShelf(true);
    kittest::settle(5);
    ASSERT_TRUE(rig.visible("field-shelf"));
    EXPECT_EQ(rig.find("field-shelf-search")->property("text").toString(), "");
    EXPECT_EQ(rig.find("field-shelf-note")->property("text").toString(), "Drag one onto the page.");
    EXPECT_TRUE(rig.visible("shelf me.first"));
    // A detail the writer gives while the shelf shows joins it at once; taken away, it leaves.
    EXPECT_EQ(rig.find("shelf me.pet"), nullptr);
    ASSERT_TRUE(rig.store().saveMe(MeProfile({{"pet", "Rex"}})));
    kittest::settle(5);
    EXPECT_TRUE(rig.visible("shelf me.pet"));
    ASSERT_TRUE(rig.store().saveMe(MeProfile()));
    kittest::settle(5);
    EXPECT_FALSE(rig.visible("shelf me.pet"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

namespace {

// The rows of the open text menu in order, "words|keys" and "-" for a rule, one a line.
std::string menuRows(QObject* menu) {
    QStringList rows;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item) rows << "?";
        else if (item->inherits("QQuickMenuSeparator")) rows << "-";
        else rows << item->property("text").toString() + "|" + item->property("keys").toString();
    }
    return rows.join("\n").toStdString();
}

}  // namespace

// A right click in the text opens its menu at the pointer: a blank, a choice or the mark where
// the cursor ends put in at the selection (a blank or choice with its form open), a rule, then
// what a text field offers with its keys as this desktop writes them.
TEST(TemplateEditorPage, ARightClickInTheTextAddsABadgeAtTheSelection) {
    kittest::Messages messages;
    struct Case {
        const char* row;
        int start, end;  // the selection
        const char* text;
        const char* form;
    } cases[] = {
        {"text-menu blank", 6, 6, "Hello ${1} there", "blank"},
        {"text-menu choice", 6, 6, "Hello ${1||} there", "blank"},
        {"text-menu caret", 6, 6, "Hello $0there", ""},
        {"text-menu blank", 6, 11, "Hello ${1}", "blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " at " + std::to_string(c.start));
        Page rig({makeTemplate("hi", "Hello there", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        QQuickItem* text = rig.find("badge-text");
        QObject* menu = rig.find("template-editor")->findChild<QObject*>("badge-text-menu");
        ASSERT_NE(menu, nullptr);
        text->forceActiveFocus();
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, c.start), Q_ARG(int, c.end));
        kittest::settle(5);
        // Over the first letters, away from the selection: it stays as it was.
        QTest::mouseClick(rig.quick, Qt::RightButton, Qt::NoModifier, text->mapToScene(QPointF(6, 12)).toPoint());
        kittest::settle(10);
        ASSERT_TRUE(menu->property("visible").toBool());
        EXPECT_EQ(rig.editor()->selectionStart(), c.start);
        EXPECT_EQ(rig.editor()->selectionEnd(), c.end);
        EXPECT_EQ(menuRows(menu), "Add a Blank|\nAdd a Choice|\nMark Where the Cursor Ends|\n-\nUndo|Ctrl+Z\n"
                                  "Redo|Ctrl+Shift+Z\n-\nCut|Ctrl+X\nCopy|Ctrl+C\nPaste|Ctrl+V\nDelete|\n-\nSelect All|Ctrl+A");
        for (const char* row : {"text-menu undo", "text-menu redo"}) EXPECT_FALSE(rig.find(row)->isEnabled()) << row;
        for (const char* row : {"text-menu cut", "text-menu copy", "text-menu delete"})
            EXPECT_EQ(rig.find(row)->isEnabled(), c.end > c.start) << row;
        ASSERT_TRUE(rig.click(c.row));
        EXPECT_FALSE(menu->property("visible").toBool());
        EXPECT_EQ(rig.editor()->text().toStdString(), c.text);
        EXPECT_EQ(rig.editor()->form().toStdString(), c.form);
        EXPECT_EQ(rig.visible("badge-form"), *c.form != 0);
        if (!*c.form) EXPECT_TRUE(text->hasActiveFocus()) << "the keys go on into the text";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The menu's editing rows go through the editor as their keys do: what is copied or cut is
// template text, and each change is an undo step of the editor's own.
TEST(TemplateEditorPage, TheTextMenusEditingRowsWorkAsTheirKeys) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hi ${1:name}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    QQuickItem* text = rig.find("badge-text");
    QObject* menu = rig.find("template-editor")->findChild<QObject*>("badge-text-menu");
    ASSERT_NE(menu, nullptr);
    text->forceActiveFocus();
    auto choose = [&](const char* row) {
        QTest::mouseClick(rig.quick, Qt::RightButton, Qt::NoModifier, text->mapToScene(QPointF(6, 12)).toPoint());
        kittest::settle(10);
        if (!menu->property("visible").toBool()) return false;
        QQuickItem* item = rig.find(row);
        if (!item || !item->isEnabled()) {
            QMetaObject::invokeMethod(menu, "close");
            kittest::settle(5);
            return false;
        }
        return rig.click(row);
    };
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(choose("text-menu paste")) << "nothing copied, nothing to paste";
    ASSERT_TRUE(choose("text-menu selectAll"));
    EXPECT_EQ(rig.editor()->selectionStart(), 0);
    EXPECT_EQ(rig.editor()->selectionEnd(), 4);
    ASSERT_TRUE(choose("text-menu copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hi ${1:name}");
    ASSERT_TRUE(choose("text-menu delete"));
    EXPECT_EQ(rig.editor()->text(), "");
    ASSERT_TRUE(choose("text-menu undo"));
    EXPECT_EQ(rig.editor()->text(), "Hi ${1:name}");
    ASSERT_TRUE(choose("text-menu redo"));
    EXPECT_EQ(rig.editor()->text(), "");
    ASSERT_TRUE(choose("text-menu paste"));
    EXPECT_EQ(rig.editor()->text(), "Hi ${1:name}");
    EXPECT_EQ(rig.editor()->badgeLabels().size(), 1) << "pasted template text comes back as its badge";
    ASSERT_TRUE(choose("text-menu selectAll"));
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(choose("text-menu cut"));
    EXPECT_EQ(rig.editor()->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hi ${1:name}");
    // The Menu key opens it at the caret.
    text->forceActiveFocus();
    rig.key(Qt::Key_Menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Return or Space on a lone selected badge opens its form and types nothing; with a modifier,
// on the mark where the cursor ends (it has no form) or on text, they type as usual.
TEST(TemplateEditorPage, ReturnOrSpaceOnASelectedBadgeOpensItsForm) {
    kittest::Messages messages;
    const std::string source = "Hi ${1:name} $0 x";  // shown: "Hi ", the blank at 3, " ", the mark at 5, " x"
    struct Case {
        const char* why;
        int start;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* form;
        const char* text;
    } cases[] = {
        {"space on a blank", 3, Qt::Key_Space, Qt::NoModifier, "blank", "Hi ${1:name} $0 x"},
        {"return on a blank", 3, Qt::Key_Return, Qt::NoModifier, "blank", "Hi ${1:name} $0 x"},
        {"shift+space on a blank", 3, Qt::Key_Space, Qt::ShiftModifier, "", "Hi   $0 x"},
        {"space on the cursor mark", 5, Qt::Key_Space, Qt::NoModifier, "", "Hi ${1:name}   x"},
        {"space on a letter", 7, Qt::Key_Space, Qt::NoModifier, "", "Hi ${1:name} $0  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Page rig({makeTemplate("hi", source, ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        QQuickItem* text = rig.find("badge-text");
        text->forceActiveFocus();
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, c.start), Q_ARG(int, c.start + 1));
        kittest::settle(5);
        rig.key(c.key, c.modifiers);
        EXPECT_EQ(rig.editor()->form().toStdString(), c.form);
        EXPECT_EQ(rig.editor()->text().toStdString(), c.text);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// What a field types now is what using the template now would type: with company details, the
// company's name stands in for the writer's own company while that is not set, in the badge's
// tip and in the Insert list (no "Set…" for it then).
TEST(TemplateEditorPage, FieldsShowWhatUsingTheTemplateNowWouldType) {
    kittest::Messages messages;
    CompanyDetails details;
    details.values = {{"name", "Fernhill"}};
    details.version = 1;
    Page rig({makeTemplate("hi", "Hi from ${me.company}", ownID)}, std::make_shared<MemberOf>("Fernhill", details),
             [](AppModelOptions& options) {
                 test::writeText(options.seams.storageRoot / "TeamTemplates" / "company.amc1", "signed details");
             });
    ASSERT_TRUE(rig.store().company().has_value());
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    const QVariantList badges = rig.editor()->badges();
    ASSERT_EQ(badges.size(), 1);
    const int at = badges[0].toMap()["at"].toInt();
    QQuickItem* handle = rig.find(QString("badge-handle %1").arg(at));
    ASSERT_NE(handle, nullptr);
    QTest::mouseMove(rig.quick, handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint());
    kittest::settle(10);
    EXPECT_EQ(rig.find(QString("badge-tip %1").arg(at))->property("tip").toString(),
              QString::fromUtf8("Types \u201cFernhill\u201d now.\nFrom Your details."));

    rig.editor()->select(3, 3);
    ASSERT_TRUE(rig.click("editor-insert-button"));
    ASSERT_TRUE(rig.visible("field-insert"));
    rig.keys("your company");
    QQuickItem* now = rig.find("now me.company");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->property("kind").toString(), "types");
    EXPECT_EQ(now->property("text").toString(), "Fernhill");
    EXPECT_FALSE(rig.visible("set me.company"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateEditorPage, ViewsPassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const QFileInfo& file : QDir(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/TemplateEditor/qml")
                                     .entryInfoList({"*.qml"}, QDir::Files))
        files << file.absoluteFilePath();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(test::qmlLintFindings(files), "");
}

// The editor with badges of every kind, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(TemplateEditorLook, BadgesOfEveryKindLookAsReviewed) {
    const bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        Template t = makeTemplate("order", "Hi ${me.first},\nyour ${1:order} ships ${2|today,tomorrow|}.${2=tomorrow: Sorry!}\n"
                                           "${nosuch} ${3:today} $0", ownID);
        t.title = "Order update";
        Page rig({t});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));  // own templates open in the editor
        kittest::settle(20);
        std::vector<std::pair<QString, QImage>> shots;
        shots.emplace_back(QString("editor-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        // The text's menu at a right click on its first line.
        QObject* menu = rig.find("template-editor")->findChild<QObject*>("badge-text-menu");
        ASSERT_NE(menu, nullptr);
        rig.find("badge-text")->forceActiveFocus();
        QTest::mouseClick(rig.quick, Qt::RightButton, Qt::NoModifier,
                          rig.find("badge-text")->mapToScene(QPointF(40, 12)).toPoint());
        kittest::settle(20);
        EXPECT_TRUE(menu->property("visible").toBool());
        shots.emplace_back(QString("text-menu-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        QMetaObject::invokeMethod(menu, "close");
        kittest::settle(10);
        // The form of the choice, beside its badge.
        rig.editor()->select(19, 20);
        ASSERT_TRUE(rig.editor()->openSelected());
        kittest::settle(20);
        shots.emplace_back(QString("choice-form-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        // The list of blanks and fields at the caret, its first row highlighted with its guess.
        rig.editor()->closeForm();
        rig.find("badge-text")->forceActiveFocus();
        rig.key(Qt::Key_End, Qt::ControlModifier);
        rig.type(" ${your");
        EXPECT_TRUE(rig.visible("field-list-card"));
        kittest::settle(20);
        // The card within its window (the room around it is for the shadow a compositor blends).
        QQuickItem* listCard = rig.find("field-list-card");
        const QPointF cardAt = listCard->mapToScene(QPointF(0, 0));
        shots.emplace_back(QString("field-list-%1.png").arg(dark ? "dark" : "light"),
                           qobject_cast<QQuickWindow*>(listCard->window())
                               ->grabWindow()
                               .copy(QRectF(cardAt, listCard->size()).toRect()));
        // The forms of a known field and of an unknown name.
        rig.key(Qt::Key_Escape);
        for (const auto& [kind, file] : {std::pair{0, "field-form"}, std::pair{1, "unknown-form"}}) {
            rig.editor()->closeForm();
            const auto& contents = rig.editor()->coordinator().contents();
            for (auto at : contents.badgeOffsets())
                if (contents.badge(at)->index() == static_cast<std::size_t>(kind + 1)) {
                    QMetaObject::invokeMethod(rig.find("badge-text"), "select", Q_ARG(int, static_cast<int>(at)),
                                              Q_ARG(int, static_cast<int>(at) + 1));
                    break;
                }
            ASSERT_TRUE(rig.editor()->openSelected());
            kittest::settle(20);
            EXPECT_TRUE(rig.visible(file));
            shots.emplace_back(QString("%1-%2.png").arg(file, dark ? "dark" : "light"), rig.quick->grabWindow());
            if (kind == 0) {
                // The field form's list of fields to change to, under its search row.
                rig.editor()->fieldAction("picking");
                kittest::settle(20);
                EXPECT_TRUE(rig.visible("field-changing"));
                shots.emplace_back(QString("field-change-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
            }
        }
        // The Insert list, then the Fields shelf beside the text.
        rig.editor()->closeForm();
        kittest::settle(10);
        EXPECT_TRUE(rig.click("editor-insert-button"));
        kittest::settle(20);
        EXPECT_TRUE(rig.visible("field-insert"));
        shots.emplace_back(QString("insert-list-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        rig.closePopupOf("field-insert");
        rig.editor()->setShelf(true);
        kittest::settle(20);
        EXPECT_TRUE(rig.visible("field-shelf"));
        shots.emplace_back(QString("fields-shelf-%1.png").arg(dark ? "dark" : "light"), rig.quick->grabWindow());
        for (const auto& [file, shot] : shots) {
            QString path = QString(MOXEL_TEMPLATEEDITOR_REFERENCES) + "/" + file;
            if (update) {
                QDir().mkpath(MOXEL_TEMPLATEEDITOR_REFERENCES);
                shot.save(path);
            } else {
                EXPECT_TRUE(moxel::testing::looksAsReviewed(shot, path)) << path.toStdString();
            }
        }
    }
    kittest::useLook(0);
}

namespace {

// The control that has the keyboard: a field by the name of its box, a text or button by its own.
QString focusedName(Page& rig) {
    QQuickItem* item = rig.quick->activeFocusItem();
    if (!item) return "nothing";
    if (item->objectName() == "input")
        for (QQuickItem* box = item->parentItem(); box; box = box->parentItem())
            if (!box->objectName().isEmpty()) return box->objectName();
    return item->objectName().isEmpty() ? QString(item->metaObject()->className()) : item->objectName();
}

}  // namespace

// Tab walks an own template's page in reading order, from the title through when to use it, the
// insert links and the text to the blank's hint and the try button; Shift+Tab walks back; neither
// types a tab into the text.
TEST(TemplateEditorPage, TabAndShiftTabWalkThePageInReadingOrder) {
    kittest::Messages messages;
    Page rig({makeTemplate("dear", "Dear ${1},", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    rig.find("editor-title")->property("input").value<QQuickItem*>()->forceActiveFocus();
    const QStringList order = {"editor-title", "editor-when", "insert blank", "insert choice", "insert date",
                               "insert words", "insert caret", "badge-text", "hint 1", "try-template"};
    ASSERT_EQ(focusedName(rig).toStdString(), order.front().toStdString());
    for (int i = 1; i < order.size(); ++i) {
        rig.key(Qt::Key_Tab);
        EXPECT_EQ(focusedName(rig).toStdString(), order[i].toStdString()) << "Tab after " << order[i - 1].toStdString();
    }
    for (int i = int(order.size()) - 2; i >= 0; --i) {
        rig.key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusedName(rig).toStdString(), order[i].toStdString()) << "Shift+Tab after " << order[i + 1].toStdString();
    }
    EXPECT_EQ(rig.editor()->text(), "Dear ${1},");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// However a popover over the text closes (Return in its field, Escape, its Done button), the
// keyboard goes back to the text where the writer was: the next key types there, after the badge.
TEST(TemplateEditorPage, TheTextHasTheKeyboardAgainOnceABadgesFormCloses) {
    kittest::Messages messages;
    struct Close {
        const char* how;
        std::function<void(Page&)> close;
    };
    const Close ways[] = {
        {"Return", [](Page& rig) { rig.key(Qt::Key_Return); }},
        {"Escape", [](Page& rig) { rig.key(Qt::Key_Escape); }},
        {"Done", [](Page& rig) { ASSERT_TRUE(rig.click("form-done")); }},
    };
    for (const Close& way : ways) {
        SCOPED_TRACE(way.how);
        Page rig({makeTemplate("hi", "Hello", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        rig.type(" ");
        ASSERT_TRUE(rig.click("insert blank"));
        ASSERT_TRUE(rig.visible("badge-form"));
        rig.keys("name");
        EXPECT_EQ(rig.editor()->text(), "Hello ${1:name}");
        way.close(rig);
        EXPECT_FALSE(rig.visible("badge-form"));
        EXPECT_EQ(focusedName(rig).toStdString(), "badge-text");
        rig.keys(" x");
        EXPECT_EQ(rig.editor()->text().toStdString(), "Hello ${1:name} x");
    }
    // A click outside the form closes it and leaves the keyboard where the click put it.
    {
        Page rig({makeTemplate("hi", "Hello", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        rig.type(" ");
        ASSERT_TRUE(rig.click("insert blank"));
        ASSERT_TRUE(rig.visible("badge-form"));
        ASSERT_TRUE(rig.click("editor-when"));
        EXPECT_FALSE(rig.visible("badge-form"));
        EXPECT_EQ(focusedName(rig).toStdString(), "editor-when");
    }
    // The shortcut's form gives the keyboard back to the shortcut it was opened from.
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.click("editor-shortcut"));
    ASSERT_TRUE(rig.visible("shortcut-form"));
    rig.key(Qt::Key_Return);
    EXPECT_FALSE(rig.visible("shortcut-form"));
    EXPECT_EQ(focusedName(rig).toStdString(), "editor-shortcut");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The stored template changes while its page is open (moved into a category, an earlier version
// put back, another computer's edit): what the writer did not touch here takes the stored value,
// what they changed here stays theirs, and the next save writes the two together, never the old
// values back over the outside change.
TEST(TemplateEditorPage, AChangeMadeElsewhereIsFoldedIntoTheDraft) {
    struct Row {
        const char* name;
        std::function<void(TemplateEditorModel&)> mine;  // the writer's own edit on the page
        std::function<void(Template&)> elsewhere;        // the change the store gets meanwhile
        std::function<void(const Template&)> stored;     // what the store holds after the pause
        const char* shownText;                           // the page's text afterwards
        const char* category;                            // the category menu's label
    };
    const std::vector<Row> rows = {
        {"untouched category", {}, [](Template& t) { t.category = "Sales"; },
         [](const Template& t) { EXPECT_EQ(t.category, "Sales"); }, "Hello", "Sales"},
        {"own title, outside category", [](TemplateEditorModel& e) { e.setTitle("Greeting"); },
         [](Template& t) { t.category = "Sales"; },
         [](const Template& t) {
             EXPECT_EQ(t.category, "Sales");
             EXPECT_EQ(t.title, "Greeting");
         },
         "Hello", "Sales"},
        {"own category, outside text", [](TemplateEditorModel& e) { e.setCategory("Sales"); },
         [](Template& t) { t.text = "Goodbye"; },
         [](const Template& t) {
             EXPECT_EQ(t.text, "Goodbye");
             EXPECT_EQ(t.category, "Sales");
         },
         "Goodbye", "Sales"},
        {"both changed the title", [](TemplateEditorModel& e) { e.setTitle("Mine"); },
         [](Template& t) { t.title = "Theirs"; }, [](const Template& t) { EXPECT_EQ(t.title, "Mine"); }, "Hello", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kittest::Messages messages;
        Page rig({makeTemplate("hi", "Hello", ownID),
                  inCategory(makeTemplate("bye", "Bye", "00000000-0000-4000-8000-000000000002"), "Sales")});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        if (row.mine) row.mine(*rig.editor());
        Template outside = *rig.stored(ownID);
        row.elsewhere(outside);
        ASSERT_TRUE(rig.store().update(outside, false));
        kittest::settle(10);
        EXPECT_EQ(rig.editor()->category().toStdString(), row.category);
        EXPECT_EQ(rig.shown().toStdString(), row.shownText);
        rig.pause();
        row.stored(*rig.stored(ownID));
        EXPECT_EQ(rig.editor()->state(), "saved");
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// The category in the facts row reads as the draft has it: "None" without one, the category's
// own spelling when it matches a listed one only in letter case (no item checked then), and its
// spoken label is "Category, " and the name or "none".
TEST(TemplateEditorPage, TheCategoryMenuReadsAsTheDraftHasIt) {
    struct Row {
        const char* category;  // the draft's, "" for none
        const char* shown;
        const char* spoken;
        const char* checked;   // the title of the checked item, "" for none
    };
    const Row rows[] = {
        {"", "None", "Category, none", "No Category"},
        {"Sales", "Sales", "Category, Sales", "Sales"},
        {"sales", "sales", "Category, sales", ""},
    };
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID),
              inCategory(makeTemplate("bye", "Bye", "00000000-0000-4000-8000-000000000002"), "Sales")});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.category);
        rig.editor()->setCategory(row.category);
        kittest::settle(10);
        EXPECT_NE(rig.editor()->state(), "problem");
        QQuickItem* name = rig.find("category-name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->property("text").toString().toStdString(), row.shown);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(rig.find("editor-category"));
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), row.spoken);
        QMetaObject::invokeMethod(rig.find("editor-category"), "open");
        kittest::settle(10);
        std::string checked;
        for (const char* title : {"Sales", "No Category"})
            if (QQuickItem* entry = rig.find(QString("category-entry ") + title); entry && entry->property("checked").toBool())
                checked = title;
        EXPECT_EQ(checked, row.checked);
        rig.closePopupOf("category-entry Sales");
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The shortcut form and the Insert list settle into place with the move motion as they open; a
// click anywhere on the shortcut's box, the prefix too, puts the caret in its field.
TEST(TemplateEditorPage, ThePopoversSettleInAndTheShortcutBoxTakesAClick) {
    struct Row {
        const char* button;
        const char* settles;
        const char* shows;
    };
    const Row rows[] = {
        {"editor-shortcut", "shortcut-settles", "shortcut-form"},
        {"editor-insert-button", "field-insert-settles", "field-insert"},
    };
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        ASSERT_TRUE(rig.click(row.button));
        ASSERT_TRUE(rig.visible(row.shows));
        QQuickItem* settles = rig.find(row.settles);
        ASSERT_NE(settles, nullptr);
        EXPECT_EQ(settles->property("motion").toInt(), int(KitMotion::Move));
        rig.closePopupOf(row.shows);
    }

    ASSERT_TRUE(rig.click("editor-shortcut"));
    QQuickItem* input = rig.find("shortcut-input");
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(rig.click("shortcut-done"));  // Done closes it; the keyboard goes back to the chip
    EXPECT_FALSE(rig.visible("shortcut-form"));
    ASSERT_TRUE(rig.click("editor-shortcut"));
    QQuickItem* box = rig.find("shortcut-box");
    ASSERT_NE(box, nullptr);
    rig.find("shortcut-done")->forceActiveFocus();
    kittest::settle(10);
    ASSERT_FALSE(rig.find("shortcut-input")->hasActiveFocus());
    QQuickItem* sign = rig.find("shortcut-prefix");
    ASSERT_NE(sign, nullptr);
    const QPoint prefix = sign->mapToScene(QPointF(sign->width() / 2, sign->height() / 2)).toPoint();
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, prefix);
    kittest::settle(10);
    EXPECT_TRUE(rig.find("shortcut-input")->hasActiveFocus());
    // A click on the form's own words neither closes it nor reaches the title under it.
    ASSERT_TRUE(rig.click("shortcut-message"));
    EXPECT_TRUE(rig.visible("shortcut-form"));
    EXPECT_TRUE(rig.find("shortcut-input")->hasActiveFocus());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The save state fades: "Saved" fades out as the writer changes something (drawn until it has
// gone) and grows in from 95 % while fading in once the change is stored; at once under Reduce
// Motion.
TEST(TemplateEditorPage, TheSaveStateFadesAndSavedGrowsIn) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        kittest::Messages messages;
        Page rig({makeTemplate("hi", "Hello", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("template-editor"));
        ASSERT_TRUE(rig.visible("save-state"));
        QQuickItem* row = rig.find("save-state-row");
        ASSERT_NE(row, nullptr);
        const int half = int(KitMotion().seconds(KitMotion::Appear) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;

        rig.editor()->setTitle("Greeting");  // waiting for its save: nothing to say
        kittest::settle(2);
        EXPECT_EQ(rig.editor()->state(), "");
        EXPECT_EQ(rig.visible("save-state"), !reduced);
        if (!reduced) {
            EXPECT_EQ(rig.find("save-state-text")->property("text").toString(), "Saved") << "it fades out as it was";
            time.step(half);
            EXPECT_GT(row->opacity(), 0);
            EXPECT_LT(row->opacity(), 1);
            time.step(half * 4);
            EXPECT_FALSE(rig.visible("save-state"));
        }

        rig.pause();
        EXPECT_EQ(rig.editor()->state(), "saved");
        ASSERT_TRUE(rig.visible("save-state"));
        EXPECT_EQ(rig.find("save-state-text")->property("text").toString(), "Saved");
        if (!reduced) {
            EXPECT_LT(row->opacity(), 1);
            EXPECT_LT(row->property("grown").toDouble(), 1);
            time.step(half);
            EXPECT_GT(row->opacity(), 0);
            EXPECT_LT(row->opacity(), 1);
            EXPECT_GT(row->property("grown").toDouble(), 0.95);
            EXPECT_LT(row->property("grown").toDouble(), 1);
            time.step(half * 4);
        }
        EXPECT_EQ(row->opacity(), 1);
        EXPECT_EQ(row->property("grown").toDouble(), 1);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
    kittest::useLook(0, false);
}

// A blank's hint is one line: a text pasted with line breaks in it is stored with spaces there.
TEST(TemplateEditorPage, AHintPastedWithLineBreaksIsStoredOnOneLine) {
    struct Row {
        const char* pasted;
        const char* stored;
    };
    const Row rows[] = {
        {"first\nname", "first name"},
        {"first\r\nname", "first name"},
        {"first\u2028name\rhere", "first name here"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pasted);
        Page rig({makeTemplate("hi", "Dear ${1:name}", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("hint 1"));
        rig.editor()->setHint(1, QString::fromUtf8(row.pasted));
        rig.pause();
        ASSERT_TRUE(rig.stored(ownID)->blanks);
        EXPECT_EQ(rig.stored(ownID)->blanks->at("1").hint, row.stored);
    }
}

// Each blank's hint is written in a guessing area of one line: named for readers by what the
// blank holds, its kind (or "What goes here") shown while it is empty, in the note's ink; Return
// ends the editing, a pasted line break becomes a space, and past 80 characters the typing is
// cut, in the field as in the stored template; it asks for no guesses and leaves the keyboard
// where it was when the page opens.
TEST(TemplateEditorPage, EachBlanksHintIsAOneLineAreaThatKeepsTheDraftsLimits) {
    kittest::Messages messages;
    struct Row {
        const char* what;
        std::function<void(Page&)> write;
        std::string stored;
        bool keepsKeyboard;
    };
    const std::string eighty(80, 'x');
    const std::vector<Row> rows = {
        {"typed, then Return", [](Page& rig) { rig.keys("first name"); rig.key(Qt::Key_Return); }, "first name", false},
        {"pasted over lines", [](Page& rig) {
             QGuiApplication::clipboard()->setText("first\nname");
             rig.key(Qt::Key_V, Qt::ControlModifier);
         }, "first name", true},
        {"typed past 80", [](Page& rig) { rig.keys(QString(85, 'x')); }, eighty, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Page rig({makeTemplate("hi", "Dear ${1:name}, ${2|yes,no|}", ownID)});
        rig.tab().openID(ownID);
        kittest::settle(10);
        ASSERT_TRUE(rig.visible("hint 1"));
        auto* input = rig.find("hint 1")->property("input").value<QQuickItem*>();
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->hasActiveFocus()) << "no focus on appearing";
        QQuickItem* view = nullptr;
        for (QQuickItem* child : input->childItems())
            if (QString(child->metaObject()->className()).startsWith("moxel::GhostTextView")) view = child;
        ASSERT_NE(view, nullptr) << "the hint is a guessing area";
        EXPECT_EQ(view->property("placeholder").toString(), "What goes here");
        EXPECT_EQ(input->property("color").value<QColor>().rgba(),
                  Palette::colour(Palette::Name::inkNote).resolve(Palette::Look::light).rgba());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(input);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), "What name holds");
        input->forceActiveFocus();
        row.write(rig);
        EXPECT_EQ(input->property("text").toString().toStdString(), row.stored);
        EXPECT_EQ(input->hasActiveFocus(), row.keepsKeyboard);
        rig.pause();
        ASSERT_TRUE(rig.stored(ownID)->blanks);
        EXPECT_EQ(rig.stored(ownID)->blanks->at("1").hint, row.stored);
    }
    Page rig({makeTemplate("hi", "Dear ${1:name}, ${2|yes,no|}", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    auto* input = rig.find("hint 2")->property("input").value<QQuickItem*>();
    ASSERT_NE(input, nullptr);
    for (QQuickItem* child : input->childItems())
        if (QString(child->metaObject()->className()).startsWith("moxel::GhostTextView"))
            EXPECT_EQ(child->property("placeholder").toString(), "One of 2 choices");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The shortcut chip is a button to the keyboard and to a screen reader: Space, Return or Enter
// while it has the focus, or the reader's press, opens the shortcut form.
TEST(TemplateEditorPage, TheShortcutChipOpensItsFormFromTheKeyboardAndAReader) {
    struct Row {
        const char* name;
        std::function<void(Page&)> press;
    };
    const std::vector<Row> rows = {
        {"space", [](Page& rig) { rig.key(Qt::Key_Space); }},
        {"return", [](Page& rig) { rig.key(Qt::Key_Return); }},
        {"enter", [](Page& rig) { rig.key(Qt::Key_Enter); }},
        {"reader", [](Page& rig) {
             QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(rig.find("editor-shortcut"));
             ASSERT_NE(chip, nullptr);
             ASSERT_NE(chip->actionInterface(), nullptr);
             chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
             kittest::settle(10);
         }},
    };
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    ASSERT_TRUE(rig.visible("template-editor"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rig.find("editor-shortcut")->forceActiveFocus();
        kittest::settle(5);
        row.press(rig);
        EXPECT_TRUE(rig.visible("shortcut-form"));
        rig.closePopupOf("shortcut-form");
        EXPECT_FALSE(rig.visible("shortcut-form"));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

namespace {

// The texts of the tips shown under `item` now.
QStringList shownTips(QQuickItem* item) {
    QStringList out;
    if (!item) return out;
    if (QString(item->metaObject()->className()).startsWith("ToolTipText") && item->property("shown").toBool())
        out << item->property("text").toString();
    for (QQuickItem* child : item->childItems()) out << shownTips(child);
    return out;
}

}  // namespace

// The pointer resting on the list button shows its help, and on "More for ;hi" one tip, its name.
TEST(TemplateEditorPage, TheHeadButtonsTipsAreTheirHelpOnce) {
    kittest::Messages messages;
    Page rig({makeTemplate("hi", "Hello", ownID)});
    rig.tab().openID(ownID);
    kittest::settle(10);
    QQuickItem* page = rig.find("template-editor");
    ASSERT_NE(page, nullptr);
    rig.editor()->setShelf(true);
    page->setProperty("paneWidth", 900);
    page->setProperty("hasMore", true);
    kittest::settle(5);
    rig.draw();
    struct Row {
        const char* button;
        QString tip;
    };
    const Row rows[] = {
        {"editor-show-list", "Show the list of templates. The Fields shelf goes away while it shows."},
        {"editor-more", QString::fromStdString("More for " + rig.model->templatePrefix() + "hi")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        QQuickItem* button = rig.find(row.button);
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseMove(rig.quick, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        kittest::settle(10);
        EXPECT_EQ(shownTips(button).join(" | ").toStdString(), row.tip.toStdString());
        QTest::mouseMove(rig.quick, QPoint(5, 700));
        kittest::settle(10);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
