#pragma once
// The App icon section of the Settings tab: the strip of every pick shown as the mascot wearing
// it, by family and collection, and the tile row (the named tiles and a custom colour from the
// colour panel). Picking stores through the choice, which applies the icon. The colour panel
// reaches the row through `ColourPanel`, which forgets a row that is gone. Main thread.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "AppIcon/AppIconStrip.h"

namespace moxel {

class AppIconChoice;

class AppIconPane final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList families READ families CONSTANT)
    Q_PROPERTY(QVariantList chapters READ chapters CONSTANT)
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    Q_PROPERTY(double contentWidth READ contentWidth CONSTANT)
    Q_PROPERTY(QString wearing READ wearing NOTIFY wearingChanged)
    Q_PROPERTY(int wearingFamily READ wearingFamily NOTIFY wearingChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY wearingChanged)
    Q_PROPERTY(QString tileHex READ tileHex NOTIFY tileChanged)
    Q_PROPERTY(QString tileName READ tileName NOTIFY tileChanged)
    Q_PROPERTY(bool customTile READ customTile NOTIFY tileChanged)

public:
    explicit AppIconPane(AppIconChoice& choice, QObject* parent = nullptr);
    ~AppIconPane() override;

    // [{family, shortName, collection, picks: [{id, label}]}]
    QVariantList families() const;
    // [{collection, family, index}]
    QVariantList chapters() const;
    // [{name, hex}] of the named tiles.
    QVariantList tiles() const;
    double contentWidth() const { return AppIconStrip::contentWidth(families_.size()); }
    QString wearing() const;
    // The margin's line: the worn pick's family, then its variant or "woman"/"man".
    QString summary() const;
    int wearingFamily() const;
    QString tileHex() const;
    QString tileName() const;
    bool customTile() const { return tileName() == QLatin1String("Custom"); }

    Q_INVOKABLE QString chapterAt(double x, double width, double content) const;
    Q_INVOKABLE int pageTo(double x, double width, double content, int direction) const;
    Q_INVOKABLE double positionOf(int family, double width, double content) const;
    Q_INVOKABLE double chapterGap(const QVariantList& labelWidths, double bar) const;

    Q_INVOKABLE void pick(const QString& id);
    Q_INVOKABLE void pickTile(const QString& hex);
    // The colour panel now speaks to this pane.
    Q_INVOKABLE void openPanel();
    // A colour from the panel.
    void panelColour(const QColor& colour);

signals:
    void wearingChanged();
    void tileChanged();

private:
    QPointer<AppIconChoice> choice_;
    std::vector<AppIconStrip::Family> families_;
};

// The one colour panel of the process: its colours go to the pane that opened it last, while
// that pane lives.
class ColourPanel final : public QObject {
    Q_OBJECT

public:
    static ColourPanel& shared();
    void open(AppIconPane* pane) { pane_ = pane; }
    // Each change of the panel's colour, applied at once; nothing once its pane is gone.
    Q_INVOKABLE void set(const QColor& colour);

private:
    QPointer<AppIconPane> pane_;
};

}  // namespace moxel
