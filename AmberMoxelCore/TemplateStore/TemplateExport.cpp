/*
 * Builds a pack from chosen templates and writes it to a file. The single-template and category
 * routes both end in `exported`, which fills in missing names, cuts long texts and derives the
 * pack's id. Writing is left to TemplateFiles, and a failure comes back as a sentence for the
 * user, which the store's overload passes on to its error callback.
 */
#include "TemplateStore/TemplateExport.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "TemplateStore/TemplateFiles.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel::TemplateExport {

namespace {

// Lines joined by single spaces, empty ones dropped, trimmed; longer than `most` characters:
// the first most − 1 and "…".
std::string cut(const std::string& text, std::size_t most) {
    // Length is counted in characters, not bytes, and after trimming. With `most` at 80, a text of
    // 80 characters is kept whole, while one of 81 becomes its first 79 and the ellipsis, 80
    // again.
    std::string joined;
    for (const auto& line : templatetext::lines(text)) {
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    joined = templatetext::trimWhiteSpaceAndLineBreaks(joined);
    auto chars = templatetext::characters(joined);
    if (chars.size() <= most) return joined;
    return templatetext::joined(chars, 0, most - 1) + "\xE2\x80\xA6";
}

// Hashes the sorted ids, so the same templates give the same pack id in whatever order they were
// chosen, and editing a template's text does not change it. Ids "b" and "a" are hashed as "a,b";
// the first 8 bytes of the SHA-256 digest become the 16 digits.
std::string sharedID(const std::vector<Template>& templates) {
    std::vector<std::string> ids;
    for (const auto& t : templates) ids.push_back(t.id);
    std::sort(ids.begin(), ids.end());
    std::string joined;
    for (std::size_t i = 0; i < ids.size(); ++i) joined += (i ? "," : "") + ids[i];
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(joined.data(), joined.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out = "shared.";
    for (int i = 0; i < 8; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string panelTitle(const TemplatePack& pack) {
    return pack.templates.size() == 1 ? "Export a Template" : "Export Templates";
}

TemplatePack exported(const std::vector<Template>& templates, const std::string& name, const std::string& author,
                      const std::string& description) {
    std::vector<std::string> categories;
    std::set<std::string> seen;
    for (const auto& t : templates) {
        // Categories that fold alike are listed once, in the spelling met first; templates without
        // a category add nothing.
        if (t.category && seen.insert(TemplatePack::fold(*t.category)).second) categories.push_back(*t.category);
    }
    return TemplatePack(sharedID(templates), cut(name.empty() ? "Template" : name, 80), "1.0.0",
                        cut(author.empty() ? "Amber Moxel" : author, 100), cut(description, 160), std::nullopt,
                        categories.empty() ? std::nullopt : std::optional<std::vector<std::string>>(categories),
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, templates);
}

TemplatePack templatePack(const Template& t, const MeProfile& me, const std::string& prefix) {
    return exported({t}, t.label(), me.value("name").value_or(""), t.when ? *t.when : prefix + t.trigger + ", from Amber Moxel");
}

std::optional<TemplatePack> categoryPack(const std::string& category, const TemplatePack& mine, const MeProfile& me) {
    auto list = mine.templatesIn(category);
    if (list.empty()) return std::nullopt;
    // Sorts a copy, leaving the user's pack in its own order. Templates with equal triggers keep
    // the order they had there.
    std::stable_sort(list.begin(), list.end(),
                     [](const Template& a, const Template& b) { return templatetext::standardLess(a.trigger, b.trigger); });
    std::string summary = list.size() == 1 ? "1 template" : std::to_string(list.size()) + " templates";
    return exported(list, category, me.value("name").value_or(""),
                    summary + " from " + category + ", exported from Amber Moxel");
}

std::string fileName(const std::string& suggested) {
    std::string name = suggested;
    for (char& c : name) {
        if (c == '/' || c == ':') c = '-';
    }
    // Leading dots would make the file hidden. "..a/b" has become "..a-b" by now and ends as
    // "a-b.json"; "..." leaves nothing and ends as "Template.json".
    std::size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    if (name.empty()) name = "Template";
    return name + ".json";
}

std::optional<std::string> save(const TemplatePack& pack, const std::filesystem::path& chosen) {
    std::string reason;
    try {
        // Cleared first so that an error left by some earlier call is not given as the reason.
        errno = 0;
        // Without the folder lock, so no lock file appears in a folder the user merely exports to.
        if (TemplateFiles::write(pack.encoded(), chosen, false)) return std::nullopt;
        reason = errno ? std::strerror(errno) : "the file could not be written";
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return "Couldn\xE2\x80\x99t save " + chosen.filename().string() + ": " + reason;
}

std::optional<TemplatePack> categoryPack(const std::string& category, const TemplateStore& store) {
    return categoryPack(category, store.mine(), store.me());
}

bool save(const TemplatePack& pack, const std::filesystem::path& chosen, TemplateStore& store) {
    auto failure = save(pack, chosen);
    if (failure && store.onError) store.onError(*failure);
    return !failure;
}

}  // namespace moxel::TemplateExport
