#pragma once
// Announcements for screen readers: a short sentence (an action's result: "Deleted ;invoice")
// said politely, after what the reader is saying now. The sentence becomes the name of a live
// label (`Dialogs/qml/LiveLabel.qml`: a status-bar role, which screen readers treat as a polite
// live region) that a window shows over AT-SPI; every announcement changes that name, the same
// sentence twice included. `RecordingAnnouncer` keeps what was said, for tests. Main thread.
#include <QObject>
#include <QString>
#include <QStringList>

namespace moxel {

class Announcer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit Announcer(QObject* parent = nullptr) : QObject(parent) {}

    // The sentence the live label carries now.
    QString text() const { return text_; }
    // Says `sentence` (blank sentences are not said).
    Q_INVOKABLE virtual void announce(const QString& sentence) {
        const QString said = sentence.trimmed();
        if (said.isEmpty()) return;
        // The same sentence again must still change the label's name.
        if (text_ == said) {
            text_.clear();
            emit textChanged();
        }
        text_ = said;
        emit textChanged();
    }

signals:
    void textChanged();

private:
    QString text_;
};

class RecordingAnnouncer final : public Announcer {
    Q_OBJECT

public:
    using Announcer::Announcer;
    void announce(const QString& sentence) override {
        if (!sentence.trimmed().isEmpty()) said_ << sentence.trimmed();
        Announcer::announce(sentence);
    }
    // Every sentence said, in order.
    const QStringList& said() const { return said_; }

private:
    QStringList said_;
};

}  // namespace moxel
