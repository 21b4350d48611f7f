#pragma once
// The one implementation of each platform seam that the whole process uses. Each member is
// made with its default on first touch (read or assignment), at most once, and can be
// replaced; reads and assignments may come from any thread.
#include <memory>

namespace moxel {

class TextAnalysis;
class SpellChecking;
class ScriptEngine;
class NetworkAddresses;
class HTTPStreaming;
class DiskSpace;
class Cursors;
class SystemModel;
class Preferences;
class AppDirectory;
class SecretStore;
class Folders;

class Platform {
public:
    Platform() = delete;

#define MOXEL_PLATFORM_MEMBER(Type, getter, setter) \
    static std::shared_ptr<Type> getter();          \
    static void setter(std::shared_ptr<Type> value);

    MOXEL_PLATFORM_MEMBER(TextAnalysis, text, setText)
    MOXEL_PLATFORM_MEMBER(SpellChecking, spelling, setSpelling)        // may be absent
    MOXEL_PLATFORM_MEMBER(ScriptEngine, scripts, setScripts)           // may be absent
    MOXEL_PLATFORM_MEMBER(NetworkAddresses, addresses, setAddresses)
    MOXEL_PLATFORM_MEMBER(HTTPStreaming, http, setHttp)
    MOXEL_PLATFORM_MEMBER(DiskSpace, disk, setDisk)
    MOXEL_PLATFORM_MEMBER(Cursors, cursors, setCursors)                // may be absent
    MOXEL_PLATFORM_MEMBER(SystemModel, systemModel, setSystemModel)    // absent on Linux
    MOXEL_PLATFORM_MEMBER(Preferences, preferences, setPreferences)
    MOXEL_PLATFORM_MEMBER(AppDirectory, apps, setApps)
    MOXEL_PLATFORM_MEMBER(SecretStore, secrets, setSecrets)
    MOXEL_PLATFORM_MEMBER(Folders, folders, setFolders)
#undef MOXEL_PLATFORM_MEMBER
};

// The default of each member, each defined beside its Linux implementation.
namespace platform_defaults {
std::shared_ptr<TextAnalysis> text();
std::shared_ptr<SpellChecking> spelling();
std::shared_ptr<ScriptEngine> scripts();
std::shared_ptr<NetworkAddresses> addresses();
std::shared_ptr<HTTPStreaming> http();
std::shared_ptr<DiskSpace> disk();
std::shared_ptr<Cursors> cursors();
std::shared_ptr<SystemModel> systemModel();
std::shared_ptr<Preferences> preferences();
std::shared_ptr<AppDirectory> apps();
std::shared_ptr<SecretStore> secrets();
std::shared_ptr<Folders> folders();
}  // namespace platform_defaults

}  // namespace moxel
