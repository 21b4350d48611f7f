/*
 * Loads the declared settings into typed members and writes changes back to the store, with the
 * per-setting code generated by expanding macro lists. Construction reads the store, then
 * subscribes to its write failures, which become the text the window shows. Setters of the
 * settings held in the object go through `assign`, which refuses, stores, notifies and writes in
 * that order. The static accessors keep no copy and go to the given store on each call.
 */
#include "Settings/AppSettings.h"

#include <QMetaObject>
#include <QThread>

namespace moxel {

namespace {

struct Declared {
    const char* key;
    AppSettings::Forcing forcing;
};

const Declared& declared(AppSettings::Id id) {
    using enum AppSettings::Forcing;
    // The table and `Id` expand the same list, so an id's numeric value is its row here; the third
    // setting declared has id 2 and row 2.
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
    // Without a store the settings keep their declared fallbacks and no watch is made, hence the
    // same check in the destructor.
    if (!store_) return;
    read();
    // A write may come from any thread the store allows; the property moves on this one.
    watch_ = store_->watchWriteFailure([this] {
        if (QThread::currentThread() == thread()) {
            followWriteFailure();
        } else {
            // With `this` as context, Qt drops the queued call if the object is destroyed first.
            QMetaObject::invokeMethod(this, [this] { followWriteFailure(); }, Qt::QueuedConnection);
        }
    });
    // Picks up a failure that began before the watch was set.
    followWriteFailure();
}

AppSettings::~AppSettings() {
    if (store_) store_->unwatchWriteFailure(watch_);
}

void AppSettings::followWriteFailure() {
    const auto failure = store_->writeFailure();
    const QString problem =
        failure ? QStringLiteral("Amber Moxel can\u2019t write %1 (%2). Changes you make last until you quit.")
                      .arg(QString::fromStdString(failure->file), QString::fromStdString(failure->reason))
                : QString();
    // Repeats of the same failure stay silent, as does a start with no failure, since both texts
    // are then empty.
    if (problem == saveProblem_) return;
    saveProblem_ = problem;
    emit saveProblemChanged();
}

const char* AppSettings::key(Id id) { return declared(id).key; }

AppSettings::Forcing AppSettings::forcing(Id id) { return declared(id).forcing; }

bool AppSettings::forced(Id id) const {
    return forcing(id) == Forcing::managed && store_->objectIsForced(key(id));
}

void AppSettings::read() {
// A codec that yields no value leaves the fallback in place. Codecs also receive this object, in
// which only the settings declared earlier have been read.
#define MOXEL_SETTING_READ(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    if (auto value = SettingCodecs::Codec::read(*store_, key, *this)) name##_ = std::move(*value);
    MOXEL_SETTINGS(MOXEL_SETTING_READ)
#undef MOXEL_SETTING_READ
}

template <class Codec, class Value>
bool AppSettings::assign(Id id, Value& slot, Value value) {
    if (forced(id)) return false;
    if constexpr (requires { Codec::accepts(value); })
        if (!Codec::accepts(value)) return false;
    // Compared before the move, which overwrites the old value.
    bool differs = !(slot == value);
    slot = std::move(value);
    if (differs) emit changed(id);
    // Writes `slot`, not the moved-from `value`. If a directly connected listener sets B while A
    // is being announced, both writes store B.
    Codec::write(*store_, key(id), slot);
    return true;
}

template <class Codec, class Value>
bool AppSettings::writeStored(Preferences& to, const std::string& key, Forcing forcing, const Value& value) {
    return SettingCodecs::writeKept<Codec>(to, key, forcing == Forcing::managed, value);
}

#define MOXEL_SETTING_SETTER(name, Name, Type, key, fallback, Codec, forcing, signal, row) \
    bool AppSettings::set##Name(Type value) {                                            \
        return assign<SettingCodecs::Codec>(Id::name, name##_, std::move(value));        \
    }
MOXEL_SETTINGS(MOXEL_SETTING_SETTER)
#undef MOXEL_SETTING_SETTER

#define MOXEL_STORED_DEFINE(name, Name, Type, key, fallback, Codec, forcing, row)       \
    Type AppSettings::name(const Preferences& from) {                                  \
        return SettingCodecs::readKept<SettingCodecs::Codec, Type>(from, key, fallback); \
    }                                                                                  \
    bool AppSettings::set##Name(Preferences& to, const Type& value) {                 \
        return writeStored<SettingCodecs::Codec>(to, key, Forcing::forcing, value);    \
    }
MOXEL_STORED_SETTINGS(MOXEL_STORED_DEFINE)
#undef MOXEL_STORED_DEFINE

#define MOXEL_FAMILY_DEFINE(name, Name, Type, key, fallback, Codec, forcing, row)                           \
    Type AppSettings::name(const Preferences& from, std::string_view member) {                             \
        return SettingCodecs::readKept<SettingCodecs::Codec, Type>(from, key + std::string(member), fallback); \
    }                                                                                                      \
    bool AppSettings::set##Name(Preferences& to, std::string_view member, const Type& value) {            \
        return writeStored<SettingCodecs::Codec>(to, key + std::string(member), Forcing::forcing, value);  \
    }
MOXEL_SETTING_FAMILIES(MOXEL_FAMILY_DEFINE)
#undef MOXEL_FAMILY_DEFINE

}  // namespace moxel
