/*
 * Turns a pick and a tile colour into a bitmap and makes it the application's icon. `show` gets
 * the bitmap from `drawing`, which loads through the replaceable `find`, then keeps it in
 * `current` and passes it to Qt and to the `applied` listener. The state is global to the process
 * and has no lock.
 */
#include "AppIcon/AppIconImage.h"

#include <QGuiApplication>
#include <QWindow>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "AppIcon/DockTile.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"

namespace moxel::AppIconImage {

namespace {

std::optional<QImage> current;
bool wasTouched = false;

void setApplicationIcon(const std::optional<QImage>& icon) {
    // The cast gives null with no application object or one without a GUI; the Qt part is then
    // skipped, but the listener is still called.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QIcon shown = icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon();
        QGuiApplication::setWindowIcon(shown);
        // A window keeps the application icon it was first given as its own, so later changes
        // reach the windows already open only when handed to each.
        for (QWindow* window : QGuiApplication::topLevelWindows()) window->setIcon(shown);
    }
    if (applied()) applied()(icon);
}

}  // namespace

std::optional<QImage> render(const std::string& name, int pixels) {
    const auto folders = Platform::folders();
    if (!folders) return std::nullopt;
    const auto path = folders->resource("AppIcons/" + name + ".svg");
    if (!path) return std::nullopt;
    QSvgRenderer renderer(QString::fromStdString(path->string()));
    if (!renderer.isValid()) return std::nullopt;
    QImage bitmap(pixels, pixels, DockTile::layout);
    // A new QImage has uninitialised pixels, so it must be cleared before the drawing is painted
    // over it.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // Painting has to end before the bitmap is handed out.
    painter.end();
    return bitmap;
}

std::function<std::optional<QImage>(const std::string&)>& find() {
    static std::function<std::optional<QImage>(const std::string&)> finder = [](const std::string& name) {
        return render(name);
    };
    return finder;
}

const std::optional<QImage>& image() { return current; }
bool touched() { return wasTouched; }

std::function<void(const std::optional<QImage>&)>& applied() {
    static std::function<void(const std::optional<QImage>&)> listener;
    return listener;
}

std::optional<QImage> drawing(const AppIconPick& pick, const TileColour& tile) {
    const auto charcoal = find()(pick.id);
    if (!charcoal) return std::nullopt;
    if (tile.isCharcoal()) return charcoal;
    // The second drawing is loaded only for a coloured tile, and lacking either one gives none.
    const auto white = find()(pick.id + "White");
    if (!white) return std::nullopt;
    return DockTile::image(*charcoal, *white, tile, side);
}

void show(const AppIconPick& pick, const TileColour& tile) {
    // The standard pick on a coloured tile still needs a drawing; only standard on charcoal skips
    // straight to the installed icon.
    if (!(pick == AppIconPick::standard()) || !tile.isCharcoal()) {
        if (auto icon = drawing(pick, tile)) {
            current = std::move(icon);
            wasTouched = true;
            setApplicationIcon(current);
            return;
        }
    }
    // With no custom icon set there is nothing to undo, so neither the windows nor the listener
    // hear of it.
    if (!current) return;
    current.reset();
    setApplicationIcon(std::nullopt);
}

// Clears only the stored state: the windows keep their icon and the listener is not called.
void reset() {
    current.reset();
    wasTouched = false;
}

}  // namespace moxel::AppIconImage
