#include "TrialPage/TrialPageModel.h"

#include "App/AppModel.h"

namespace moxel {

TrialPageModel::TrialPageModel(AppModel& app) : app_(app) {}

QString TrialPageModel::line() const {
    return QStringLiteral("Writing in a %1 tone").arg(QString::fromStdString(app_.tone()));
}

}  // namespace moxel
