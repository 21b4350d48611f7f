#pragma once
// The mascot's side for its QML views (`import AmberMoxel.Mascot`: the singletons `MoxelPictures`
// and `ColourPanel`, the item `TilePreview` and the components `MoxelMark`, `MoxelFigure` and
// `MoxelBrand`): where its pictures are, which
// size to render them at, the look a pick gives, where a character or accessory picture lies for
// a mood, and the frames of a reaction. Main thread.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace moxel {

class Clock;

class MoxelPictures final : public QObject {
    Q_OBJECT

public:
    explicit MoxelPictures(QObject* parent = nullptr);
    static MoxelPictures& shared();

    // The picture file ("Moxel", "ready" → …/Moxel/ready.svg), or an empty address when the
    // resources have none.
    Q_INVOKABLE QUrl picture(const QString& folder, const QString& name) const;
    // 128, 256 or 512: the smallest file size that covers the wanted pixels.
    Q_INVOKABLE int sizeStep(double pixels) const;
    // {character: the pick's identifier or "", accessories: ["bow-tie", "glasses"]}.
    Q_INVOKABLE QVariantMap look(const QString& pick, const QStringList& worn) const;
    // Where the 1024-unit canvas lies over a mark `height` points high in a mood: {x, y, side,
    // rotation} in points and degrees, relative to the key's top-left corner.
    Q_INVOKABLE QVariantMap overlay(const QString& mood, double height) const;
    // The reaction's duration in milliseconds (0 for an unknown kind).
    Q_INVOKABLE int duration(const QString& kind) const;
    // 91 frames at t = k / 90: [turn in degrees (clockwise), shift as a fraction of the width].
    Q_INVOKABLE QVariantList frames(const QString& kind) const;
    // A page's mascot for the app model's status: {mood, label, eyesMayClose}.
    Q_INVOKABLE QVariantMap statusFace(const QString& status) const;
    // The continuous clock, in milliseconds: the time reactions start on.
    Q_INVOKABLE double now() const;

    void setClock(std::shared_ptr<Clock> clock);

private:
    std::shared_ptr<Clock> clock_;
};

namespace Mascot {
// Makes `AmberMoxel.Mascot` known to QML, once per process (main thread).
void registerTypes();
}  // namespace Mascot

}  // namespace moxel
