#include "CaretMenu/ListLook.h"

#include "Text/TemplateText.h"

namespace moxel::ListCardText {

namespace {

std::string first(const std::vector<std::string_view>& characters, std::size_t n) {
    return templatetext::joined(characters, 0, std::min(n, characters.size()));
}

}  // namespace

std::pair<std::string, std::string> chip(const SlashEntry& entry, const std::string& sigil) {
    std::string prefix = sigil;
    std::string name = entry.name;
    if (sigil == "/" && name == "/") {
        prefix = "//";
        name.clear();
    }
    const auto characters = templatetext::characters(name);
    const long budget = 24 - long(templatetext::count(prefix));
    if (budget > 2 && long(characters.size()) > budget) {
        const std::size_t tail = std::size_t(budget - 1) / 3;
        const std::size_t head = std::size_t(budget) - tail - 1;
        name = first(characters, head) + "…" +
               templatetext::joined(characters, characters.size() - tail, characters.size());
    }
    return {prefix, name};
}

std::string syntax(const SlashEntry& entry, ListKind kind) {
    if (kind != ListKind::commands || !entry.usage || entry.usage->empty()) return {};
    const auto characters = templatetext::characters(*entry.usage);
    if (characters.size() < 29) return *entry.usage;
    return first(characters, 27) + "…";
}

std::string words(const SlashEntry& entry, ListKind kind) {
    if (kind == ListKind::emoji && entry.insert && entry.title.rfind(*entry.insert, 0) == 0) {
        std::string rest = entry.title.substr(entry.insert->size());
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string::npos) return {};
        rest.erase(0, start);
        rest.erase(rest.find_last_not_of(' ') + 1);
        return rest;
    }
    return entry.title;
}

std::string said(const SlashEntry& entry, const ListLook& look) {
    std::string w = words(entry, look.kind);
    std::string out = w.empty() ? entry.title : w;
    if (entry.active) out += *entry.active ? ", on" : ", off";
    return out;
}

std::string spoken(const SlashEntry& entry, const ListLook& look) {
    auto [prefix, name] = chip(entry, look.sigil);
    return prefix + name + ", " + said(entry, look);
}

}  // namespace moxel::ListCardText
