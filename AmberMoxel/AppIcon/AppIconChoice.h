#pragma once
// The user's icon and tile choice, read from the settings once and written through on every
// change (AppSettings' `appIcon`: the pick's identifier, absent for the standard pick;
// `appIconTile`: the tile's hex form, absent for charcoal). Main thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppIcon/AppIconPick.h"
#include "AppIcon/TileColour.h"

namespace moxel {

class Preferences;

class AppIconChoice final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString picked READ pickedId NOTIFY pickedChanged)
    Q_PROPERTY(QString wearing READ wearingId NOTIFY pickedChanged)
    Q_PROPERTY(QString tileHex READ tileHex NOTIFY tileChanged)
    Q_PROPERTY(QString tileName READ tileName NOTIFY tileChanged)

public:
    explicit AppIconChoice(std::shared_ptr<Preferences> preferences, QObject* parent = nullptr);

    const std::optional<std::string>& picked() const { return picked_; }
    const std::optional<TileColour>& tile() const { return tile_; }
    // The pick shown: the picked one, or the standard pick.
    const AppIconPick& wearing() const { return AppIconPick::shown(picked_); }
    // The tile shown: the chosen one, or charcoal.
    TileColour tileShown() const { return tile_.value_or(TileColour::charcoal()); }

    // Store a pick (the standard pick clears the setting); a pick not offered, or the one already
    // stored, changes nothing.
    void pick(const AppIconPick& pick);
    // Store a tile colour (charcoal clears the setting); the colour already chosen changes nothing.
    void pick(const TileColour& tile);
    // Called after each change `pick` makes.
    std::function<void()> changed;

    QString pickedId() const { return QString::fromStdString(picked_.value_or(std::string())); }
    QString wearingId() const { return QString::fromStdString(wearing().id); }
    QString tileHex() const { return QString::fromStdString(tileShown().hex()); }
    QString tileName() const { return QString::fromStdString(tileShown().name()); }
    Q_INVOKABLE void pickId(const QString& id);
    Q_INVOKABLE void pickHex(const QString& hex);
    Q_INVOKABLE void pickColor(const QColor& colour);

signals:
    void pickedChanged();
    void tileChanged();

private:
    std::shared_ptr<Preferences> preferences_;
    std::optional<std::string> picked_;
    std::optional<TileColour> tile_;
};

}  // namespace moxel
