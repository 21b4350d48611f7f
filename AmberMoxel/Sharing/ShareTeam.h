#pragma once
// The company's team service the share popover sends through, kept with the app model it
// belongs to (the program attaches the service it made the app model with). None: this computer
// belongs to no company. Main thread only.
#include <memory>

namespace moxel {

class AppModel;
class TeamService;

namespace ShareTeam {

// Keeps `service` for `model`, replacing any kept before; it lives as long as the model.
void attach(AppModel& model, std::shared_ptr<TeamService> service);
std::shared_ptr<TeamService> of(const AppModel& model);

}  // namespace ShareTeam
}  // namespace moxel
