#include "App/PackageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Design/KeyCombo.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionScript.h"
#include "Templates/TemplatePack.h"

namespace moxel {

PackageFile PackageFile::read(const std::filesystem::path& file, std::size_t limit) {
    const std::string tooLarge = "Package exceeds 256 KB.";
    const std::string unreadable = "Could not read “" + file.filename().string() + "”.";
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (sizeError || size > limit) return {std::nullopt, tooLarge};
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, unreadable};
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
