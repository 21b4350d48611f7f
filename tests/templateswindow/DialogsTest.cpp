// The seams pages share: the program's file chooser over Qt Quick Dialogs' FileDialog (asked
// for a file, answered with the chosen path, a cancel or a second request at once), and the
// live label that carries announcements to screen readers.
#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

#include "Dialogs/Announcer.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Dialogs/QuickFileChooser.h"
#include "support/QmlLint.h"
#include "templateswindow/Warnings.h"

using namespace moxel;

namespace {

struct Answers {
    int calls = 0;
    std::optional<QString> last;
    FileChooser::Answer take() {
        return [this](std::optional<QString> path) {
            ++calls;
            last = std::move(path);
        };
    }
};

// A shown window for the dialog to belong to.
std::unique_ptr<QQuickWindow> shownWindow() {
    kittest::kitApp();
    auto window = std::make_unique<QQuickWindow>();
    window->resize(800, 600);
    window->show();
    kittest::settle();
    return window;
}

QQuickItem* dialogItem(QQuickItem* from, const std::function<bool(QQuickItem*)>& wanted) {
    if (!from) return nullptr;
    if (wanted(from)) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = dialogItem(child, wanted)) return found;
    return nullptr;
}

}  // namespace

TEST(FileChooser, TheDialogIsSetUpFromTheRequestAndAnswersWithTheChosenPath) {
    kittest::Messages messages;
    auto window = shownWindow();
    QTemporaryDir folder;
    QuickFileChooser chooser;
    Answers answers;
    FileChoice choice{FileChoice::Mode::save, "Export Category", {"Template packs (*.json)"}, "Sales pack.json",
                      folder.path(), window.get()};
    chooser.choose(choice, answers.take());
    QObject* dialog = chooser.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), "Export Category");
    EXPECT_TRUE(dialog->property("saving").toBool());
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{"Template packs (*.json)"});
    EXPECT_EQ(dialog->property("parentWindow").value<QWindow*>(), window.get());
    EXPECT_EQ(answers.calls, 0) << "nothing is answered before the user chooses";

    // The user takes the suggested name as it stands.
    const QString chosen = folder.path() + "/Sales pack.json";
    QMetaObject::invokeMethod(dialog, "accept");
    kittest::settle();
    EXPECT_EQ(answers.calls, 1);
    EXPECT_EQ(answers.last.value_or("<none>").toStdString(), chosen.toStdString())
        << "a path with a space comes back as a local path, not a URL";
    EXPECT_EQ(chooser.dialog(), nullptr);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(FileChooser, CancellingAnswersNothingAndASecondRequestWhileOneIsOpenIsRefusedAtOnce) {
    auto window = shownWindow();
    QuickFileChooser chooser;
    Answers first, second;
    chooser.choose({FileChoice::Mode::open, "Import", {}, {}, {}, window.get()}, first.take());
    ASSERT_NE(chooser.dialog(), nullptr);
    EXPECT_FALSE(chooser.dialog()->property("saving").toBool());

    chooser.choose({FileChoice::Mode::open, "Import again", {}, {}, {}, window.get()}, second.take());
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.last, std::nullopt);
    EXPECT_EQ(chooser.dialog()->property("title").toString(), "Import") << "the open dialog is kept";

    QMetaObject::invokeMethod(chooser.dialog(), "reject");
    kittest::settle();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.last, std::nullopt);

    // The chooser is free again afterwards.
    Answers third;
    chooser.choose({FileChoice::Mode::open, "Import", {}, {}, {}, window.get()}, third.take());
    EXPECT_NE(chooser.dialog(), nullptr);
    EXPECT_EQ(third.calls, 0);
}

