/*
 * Reads, checks, stores and fetches the list of suggested cloud models and turns it into menu
 * rows. Text from the network, the disk copy and the application itself takes one path through
 * decode: the size limit, JSON parsing, decodeShape for types, then check for values. A wrong
 * shape leaves as a JSON library error and a refused value as a CloudModelListError; readStored
 * turns both into an empty result, fetch lets them through and builtIn stops the process. presets
 * falls back to the built-in list, a static made once on first use.
 */
#include "Providers/CloudModelList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>

#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"
#include "Platform/Platform.h"

namespace moxel {

namespace cloud_model_list {
// The text must pass decode like any other list, or the first call of builtIn aborts.
std::string_view builtInJSON();
}

namespace {

using json = nlohmann::json;

[[noreturn]] void wrongType(const json& at, const std::string& what) {
    throw json::type_error::create(302, what, &at);
}

// Throws the same error type and number as the JSON library's own at(). A key that holds null
// counts as found here; requiredString then refuses it by type.
const json& required(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) throw json::out_of_range::create(403, std::string("key '") + key + "' not found", &object);
    return *found;
}

std::string requiredString(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_string()) wrongType(value, std::string("\"") + key + "\" must be a string");
    return value.get<std::string>();
}

// Null means the same as an absent key. A number in quotes, such as "0.5", is an error and not a
// missing price.
std::optional<double> optionalNumber(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) wrongType(*found, std::string("\"") + key + "\" must be a number");
    return found->get<double>();
}

// "reasoning": {"mandatory": true}, as OpenRouter's own model list gives it; any other shape
// counts as not mandatory.
bool reasoningMandatory(const json& object) {
    auto reasoning = object.find("reasoning");
    if (reasoning == object.end() || !reasoning->is_object()) return false;
    auto mandatory = reasoning->find("mandatory");
    return mandatory != reasoning->end() && mandatory->is_boolean() && mandatory->get<bool>();
}

CloudModelList::Model decodeModel(const json& object) {
    if (!object.is_object()) wrongType(object, "a model must be an object");
    // The values fill Model by position, so their order must follow the order of its members.
    return {requiredString(object, "id"), requiredString(object, "name"), optionalNumber(object, "input"),
            optionalNumber(object, "output"), reasoningMandatory(object)};
}

CloudModelList decodeShape(const json& document) {
    if (!document.is_object()) wrongType(document, "the cloud model list must be an object");
    CloudModelList list;
    list.updated = requiredString(document, "updated");
    const json& providers = required(document, "providers");
    if (!providers.is_object()) wrongType(providers, "\"providers\" must be an object");
    for (const auto& [key, models] : providers.items()) {
        if (!models.is_array()) wrongType(models, "the models of a provider must be an array");
        // The entry is made even for an empty array, so check can refuse a known provider that
        // lists nothing.
        std::vector<CloudModelList::Model>& decoded = list.providers[key];
        for (const json& model : models) decoded.push_back(decodeModel(model));
    }
    return list;
}

// Tests the form alone: dashes at positions 4 and 7, digits at the other eight. The fixed width
// lets plain text comparison put two lists in date order.
bool isDate(const std::string& text) {
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// 1 to 120 word characters, full stops, slashes, colons and hyphens; the whole text must match.
bool isModelID(const std::string& id) {
    // Compiled once and shared, as a compiled pattern does not change; each call makes its own
    // matcher, which holds the state of a match. The pattern carries its own 120, so a change of
    // maximumIDLength must be made here too.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> made(
            icu::RegexPattern::compile(icu::UnicodeString(u"[\\w./:-]{1,120}"), 0, where, status));
        if (U_FAILURE(status)) std::abort();
        return made;
    }();
    // The matcher refers to this string without copying it, so the string must outlive the
    // matcher.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(id);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

bool holdsLineBreak(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size()) {
        // decode moves i past the scalar it reads; nothing else advances the loop.
        if (graphemes::isLineBreakScalar(graphemes::decode(name, i))) return true;
    }
    return false;
}

// Both ends are excluded: 0 and 1000 fail, 0.01 and 999.99 pass.
bool validPrice(double price) { return price > 0 && price < 1000; }

