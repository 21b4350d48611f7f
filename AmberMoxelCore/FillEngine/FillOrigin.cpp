// What a fill started from: the template's blank descriptions and which values stay unremembered.
#include "FillEngine/FillSession.h"
#include "Templates/MomentSource.h"

namespace moxel {

// Records which blanks carry a stored description and which values are not to be remembered,
// either by parsing the template or from ready-made sets, and answers which numbers must be
// forgotten or count as unread.
FillOrigin::FillOrigin(const Template& source, bool packRemembers)
    : templateID(source.id), kind(source.effectiveKind()) {
    Snippet parsed = Snippet::parse(source.text, {}, MomentSource::now());
    for (const auto& hole : parsed.holes) {
        if (auto described = source.blank(hole.id)) blanks[hole.id] = *described;
        if (!source.remembers(hole.id, packRemembers)) forget.insert(hole.id);
    }
}

FillOrigin::FillOrigin(std::string templateID, std::set<int64_t> forget, std::map<int64_t, Template::Blank> blanks,
                       std::optional<Template::Kind> kind)
    : templateID(std::move(templateID)), forget(std::move(forget)), blanks(std::move(blanks)), kind(kind) {}

// Works on a copy, so the stored set stays as built while profile and field numbers join it.
std::set<int64_t> FillOrigin::forgotten() const {
    std::set<int64_t> out = forget;
    for (const auto& [number, key] : profile) out.insert(number);
    for (const auto& [number, asked] : fields) out.insert(number);
    return out;
}

// Narrower than forgotten(): a field whose reason is missing is left out here, though forgotten()
// includes it, and the forget set plays no part.
std::set<int64_t> FillOrigin::unread() const {
    std::set<int64_t> out;
    for (const auto& [number, key] : profile) out.insert(number);
    for (const auto& [number, asked] : fields) {
        if (asked.reason != Snippet::Asked::Reason::missing) out.insert(number);
    }
    return out;
}

std::string FillOrigin::key(int64_t blank) const { return templateID + "#" + std::to_string(blank); }

}  // namespace moxel
