#include "Settings/AppSettings.h"

namespace moxel {

namespace {

struct Declared {
    const char* key;
    AppSettings::Forcing forcing;
};

const Declared& declared(AppSettings::Id id) {
    using enum AppSettings::Forcing;
    static const Declared all[] = {
#define MOXEL_SETTING_DECLARED(name, Name, Type, key, fallback, Codec, forcing, signal, row) {key, forcing},
        MOXEL_SETTINGS(MOXEL_SETTING_DECLARED)
#undef MOXEL_SETTING_DECLARED
    };
    return all[size_t(id)];
}

}  // namespace

AppSettings::AppSettings(std::shared_ptr<Preferences> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    if (store_) read();
}

const char* AppSettings::key(Id id) { return declared(id).key; }

AppSettings::Forcing AppSettings::forcing(Id id) { return declared(id).forcing; }

bool AppSettings::forced(Id id) const {
    return forcing(id) == Forcing::managed && store_->objectIsForced(key(id));
}

void AppSettings::read() {
#define MOXEL_SETTING_READ(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    if (auto value = SettingCodecs::Codec::read(*store_, key, *this)) name##_ = std::move(*value);
    MOXEL_SETTINGS(MOXEL_SETTING_READ)
#undef MOXEL_SETTING_READ
}

}  // namespace moxel
