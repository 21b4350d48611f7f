#pragma once
// Previews of a pick's icon on a tile colour, made once per pick, colour and side and kept for
// the process (drawings are kept once found; a drawing not found is looked for again next time),
// and the item that shows one: the preview stretched over the item, or a rounded square in the
// colour when there is none. Main thread.
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <optional>

#include "AppIcon/AppIconPick.h"
#include "AppIcon/TileColour.h"

namespace moxel {

namespace TilePreview {
std::optional<QImage> image(const AppIconPick& pick, const TileColour& colour, int side);
// How many previews and drawings are kept (tests).
int madeCount();
int drawingCount();
}  // namespace TilePreview

class TilePreviewItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString pick READ pick WRITE setPick NOTIFY changed)
    Q_PROPERTY(QString hex READ hex WRITE setHex NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit TilePreviewItem(QQuickItem* parent = nullptr);
    QString pick() const { return pick_; }
    void setPick(const QString& pick);
    QString hex() const { return hex_; }
    void setHex(const QString& hex);
    // A preview is drawn (not the plain square).
    bool shown() const { return shown_; }
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString pick_, hex_;
    bool shown_ = false;
};

}  // namespace moxel
