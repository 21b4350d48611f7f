#pragma once
// The user's settings as typed values, made from their declaration (Settings/SettingsTable.h):
// read from the store once, at construction; each setter writes the store on every call and
// notifies `changed` only when the value changed. A setting the administrator's managed file
// forces keeps its managed value: its setter changes nothing, writes nothing and answers false;
// so does the setter of a value its codec does not accept (a template prefix not offered).
// `holdName(value)` changes a value for this session only (a value worked out again at every
// start): nothing written, nothing notified. Main thread.
// The settings the services keep (MOXEL_STORED_SETTINGS) are static: `name(store)` reads the
// store now, `setName(store, value)` writes it (false, writing nothing, when forced or refused);
// any thread the store allows. A family's member (MOXEL_SETTING_FAMILIES) is read and written
// the same way with the member's name: `name(store, member)`, `setName(store, member, value)`.
#include <memory>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "Settings/SettingsTable.h"

namespace moxel {

class AppSettings : public QObject {
    Q_OBJECT
    // Empty while the store keeps what is set; else what the window tells: the file that can't
    // be written and why, until a later write succeeds.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    enum class Id {
#define MOXEL_SETTING_ID(name, Name, Type, key, fallback, Codec, forcing, signal, row) name,
        MOXEL_SETTINGS(MOXEL_SETTING_ID)
#undef MOXEL_SETTING_ID
    };
    enum class Forcing { managed, userOnly };

    explicit AppSettings(std::shared_ptr<Preferences> store, QObject* parent = nullptr);
    ~AppSettings() override;

    QString saveProblem() const { return saveProblem_; }

    Preferences& store() const { return *store_; }
    // The setting's key in the store, and whether the managed file forces it now (only a setting
    // declared `managed` can be forced).
    static const char* key(Id id);
    static Forcing forcing(Id id);
    bool forced(Id id) const;

#define MOXEL_SETTING_ACCESS(name, Name, Type, key, fallback, Codec, forcing, signal, row)     \
    const Type& name() const { return name##_; }                                              \
    bool set##Name(Type value);                                                                \
    void hold##Name(Type value) { name##_ = std::move(value); }
    MOXEL_SETTINGS(MOXEL_SETTING_ACCESS)
#undef MOXEL_SETTING_ACCESS

#define MOXEL_STORED_ACCESS(name, Name, Type, key, fallback, Codec, forcing, row)                        \
    static constexpr const char* name##Key = key;                                                      \
    static Type name(const Preferences& from);                                                         \
    static bool set##Name(Preferences& to, const Type& value);
    MOXEL_STORED_SETTINGS(MOXEL_STORED_ACCESS)
#undef MOXEL_STORED_ACCESS

#define MOXEL_FAMILY_ACCESS(name, Name, Type, key, fallback, Codec, forcing, row)                        \
    static constexpr const char* name##Prefix = key;                                                   \
    static Type name(const Preferences& from, std::string_view member);                                \
    static bool set##Name(Preferences& to, std::string_view member, const Type& value);
    MOXEL_SETTING_FAMILIES(MOXEL_FAMILY_ACCESS)
#undef MOXEL_FAMILY_ACCESS

signals:
    // After the value changed, before it is written.
    void changed(moxel::AppSettings::Id id);
    void saveProblemChanged();

private:
    void read();
    void followWriteFailure();
    // Sets a value unless it is forced or its codec refuses it: notifies on change, then writes.
    // False when forced or refused (nothing changes, nothing is written). The setters, readers
    // and writers are defined in AppSettings.cpp, so a file that includes this header does not
    // instantiate every setting's codec.
    template <class Codec, class Value>
    bool assign(Id id, Value& slot, Value value);
    template <class Codec, class Value>
    static bool writeStored(Preferences& to, const std::string& key, Forcing forcing, const Value& value);

    std::shared_ptr<Preferences> store_;
    int watch_ = 0;
    QString saveProblem_;
#define MOXEL_SETTING_MEMBER(name, Name, Type, key, fallback, Codec, forcing, signal, row) Type name##_ = fallback;
    MOXEL_SETTINGS(MOXEL_SETTING_MEMBER)
#undef MOXEL_SETTING_MEMBER
};

}  // namespace moxel
