#pragma once
// Where the online library's files lie and what makes them trustworthy: the feed and package
// paths of its three shelves and two sources, the fetch of one file over HTTPS (entity tags,
// redirects refused, bodies cut as they arrive), the opening of a signed shelf index, the
// address of a listed package, verified package downloads, the search of index entries and the
// comparison of versions. Stateless but for the base address; every operation may run on any
// thread, and the fetches and downloads block while the request runs (call them off the main
// thread). Every refusal is ExtensionError with the sentence shown to the user.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Errors/ExtensionError.h"
#include "Platform/HTTPStreaming.h"
#include "Security/SignedToken.h"

namespace moxel {

struct TemplatePack;

struct ExtensionPackage;

class ExtensionRegistry {
public:
    ExtensionRegistry() = delete;

    // Which library a signed feed comes from.
    enum class Source { library, community };
    static constexpr std::array<Source, 2> sources = {Source::library, Source::community};
    static std::string rawValue(Source source);
    // Nothing for any text other than "library" and "community".
    static std::optional<Source> source(std::string_view raw);

    // The library's three shelves.
    enum class Shelf { extensions, phrases, templates };
    static constexpr std::array<Shelf, 3> shelves = {Shelf::extensions, Shelf::phrases, Shelf::templates};
    static std::string rawValue(Shelf shelf);
    static std::optional<Shelf> shelf(std::string_view raw);

    using Keys = std::map<Source, P256PublicKey>;

    // One package an index lists.
    struct Entry {
        std::string id;
        std::string name;
        std::string description;
        std::string author;
        std::string version;
        std::string path;    // relative to the base address
        std::string sha256;  // hexadecimal, either case
        std::vector<std::string> capabilities;
        std::optional<std::vector<std::string>> tags;
        std::optional<std::string> icon;
        std::optional<std::string> phrasebook;
        Source source = Source::library;  // not written: set from the index that listed it

        bool operator==(const Entry&) const = default;
    };

    // The opened index of one shelf of one source.
    struct Index {
        static constexpr int64_t schema = 2;
        int64_t schemaVersion = schema;
        Source source = Source::library;
        std::string shelf;
        std::string published;
        std::vector<Entry> packages;

        bool operator==(const Index&) const = default;
    };

    // JSON forms.
    static nlohmann::json json(const Entry& entry);
    static nlohmann::json json(const Index& index);
    // Reading throws PackageDecodingError naming the member that does not read.
    static Entry entry(const nlohmann::json& json);
    static Index index(const nlohmann::json& json);

    // The library's base address ("https://…/"). The application's configuration may replace
    // the shipped one before the first fetch.
    static std::string base();
    static void setBase(std::string address);
    // The base address with `path` appended as path components.
    static std::string address(std::string_view path);

    // "feeds/<source>/<shelf>/index.json" and "extensions/<source>/<shelf>/".
    static std::string indexPath(Shelf shelf, Source source);
    static std::string packagePrefix(Shelf shelf, Source source);

    struct Fetched {
        std::optional<std::string> data;  // nothing: the server reports the file unchanged
        std::optional<std::string> etag;
        bool operator==(const Fetched&) const = default;
    };

    // Fetches one library file over HTTPS through Platform::http(), redirects refused, with
    // "If-None-Match" when `etag` is given; a body is cut once it passes `limit` (so no more than
    // limit + 1 bytes are ever held). Throws ExtensionError for a refused address, status or
    // size; transport errors (HTTPError) pass unchanged.
    static Fetched fetch(const std::string& url, size_t limit, std::optional<HTTPSession> configuration,
                         const std::optional<std::string>& etag, double timeout, std::stop_token stop = {});

    static constexpr size_t indexLimit = 2'000'000;
    static constexpr size_t packageLimit = 256'000;
    static constexpr double timeout = 20;

    // Opens a signed index fetched for `shelf` of `source` with that source's key: the
    // signature first, then the index's version, source and shelf; entries outside the shelf's
    // package prefix are dropped, and every kept entry takes the source.
    static Index open(std::string_view data, Shelf shelf, Source source, const std::optional<P256PublicKey>& key);

    // Fetches and opens one shelf's index (no entity tag).
    static Index index(Shelf shelf, Source source, const Keys& keys, std::optional<HTTPSession> configuration,
                       std::stop_token stop = {});
    struct IndexReply {
        std::optional<Index> index;  // nothing: unchanged since the entity tag
        std::optional<std::string> etag;
        bool operator==(const IndexReply&) const = default;
    };
    // The same with an entity tag: an unchanged answer gives no index and the server's tag, or
    // the tag sent when the answer carries none.
    static IndexReply index(Shelf shelf, Source source, const Keys& keys, const std::optional<std::string>& etag,
                            std::optional<HTTPSession> configuration, std::stop_token stop = {});

    // The shelf an entry's path belongs to (within its own source), or nothing.
    static std::optional<Shelf> shelf(const Entry& entry);
    // The package's absolute address, or nothing when its path is not acceptable.
    static std::optional<std::string> url(const Entry& entry);

    // Downloads a listed package (256,000 bytes at most) and verifies it against its entry:
    // the digest, then the package's id, version and kind. Answers the verified bytes.
    static std::string download(const Entry& entry, std::optional<HTTPSession> configuration,
                                std::stop_token stop = {});
    // The package the bytes of an extension or phrasebook entry hold, checked against it. A
    // maker's script is loaded (its code runs, off the caller's thread); a community script is
    // read from its header alone, so that none of its code runs before the user allows it.
    static ExtensionPackage verify(std::string_view bytes, const Entry& entry, std::stop_token stop = {});
    // The template pack the bytes of a template-pack entry hold, checked against it (never the
    // writer's own pack).
    static TemplatePack verifyTemplates(std::string_view bytes, const Entry& entry);
    // Throws "The downloaded package does not match the library index." unless the bytes' digest
    // is the entry's (either case).
    static void checkDigest(std::string_view bytes, const Entry& entry);

    // The entries whose id, name, description, author and tags hold every word of the query,
    // case and diacritics ignored; all of them for a query without words.
    static std::vector<Entry> search(std::string_view query, const std::vector<Entry>& entries);

    // True when version `a` is newer than `b`: numbers between full stops compared in order,
    // a leading part being older (1.0 is older than 1.0.0); a piece that is not a number reads 0.
    static bool isNewer(std::string_view a, std::string_view b);
    // True when a listed package of version `listed` updates an installed one of version
    // `installed`: newer, and a version a package can carry (three whole numbers), since a
    // download whose version is not one is always refused.
    static bool isUpdate(std::string_view listed, std::string_view installed);

    // The lower-case hexadecimal SHA-256 of `bytes`.
    static std::string sha256(std::string_view bytes);

private:
    static Entry entry(const nlohmann::json& json, const std::string& where);
};

}  // namespace moxel
