#pragma once
// The mascot of the application's own state, as the tray panel's head shows it. Its mood, first
// that applies: paused while suggestions are off, working while a model loads, done for 2 s after
// a load ends with a model ready, else ready. It replays each reaction the notice center accepts
// and forgets it once the reaction's duration has passed (a newer one is left alone). It wears
// the picked icon's look. The app model feeds it (`update` on a change of the pause or of the
// loading, `reacted` on an accepted reaction). Times are on the continuous clock, in
// milliseconds, as the figure reads them. Main thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Mascot/MoxelLook.h"
#include "MoxelReaction.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class AppIconChoice;
class Clock;

class AppMoxelState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mood READ moodName NOTIFY moodChanged)
    Q_PROPERTY(QString reactionKind READ reactionKind NOTIFY reactionChanged)
    Q_PROPERTY(double reactionStart READ reactionStart NOTIFY reactionChanged)
    Q_PROPERTY(QString wearing READ wearing NOTIFY wearingChanged)

public:
    static constexpr double doneFor = 2.0;  // seconds

    // What the mood is worked out from, read when told of a change.
    struct Readings {
        std::function<bool()> paused;
        std::function<bool()> loading;
        std::function<bool()> ready;
    };
    // `choice` may be empty (the standard look).
    AppMoxelState(Readings readings, AppIconChoice* choice, std::shared_ptr<DelayedWork> work,
                  std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~AppMoxelState() override;

    MoxelMood mood() const { return mood_; }
    QString moodName() const;
    // "expanded", "refused", "tookWord" or "tookAll"; empty when none plays.
    QString reactionKind() const;
    // When the reaction playing began (ms on the continuous clock); -1 when none plays.
    double reactionStart() const { return reaction_ ? reactionStart_ : -1; }
    QString wearing() const;

    // The pause or the loading may have changed. A load that ended with a model ready shows done.
    void update();
    // The notice center accepted a reaction.
    void reacted(MoxelReaction kind);

signals:
    void moodChanged();
    void reactionChanged();
    void wearingChanged();

private:
    void refresh();

    Readings readings_;
    AppIconChoice* choice_ = nullptr;
    std::shared_ptr<DelayedWork> work_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loading_ = false;   // as last read
    bool finished_ = false;  // a load has just finished
    MoxelMood mood_ = MoxelMood::ready;
    std::optional<MoxelReaction> reaction_;
    double reactionStart_ = -1;
};

}  // namespace moxel
