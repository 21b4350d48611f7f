// A card's content is clipped to the card's rounded face, on a desktop whose scene graph draws
// through the graphics driver: content that fills the card shows nothing past the face's rounded
// corners and reaches the face's straight edges, and it still takes the pointer. A picture of the
// card is written into the test's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>

#include "Kit/KitRegistration.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {
namespace {

QGuiApplication& faceClipApp() {
    static int argc = 1;
    static char name[] = "test_overlay_desktop";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        if (auto* made = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return made;
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

template <typename Check>
bool loopsUntil(Check check, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!check()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

enum class Ink { none, red, blue };

Ink inkOf(QRgb pixel) {
    if (qAlpha(pixel) < 200 || qGreen(pixel) > 60) return Ink::none;
    if (qRed(pixel) > 200 && qBlue(pixel) < 60) return Ink::red;
    if (qBlue(pixel) > 200 && qRed(pixel) < 60) return Ink::blue;
    return Ink::none;
}
bool isRed(QRgb pixel) { return inkOf(pixel) == Ink::red; }

TEST(CardFaceClip, ContentStopsAtTheRoundedFace) {
    faceClipApp();
    Kit::registerTypes();
    ASSERT_NE(QQuickWindow::graphicsApi(), QSGRendererInterface::Software) << "this desktop draws in software";
    QTemporaryDir folder;
    const QString view = folder.filePath("Card.qml");
    {
        QFile file(view);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\n"
                   "import \"qrc:/ambermoxel/Overlay/qml\"\n"
                   "CardSurface {\n"
                   "    margin: 20\n"
                   "    solid: true\n"
                   "    Rectangle {\n"
                   "        objectName: \"fill\"\n"
                   "        property int taps: 0\n"
                   "        anchors.fill: parent\n"
                   "        color: \"#ff0000\"\n"
                   "        TapHandler { onTapped: parent.taps += 1 }\n"
                   "        Rectangle { width: parent.width; height: 30; color: \"#0000ff\" }\n"
                   "    }\n"
                   "}\n");
    }
    SuggestionPanel panel(false);
    panel.resize(200, 160);
    panel.setSource(QUrl::fromLocalFile(view));
    ASSERT_EQ(panel.status(), QQuickView::Ready) << panel.errors().value(0).toString().toStdString();
    panel.show();
    ASSERT_TRUE(loopsUntil([&] { return panel.isExposed(); })) << "the card never showed";

    // The face: the window less the margin, 160 x 120 at (20, 20), corners of radius 14.
    const QRect face(20, 20, 160, 120);
    QImage shot;
    ASSERT_TRUE(loopsUntil([&] {
        shot = panel.grabWindow().convertToFormat(QImage::Format_ARGB32);
        return !shot.isNull() && isRed(shot.pixel(face.center()));
    })) << "the content never showed";
    shot.save(QDir(QString::fromStdString(::testing::TempDir())).filePath("card-face-clip.png"));
    const double ratio = panel.devicePixelRatio();
    auto at = [&](QPoint p) { return shot.pixel(QPoint(int(p.x() * ratio), int(p.y() * ratio))); };

    // The content: red, with a blue band along its top (the right way up).
    struct Spot {
        const char* name;
        QPoint point;
        Ink ink;  // of the content there, or none past the face
    } spots[] = {
        {"top left corner", face.topLeft() + QPoint(1, 1), Ink::none},
        {"top right corner", face.topRight() + QPoint(-1, 1), Ink::none},
        {"bottom left corner", face.bottomLeft() + QPoint(1, -1), Ink::none},
        {"bottom right corner", face.bottomRight() + QPoint(-1, -1), Ink::none},
        {"top edge", QPoint(face.center().x(), face.top() + 1), Ink::blue},
        {"left edge", QPoint(face.left() + 1, face.center().y()), Ink::red},
        {"bottom edge", QPoint(face.center().x(), face.bottom() - 1), Ink::red},
        {"right edge", QPoint(face.right() - 1, face.center().y()), Ink::red},
    };
    for (const auto& s : spots) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(int(inkOf(at(s.point))), int(s.ink)) << std::hex << at(s.point);
    }

    // The content, drawn through the face, still takes the pointer.
    auto* fill = panel.rootObject()->findChild<QQuickItem*>("fill");
    ASSERT_TRUE(fill);
    const QPoint centre = panel.mapToGlobal(face.center());
    QProcess click;
    click.start("/usr/bin/xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    ASSERT_TRUE(loopsUntil([&] { return click.state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(loopsUntil([&] { return fill->property("taps").toInt() == 1; }, 3000)) << "a click on the content was lost";
}

}  // namespace
}  // namespace moxel