void check(const CloudModelList& list) {
    if (!isDate(list.updated)) throw CloudModelListError::invalid("\"updated\" is not a date of the form 2026-10-22");
    // Walks the known providers and not the keys of the list, so the models under an unknown key
    // are kept without these checks. A known provider may be absent, but not present and empty.
    for (CloudProvider provider : CloudProvider::allCases()) {
        auto found = list.providers.find(std::string(provider.rawValue()));
        if (found == list.providers.end()) continue;
        const std::string place(provider.rawValue());
        const auto& models = found->second;
        if (models.empty() || models.size() > CloudModelList::maximumModels) {
            // The limits in these messages are plain text and must be changed together with the
            // constants.
            throw CloudModelListError::invalid(place + " must list 1 to 40 models");
        }
        // Duplicates are looked for across the whole provider first, so a repeated id is reported
        // before any fault of a single model.
        std::set<std::string> ids;
        for (const auto& model : models) {
            if (!ids.insert(model.id).second) throw CloudModelListError::invalid(place + " lists a model id twice");
        }
        for (std::size_t index = 0; index < models.size(); ++index) {
            const auto& model = models[index];
            const std::string at = place + " model " + std::to_string(index + 1);
            if (!isModelID(model.id)) throw CloudModelListError::invalid(at + " has an unusable id");
            // Trimming serves only to refuse a name of nothing but spaces; the length counts the
            // name as it stands, outer spaces included.
            if (graphemes::trim(model.name, graphemes::isSpaceScalar).empty() ||
                graphemes::count(model.name) > CloudModelList::maximumNameCharacters) {
                throw CloudModelListError::invalid(at + " needs a name of 1 to 80 characters");
            }
            if (holdsLineBreak(model.name)) throw CloudModelListError::invalid(at + " has a line break in its name");
            // With both prices present, both must be in range; otherwise the presence of either
            // one is the fault. An input of 0.5 without an output is refused, while a model with
            // neither passes.
            const bool priced = model.input && model.output;
            if (priced ? !(validPrice(*model.input) && validPrice(*model.output)) : (model.input || model.output)) {
                throw CloudModelListError::invalid(at + " needs both prices, each above 0 and below 1000, or none");
            }
        }
    }
}

// Absent prices and a false flag are left out, which decodeModel reads back as the same values.
json encodeModel(const CloudModelList::Model& model) {
    json object = {{"id", model.id}, {"name", model.name}};
    if (model.input) object["input"] = *model.input;
    if (model.output) object["output"] = *model.output;
    if (model.reasoningMandatory) object["reasoning"] = {{"mandatory", true}};
    return object;
}

// Takes errno as it is at the call, so the caller must have the wanted value in place.
std::system_error systemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// MARK: - Decoding and encoding

CloudModelList CloudModelList::decode(std::string_view bytes) {
    if (bytes.size() > maximumBytes) throw CloudModelListError::invalid("it is larger than 100,000 bytes");
    CloudModelList list = decodeShape(JSONText::parse(bytes));
    check(list);
    return list;
}

std::string CloudModelList::encode() const {
    json object = json::object();
    object["updated"] = updated;
    // Starts as an object, and each model list as an array, because a default JSON value is null:
    // an empty map or list would then be written as null, which decodeShape refuses.
    json providersObject = json::object();
    for (const auto& [key, models] : providers) {
        json array = json::array();
        for (const auto& model : models) array.push_back(encodeModel(model));
        providersObject[key] = std::move(array);
    }
    object["providers"] = std::move(providersObject);
    return JSONText::print(object);
}

// MARK: - Built-in list and address

const std::string& CloudModelList::feed() {
    static const std::string address = feed(site);
    return address;
}

// feedPath brings its own leading slash, so those at the end of the site are dropped first to keep
// a single one between them.
std::string CloudModelList::feed(std::string_view siteAddress) {
    while (!siteAddress.empty() && siteAddress.back() == '/') siteAddress.remove_suffix(1);
    return std::string(siteAddress) + std::string(feedPath);
}

const CloudModelList& CloudModelList::builtIn() {
    static const CloudModelList list = [] {
        try {
            return decode(cloud_model_list::builtInJSON());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "library/schema/cloud-models.json does not read: %s\n", error.what());
            std::abort();
        }
    }();
    return list;
}

// MARK: - Fetching

CloudModelList CloudModelList::fetch(std::optional<HTTPSession> configuration, std::stop_token stop) {
    return fetch(feed(), std::move(configuration), std::move(stop));
}

