#pragma once
// The Tab hint key shown alone (the suggestion settings' sample): sized from a text size with
// the key's own rules, it takes the face's footprint (the face grown by the 1-point outline)
// and draws the face inset by 1 point. `dark` -1 follows the application's appearance, 0 and 1
// force the light or the dark look (the desktop's contrast still applies).
#include <QQuickPaintedItem>
#include <optional>

#include "Design/TabHintKey.h"

namespace moxel {

class TabHintKeyItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize WRITE setTextSize NOTIFY changed)
    Q_PROPERTY(int dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(QString shown READ shown NOTIFY changed)
public:
    explicit TabHintKeyItem(QQuickItem* parent = nullptr);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    double textSize() const { return textSize_; }
    void setTextSize(double size);
    int dark() const { return dark_; }
    void setDark(int dark);
    bool valid() const { return key_.has_value(); }
    QString shown() const { return key_ ? QString::fromStdString(key_->label) : QString(); }
    std::optional<TabHintKey> key() const { return key_; }
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void resize();
    QString label_ = QStringLiteral("tab");
    double textSize_ = 13;
    int dark_ = -1;
    std::optional<TabHintKey> key_;
};

}  // namespace moxel
