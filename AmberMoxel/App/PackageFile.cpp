#include "App/PackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Design/KeyCombo.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionScript.h"
#include "Templates/TemplatePack.h"

namespace moxel {

namespace {

// What a path that is no file is, for the sentence that refuses it ("" for a kind without a
// name); nothing for a regular file.
std::optional<std::string> packageFileKind(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "";
}

}  // namespace

PackageFile PackageFile::read(const std::filesystem::path& file, std::size_t limit) {
    const std::string name = file.filename().string();
    const std::string tooLarge = "Package exceeds 256 KB.";
    const std::string unreadable = "Could not read \u201C" + name + "\u201D.";
    auto notAFile = [&](const std::string& kind) {
        const std::string quoted = "\u201C" + name + "\u201D";
        return PackageFile{std::nullopt, kind.empty() ? quoted + " is not a file." : quoted + " is " + kind + ", not a file."};
    };
    // Opened first and judged by what was opened, so nothing can be put in its place between the
    // two: without waiting (a named pipe with no writer, a device), and never as a terminal.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A socket can't be opened: it is still told for what it is. A size that cannot be
        // learned counts as too large.
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) return {std::nullopt, tooLarge};
        if (auto kind = packageFileKind(info.st_mode)) return notAFile(*kind);
        return {std::nullopt, unreadable};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return {std::nullopt, tooLarge};
    }
    if (auto kind = packageFileKind(info.st_mode)) {
        ::close(fd);
        return notAFile(*kind);
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return {std::nullopt, tooLarge};
    }
    // The read itself keeps to the limit: a file that holds more than its size says stops here.
    std::string bytes(limit + 1, '\0');
    std::size_t done = 0;
    bool fine = true;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fine = false;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (!fine) return {std::nullopt, unreadable};
    if (done > limit) return {std::nullopt, tooLarge};
    bytes.resize(done);
    return {std::move(bytes), {}};
}

std::string PackageFile::notATemplatePack(const std::string& bytes, const std::string& name) {
    const std::string quoted = "\u201C" + name + "\u201D";
    if (ExtensionScript::looksLikeScript(bytes))
        return quoted + " is an extension, not a template pack. Teach it from Add-ons \u203A Extensions.";
    bool phrasebook = false;
    try {
        phrasebook = ExtensionPackage::decode(bytes).schemaVersion == ExtensionPackage::phrasebookSchema;
    } catch (...) {
    }
    if (phrasebook) return quoted + " is a phrasebook, not a template pack. Add it from Add-ons \u203A Phrasebooks.";
    return quoted + " isn\u2019t a template pack.";
}

PackageFile::PackTip PackageFile::packTip(const TemplatePack& learned, const std::string& prefix,
                                          const std::string& acceptLabel, std::optional<int64_t> whole) {
    // The trigger to try: the first template without blanks, else the first one.
    std::string trigger;
    for (const Template& t : learned.templates)
        if (t.blankCount() == 0) {
            trigger = t.trigger;
            break;
        }
    if (trigger.empty() && !learned.templates.empty()) trigger = learned.templates.front().trigger;
    const int64_t count = int64_t(learned.templates.size());
    const std::string typing = "Type " + prefix + trigger + ", then press " + KeyCombo::inWords(acceptLabel) + ".";
    if (whole && *whole > count)
        return {typing + " Teach the other " + std::to_string(*whole - count) + " from its page.", int(count)};
    return {std::to_string(count) + " templates. " + typing, std::nullopt};
}

std::optional<std::string> PackageFile::firstUse(const ExtensionPackage& package, const ExtensionStore& store,
                                                 const Keys& keys) {
    if (package.schemaVersion == ExtensionPackage::phrasebookSchema)
        return "It\u2019s in use now, so Moxel\u2019s suggestions use its words when they fit.";
    const std::string press = ", then press " + KeyCombo::inWords(keys.acceptLabel) + ".";
    const ExtensionPackage::Values values = store.values(package);
    if (auto slash = package.slashCommands(values); !slash.empty()) {
        const auto& first = slash.front();
        if (first.name == ExtensionPackage::doubleSlash) return "Type // and an instruction or question" + press;
        if (first.usage && first.usage->rfind("<", 0) == 0) return "Type /" + first.name + " and some text" + press;
        return "Type /" + first.name + press;
    }
    if (package.actions && !package.actions->empty())
        return "Select text and press " + KeyCombo::inWords(keys.selectionShortcut) + " for " + package.actions->front().title + ".";
    if (!package.expansionsFrom) {
        if (package.analyzes.value_or(false)) return "Mistakes are marked as you write. Point at one to see why.";
        if (package.prompt) return "Suggestions follow its style from now on.";
        return std::nullopt;
    }
    if (package.typedExpansions.value_or(false)) return "Type an abbreviation" + press;
    return "Type " + keys.prefix + " and an abbreviation" + press;
}

std::optional<std::string> PackageFile::installHint(const ExtensionPackage& package, const ExtensionStore& store,
                                                    const Keys& keys) {
    if (package.network.value_or(false) && !store.networkGrants().count(package.id))
        return "It stays off until you allow its network calls.";
    return firstUse(package, store, keys);
}

}  // namespace moxel
