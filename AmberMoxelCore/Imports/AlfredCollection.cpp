// An Alfred snippet collection: a zip archive of JSON files, read in memory. No entry is ever
// written to disk, and the archive is read as a hostile file: bounded in entries, in bytes per
// entry and in bytes unpacked altogether.
#include <archive.h>
#include "Imports/ImportStop.h"
#include <archive_entry.h>

#include <memory>

#include "Errors/ExtensionError.h"
#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

constexpr std::size_t largestEntry = 5'000'000;
// A collection holds small snippet files, and at most a few hundred of them can be kept.
constexpr std::size_t largestUnpacked = 16 * 1024 * 1024;
constexpr std::size_t mostEntries = 10'000;

const char* const tooLarge = "That file is too large to be an export of snippets.";
const char* const damaged = "This Alfred snippet collection is damaged and can\xE2\x80\x99t be opened.";
const char* const encrypted =
    "This Alfred snippet collection is protected by a password: export it again without one.";

// The last path component's extension is exactly "json"; a name that only starts with a dot has
// no extension.
bool isJSONPath(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "json";
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

std::vector<std::string> alfredCollection(std::string_view data) {
    if (data.size() > largestCollection) throw ExtensionError::invalid(tooLarge);
    std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
    if (!reader) throw ExtensionError::invalid(damaged);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), data.data(), data.size()) != ARCHIVE_OK)
        throw ExtensionError::invalid(damaged);

    // By path, a later entry of the same path replacing an earlier one as unpacking would.
    std::map<std::string, std::string> files;
    std::size_t entries = 0;
    std::size_t unpacked = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        checkStopped();
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status == ARCHIVE_FATAL || !entry) throw ExtensionError::invalid(damaged);
        if (++entries > mostEntries) throw ExtensionError::invalid(tooLarge);
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) continue;
        const char* path = archive_entry_pathname_utf8(entry);
        if (!path) path = archive_entry_pathname(entry);
        if (!path || archive_entry_filetype(entry) != AE_IFREG || !isJSONPath(path)) continue;
        if (archive_entry_is_encrypted(entry)) throw ExtensionError::invalid(encrypted);
        // The size the entry's header gives is checked before anything is inflated; the bytes
        // that come out are counted as well, for a header that gives none or lies.
        if (archive_entry_size_is_set(entry)) {
            la_int64_t declared = archive_entry_size(entry);
            if (declared < 0 || static_cast<uint64_t>(declared) > largestEntry ||
                static_cast<std::size_t>(declared) > largestUnpacked - unpacked)
                throw ExtensionError::invalid(tooLarge);
        }

        std::string content;
        bool readable = true;
        char buffer[65536];
        for (;;) {
            checkStopped();
            la_ssize_t n = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (n == ARCHIVE_FATAL) throw ExtensionError::invalid(damaged);
                readable = false;
                break;
            }
            auto size = static_cast<std::size_t>(n);
            if (content.size() + size > largestEntry || unpacked + size > largestUnpacked)
                throw ExtensionError::invalid(tooLarge);
            content.append(buffer, size);
            unpacked += size;
        }
        if (readable) files[path] = std::move(content);
        else files.erase(path);
    }
    std::vector<std::string> out;
    out.reserve(files.size());
    for (auto& [path, content] : files) out.push_back(std::move(content));
    return out;
}

}  // namespace moxel::TemplateImport