CloudModelList CloudModelList::fetch(const std::string& address, std::optional<HTTPSession> configuration,
                                     std::stop_token stop) {
    HTTPSession session = configuration.value_or(HTTPSession{});
    // Set after the caller's session is taken over, so that session cannot turn redirects on. The
    // total time limit below is filled in only where the caller gave none.
    session.followRedirects = false;
    if (!session.resourceTimeout) session.resourceTimeout = 60;

    HTTPRequest request;
    request.method = "GET";
    request.url = address;
    request.timeout = 20;

    std::shared_ptr<HTTPStreaming> http = Platform::http();
    if (!http) throw HTTPError(HTTPError::Kind::other, "No HTTP transport is available.");
    HTTPDataReply reply = http->data(request, session, std::move(stop));
    // Tested before the body is read, so an error page is reported by its status and not as broken
    // JSON.
    if (reply.response.status != 200) throw CloudModelListError::unreachable(reply.response.status);
    return decode(reply.body);
}

// MARK: - The stored copy

std::optional<CloudModelList> CloudModelList::readStored(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit: a file that is too long fills 100,001 bytes, and decode
    // refuses it instead of parsing a cut-off text.
    std::string bytes(maximumBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case; only
    // bad() means a read error.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    try {
        return decode(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void CloudModelList::store(const std::filesystem::path& file) const {
    // Encoded before the disk is touched, so a failure here leaves no temporary file behind.
    const std::string bytes = encode();
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ignored;
    // The result is ignored because a folder that could not be made shows up as the failure of
    // mkstemp below.
    std::filesystem::create_directories(folder, ignored);

    // The temporary file sits beside its target because a rename works only within one file
    // system. mkstemp writes the real name over the X's, so pattern is the path to rename or
    // unlink afterwards.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw systemError("Could not write " + file.string());
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is tried again, and a partial one continues from the bytes already
        // written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Kept because close and unlink may overwrite errno. close runs in either case to release the
    // descriptor, but its error counts only when nothing failed earlier.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        errno = saved;
        throw systemError("Could not write " + file.string());
    }
}

// MARK: - Presets

std::vector<CloudModelPreset> CloudModelList::presets(CloudProvider provider) const {
    const std::string key(provider.rawValue());
    const std::vector<Model>* models = nullptr;
    if (auto found = providers.find(key); found != providers.end()) {
        models = &found->second;
    } else if (this != &builtIn()) {
        const auto& fallback = builtIn().providers;
        if (auto other = fallback.find(key); other != fallback.end()) models = &other->second;
    }
    std::vector<CloudModelPreset> result;
    if (!models) return result;

    std::optional<double> lowest;
    for (const Model& model : *models) {
        CloudModelPreset preset{model.id, model.name, std::nullopt, false};
        if (model.input && model.output) {
            preset.price = CloudModelPreset::Price{*model.input, *model.output};
            // Only models with both prices take part, so one without a price can neither be the
            // cheapest nor hide another.
            if (!lowest || *model.input < *lowest) lowest = *model.input;
        }
        result.push_back(std::move(preset));
    }
    // Needs a second pass, as the lowest price is known only after the last model. Exact
    // comparison works because the price is an unchanged copy, and ties are all flagged: inputs of
    // 0.1, 2 and 0.1 mark the first and third rows.
    for (CloudModelPreset& preset : result) {
        if (preset.price && lowest && preset.price->input == *lowest) preset.isCheapest = true;
    }
    return result;
}

std::vector<CloudModelPreset> suggestedModels(CloudProvider provider) { return CloudModelList::builtIn().presets(provider); }

std::string CloudModelPreset::formatPrice(double price) {
    // Independent of the process locale: always a full stop before the decimals.
    char buffer[64];
    // 2 gives "2", 2.5 gives "2.50" and 0.5 gives "0.50". A number too long for the buffer gives
    // "?".
    const bool whole = price >= 1 && std::floor(price) == price;
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, price, std::chars_format::fixed, whole ? 0 : 2);
    if (error != std::errc()) return "?";
    return std::string(buffer, end);
}

std::string CloudModelPreset::label() const {
    if (!price) return name;
    std::string text = name + " \u00b7 $" + formatPrice(price->input) + " in / $" + formatPrice(price->output) +
                       " out per 1M";
    if (isCheapest) text += " \u00b7 Cheapest";
    return text;
}

}  // namespace moxel
