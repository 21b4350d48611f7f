#pragma once
// The settings the core's services keep, as typed accessors made from their declaration
// (Settings/CoreSettingsTable.h): `CoreSettings::name(store)` reads a setting now through its
// codec (the default when the codec gives nothing), `CoreSettings::setName(store, value)` writes
// it (false, writing nothing, when a `managed` setting is forced), and `CoreSettings::nameKey` is
// its key (for tests and the stored-keys check; readers go through the accessors). The codecs
// are the store's own readings, so what users' files hold reads as it always has: a list, table
// or bytes is declared as the kind it is stored as, and its owner reads the items with its own
// rules (a bad item, or a value of another kind, reads as the owner's fall-back, and nothing is
// written until the owner changes it). Any thread the store allows.
#include "Settings/CoreSettingsTable.h"
#include "Settings/StoredCodecs.h"

namespace moxel {

struct CoreSettings : CoreSettingKeys {
    CoreSettings() = delete;

#define MOXEL_CORE_ACCESS(name, Name, Type, key, fallback, Codec, forcing)                                \
    static Type name(const Preferences& from) {                                                           \
        return SettingCodecs::readKept<SettingCodecs::Codec, Type>(from, key, fallback);                  \
    }                                                                                                     \
    static bool set##Name(Preferences& to, const Type& value) {                                           \
        return SettingCodecs::writeKept<SettingCodecs::Codec>(to, key, CoreSettings::forcing, value);     \
    }
    MOXEL_CORE_SETTINGS(MOXEL_CORE_ACCESS)
#undef MOXEL_CORE_ACCESS

private:
    static constexpr bool managed = true;
    static constexpr bool userOnly = false;
};

}  // namespace moxel
