#pragma once
// The application as the status panel sees it: the suggestions' state and switch, the services
// behind its rows, the template store and the insertion target, and where its buttons go.
#include <functional>
#include <optional>
#include <string>

#include "AppState/Destination.h"
#include "AppState/MoxelStatus.h"

class QObject;

namespace moxel {

class InferenceCenter;
class PanelInserter;
class Permissions;
class TemplateStore;
struct Template;

class PanelHost {
public:
    virtual ~PanelHost() = default;

    virtual std::string readiness() const = 0;
    virtual MoxelStatus moxelStatus() const = 0;
    virtual bool suggestionsOn() const = 0;
    virtual bool paused() const = 0;
    virtual void setPaused(bool paused) = 0;
    // The company's line when its managed settings fix the pause, empty otherwise.
    virtual std::string pauseFixedNote() const = 0;
    // The version of an update that waits, if any; asking for it opens the update window.
    virtual std::optional<std::string> updateWaiting() const = 0;
    virtual void askForUpdate() = 0;
    virtual InferenceCenter& inference() const = 0;
    virtual Permissions& permissions() const = 0;
    // The state of the mascot in the panel's head (none: no mascot).
    virtual QObject* moxel() const { return nullptr; }

    virtual TemplateStore& templates() const = 0;
    virtual PanelInserter& panel() const = 0;
    virtual std::string templatePrefix() const = 0;
    // The name of the organisation this computer belongs to (none: no company, or it has no
    // name): the panel's team rows are marked with it and read as read-only.
    virtual std::optional<std::string> organisation() const { return std::nullopt; }
    virtual void insertFromPanel(const std::string& trigger) = 0;
    // Shows `destination` with `proposal` open as a new template.
    virtual void proposeTemplate(const Template& proposal, const Destination& destination) = 0;
    virtual void openNewTemplate(const std::string& trigger) = 0;
    // The Model page opens on the Add-ons tab with no section open.
    virtual void leaveAddOnsSection() = 0;

    // Call `changed` while `context` lives: when the readiness, the pause or a waiting update
    // changes; when the template prefix does.
    virtual void watchStatus(QObject* context, std::function<void()> changed) = 0;
    virtual void watchTemplatePrefix(QObject* context, std::function<void()> changed) = 0;
};

}  // namespace moxel
