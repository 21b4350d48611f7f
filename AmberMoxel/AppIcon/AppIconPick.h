#pragma once
// The icons the user can dress the program in: 54 mascot characters in nine collections, each
// named by an identifier that is also the name of its drawings. A fixed catalogue of plain
// values; any thread.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct AppIconPick {
    enum class Collection { membership, access, adventure, superheroes, culture, history, business, professions, education };

    std::string id;
    std::string family;
    Collection collection = Collection::membership;
    bool female = false;
    std::optional<std::string> variant;

    bool operator==(const AppIconPick&) const = default;

    // The display name of a collection ("Membership", …), also its stored raw value.
    static std::string collectionName(Collection collection);
    static const std::array<Collection, 9>& allCollections();

    // Every pick, by collection and then by family, the man before the woman.
    static const std::vector<AppIconPick>& all();
    // The pick worn when nothing else is chosen: "AppIcon".
    static const AppIconPick& standard();
    // The picks offered to the user: all of them.
    static const std::vector<AppIconPick>& choices() { return all(); }
    // The pick with this identifier among the choices, else the standard pick.
    static const AppIconPick& shown(const std::optional<std::string>& picked);

    // The family's name for narrow places ("Tech hero" for "Armoured tech hero").
    std::string shortFamily() const;
    // "Family, variant", "Family, woman" or "Family, man": the tile's tooltip and label.
    std::string label() const;
};

}  // namespace moxel
