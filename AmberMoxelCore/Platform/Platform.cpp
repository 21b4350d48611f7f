/*
 * Gives the process one shared, replaceable implementation of each platform seam. The macro turns
 * a seam into a function-local static Member with a getter and a setter that both go through it,
 * so a seam is built when first used rather than at program start. A getter hands out a shared
 * pointer, so a caller keeps the implementation it fetched alive even after a setter has replaced
 * it.
 */
#include "Platform/Platform.h"

#include <mutex>

namespace moxel {
namespace {

// One member: its default is made once, on first read or assignment.
template <class T>
class Member {
public:
    using Make = std::shared_ptr<T> (*)();
    explicit Member(Make make) : make_(make) {}

    std::shared_ptr<T> get() {
        // The default is made before the mutex is taken, and if making it throws, the flag stays
        // unset and the next access tries again.
        std::call_once(once_, [this] { value_ = make_(); });
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(std::shared_ptr<T> value) {
        // Spends the once flag before assigning; otherwise the first get() after this would make
        // the default and overwrite the assigned value.
        std::call_once(once_, [this] { value_ = make_(); });
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    Make make_;
    std::once_flag once_;
    std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace

#define MOXEL_PLATFORM_MEMBER(Type, getter, setter)                                 \
    static Member<Type>& getter##Member() {                                         \
        static Member<Type> member(&platform_defaults::getter);                     \
        return member;                                                              \
    }                                                                               \
    std::shared_ptr<Type> Platform::getter() { return getter##Member().get(); }     \
    void Platform::setter(std::shared_ptr<Type> value) { getter##Member().set(std::move(value)); }

MOXEL_PLATFORM_MEMBER(TextAnalysis, text, setText)
MOXEL_PLATFORM_MEMBER(SpellChecking, spelling, setSpelling)
MOXEL_PLATFORM_MEMBER(ScriptEngine, scripts, setScripts)
MOXEL_PLATFORM_MEMBER(NetworkAddresses, addresses, setAddresses)
MOXEL_PLATFORM_MEMBER(HTTPStreaming, http, setHttp)
MOXEL_PLATFORM_MEMBER(DiskSpace, disk, setDisk)
MOXEL_PLATFORM_MEMBER(Cursors, cursors, setCursors)
MOXEL_PLATFORM_MEMBER(SystemModel, systemModel, setSystemModel)
MOXEL_PLATFORM_MEMBER(Preferences, preferences, setPreferences)
MOXEL_PLATFORM_MEMBER(AppDirectory, apps, setApps)
MOXEL_PLATFORM_MEMBER(SecretStore, secrets, setSecrets)
MOXEL_PLATFORM_MEMBER(Folders, folders, setFolders)
#undef MOXEL_PLATFORM_MEMBER

}  // namespace moxel
