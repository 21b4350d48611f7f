#pragma once
// The mascot beside the practice editor: it closes its eyes while the user types and opens them
// 2 s after the last change, and reacts when a word or the whole suggestion is taken. The editor
// calls `typed()` on every change of its text, the acceptance path `took(all)`. Times are on the
// continuous clock, in milliseconds (the figure plays each reaction start once). Main thread.
#include <QObject>
#include <QString>
#include <memory>

#include "Scheduling/DelayedWork.h"

namespace moxel {

class Clock;

class WritingMoxel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool eyesClosed READ eyesClosed NOTIFY eyesClosedChanged)
    Q_PROPERTY(QString reactionKind READ reactionKind NOTIFY reactionChanged)
    Q_PROPERTY(double reactionStart READ reactionStart NOTIFY reactionChanged)

public:
    static constexpr double openingDelay = 2.0;  // seconds

    WritingMoxel(std::shared_ptr<DelayedWork> work, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~WritingMoxel() override;

    bool eyesClosed() const { return eyesClosed_; }
    // "tookWord" or "tookAll"; empty before the first.
    QString reactionKind() const { return reactionKind_; }
    // When the last reaction began (ms on the continuous clock); -1 before the first.
    double reactionStart() const { return reactionStart_; }

    Q_INVOKABLE void typed();
    Q_INVOKABLE void took(bool all);

signals:
    void eyesClosedChanged();
    // Every reaction, also one equal to the last.
    void reactionChanged();

private:
    void setEyesClosed(bool closed);
    void cancelOpening();

    std::shared_ptr<DelayedWork> work_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<DelayedWork::Item> opening_;
    bool eyesClosed_ = false;
    QString reactionKind_;
    double reactionStart_ = -1;
};

}  // namespace moxel
