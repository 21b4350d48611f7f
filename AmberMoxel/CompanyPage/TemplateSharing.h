#pragma once
// The proposal to share the user's most used own template with their company, which the Write
// and Home tabs and the Home finder offer: the company's name and the place that opens the
// template's share popover. Nothing without a named company, without an own template used, or
// while the company's policy keeps the user's own templates off. Pure.
#include <optional>
#include <string>

#include "AppState/Destination.h"
#include "Team/CompanyPolicy.h"

namespace moxel {

struct TemplateSharing {
    std::string company;
    Destination destination;
    bool operator==(const TemplateSharing&) const = default;

    static std::optional<TemplateSharing> proposed(const std::optional<CompanyMembership>& company,
                                                   const std::optional<std::string>& mostUsedOwnTemplate);
};

}  // namespace moxel
