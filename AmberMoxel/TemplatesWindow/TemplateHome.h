#pragma once
// Where a shown template lives: a learned pack, a team pack (with the company's name) or the
// user's own pack. A plain value; any thread.
#include <optional>
#include <string>

#include "Templates/TemplatePack.h"

namespace moxel {

struct TemplateHome {
    enum class Kind { yours, pack, team };
    Kind kind = Kind::yours;
    TemplatePack pack;    // pack and team
    std::string company;  // team only

    static TemplateHome yours() { return {}; }
    static TemplateHome learned(TemplatePack pack) { return {Kind::pack, std::move(pack), {}}; }
    static TemplateHome teamPack(TemplatePack pack, std::string company) {
        return {Kind::team, std::move(pack), std::move(company)};
    }

    // The eyebrow of a template's page: "Library · Support", "Fernhill · Replies", "Yours · Sales"
    // or "Yours".
    std::string eyebrow(const std::optional<std::string>& category) const {
        const std::string dot = " \u00B7 ";
        switch (kind) {
        case Kind::pack: return "Library" + dot + pack.name;
        case Kind::team: return company + dot + pack.name;
        case Kind::yours: break;
        }
        return category ? "Yours" + dot + *category : "Yours";
    }
};

}  // namespace moxel
