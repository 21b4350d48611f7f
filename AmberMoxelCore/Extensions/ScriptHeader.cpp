// The first line of a script file, "// moxel " and a JSON object: read without running anything.
#include <nlohmann/json.hpp>

#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/PackageRules.h"
#include "Extensions/ScriptHeader.h"
#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

// Reads a script's header line as JSON and answers questions about the script from it, without
// running its code. ScriptHeader::read does the checking and throws on bad input; header, hosts
// and carried each parse the bytes again through it. header lets the error through, while hosts
// and carried turn it into an empty set or false.
constexpr std::string_view mark = "// moxel ";

// The first line feed that is not the second half of a carriage return and line feed (which
// together make one character).
std::size_t loneLineFeed(std::string_view text) {
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        // In "a\r\nb\n" the feed at 2 is passed over and 4 is returned. A file whose feeds all
        // follow a carriage return gives npos, which read refuses.
        if (i == 0 || text[i - 1] != '\r') return i;
    }
    return std::string_view::npos;
}

}  // namespace

ScriptHeader ScriptHeader::read(std::string_view bytes) {
    if (bytes.size() > ExtensionPackage::byteLimit) throw ExtensionError::invalid("Package exceeds 256 KB.");
    if (!package_rules::validUTF8(bytes)) throw ExtensionError::invalid("A script starts with a // moxel header.");
    std::size_t lineEnd = loneLineFeed(bytes);
    if (lineEnd == std::string_view::npos) throw ExtensionError::invalid("A script starts with a // moxel header.");
    std::string_view line = bytes.substr(0, lineEnd);
    if (line.substr(0, mark.size()) != mark) throw ExtensionError::invalid("A script starts with a // moxel header.");
    const char* needs = "The // moxel header needs an id, name, version, author and description.";
    // Unparsable text comes back as a discarded value, tested next; valid JSON that is no object,
    // such as a list, gets the same refusal.
    nlohmann::json fields = JSONText::parseOrDiscarded(line.substr(mark.size()));
    if (fields.is_discarded() || !fields.is_object()) throw ExtensionError::invalid(needs);
    for (const char* key : {"id", "name", "version", "author", "description"}) {
        auto found = fields.find(key);
        if (found == fields.end() || !found->is_string()) throw ExtensionError::invalid(needs);
    }
    return ScriptHeader{std::move(fields), std::string(bytes)};
}

// Tests only the encoding and the prefix, so true does not mean that read will succeed: the JSON
// and the closing line feed go unchecked.
bool ExtensionScript::looksLikeScript(std::string_view bytes) {
    if (!package_rules::validUTF8(bytes)) return false;
    return bytes.substr(0, mark.size()) == mark;
}

ExtensionPackage ExtensionScript::header(std::string_view bytes) {
    ScriptHeader header = ScriptHeader::read(bytes);
    nlohmann::json record = {{"schemaVersion", ExtensionPackage::extensionSchema}};
    for (const char* key : {"id", "name", "version", "author", "description", "icon"}) {
        auto found = header.fields.find(key);
        // read has already ensured the first five are strings; only icon can be missing here, and
        // an icon of another type is left out without an error.
        if (found != header.fields.end() && found->is_string()) record[key] = *found;
    }
    if (auto tags = header.tags()) record["tags"] = *tags;
    ExtensionPackage package = ExtensionPackage::fromJSON(record);
    bool valid = package_rules::isPackageID(package.id) && package_rules::plain(package.name) &&
                 package_rules::plain(package.author) && package_rules::plain(package.description);
    if (package.tags) {
        for (const std::string& tag : *package.tags) valid = valid && package_rules::plain(tag);
    }
    if (!valid) throw ExtensionError::invalid("The // moxel header is not valid.");
    return package;
}

std::set<std::string> ExtensionScript::hosts(std::string_view bytes) {
    try {
        ScriptHeader header = ScriptHeader::read(bytes);
        auto found = header.fields.find("hosts");
        if (found == header.fields.end() || !found->is_array()) return {};
        std::set<std::string> names;
        for (const auto& host : *found) {
            // One entry that is not a string empties the whole answer, including names already
            // collected. Names differing only in case become one.
            if (!host.is_string()) return {};
            names.insert(graphemes::lowercased(host.get<std::string>()));
        }
        return names;
    } catch (const ExtensionError&) {
        return {};
    }
}

bool ExtensionScript::carried(std::string_view bytes) {
    try {
        ScriptHeader header = ScriptHeader::read(bytes);
        auto found = header.fields.find("withApp");
        // Only a JSON true counts; the string "true" or the number 1 gives false.
        return found != header.fields.end() && found->is_boolean() && found->get<bool>();
    } catch (const ExtensionError&) {
        return false;
    }
}

std::optional<std::vector<std::string>> ScriptHeader::tags() const {
    auto found = fields.find("tags");
    if (found == fields.end() || !found->is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& tag : *found) {
        // One bad entry discards the whole list. An empty list is still returned as a list,
        // distinct from nullopt, and ExtensionScript::declared compares tags with the manifest's.
        if (!tag.is_string()) return std::nullopt;
        list.push_back(tag.get<std::string>());
    }
    return list;
}

// A caller that must tell a missing field from an empty one has to look in fields itself, as
// loading does for the icon.
std::string ScriptHeader::text(const char* key) const {
    auto found = fields.find(key);
    return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace moxel