// A request's message follows its title (the dialog has no line of its own for it) and its
// accept label names the dialog's button; without them the dialog keeps its own.
TEST(FileChooser, MessageAndAcceptLabelReachTheDialog) {
    kittest::Messages messages;
    auto window = shownWindow();
    struct Case {
        const char* name;
        QString title, message, acceptLabel;
        QString shownTitle;
        bool labelled;
    };
    const Case cases[] = {
        {"both", "Teach", "Choose a pack.", "Learn", "Teach \u2014 Choose a pack.", true},
        {"a message alone", "", "Choose a pack.", "", "Choose a pack.", false},
        {"neither", "Import", "", "", "Import", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickFileChooser chooser;
        Answers answers;
        FileChoice choice{FileChoice::Mode::open, c.title, {}, {}, {}, window.get()};
        choice.message = c.message;
        choice.acceptLabel = c.acceptLabel;
        chooser.choose(choice, answers.take());
        QObject* dialog = chooser.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("title").toString(), c.shownTitle);
        if (c.labelled) EXPECT_EQ(dialog->property("acceptLabel").toString(), c.acceptLabel);
        else EXPECT_TRUE(dialog->property("acceptLabel").toString().isEmpty()) << "the dialog's own label";
        QMetaObject::invokeMethod(dialog, "reject");
        kittest::settle();
        EXPECT_EQ(answers.calls, 1);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The title, with the message that follows it, reads whole at the dialog's width: a long one
// wraps onto more lines, inside the dialog and above the path bar, rather than trailing off in
// an ellipsis; a short one keeps its single line.
TEST(FileChooser, ALongTitleWrapsWholeAboveThePathBar) {
    kittest::Messages messages;
    const QString importMessage =
        "Choose an export from TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze, Apple\u2019s text "
        "replacements, or a CSV.";
    struct Case {
        const char* name;
        int width;
        QString title, message;
        bool oneLine;
    };
    const Case cases[] = {
        {"the import chooser in a wide window", 900, "Import Templates", importMessage, false},
        {"the import chooser in a smaller window", 700, "Import Templates", importMessage, false},
        {"a short title", 800, "Import Templates", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::kitApp();
        auto window = std::make_unique<QQuickWindow>();
        window->resize(c.width, 600);
        window->show();
        kittest::settle();
        QuickFileChooser chooser;
        Answers answers;
        FileChoice choice{FileChoice::Mode::open, c.title, {}, {}, {}, window.get()};
        choice.message = c.message;
        chooser.choose(choice, answers.take());
        ASSERT_NE(chooser.dialog(), nullptr);
        kittest::settle(10);
        QQuickItem* root = window->contentItem();
        QQuickItem* label = dialogItem(root, [](QQuickItem* item) { return item->objectName() == "dialogTitleBarLabel"; });
        QQuickItem* pathBar = dialogItem(root, [](QQuickItem* item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
        ASSERT_TRUE(label && pathBar);
        // The dialog lays itself out on the window's frames (the wrapped title's height first, the
        // path bar below it after): on a busy machine that takes more than a few event rounds.
        const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        QTest::qWaitFor([&] { return sceneRect(label).bottom() <= sceneRect(pathBar).top() + 0.5; }, 5000);
        EXPECT_EQ(label->property("text").toString(), chooser.dialog()->property("title").toString());
        EXPECT_FALSE(label->property("truncated").toBool()) << "the title trails off";
        if (c.oneLine) EXPECT_EQ(label->property("lineCount").toInt(), 1);
        else EXPECT_GT(label->property("lineCount").toInt(), 1);
        EXPECT_GE(label->height() + 0.5, label->property("contentHeight").toReal()) << "lines beyond the label";
        const QRectF title = sceneRect(label);
        const QRectF bar = sceneRect(pathBar);
        EXPECT_LE(title.bottom(), bar.top() + 0.5) << "the title runs into the path bar";
        EXPECT_GE(title.left(), -0.5);
        EXPECT_LE(title.right(), c.width + 0.5) << "the title runs off the window";
        QMetaObject::invokeMethod(chooser.dialog(), "reject");
        kittest::settle();
        EXPECT_EQ(answers.calls, 1);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A request that names no folder opens in the home folder, wherever the program was started; one
// that names a folder opens there. A suggested name lands in the folder the dialog opens in.
TEST(FileChooser, ItOpensInTheNamedFolderElseTheHomeFolder) {
    auto window = shownWindow();
    QTemporaryDir started, named;
    const QString before = QDir::currentPath();
    QDir::setCurrent(started.path());
    struct Case {
        const char* name;
        FileChoice::Mode mode;
        QString folder;
        QString suggested;
        QString opensIn;
        const char* selectedProperty;
        QString selected;
    };
    const QString home = QDir::homePath();
    const Case cases[] = {
        {"open, no folder", FileChoice::Mode::open, {}, {}, home, nullptr, {}},
        {"save, no folder", FileChoice::Mode::save, {}, "Pack.json", home, "selectedFile", home + "/Pack.json"},
        {"folder, no folder", FileChoice::Mode::folder, {}, {}, home, nullptr, {}},
        {"open, a named folder", FileChoice::Mode::open, named.path(), {}, named.path(), nullptr, {}},
        {"folder, a named folder", FileChoice::Mode::folder, named.path(), {}, named.path(), nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickFileChooser chooser;
        Answers answers;
        FileChoice choice{c.mode, "Choose", {}, c.suggested, c.folder, window.get()};
        chooser.choose(choice, answers.take());
        QObject* dialog = chooser.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("currentFolder").toUrl().toLocalFile().toStdString(), c.opensIn.toStdString());
        if (c.selectedProperty)
            EXPECT_EQ(dialog->property(c.selectedProperty).toUrl().toLocalFile().toStdString(), c.selected.toStdString());
        QMetaObject::invokeMethod(dialog, "reject");
        kittest::settle();
    }
    QDir::setCurrent(before);
}

// In a dark window the file dialog is dark too: it takes the window's palette, which follows the
// kit's look, not the style's light one.
TEST(FileChooser, TheDialogIsDarkInADarkWindow) {
    auto window = shownWindow();
    kittest::useLook(1);
    kittest::settle();
    QuickFileChooser chooser;
    Answers answers;
    chooser.choose({FileChoice::Mode::open, "Import", {}, {}, {}, window.get()}, answers.take());
    kittest::settle();
    ASSERT_NE(chooser.dialog(), nullptr);
    // The dialog's own item in the window's overlay: its ground.
    std::vector<QColor> grounds;
    std::function<void(QObject*)> visit = [&](QObject* object) {
        if (object->inherits("QQuickPopupItem") && object->property("visible").toBool())
            if (QObject* palette = object->property("palette").value<QObject*>())
                grounds.push_back(palette->property("window").value<QColor>());
        for (QObject* child : object->children()) visit(child);
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(window->contentItem());
    visit(chooser.dialog());
    ASSERT_FALSE(grounds.empty()) << "the dialog shows in the window";
    for (const QColor& ground : grounds) EXPECT_LT(ground.lightnessF(), 0.3) << ground.name().toStdString();
    QMetaObject::invokeMethod(chooser.dialog(), "reject");
    kittest::settle();
    kittest::useLook(0);
}

TEST(FileChooser, TheTestChooserAnswersInOrderAndCancelsOnceItsPathsRunOut) {
    AnsweringFileChooser chooser({QString("/tmp/a.json"), std::nullopt});
    std::vector<std::optional<QString>> got;
    auto record = [&got](std::optional<QString> path) { got.push_back(path); };
    chooser.choose({FileChoice::Mode::open, "One"}, record);
    chooser.choose({FileChoice::Mode::open, "Two"}, record);
    chooser.setHolding(true);
    chooser.choose({FileChoice::Mode::save, "Three"}, record);
    EXPECT_EQ(got.size(), 2u) << "a held request waits";
    EXPECT_TRUE(chooser.answer());
    EXPECT_FALSE(chooser.answer());
    std::vector<std::optional<QString>> expected{QString("/tmp/a.json"), std::nullopt, std::nullopt};
    EXPECT_EQ(got, expected);
    ASSERT_EQ(chooser.asked().size(), 3u);
    EXPECT_EQ(chooser.asked()[2].title, "Three");
}

TEST(LiveLabel, CarriesEachAnnouncementAsAStatusNameTheSameSentenceTwiceIncluded) {
    kittest::Messages messages;
    RecordingAnnouncer announcer;
    kittest::Scene scene(QUrl("qrc:/ambermoxel/Dialogs/qml/LiveLabel.qml"), {10, 10});
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    scene.item()->setProperty("announcer", QVariant::fromValue<QObject*>(&announcer));
    QSignalSpy named(scene.item(), SIGNAL(textChanged(QString)));

    announcer.announce("Deleted ;invoice");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(scene.item());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Deleted ;invoice");
    const int once = named.count();
    EXPECT_GE(once, 1);

    announcer.announce("Deleted ;invoice");
    EXPECT_GT(named.count(), once) << "a repeated sentence must change the name again";
    EXPECT_EQ(accessible->text(QAccessible::Name), "Deleted ;invoice");

    announcer.announce("   ");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Deleted ;invoice") << "a blank sentence is not said";
    EXPECT_EQ(announcer.said(), (QStringList{"Deleted ;invoice", "Deleted ;invoice"}));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(DialogsViews, PassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"Dialogs/qml/FileChooserDialog.qml", "Dialogs/qml/LiveLabel.qml"})),
              "");
}
