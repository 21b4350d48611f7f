// The file chooser asked for a folder: Qt Quick Dialogs' FolderDialog set up from the request,
// answered with the chosen folder as a local path or with nothing on a cancel.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <optional>

#include "Dialogs/QuickFileChooser.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// A callback that counts its calls and keeps the last path is handed to a real chooser, and the
// dialog behind it is then ended by invoking its own reject or accept method. The callback holds a
// pointer to its recorder, so the recorder must still exist when the answer comes. Events are
// turned after the dialog ends and before the answer is checked. The second test lints the
// dialog's QML and is skipped where qmllint is not installed.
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

// Five passes rather than one, because handling one event can post another. A pass returns when
// nothing is pending, so this does not wait for anything that comes later.
void settleChooser() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(FolderChooser, AsksForAFolderAndAnswersWithItsPathOrNothing) {
    testing::qtApp();
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    settleChooser();
    QTemporaryDir base;
    const QString folder = base.path() + "/Synced templates";
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char* ends;  // the dialog's method the user's click comes to
        std::optional<QString> answer;
    };
    const Case cases[] = {{"reject", std::nullopt}, {"accept", folder}};
    for (const Case& c : cases) {
        QuickFileChooser chooser;
        Answers answers;
        chooser.choose({FileChoice::Mode::folder, "Choose a Synced Folder", {}, {}, folder, &window}, answers.take());
        QObject* dialog = chooser.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->inherits("QQuickFolderDialog")) << "a folder, not a file, is asked for";
        EXPECT_EQ(dialog->property("title").toString(), "Choose a Synced Folder");
        EXPECT_EQ(dialog->property("parentWindow").value<QWindow*>(), &window);
        EXPECT_FALSE(dialog->property("saving").isValid()) << "file settings are not put on a folder dialog";
        EXPECT_EQ(answers.calls, 0);
        QMetaObject::invokeMethod(dialog, c.ends);
        settleChooser();
        EXPECT_EQ(answers.calls, 1) << c.ends;
        EXPECT_EQ(answers.last.value_or("<none>").toStdString(), c.answer.value_or("<none>").toStdString()) << c.ends;
        EXPECT_EQ(chooser.dialog(), nullptr);
    }
}

TEST(FolderChooser, ViewPassesQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"Dialogs/qml/FolderChooserDialog.qml"})), "");
}

}  // namespace
}  // namespace moxel
