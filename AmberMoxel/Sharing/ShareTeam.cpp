/*
 * Stores the team service in a named child object of the app model, so the model needs no member
 * for it; attach() makes or reuses that child and of() reads it back.
 */
#include "Sharing/ShareTeam.h"

#include <QObject>

#include "App/AppModel.h"
#include "Team/TeamService.h"

namespace moxel::ShareTeam {

namespace {

const char* const holderName = "moxel-share-team";

struct ShareTeamHolder final : QObject {
    std::shared_ptr<TeamService> service;
};

// Both the name and the type have to match; null when nothing was attached yet.
ShareTeamHolder* holderOf(const AppModel& model) {
    for (QObject* child : model.children())
        if (child->objectName() == QLatin1String(holderName))
            if (auto* holder = dynamic_cast<ShareTeamHolder*>(child)) return holder;
    return nullptr;
}

}  // namespace

void attach(AppModel& model, std::shared_ptr<TeamService> service) {
    ShareTeamHolder* holder = holderOf(model);
    if (!holder) {
        holder = new ShareTeamHolder;
        holder->setObjectName(QLatin1String(holderName));
        // A QObject deletes its children, so the holder and its share of the service go with the
        // model.
        holder->setParent(&model);
    }
    holder->service = std::move(service);
}

std::shared_ptr<TeamService> of(const AppModel& model) {
    const ShareTeamHolder* holder = holderOf(model);
    return holder ? holder->service : nullptr;
}

}  // namespace moxel::ShareTeam
