/*
 * Fetches signed shelf indexes and the packages they list, and checks each before handing it on.
 * For an index, index() builds the address, fetch() gets the bytes, and open() checks the
 * signature, reads the JSON and marks the kept entries with their source. Such an entry then goes
 * to download(), where url() vets its path and verify() or verifyTemplates() compares the digest
 * before anything is decoded. The entry's source decides which path prefix it must have and
 * whether a script's code may run, so entries should come from open(). The base address, guarded
 * by baseLock, is the only state kept here.
 */
#include "Library/ExtensionRegistry.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "Extensions/PackageDecodingError.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/PackageRules.h"
#include "Library/SignedFile.h"
#include "Platform/Digests.h"
#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Templates/TemplatePack.h"
#include "Text/SearchText.h"
#include "Text/VersionOrder.h"

namespace moxel {

namespace {

std::mutex baseLock;
// Built on first use. base() and setBase() hold baseLock for as long as they use the reference.
std::string& baseAddress() {
    static std::string address = "https://library.ambermoxel.app/";
    return address;
}

// A path within the document, as the reader's sentences name it.
std::string at(const std::string& where, const char* name) { return where.empty() ? name : where + "." + name; }

// The result refers into object and lasts no longer than it. A required member that is null passes
// here and then fails its type check, so it is reported as a wrong type, not as missing.
const nlohmann::json& member(const nlohmann::json& object, const char* name, const std::string& where) {
    auto found = object.find(name);
    if (found == object.end()) throw PackageDecodingError::missing(at(where, name));
    return *found;
}

std::string text(const nlohmann::json& object, const char* name, const std::string& where) {
    const nlohmann::json& value = member(object, name, where);
    if (!value.is_string()) throw PackageDecodingError::wrongType(at(where, name));
    return value.get<std::string>();
}

// A wrong item is reported under the list's name, not its own position: a number among the first
// package's tags gives "packages[0].tags".
std::vector<std::string> texts(const nlohmann::json& value, const char* name, const std::string& where) {
    if (!value.is_array()) throw PackageDecodingError::wrongType(at(where, name));
    std::vector<std::string> result;
    for (const auto& item : value) {
        if (!item.is_string()) throw PackageDecodingError::wrongType(at(where, name));
        result.push_back(item.get<std::string>());
    }
    return result;
}

// An optional member: absent and null both count as absent.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Plain ASCII ranges, so the answer does not depend on the locale. Characters with a meaning in a
// URL, such as "%", "?", "#" and ":", are left out.
bool pathPieceCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

// The whole path is pieces of [A-Za-z0-9._-]+ joined by single "/", ending ".json" or ".js",
// and no piece is "." or "..".
bool acceptablePath(std::string_view path) {
    if (!(path.ends_with(".json") || path.ends_with(".js"))) return false;
    // Takes one piece per turn. For "a/b.js" the first piece is "a" (0 to 1), then start is 2, no
    // further slash is found, and "b.js" ends the walk with true. A leading or doubled slash gives
    // an empty piece and is refused.
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (!std::all_of(piece.begin(), piece.end(), pathPieceCharacter)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

std::string ExtensionRegistry::rawValue(Source source) {
    // The same words stand in the feed paths, the package paths and the signed index, so changing
    // one changes all three. source() has to read back exactly what this writes.
    return source == Source::library ? "library" : "community";
}

std::optional<ExtensionRegistry::Source> ExtensionRegistry::source(std::string_view raw) {
    if (raw == "library") return Source::library;
    if (raw == "community") return Source::community;
    return std::nullopt;
}

std::string ExtensionRegistry::rawValue(Shelf shelf) {
    switch (shelf) {
    case Shelf::extensions: return "extensions";
    case Shelf::phrases: return "phrases";
    case Shelf::templates: return "templates";
    }
    return "extensions";
}

std::optional<ExtensionRegistry::Shelf> ExtensionRegistry::shelf(std::string_view raw) {
    // Matching against rawValue() keeps reading and writing in step. A new shelf must also be
    // added to shelves, or its name would be written but not read back.
    for (Shelf shelf : shelves) {
        if (rawValue(shelf) == raw) return shelf;
    }
    return std::nullopt;
}

nlohmann::json ExtensionRegistry::json(const Entry& entry) {
    // The source is left out, so an entry read back holds the default, library, until open() sets
    // it. Optional members are written only when they hold a value.
    nlohmann::json json = {{"id", entry.id},
                           {"name", entry.name},
                           {"description", entry.description},
                           {"author", entry.author},
                           {"version", entry.version},
                           {"path", entry.path},
                           {"sha256", entry.sha256},
                           {"capabilities", entry.capabilities}};
    if (entry.tags) json["tags"] = *entry.tags;
    if (entry.icon) json["icon"] = *entry.icon;
    if (entry.phrasebook) json["phrasebook"] = *entry.phrasebook;
    return json;
}

nlohmann::json ExtensionRegistry::json(const Index& index) {
    nlohmann::json packages = nlohmann::json::array();
    for (const Entry& entry : index.packages) packages.push_back(json(entry));
    return {{"schemaVersion", index.schemaVersion},
            {"source", rawValue(index.source)},
            {"shelf", index.shelf},
            {"published", index.published},
            {"packages", std::move(packages)}};
}

ExtensionRegistry::Entry ExtensionRegistry::entry(const nlohmann::json& json) {
    return entry(json, "");
}

ExtensionRegistry::Entry ExtensionRegistry::entry(const nlohmann::json& json, const std::string& where) {
    if (!json.is_object()) throw PackageDecodingError::wrongType(where);
    Entry entry;
    entry.id = text(json, "id", where);
    entry.name = text(json, "name", where);
    entry.description = text(json, "description", where);
    entry.author = text(json, "author", where);
    entry.version = text(json, "version", where);
    entry.path = text(json, "path", where);
    entry.sha256 = text(json, "sha256", where);
    entry.capabilities = texts(member(json, "capabilities", where), "capabilities", where);
    // An absent or null "tags" leaves the field unset, while an empty array gives an empty list.
    if (const nlohmann::json* tags = optionalMember(json, "tags")) entry.tags = texts(*tags, "tags", where);
    // Both members follow one rule, so the loop pairs each name with the field it fills. Absent or
    // null leaves the field unset; a value that is not a string is refused.
    for (auto [name, field] : {std::pair{"icon", &entry.icon}, std::pair{"phrasebook", &entry.phrasebook}}) {
        if (const nlohmann::json* value = optionalMember(json, name)) {
            if (!value->is_string()) throw PackageDecodingError::wrongType(at(where, name));
            *field = value->get<std::string>();
        }
    }
    return entry;
}

ExtensionRegistry::Index ExtensionRegistry::index(const nlohmann::json& json) {
    const std::string where;
    if (!json.is_object()) throw PackageDecodingError::wrongType(where);
    Index index;
    const nlohmann::json& version = member(json, "schemaVersion", where);
    // A number written as 2.0 is a floating-point value to the parser and is refused.
    if (!version.is_number_integer()) throw PackageDecodingError::wrongType("schemaVersion");
    index.schemaVersion = version.get<int64_t>();
    // The class name is needed here: within its own initializer the variable source already hides
    // the function.
    std::optional<Source> source = ExtensionRegistry::source(text(json, "source", where));
    if (!source) throw PackageDecodingError::wrongType("source");
    index.source = *source;
    index.shelf = text(json, "shelf", where);
    index.published = text(json, "published", where);
    const nlohmann::json& packages = member(json, "packages", where);
    if (!packages.is_array()) throw PackageDecodingError::wrongType("packages");
    // One entry that does not read refuses the whole index. The position goes into the reported
    // path, as in "packages[3].sha256", to show which entry it was.
    for (size_t i = 0; i < packages.size(); ++i)
        index.packages.push_back(entry(packages[i], "packages[" + std::to_string(i) + "]"));
    return index;
}

std::string ExtensionRegistry::base() {
    // The caller gets a copy made under the lock, so a setBase() on another thread cannot change
    // the text while it is in use.
    std::lock_guard lock(baseLock);
    return baseAddress();
}

void ExtensionRegistry::setBase(std::string address) {
    std::lock_guard lock(baseLock);
    baseAddress() = std::move(address);
}

std::string ExtensionRegistry::address(std::string_view path) {
    std::string url = base();
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // With the path's leading slashes gone, a slash is added only where the base lacks one:
    // "host/lib" and "/feeds/a" give "host/lib/feeds/a", as does "host/lib/" with "feeds/a".
    if (url.empty() || url.back() != '/') url.push_back('/');
    return url + std::string(path);
}

std::string ExtensionRegistry::indexPath(Shelf shelf, Source source) {
    return "feeds/" + rawValue(source) + "/" + rawValue(shelf) + "/index.json";
}

std::string ExtensionRegistry::packagePrefix(Shelf shelf, Source source) {
    // The closing slash matters to the starts_with() checks: without it the prefix for phrases
    // would also match a folder named "phrases2".
    return "extensions/" + rawValue(source) + "/" + rawValue(shelf) + "/";
}

ExtensionRegistry::Fetched ExtensionRegistry::fetch(const std::string& url, size_t limit,
                                                    std::optional<HTTPSession> configuration,
                                                    const std::optional<std::string>& etag, double timeout,
                                                    std::stop_token stop) {
    // Without a colon the whole text counts as the scheme. "https:x" has the right scheme but no
    // "://" after it and is refused; the comparison is case-sensitive, so "HTTPS" is refused too.
    std::string scheme = url.substr(0, std::min(url.find(':'), url.size()));
    if (scheme != "https" || url.find("://") != scheme.size()) {
        throw ExtensionError::invalid("The extension library must use HTTPS.");
    }
    HTTPSession session = configuration.value_or(HTTPSession{});
    // These two are set after the caller's configuration is taken and override it. An answer that
    // redirects is not followed and fails the check for status 200 below.
    session.followRedirects = false;
    session.maxBodyBytes = limit;
    HTTPRequest request;
    request.url = url;
    request.timeout = timeout;
    if (etag) request.setHeader("If-None-Match", *etag);
    std::shared_ptr<HTTPStreaming> http = Platform::http();
    if (!http) throw ExtensionError::invalid("Couldn't reach the extension library.");
    HTTPDataReply reply = http->data(request, session, stop);
    std::optional<std::string> replyTag = reply.response.header("ETag");
    // A 304 counts as unchanged only when a tag was sent. Without a tag it falls to the refusal
    // below, so such callers get either data or an exception.
    if (etag && reply.response.status == 304) return Fetched{std::nullopt, replyTag};
    if (reply.response.status != 200) throw ExtensionError::invalid("Couldn't reach the extension library.");
    // A body of exactly limit bytes passes. One that the session cut for passing the limit is
    // still longer than it, and is caught here instead of being taken for a whole file.
    if (reply.body.size() > limit) throw ExtensionError::invalid("The library file is larger than allowed.");
    return Fetched{std::move(reply.body), replyTag};
}

ExtensionRegistry::Index ExtensionRegistry::open(std::string_view data, Shelf shelf, Source source,
                                                 const std::optional<P256PublicKey>& key) {
    const bool fromLibrary = source == Source::library;
    std::string document;
    try {
        // The signature is checked before any of the text is parsed as JSON. A missing key has its
        // own sentence; the other problems share one.
        document = SignedFile::open(data, key);
    } catch (const SignedFile::Problem& problem) {
        if (problem.kind() == SignedFile::Problem::Kind::noKey) {
            throw ExtensionError::invalid(fromLibrary ? "This version of Amber Moxel has no key for the library."
                                                      : "This version of Amber Moxel has no key for the community library.");
        }
        throw ExtensionError::invalid(fromLibrary ? "The library's index is not signed by Amber Moxel's key."
                                                  : "The community library's index is not signed by Amber Moxel's key.");
    }
    nlohmann::json json = JSONText::parseOrDiscarded(document);
    if (json.is_discarded()) throw PackageDecodingError::notJSON();
    Index read = index(json);
    // Checked before the source and shelf are compared, so an index of another schema is reported
    // as unreadable, not as the wrong shelf.
    if (read.schemaVersion != Index::schema) {
        throw ExtensionError::invalid("This version of Amber Moxel cannot read the library.");
    }
    // A good signature does not show that this is the index asked for: a signed phrases index
    // served at the templates address is caught only here.
    if (read.source != source || read.shelf != rawValue(shelf)) {
        throw ExtensionError::invalid("The library sent the index of another shelf.");
    }
    const std::string prefix = packagePrefix(shelf, source);
    // A fresh index collects the kept entries. Its schemaVersion stays at the default, which the
    // check above has shown to be the version read.
    Index opened;
    opened.source = source;
    opened.shelf = std::move(read.shelf);
    opened.published = std::move(read.published);
    for (Entry& entry : read.packages) {
        // A stray entry is skipped without failing the rest. In the community's phrases index, a
        // path under "extensions/library/phrases/" is dropped.
        if (!entry.path.starts_with(prefix)) continue;
        // shelf() builds its prefixes from this field, and verify() uses it to choose between
        // reading a script's header and running its code. Left at the default, a community entry
        // would count as the library's.
        entry.source = source;
        opened.packages.push_back(std::move(entry));
    }
    return opened;
}

ExtensionRegistry::Index ExtensionRegistry::index(Shelf shelf, Source source, const Keys& keys,
                                                  std::optional<HTTPSession> configuration, std::stop_token stop) {
    Fetched fetched = fetch(address(indexPath(shelf, source)), indexLimit, std::move(configuration), std::nullopt,
                            timeout, std::move(stop));
    // No tag was sent, so fetch() does not answer without data; the check guards the dereference
    // below.
    if (!fetched.data) throw ExtensionError::invalid("Couldn't reach the extension library.");
    // A source missing from keys is passed on as no key, which open() turns into a refusal.
    auto key = keys.find(source);
    return open(*fetched.data, shelf, source,
                key == keys.end() ? std::nullopt : std::optional<P256PublicKey>(key->second));
}

ExtensionRegistry::IndexReply ExtensionRegistry::index(Shelf shelf, Source source, const Keys& keys,
                                                       const std::optional<std::string>& etag,
                                                       std::optional<HTTPSession> configuration,
                                                       std::stop_token stop) {
    Fetched fetched =
        fetch(address(indexPath(shelf, source)), indexLimit, std::move(configuration), etag, timeout, std::move(stop));
    // Nothing is opened or verified for an unchanged file: the caller goes on with the index it
    // holds, and keeping the tag lets its next request be conditional too.
    if (!fetched.data) return IndexReply{std::nullopt, fetched.etag ? fetched.etag : etag};
    auto key = keys.find(source);
    Index opened = open(*fetched.data, shelf, source,
                        key == keys.end() ? std::nullopt : std::optional<P256PublicKey>(key->second));
    return IndexReply{std::move(opened), fetched.etag};
}

std::optional<ExtensionRegistry::Shelf> ExtensionRegistry::shelf(const Entry& entry) {
    // Only prefixes of the entry's own source are tried: "extensions/library/phrases/a.json" is on
    // the phrases shelf for a library entry and on none for a community entry.
    for (Shelf shelf : shelves) {
        if (entry.path.starts_with(packagePrefix(shelf, entry.source))) return shelf;
    }
    return std::nullopt;
}

std::optional<std::string> ExtensionRegistry::url(const Entry& entry) {
    if (!shelf(entry)) return std::nullopt;
    // The prefix alone is not enough: "extensions/library/phrases/../a.json" has it, but is
    // refused here for its ".." piece.
    if (!acceptablePath(entry.path)) return std::nullopt;
    // The path is relative, of plain pieces only: it stays on the base's host, below its path.
    return address(entry.path);
}

std::string ExtensionRegistry::download(const Entry& entry, std::optional<HTTPSession> configuration,
                                        std::stop_token stop) {
    std::optional<std::string> address = url(entry);
    if (!address) throw ExtensionError::invalid("The library lists an invalid package path.");
    Fetched fetched = fetch(*address, packageLimit, std::move(configuration), std::nullopt, timeout, stop);
    if (!fetched.data) throw ExtensionError::invalid("Couldn't reach the extension library.");
    // The check's result is thrown away; what counts is that it throws on a mismatch, so the bytes
    // are returned only after it has passed.
    if (shelf(entry) == Shelf::templates)
        verifyTemplates(*fetched.data, entry);
    else
        verify(*fetched.data, entry, stop);
    return std::move(*fetched.data);
}

void ExtensionRegistry::checkDigest(std::string_view bytes, const Entry& entry) {
    // sha256() answers in lower case, so the listed digest is lowered before the two are compared.
    // The unsigned char matters, as std::tolower is undefined for negative values other than EOF.
    std::string expected = entry.sha256;
    std::transform(expected.begin(), expected.end(), expected.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (sha256(bytes) != expected) throw ExtensionError::invalid("The downloaded package does not match the library index.");
}

TemplatePack ExtensionRegistry::verifyTemplates(std::string_view bytes, const Entry& entry) {
    // The digest comes first, so bytes other than the listed ones never reach the decoder.
    checkDigest(bytes, entry);
    // Repeated here because this can be called without download(). An entry on no shelf compares
    // unequal to templates and is refused as well.
    if (shelf(entry) != Shelf::templates || !entry.path.ends_with(".json"))
        throw ExtensionError::invalid("The library lists an invalid package path.");
    TemplatePack pack = TemplatePack::decode(std::string(bytes));
    // The digest ties the bytes to the entry, but not the entry's own words to the pack: a listed
    // version 1.2.0 over a pack that says 1.1.0 is refused here.
    if (pack.id != entry.id || pack.version != entry.version || pack.isMine())
        throw ExtensionError::invalid("The downloaded package is not the one the library lists.");
    return pack;
}

ExtensionPackage ExtensionRegistry::verify(std::string_view bytes, const Entry& entry, std::stop_token stop) {
    checkDigest(bytes, entry);
    std::optional<Shelf> listed = shelf(entry);
    const bool json = entry.path.ends_with(".json");
    const bool script = entry.path.ends_with(".js");
    // Template packs belong to verifyTemplates(), phrases must be ".json", and the rest must be
    // ".js". A ".json" file on the extensions shelf is therefore refused before it is read.
    if (listed == Shelf::templates || (listed == Shelf::phrases && !json) || (listed != Shelf::phrases && !script))
        throw ExtensionError::invalid("The library lists an invalid package path.");
    ExtensionPackage package;
    if (listed == Shelf::phrases) {
        package = ExtensionPackage::decode(bytes);
    } else if (entry.source == Source::community) {
        // A community script's code runs only once the user has allowed extensions by other
        // people: here its header alone says what it is.
        package = ExtensionScript::header(bytes);
    } else {
        package = ExtensionScript::load(bytes, std::nullopt, nullptr, stop)->package();
    }
    // The kind is compared in both directions: a phrasebook on the extensions shelf is refused,
    // and so is an ordinary extension on the phrases shelf.
    if (package.id != entry.id || package.version != entry.version ||
        package.isPhrasebook() != (listed == Shelf::phrases))
        throw ExtensionError::invalid("The downloaded package is not the one the library lists.");
    return package;
}

std::vector<ExtensionRegistry::Entry> ExtensionRegistry::search(std::string_view query,
                                                                const std::vector<Entry>& entries) {
    std::vector<std::string> words = SearchText::words(query, false);
    if (words.empty()) return entries;
    std::vector<Entry> kept;
    for (const Entry& entry : entries) {
        // The fields are searched as one text, so the words of a query may match in different
        // fields. The spaces keep the end of one field and the start of the next from forming a
        // word together.
        std::string joined = entry.id + " " + entry.name + " " + entry.description + " " + entry.author;
        if (entry.tags) {
            for (const std::string& tag : *entry.tags) joined += " " + tag;
        }
        const std::string folded = SearchText::fold(joined, false);
        // Each word may match anywhere, also inside a longer one: "graph" finds "paragraph". The
        // order of the words does not matter.
        bool all = std::all_of(words.begin(), words.end(),
                               [&](const std::string& word) { return folded.find(word) != std::string::npos; });
        if (all) kept.push_back(entry);
    }
    return kept;
}

bool ExtensionRegistry::isNewer(std::string_view a, std::string_view b) { return isNewerVersion(a, b); }

bool ExtensionRegistry::isUpdate(std::string_view listed, std::string_view installed) {
    // A listed "2.0" is no update to an installed "1.0.0", though its number is higher, because it
    // lacks the third number.
    return package_rules::isVersion(listed) && isNewerVersion(listed, installed);
}

std::string ExtensionRegistry::sha256(std::string_view bytes) { return Digests::sha256Hex(bytes); }

}  // namespace moxel
