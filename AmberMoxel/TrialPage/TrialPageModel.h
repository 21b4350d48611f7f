#pragma once
// The trial page's model: one line naming the writing tone. Main thread only.
#include <QObject>
#include <QString>

namespace moxel {

class AppModel;

class TrialPageModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString line READ line CONSTANT)

public:
    explicit TrialPageModel(AppModel& app);
    QString line() const;

private:
    AppModel& app_;
};

}  // namespace moxel
