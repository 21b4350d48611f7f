#pragma once
// Where a shown template lives: a learned pack, a team pack (with the company's name) or the
// user's own pack. A plain value; any thread.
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
};

}  // namespace moxel
