// The program's file chooser as it looks, light and dark, against reviewed pictures: its path
// bar and its list with a chosen row, whose texts (the name, and the size and date beside it)
// must stand out from what they are drawn on.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "Dialogs/QuickFileChooser.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "templateswindow/Warnings.h"

using namespace moxel;

namespace {

// WCAG's contrast ratio of two colours (1 to 21).
double contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The folder the chooser opens on: the same path, files, sizes and times on every run (a folder
// of the test's own would show another name in the path bar each time). Writing it again is
// harmless, so runs side by side share it.
QString sampleFolder() {
    const QString folder = QStringLiteral("/tmp/moxel-chooser-look/Exports");
    QDir().mkpath(folder);
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    struct Sample {
        const char* name;
        int bytes;
    } const samples[] = {{"Replies.json", 2300}, {"Sales pack.json", 18400}, {"Welcome.json", 640}};
    for (const Sample& s : samples) {
        QFile file(folder + "/" + s.name);
        if (file.size() != s.bytes && file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(s.bytes, 'x'));
            file.close();
        }
        if (file.fileTime(QFileDevice::FileModificationTime) != when && file.open(QIODevice::ReadWrite)) {
            file.setFileTime(when, QFileDevice::FileModificationTime);
            file.close();
        }
    }
    return folder;
}

QQuickItem* findItem(QQuickItem* from, const std::function<bool(QQuickItem*)>& wanted) {
    if (!from) return nullptr;
    if (wanted(from)) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, wanted)) return found;
    return nullptr;
}

// How well the text in `area` of `shot` reads: the contrast of the pixel that stands out most
// from the area's commonest colour (its background) against that colour.
double legibility(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    if (counts.empty()) return 0;
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    double most = 1;
    for (const auto& [colour, count] : counts) most = std::max(most, contrast(QColor(colour), QColor(background)));
    return most;
}

QRect onWindow(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The shown text item under `from` whose text `fits`.
QQuickItem* textItem(QQuickItem* from, const std::function<bool(const QString&)>& fits) {
    return findItem(from, [&](QQuickItem* item) {
        return item->isVisible() && item->metaObject()->indexOfProperty("elide") >= 0 && fits(item->property("text").toString());
    });
}

}  // namespace

// The chooser opened on a folder with a file chosen, light and dark, on the plain desktop and on
// one whose highlight is dark blue under dark grey text: the path bar's folders and the chosen
// row's name, size and date read on their backgrounds (at least 4.5:1); on the plain desktop the
// pictures are as reviewed.
TEST(FileChooserLook, PathBarAndChosenRowAreReadableInBothLooks) {
    kittest::Messages messages;
    const QString folder = sampleFolder();
    kittest::kitApp();
    const QPalette plain = QGuiApplication::palette();
    QPalette darkHighlight = plain;
    darkHighlight.setColor(QPalette::Highlight, QColor(0x1F, 0x3A, 0x68));
    darkHighlight.setColor(QPalette::HighlightedText, QColor(0x4A, 0x4A, 0x4A));
    struct Desktop {
        const char* name;
        QPalette palette;
        bool pictures;
    } const desktops[] = {{"the plain desktop", plain, true}, {"a desktop with dark highlighted text", darkHighlight, false}};
    for (const Desktop& desktop : desktops) {
        QGuiApplication::setPalette(desktop.palette);
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(desktop.name) + (dark ? ", dark" : ", light"));
            const QString look = dark ? "dark" : "light";
            kittest::useLook(dark ? 1 : 0, true);
            auto window = std::make_unique<QQuickWindow>();
            window->resize(760, 520);
            window->show();
            kittest::settle();
            QuickFileChooser chooser;
            FileChoice choice{FileChoice::Mode::open, "Import Templates", {}, "Sales pack.json", folder, window.get()};
            chooser.choose(choice, [](std::optional<QString>) {});
            ASSERT_NE(chooser.dialog(), nullptr);
            QQuickItem* root = window->contentItem();
            auto row = [&] {
                return findItem(root, [](QQuickItem* item) { return item->property("fileName").toString() == "Sales pack.json"; });
            };
            // The list is read on a thread of its own: waited for, at most five seconds.
            QQuickItem* chosen = nullptr;
            for (int i = 0; i < 500 && !(chosen = row()); ++i) {
                kittest::settle();
                QThread::msleep(10);
            }
            ASSERT_TRUE(chosen) << "the chooser never showed the file";
            // The suggested file is chosen as the list is read; when the list was read before, as
            // the user would choose it.
            if (!chosen->property("highlighted").toBool())
                if (QQuickItem* list = findItem(root, [](QQuickItem* item) { return item->objectName() == "fileDialogListView"; }))
                    list->setProperty("currentIndex", chosen->property("index"));
            kittest::settle();
            chosen = row();
            ASSERT_TRUE(chosen && chosen->property("highlighted").toBool()) << "the file is not chosen";
            kittest::settle(20);
            const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
            if (desktop.pictures)
                EXPECT_TRUE(moxel::testing::looksAsReviewed(
                    shot, QString(MOXEL_TEMPLATESWINDOW_REFERENCES) + "/file-chooser-" + look + ".png"));

            QQuickItem* pathBar = findItem(root, [](QQuickItem* item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
            ASSERT_TRUE(pathBar);
            QQuickItem* folderName = textItem(pathBar, [](const QString& text) { return text == "moxel-chooser-look"; });
            QQuickItem* name = textItem(chosen, [](const QString& text) { return text == "Sales pack.json"; });
            QQuickItem* size = textItem(chosen, [](const QString& text) { return text.contains("KiB"); });
            QQuickItem* date = textItem(chosen, [](const QString& text) { return text.contains("2026"); });
            const std::pair<const char*, QQuickItem*> texts[] = {
                {"the path bar's folder", folderName}, {"the chosen row's name", name}, {"the chosen row's size", size},
                {"the chosen row's date", date}};
            for (const auto& [what, item] : texts) {
                ASSERT_TRUE(item) << what << " is not shown";
                EXPECT_GE(legibility(shot, onWindow(item)), 4.5) << what << " does not stand out from its background";
            }
        }
    }
    QGuiApplication::setPalette(plain);
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
