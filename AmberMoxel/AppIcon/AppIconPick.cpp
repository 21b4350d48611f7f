/*
 * Expands a fixed table of families into the catalogue of picks, built once on first use, and
 * looks picks up in it. The table's order matters: its first row supplies the standard pick, and
 * the catalogue keeps the order of the rows. `all`, `standard` and `shown` return references into
 * that one catalogue, not copies.
 */
#include "AppIcon/AppIconPick.h"

namespace moxel {

namespace {

// One family with the identifiers of its two picks, or null for both when its picks differ by
// variant instead. Only `man` is tested for null, so a row with a man must also name a woman:
// building a std::string from a null pointer is undefined.
struct FamilyRow {
    const char* family;
    AppIconPick::Collection collection;
    const char* man;
    const char* woman;
};

using C = AppIconPick::Collection;

// The 27 rows give two picks each, 54 in all. The identifiers are also what the settings store, so
// renaming one sends users who picked it back to the standard pick.
constexpr FamilyRow rows[] = {
    {"Standard", C::membership, "AppIcon", "AppIconCompanion"},
    {"Premium", C::membership, "AppIconPremium", "AppIconPremiumFemale"},
    {"Teams", C::membership, "AppIconTeam", "AppIconTeamFemale"},
    {"Enterprise", C::membership, "AppIconEnterprise", "AppIconEnterpriseFemale"},
    {"Wheelchair user", C::access, "AppIconWheelchair", "AppIconWheelchairFemale"},
    {"Ninja", C::adventure, "AppIconNinja", "AppIconNinjaFemale"},
    {"Warrior", C::adventure, "AppIconWarrior", "AppIconWarriorFemale"},
    {"Caped hero", C::superheroes, "AppIconCapeHero", "AppIconCapeHeroFemale"},
    {"Lightning hero", C::superheroes, "AppIconLightningHero", "AppIconLightningHeroFemale"},
    {"Armoured tech hero", C::superheroes, "AppIconTechHero", "AppIconTechHeroFemale"},
    {"Muslim attire", C::culture, "AppIconMuslimMale", "AppIconHijab"},
    {"Indian attire", C::culture, "AppIconIndianMale", "AppIconSari"},
    {"West African attire", C::culture, "AppIconAfricanMale", "AppIconHeadwrap"},
    {"Kimono", C::culture, "AppIconKimonoMale", "AppIconKimono"},
    {"Charro", C::culture, "AppIconCharro", "AppIconCharroFemale"},
    {"Roman", C::history, "AppIconRoman", "AppIconRomanFemale"},
    {"Egyptian", C::history, "AppIconEgyptian", "AppIconEgyptianFemale"},
    {"Renaissance artisan", C::history, "AppIconRenaissance", "AppIconRenaissanceFemale"},
    {"Executive", C::business, "AppIconExecutiveMale", "AppIconExecutive"},
    {"Analyst", C::business, "AppIconAnalyst", "AppIconAnalystFemale"},
    {"Black suit", C::business, nullptr, nullptr},
    {"Doctor", C::professions, "AppIconDoctor", "AppIconDoctorFemale"},
    {"Lawyer", C::professions, "AppIconLawyer", "AppIconLawyerFemale"},
    {"Teacher", C::professions, "AppIconTeacher", "AppIconTeacherFemale"},
    {"Call centre representative", C::professions, "AppIconCallCenter", "AppIconCallCenterFemale"},
    {"Salesperson", C::professions, "AppIconSalesperson", "AppIconSalespersonFemale"},
    {"Student", C::education, "AppIconStudent", "AppIconStudentFemale"},
};

std::vector<AppIconPick> makeCatalogue() {
    std::vector<AppIconPick> picks;
    for (const auto& row : rows) {
        // Both picks here have `female` false, so the variant is what tells them apart in labels.
        // The identifiers and variants are fixed in this branch, so a second row with null names
        // would repeat them.
        if (!row.man) {
            picks.push_back({"AppIconBlackSuit", row.family, row.collection, false, "glasses"});
            picks.push_back({"AppIconBlackSuitSunglasses", row.family, row.collection, false, "sunglasses"});
            continue;
        }
        // The values follow the order in which the struct declares its members; changing that
        // order means changing these lines too.
        picks.push_back({row.man, row.family, row.collection, false, std::nullopt});
        picks.push_back({row.woman, row.family, row.collection, true, std::nullopt});
    }
    return picks;
}

}  // namespace

std::string AppIconPick::collectionName(Collection collection) {
    switch (collection) {
        case C::membership: return "Membership";
        case C::access: return "Access";
        case C::adventure: return "Adventure";
        case C::superheroes: return "Superheroes";
        case C::culture: return "Culture";
        case C::history: return "History";
        case C::business: return "Business";
        case C::professions: return "Professions";
        case C::education: return "Education";
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

const std::array<AppIconPick::Collection, 9>& AppIconPick::allCollections() {
    // A new collection needs an entry here, a larger array size and a case in `collectionName`. A
    // list shorter than the array still compiles and fills the rest with membership, the enum's
    // zero value.
    static const std::array<Collection, 9> all{C::membership, C::access,   C::adventure, C::superheroes, C::culture,
                                                 C::history,    C::business, C::professions, C::education};
    return all;
}

const std::vector<AppIconPick>& AppIconPick::all() {
    static const std::vector<AppIconPick> catalogue = makeCatalogue();
    return catalogue;
}

const AppIconPick& AppIconPick::standard() { return all().front(); }

// An identifier that is absent or not in the catalogue gives the standard pick, so callers always
// have something to show.
const AppIconPick& AppIconPick::shown(const std::optional<std::string>& picked) {
    if (picked)
        for (const auto& pick : choices())
            if (pick.id == *picked) return pick;
    return standard();
}

// Matches the exact family texts of the table, so a family renamed there loses its short form here
// and shows in full. "Kimono" has no short form and comes back unchanged.
std::string AppIconPick::shortFamily() const {
    if (family == "Armoured tech hero") return "Tech hero";
    if (family == "Renaissance artisan") return "Artisan";
    if (family == "West African attire") return "West African";
    if (family == "Wheelchair user") return "Wheelchair";
    if (family == "Call centre representative") return "Call centre";
    return family;
}

std::string AppIconPick::label() const {
    // The variant wins over the man or woman wording: "Black suit, glasses", but "Indian attire,
    // woman" for a pick without one.
    return family + ", " + (variant ? *variant : female ? std::string("woman") : std::string("man"));
}

}  // namespace moxel
