#pragma once
// The navigation state of one card grid for its QML view (`CardKeyGrid`): string ids, the
// width that gives the columns, the start card, and the focused card. `press` answers what a key
// did: "moved", "opened", "held" or "ignored"; the view scrolls, tells and opens from it.
#include <QObject>
#include <QString>
#include <QStringList>

#include "Kit/CardKeyboard.h"

namespace moxel {

class CardKeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ ids WRITE setIds NOTIFY idsChanged)
    Q_PROPERTY(QString start READ start WRITE setStart NOTIFY startChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(int columns READ columns NOTIFY widthChanged)
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
public:
    using QObject::QObject;
    QStringList ids() const { return ids_; }
    void setIds(const QStringList& ids);
    QString start() const { return start_; }
    void setStart(const QString& start);
    double width() const { return width_; }
    void setWidth(double width);
    int columns() const { return cardColumns(width_); }
    QString current() const { return current_; }

    // `key` a Qt::Key, `modifiers` Qt::KeyboardModifiers, `repeat` an auto-repeat.
    Q_INVOKABLE QString press(int key, int modifiers, bool repeat);
    // Places focus on a card (gaining focus): answers the card, empty without cards.
    Q_INVOKABLE QString take();

    static CardKey keyOf(int qtKey);

signals:
    void idsChanged();
    void startChanged();
    void widthChanged();
    void currentChanged();

private:
    CardKeyboard<QString> keyboard() const;
    void setCurrent(const std::optional<QString>& id);
    QStringList ids_;
    QString start_;
    double width_ = 0;
    QString current_;
};

}  // namespace moxel
