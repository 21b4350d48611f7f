#include "Linux/VCardContactCards.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace moxel {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

std::string trim(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// One content line: its name, its parameters (upper-case names; bare ones count as TYPE) and
// its raw value.
struct Property {
    std::string name;
    std::multimap<std::string, std::string> parameters;
    std::string value;

    bool preferred() const {
        for (const auto& [key, value] : parameters) {
            std::string v = upper(value);
            if (key == "PREF") return true;
            if (key == "TYPE" && (v == "PREF" || v.find("PREF") != std::string::npos)) return true;
        }
        return false;
    }
    bool hasType(const std::string& type) const {
        for (const auto& [key, value] : parameters) {
            if (key == "TYPE" && upper(value).find(type) != std::string::npos) return true;
        }
        return false;
    }
};

std::vector<std::string> unfolded(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t') && !lines.empty()) {
            lines.back() += raw.substr(1);
            continue;
        }
        lines.push_back(raw);
    }
    return lines;
}

std::optional<Property> parse(const std::string& line) {
    // The value starts after the first ":" outside double quotes.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    Property p;
    p.value = line.substr(colon + 1);
    std::vector<std::string> head;
    std::string piece;
    quoted = false;
    for (char c : line.substr(0, colon)) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            head.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    head.push_back(piece);
    std::string name = upper(head[0]);
    if (auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);  // a group
    p.name = name;
    for (std::size_t i = 1; i < head.size(); ++i) {
        std::string param = head[i];
        auto equals = param.find('=');
        std::string key = equals == std::string::npos ? "TYPE" : upper(param.substr(0, equals));
        std::string value = equals == std::string::npos ? param : param.substr(equals + 1);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        p.parameters.emplace(key, value);
    }
    return p;
}

// Text with the vCard escapes read; structured values split at unescaped ";" first.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> components(const std::string& value) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == ';') {
            out.push_back(unescaped(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    out.push_back(unescaped(current));
    return out;
}

const Property* choose(const std::vector<Property>& properties, const std::string& name,
                       const std::vector<std::string>& avoid = {}) {
    const Property* first = nullptr;
    const Property* plain = nullptr;
    for (const auto& p : properties) {
        if (p.name != name || trim(p.value).empty()) continue;
        if (p.preferred()) return &p;
        if (!first) first = &p;
        bool avoided = std::any_of(avoid.begin(), avoid.end(), [&](const std::string& t) { return p.hasType(t); });
        if (!avoided && !plain) plain = &p;
    }
    return plain ? plain : first;
}

}  // namespace

std::optional<std::map<std::string, std::string>> VCardContactCards::read(const std::string& text) {
    std::vector<Property> properties;
    bool inside = false, found = false;
    for (const auto& line : unfolded(text)) {
        auto p = parse(line);
        if (!p) continue;
        if (p->name == "BEGIN" && upper(trim(p->value)) == "VCARD") {
            inside = true;
            found = true;
            continue;
        }
        if (p->name == "END" && upper(trim(p->value)) == "VCARD") {
            if (inside) break;
            continue;
        }
        if (inside) properties.push_back(*p);
    }
    if (!found) return std::nullopt;
    std::map<std::string, std::string> out;
    auto put = [&](const std::string& key, const std::string& value) {
        std::string t = trim(value);
        if (!t.empty()) out[key] = t;
    };
    std::optional<std::vector<std::string>> name;
    if (const auto* n = choose(properties, "N")) name = components(n->value);
    if (const auto* fn = choose(properties, "FN")) {
        put("name", unescaped(fn->value));
    } else if (name && name->size() >= 2) {
        put("name", trim((*name)[1] + " " + (*name)[0]));
    }
    if (name && name->size() >= 2) put("first", (*name)[1]);
    if (const auto* email = choose(properties, "EMAIL")) put("email", unescaped(email->value));
    if (const auto* tel = choose(properties, "TEL", {"FAX", "PAGER"})) {
        std::string number = unescaped(tel->value);
        if (upper(number.substr(0, 4)) == "TEL:") number = number.substr(4);
        put("phone", number);
    }
    if (const auto* org = choose(properties, "ORG")) put("company", components(org->value)[0]);
    if (const auto* title = choose(properties, "TITLE")) put("role", unescaped(title->value));
    else if (const auto* role = choose(properties, "ROLE")) put("role", unescaped(role->value));
    if (const auto* adr = choose(properties, "ADR")) {
        auto parts = components(adr->value);
        parts.resize(7);
        std::vector<std::string> lines;
        for (std::size_t i : {0u, 1u, 2u}) {
            std::string line = trim(parts[i]);
            if (!line.empty()) lines.push_back(line);
        }
        std::string place;
        for (std::size_t i : {3u, 4u, 5u}) {
            std::string piece = trim(parts[i]);
            if (!piece.empty()) place += (place.empty() ? "" : " ") + piece;
        }
        if (!place.empty()) lines.push_back(place);
        if (!trim(parts[6]).empty()) lines.push_back(trim(parts[6]));
        std::string address;
        for (const auto& line : lines) address += (address.empty() ? "" : "\n") + line;
        put("address", address);
    }
    if (const auto* url = choose(properties, "URL")) put("website", unescaped(url->value));
    return out;
}

VCardContactCards::VCardContactCards(std::shared_ptr<Preferences> preferences,
                                     std::function<std::optional<fs::path>()> pick)
    : preferences_(std::move(preferences)), pick_(std::move(pick)) {}

ContactCards::Access VCardContactCards::access() const {
    auto file = preferences_->string("contactCardFile");
    return file && !file->empty() ? Access::authorized : Access::notDetermined;
}

bool VCardContactCards::requestAccess() {
    if (!pick_) return false;
    auto chosen = pick_();
    if (!chosen) return false;
    preferences_->set(PreferenceValue(chosen->string()), "contactCardFile");
    return true;
}

std::optional<std::map<std::string, std::string>> VCardContactCards::myCard() {
    auto file = preferences_->string("contactCardFile");
    if (!file || file->empty()) throw ContactCardError();
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return read(text.str());
}

std::shared_ptr<ContactCards> makeContactCards(std::shared_ptr<Preferences> preferences) {
    return std::make_shared<VCardContactCards>(std::move(preferences));
}

}  // namespace moxel
