// The desktop's look from the desktop portal, its bell from the X server.
#include "App/Ports/DesktopLook.h"

#include "Linux/PortalAppearance.h"
#include "Linux/X11Bell.h"

namespace moxel {

namespace {

class PortalLook final : public DesktopLookPreference {
public:
    bool dark() const override { return appearance_.dark(); }

private:
    PortalAppearance appearance_;
};

}  // namespace

std::unique_ptr<DesktopLookPreference> makeDesktopLook() { return std::make_unique<PortalLook>(); }

void ringDesktopBell() { X11Bell::ring(); }

}  // namespace moxel
