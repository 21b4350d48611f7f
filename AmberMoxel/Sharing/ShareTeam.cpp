#include "Sharing/ShareTeam.h"

#include <QObject>

#include "App/AppModel.h"
#include "Team/TeamService.h"

namespace moxel::ShareTeam {

namespace {

const char* const holderName = "moxel-share-team";

struct Holder final : QObject {
    std::shared_ptr<TeamService> service;
};

Holder* holderOf(const AppModel& model) {
    for (QObject* child : model.children())
        if (child->objectName() == QLatin1String(holderName))
            if (auto* holder = dynamic_cast<Holder*>(child)) return holder;
    return nullptr;
}

}  // namespace

void attach(AppModel& model, std::shared_ptr<TeamService> service) {
    Holder* holder = holderOf(model);
    if (!holder) {
        holder = new Holder;
        holder->setObjectName(QLatin1String(holderName));
        holder->setParent(&model);
    }
    holder->service = std::move(service);
}

std::shared_ptr<TeamService> of(const AppModel& model) {
    const Holder* holder = holderOf(model);
    return holder ? holder->service : nullptr;
}

}  // namespace moxel::ShareTeam
