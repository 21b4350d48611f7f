// The tray icon's tooltip: where it stands and how its text breaks, for a short tip, an extension's
// long status tip, a word longer than a line, and each edge of the screen.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>

#include "Linux/X11TrayIcon.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

QFont trayTipFont() {
    testing::qtApp();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// Every line the text breaks into, as the tooltip draws it, fits the text's box.
void expectTextFits(const TrayTipLayout& layout, const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), layout.text.size()), layout.flags, text);
    EXPECT_LE(needed.width(), layout.text.width()) << text.toStdString();
    EXPECT_LE(needed.height(), layout.text.height()) << text.toStdString();
    EXPECT_TRUE(QRect(QPoint(0, 0), layout.frame.size()).contains(layout.text)) << text.toStdString();
}

TEST(TrayTip, StaysInsideTheScreenAndShowsItsWholeText) {
    const QFont font = trayTipFont();
    const QString longTip = QStringLiteral("Tidy Quotes: ") + QString(QStringLiteral("straightens quotes in the ")).repeated(8) +
                            QStringLiteral("last sentence you wrote.");
    const QString oneWord = QString(QStringLiteral("x")).repeated(400);
    struct Case {
        const char* what;
        QString text;
        QRect area;
        QPoint pointer;
        bool wraps;
    };
    const QRect wide(0, 0, 1920, 1080);
    const QRect narrow(0, 0, 320, 480);
    const Case cases[] = {
        {"a short tip under the pointer", QStringLiteral("Amber Moxel"), wide, QPoint(800, 10), false},
        {"a short tip at the right edge", QStringLiteral("Amber Moxel"), wide, QPoint(1915, 10), false},
        {"a short tip at the screen's foot", QStringLiteral("Amber Moxel"), wide, QPoint(1900, 1070), false},
        {"a long tip on a wide screen", longTip, wide, QPoint(1900, 5), true},
        {"a long tip at the foot", longTip, wide, QPoint(10, 1075), true},
        {"a long tip on a narrow screen", longTip, narrow, QPoint(300, 5), true},
        {"one long word", oneWord, wide, QPoint(1900, 5), true},
        {"one long word on a narrow screen", oneWord, narrow, QPoint(0, 470), true},
        {"a screen right of another", longTip, QRect(1920, 0, 1280, 1024), QPoint(3190, 1020), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrayTipLayout layout = layTrayTip(c.text, font, c.pointer, c.area);
        EXPECT_TRUE(c.area.contains(layout.frame)) << layout.frame.x() << "," << layout.frame.y() << " "
                                                    << layout.frame.width() << "x" << layout.frame.height();
        expectTextFits(layout, c.text, font);
        EXPECT_EQ(layout.text.height() > QFontMetrics(font).lineSpacing() * 3 / 2, c.wraps);
        // Below the pointer where there is room, else above it: never over it.
        EXPECT_FALSE(layout.frame.contains(c.pointer));
    }
}

}  // namespace
}  // namespace moxel
