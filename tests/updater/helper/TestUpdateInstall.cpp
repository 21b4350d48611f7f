// The install helper as the tests run it: it trusts the administrator's file and the package
// lists of the temporary folder around its install (<root>/etc/xdg/ambermoxel/managed.json and
// <root>/dpkg, the install being <root>/apps/ambermoxel) in place of the system's.
#include <filesystem>

#include "Updater/Updater.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path root = self.parent_path().parent_path().parent_path().parent_path().parent_path();
    moxel::UpdateInstall::Trust trust;
    trust.managedFile = root / "etc" / "xdg" / "ambermoxel" / "managed.json";
    trust.packageDatabase = root / "dpkg";
    return moxel::UpdateInstall::main(argc, argv, trust);
}
