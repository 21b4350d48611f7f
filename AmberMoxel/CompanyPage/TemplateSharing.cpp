#include "CompanyPage/TemplateSharing.h"

namespace moxel {

std::optional<TemplateSharing> TemplateSharing::proposed(const std::optional<CompanyMembership>& company,
                                                         const std::optional<std::string>& mostUsed) {
    if (!company || !company->org || company->org->empty()) return std::nullopt;
    // A company that keeps the user's own templates off has nothing of theirs to share.
    if (company->policy && !company->policy->personalTemplates) return std::nullopt;
    if (!mostUsed) return std::nullopt;
    TemplatesRoute route;
    route.templateID = *mostUsed;
    route.sharing = true;
    route.detail = std::string();
    return TemplateSharing{*company->org, Destination{MainTab::templates, std::nullopt, std::nullopt, route}};
}

}  // namespace moxel
