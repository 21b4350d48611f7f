#pragma once
// An add-on file the user chose, read whole for installing: larger than `limit` bytes it is
// refused ("Package exceeds 256 KB."), judged by the size of what was opened before reading (a
// size that cannot be learned counts as too large) and by the read itself, which takes at most
// limit + 1 bytes, so a file whose size attribute says less than it holds is refused too. What
// is no regular file (a folder, a named pipe, a device, a socket) is told so, and never waited
// on: it is opened without waiting and judged by what was opened.
// Also the texts of a pack file: why a file offered as a template pack is none, and the first-use
// tip of a pack just learned. Any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace moxel {

struct ExtensionPackage;
class ExtensionStore;
struct TemplatePack;

struct PackageFile {
    std::optional<std::string> bytes;
    std::string error;  // the sentence when there are no bytes

    static PackageFile read(const std::filesystem::path& file, std::size_t limit);

    // The sentence for a file named `name` offered as a template pack that is none: an extension
    // script, a phrasebook, or anything else.
    static std::string notATemplatePack(const std::string& bytes, const std::string& name);

    // The first-use tip of a learned pack, typed with the template prefix and the accept key's
    // label. `whole`: how many templates the whole pack holds when only a picked part of it was
    // learned; more than were learned makes the tip point to the rest and sets `picked`.
    struct PackTip {
        std::string hint;
        std::optional<int> picked;
        bool operator==(const PackTip&) const = default;
    };
    static PackTip packTip(const TemplatePack& learned, const std::string& prefix, const std::string& acceptLabel,
                           std::optional<int64_t> whole = std::nullopt);

    // How to start using an extension or phrasebook just installed, in the user's words: the
    // template prefix, the accept key's label and the selection shortcut as shown; nothing when
    // it has no first use to point at.
    struct Keys {
        std::string prefix;
        std::string acceptLabel;
        std::string selectionShortcut;
    };
    static std::optional<std::string> firstUse(const ExtensionPackage& package, const ExtensionStore& store,
                                               const Keys& keys);
    // The install banner's tip: one that stays off until its network calls are allowed says so;
    // otherwise its first use.
    static std::optional<std::string> installHint(const ExtensionPackage& package, const ExtensionStore& store,
                                                  const Keys& keys);
};

}  // namespace moxel
