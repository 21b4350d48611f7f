#include "Imports/PropertyList.h"

#include <cstdlib>
#include <string>

#include "Platform/Graphemes.h"

namespace moxel::PropertyListReader {

namespace {

constexpr int maxDepth = 200;

struct Reader {
    std::string_view s;
    std::size_t i = 0;

    void skipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }

    // Skips white space, comments, the XML declaration and the document type.
    bool skipMisc() {
        while (true) {
            skipSpace();
            if (s.substr(i, 4) == "<!--") {
                auto end = s.find("-->", i + 4);
                if (end == std::string_view::npos) return false;
                i = end + 3;
            } else if (s.substr(i, 2) == "<?") {
                auto end = s.find("?>", i + 2);
                if (end == std::string_view::npos) return false;
                i = end + 2;
            } else if (s.substr(i, 9) == "<!DOCTYPE") {
                auto end = s.find('>', i);
                if (end == std::string_view::npos) return false;
                i = end + 1;
            } else {
                return true;
            }
        }
    }

    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;  // <true/>
    };

    std::optional<Tag> tag() {
        if (!skipMisc() || i >= s.size() || s[i] != '<') return std::nullopt;
        auto end = s.find('>', i);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view inner = s.substr(i + 1, end - i - 1);
        i = end + 1;
        Tag t;
        if (!inner.empty() && inner.front() == '/') {
            t.closing = true;
            inner.remove_prefix(1);
        }
        if (!inner.empty() && inner.back() == '/') {
            t.empty = true;
            inner.remove_suffix(1);
        }
        std::size_t nameEnd = inner.find_first_of(" \t\r\n");
        t.name = std::string(inner.substr(0, nameEnd));
        return t;
    }

    // Character data up to the closing tag of `name`, entities and CDATA resolved.
    std::optional<std::string> content(const std::string& name) {
        std::string out;
        while (i < s.size()) {
            if (s.substr(i, 9) == "<![CDATA[") {
                auto end = s.find("]]>", i + 9);
                if (end == std::string_view::npos) return std::nullopt;
                out.append(s.substr(i + 9, end - i - 9));
                i = end + 3;
            } else if (s[i] == '<') {
                std::string closing = "</" + name;
                if (s.substr(i, closing.size()) != closing) return std::nullopt;
                auto end = s.find('>', i);
                if (end == std::string_view::npos) return std::nullopt;
                i = end + 1;
                return out;
            } else if (s[i] == '&') {
                auto end = s.find(';', i);
                if (end == std::string_view::npos || end - i > 12) return std::nullopt;
                std::string_view entity = s.substr(i + 1, end - i - 1);
                if (entity == "lt") out += '<';
                else if (entity == "gt") out += '>';
                else if (entity == "amp") out += '&';
                else if (entity == "quot") out += '"';
                else if (entity == "apos") out += '\'';
                else if (entity.size() > 1 && entity[0] == '#') {
                    bool hex = entity[1] == 'x' || entity[1] == 'X';
                    std::string digits(entity.substr(hex ? 2 : 1));
                    if (digits.empty()) return std::nullopt;
                    char* stop = nullptr;
                    unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                    if (*stop || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
                    graphemes::appendScalar(out, static_cast<char32_t>(code));
                } else {
                    return std::nullopt;
                }
                i = end + 1;
            } else {
                out += s[i++];
            }
        }
        return std::nullopt;
    }

    std::optional<nlohmann::json> value(const Tag& open, int depth) {
        if (depth > maxDepth || open.closing) return std::nullopt;
        const std::string& name = open.name;
        if (name == "true" || name == "false") {
            if (!open.empty) {
                auto close = tag();
                if (!close || !close->closing || close->name != name) return std::nullopt;
            }
            return nlohmann::json(name == "true");
        }
        if (name == "array" || name == "dict") {
            nlohmann::json container = name == "array" ? nlohmann::json::array() : nlohmann::json::object();
            if (open.empty) return container;
            while (true) {
                auto next = tag();
                if (!next) return std::nullopt;
                if (next->closing) {
                    if (next->name != name) return std::nullopt;
                    return container;
                }
                if (name == "array") {
                    auto element = value(*next, depth + 1);
                    if (!element) return std::nullopt;
                    container.push_back(std::move(*element));
                } else {
                    if (next->name != "key") return std::nullopt;
                    std::optional<std::string> key = next->empty ? std::string() : content("key");
                    if (!key) return std::nullopt;
                    auto valueTag = tag();
                    if (!valueTag) return std::nullopt;
                    auto element = value(*valueTag, depth + 1);
                    if (!element) return std::nullopt;
                    container[*key] = std::move(*element);
                }
            }
        }
        if (name == "string" || name == "date" || name == "data" || name == "integer" || name == "real") {
            std::optional<std::string> text = open.empty ? std::string() : content(name);
            if (!text) return std::nullopt;
            if (name == "integer") {
                char* stop = nullptr;
                long long number = std::strtoll(text->c_str(), &stop, 10);
                if (text->empty() || *stop) return std::nullopt;
                return nlohmann::json(number);
            }
            if (name == "real") {
                char* stop = nullptr;
                double number = std::strtod(text->c_str(), &stop);
                if (text->empty() || *stop) return std::nullopt;
                return nlohmann::json(number);
            }
            return nlohmann::json(*text);
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<nlohmann::json> parse(std::string_view data) {
    Reader reader{data};
    auto root = reader.tag();
    if (!root || root->closing || root->name != "plist" || root->empty) return std::nullopt;
    auto first = reader.tag();
    if (!first) return std::nullopt;
    auto value = reader.value(*first, 1);
    if (!value) return std::nullopt;
    auto close = reader.tag();
    if (!close || !close->closing || close->name != "plist") return std::nullopt;
    if (!reader.skipMisc() || reader.i != data.size()) return std::nullopt;
    return value;
}

}  // namespace moxel::PropertyListReader
