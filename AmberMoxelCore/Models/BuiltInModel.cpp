/*
 * Keeps the table of downloadable models and answers questions about each row: its files, address,
 * size, identity and earlier builds. A row names its companion files by id, and those ids are
 * resolved against the same table unless the row was pinned to one build, in which case it carries
 * its own. Rows copy the gateway address when they are first made, so a different address must be
 * set before the table or a shared build is first asked for. The address sits behind a mutex; the
 * tables are built once and then only read.
 */
#include "Models/BuiltInModel.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "Models/ModelFiles.h"

namespace moxel {

namespace {

constexpr const char* hubHost = "huggingface.co";

// Guards the string behind gatewayAddress(), which hands out a bare reference: hold this lock for
// as long as that reference is used.
std::mutex gatewayLock;
std::string& gatewayAddress() {
    static std::string address = "https://models.ambermoxel.app/";
    return address;
}

// `base` followed by one path component.
std::string appendComponent(const std::string& base, const std::string& component) {
    if (!base.empty() && base.back() == '/') return base + component;
    return base + "/" + component;
}

// Takes a copy of the address as it is now; a later setBase does not reach sources already made.
ModelSource gatewaySource() { return ModelSource::gateway(ModelGateway::base()); }

ModelBuild gatewayBuild(std::string file, int64_t bytes, std::string sha256,
                        std::map<std::string, ModelBuild> parts = {}) {
    ModelBuild build;
    // The revision is the first 40 characters of the digest, so it changes with the file. It has
    // to be cut before sha256 is moved from below.
    build.revision = sha256.substr(0, 40);
    build.file = std::move(file);
    build.bytes = bytes;
    build.sha256 = std::move(sha256);
    build.source = gatewaySource();
    build.parts = std::move(parts);
    return build;
}

// Copies only what describes the one file. The build's parts are left to the caller, since a row
// holds them as pinnedParts.
void apply(BuiltInModel& model, const ModelBuild& build) {
    model.revision = build.revision;
    model.file = build.file;
    model.bytes = build.bytes;
    model.sha256 = build.sha256;
    model.source = build.source;
}

BuiltInModel gatewayRow(std::string id, std::string name, std::string summary, std::string repository,
                        const ModelBuild& build) {
    BuiltInModel row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.summary = std::move(summary);
    row.repository = std::move(repository);
    apply(row, build);
    return row;
}

// Runs inside the initialisation of catalog()'s static, so nothing called from here may call
// catalog() or parts(). The ids given as instructionsID and draftID must match rows in this list,
// because parts() drops an id it cannot find without a word.
std::vector<BuiltInModel> makeCatalog() {
    BuiltInModel quenta = gatewayRow(
        "quenta-1b-q4", "Quenta", "Fast, for any computer", "larkspindle/quenta-1b",
        gatewayBuild("quenta-1b-Q4_K_M.gguf", 806'057'952,
                     "f0ae131ffcf7de60bea9df2a73486421daff230597f784357c98df603e781cec"));
    quenta.license = "Gemma Terms of Use";
    quenta.chatSuggestions = false;
    quenta.fieldGuidance = 2.0;
    quenta.systemInFirstTurn = true;
    quenta.instructionsID = "derure-8b-q1";

    BuiltInModel derure = gatewayRow("derure-8b-q1", "Quenta\u2019s instruction model",
                                     "Follows instructions for Quenta", "kestrelworks/Derure-8B-gguf",
                                     BuiltInModel::derureBuild());
    derure.purpose = BuiltInModel::Purpose::part;
    derure.compactCache = true;

    BuiltInModel pro = gatewayRow(
        "quenta-pro-q4", "Quenta Pro", "Most accurate, many languages", "larkspindle/quenta-pro",
        gatewayBuild("quenta-pro-Q4_K_XL-like.gguf", 3'074'368'160,
                     "6b69d6b187863300d99cc3f2aba8521c8a53aa60a72491104b94aec1750d6d5e"));
    pro.memoryGB = 16;
    pro.fieldTurn = FieldTurn::gemma4();
    pro.systemInFirstTurn = true;
    pro.draftID = "gemma-4-e2b-mtp";
    // An earlier build has to name a build for each part the row has today, here the drafter; at()
    // refuses it otherwise and it vanishes from builds().
    pro.earlier = {gatewayBuild("quenta-pro-Q4_K_XL-like.gguf", 3'074'367'808,
                                "2d75196a8e9293cafe302231c4a4c9ae2cad56f4bd38b8d8fbb77615dab75cce",
                                {{"gemma-4-e2b-mtp", BuiltInModel::drafterBuild()}})};

    BuiltInModel drafter = gatewayRow("gemma-4-e2b-mtp", "Quenta Pro\u2019s drafter",
                                      "Speeds up Quenta Pro\u2019s long replies", "unsloth/gemma-4-E2B-it-GGUF",
                                      BuiltInModel::drafterBuild());
    drafter.purpose = BuiltInModel::Purpose::part;

    BuiltInModel tork = gatewayRow(
        "translategemma-4b-q4", "Tork", "Translates a selection", "mradermacher/translategemma-4b-it-GGUF",
        gatewayBuild("translategemma-4b-it.Q4_K_M.gguf", 2'489'909'760,
                     "3e442aaab1f2a894a1735edc7885b9d7e3f045c2fecf476874c494395da4baba"));
    tork.license = "Gemma Terms of Use";
    tork.purpose = BuiltInModel::Purpose::tool;
    tork.chatTemplate = "gemma";

    return {quenta, derure, pro, drafter, tork};
}

BuiltInModel retiredRow(std::string id, std::string name, std::string repository, std::string revision,
                        std::string file, int64_t bytes, std::string sha256) {
    BuiltInModel row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.repository = std::move(repository);
    row.revision = std::move(revision);
    row.file = std::move(file);
    row.bytes = bytes;
    row.sha256 = std::move(sha256);
    return row;
}

// Returns a copy, so callers may change or move from it without touching the shared table. Retired
// rows are not searched.
std::optional<BuiltInModel> catalogRow(const std::string& id) {
    for (const BuiltInModel& row : BuiltInModel::catalog()) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

// This order, instructions before draft, fixes the order of parts() and so the text of buildKey()
// and engineKey(). Changing it changes the keys of a model that has both.
std::vector<std::string> partIDs(const BuiltInModel& model) {
    std::vector<std::string> ids;
    if (model.instructionsID) ids.push_back(*model.instructionsID);
    if (model.draftID) ids.push_back(*model.draftID);
    return ids;
}

// The largest memoryGB among the writing candidates that fit `gib`; the earlier wins a tie.
const BuiltInModel* largestFitting(const std::vector<BuiltInModel>& models, uint64_t gib,
                                   const std::function<bool(const BuiltInModel&)>& admits) {
    const BuiltInModel* best = nullptr;
    for (const BuiltInModel& model : models) {
        if (model.purpose != BuiltInModel::Purpose::writing) continue;
        // The sign is checked first because a negative number cast to unsigned would become huge.
        if (model.memoryGB < 0 || static_cast<uint64_t>(model.memoryGB) > gib) continue;
        if (!admits(model)) continue;
        // The result points into `models`, so it is valid only while that vector lives unchanged.
        // Null means no candidate fitted.
        if (!best || model.memoryGB > best->memoryGB) best = &model;
    }
    return best;
}

}  // namespace

// Returns a copy made under the lock, so the caller's string cannot change while another thread
// sets the address.
std::string ModelGateway::base() {
    std::lock_guard lock(gatewayLock);
    return gatewayAddress();
}

void ModelGateway::setBase(std::string address) {
    std::lock_guard lock(gatewayLock);
    gatewayAddress() = std::move(address);
}

bool ModelGateway::isLoopbackHTTP(std::string_view address) {
    constexpr std::string_view scheme = "http://";
    if (address.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = address.substr(scheme.size());
    // The authority ends at the path, the query or the fragment; it is the host and the port.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (authority.substr(0, host.size()) != host) continue;
        const std::string_view port = authority.substr(host.size());
        // What follows the host must be nothing or a colon and digits; a prefix test alone would
        // take "localhost.example" for localhost. No listed host is a prefix of another, so the
        // first match can decide.
        return port.empty() || (port.front() == ':' && port.find_first_not_of("0123456789", 1) == std::string_view::npos);
    }
    return false;
}

// Checks an address and makes it the gateway; on false the current one stays in place.
bool ModelGateway::useAddress(const std::string& address) {
    constexpr std::string_view secure = "https://";
    bool usable = false;
    if (address.size() > secure.size() && address.compare(0, secure.size(), secure) == 0) {
        // Something other than a slash must follow the scheme, so an https address without a host
        // is refused.
        usable = address[secure.size()] != '/';
    } else {
        usable = isLoopbackHTTP(address);
    }
    // Path components are appended to the address later: after a "?" or "#" they would no longer
    // be part of the path, and text before an "@" would be read as user information instead of the
    // host.
    if (!usable || address.find_first_of(" \t\r\n@?#") != std::string::npos) return false;
    // The stored address ends in one added slash at most. back() is valid because a usable address
    // is never empty.
    setBase(address.back() == '/' ? address : address + "/");
    return true;
}

ModelSource ModelSource::gateway(std::string base) {
    ModelSource source;
    source.kind = Kind::gateway;
    source.gatewayBase = std::move(base);
    return source;
}

ModelSource ModelSource::huggingFace() { return ModelSource{}; }

// The gateway base counts only between two gateway sources; for the other kind it has no meaning
// and is ignored.
bool operator==(const ModelSource& a, const ModelSource& b) {
    if (a.kind != b.kind) return false;
    return a.kind == ModelSource::Kind::huggingFace || a.gatewayBase == b.gatewayBase;
}

const ModelBuild& BuiltInModel::derureBuild() {
    static const ModelBuild build = gatewayBuild(
        "Derure-8B-Q1_0.gguf", 1'158'654'496, "f9d21a52c63f4d3ff6da51b7bd4b5c627ef90393b0d647df68031b46bc4f8ae4");
    return build;
}

// Shared by the drafter's own row and the earlier Quenta Pro build, so both name the same file. A
// new drafter file for the row alone needs the earlier build to keep this one.
const ModelBuild& BuiltInModel::drafterBuild() {
    static const ModelBuild build = gatewayBuild(
        "mtp-gemma-4-E2B-it.gguf", 97'817'664, "60d0b673bb7a7ffdf2456440f7ed9fa24189aa53dd232b77ae334f99a91c3446");
    return build;
}

// Built on the first call, which C++ makes safe across threads; the reference stays valid until
// the program ends.
const std::vector<BuiltInModel>& BuiltInModel::catalog() {
    static const std::vector<BuiltInModel> rows = makeCatalog();
    return rows;
}

const std::vector<BuiltInModel>& BuiltInModel::retired() {
    static const std::vector<BuiltInModel> rows = [] {
        BuiltInModel gemma3 = retiredRow("gemma-3-1b-q4", "Gemma 3 1B", "unsloth/gemma-3-1b-it-GGUF",
                                         "323383511ddaa8018428a7845497a5f92245c239", "gemma-3-1b-it-Q4_K_M.gguf",
                                         806'058'272,
                                         "daeca82fa32ea046bea4171a4b6d08056b9ee287c283518f6199fd2a32d37a62");
        gemma3.license = "Gemma Terms of Use";
        BuiltInModel gemma4 = retiredRow("gemma-4-e2b-q4", "Gemma 4 E2B", "unsloth/gemma-4-E2B-it-GGUF",
                                         "b0a52a1a8b4654bac1a14a8bc473622a5d3eb09c",
                                         "gemma-4-E2B-it-UD-Q4_K_XL.gguf", 3'184'494'720,
                                         "462274024511a982e9545d185932261ac2054c646961b9b7ae757c4cc4f30eea");
        gemma4.memoryGB = 16;
        return std::vector<BuiltInModel>{gemma3, gemma4};
    }();
    return rows;
}

std::vector<BuiltInModel> BuiltInModel::parts() const {
    // A model made by at() answers with the parts of its own build, even when that list is empty,
    // so an earlier build is never paired with today's files.
    if (pinnedParts) return *pinnedParts;
    std::vector<BuiltInModel> found;
    for (const std::string& id : partIDs(*this)) {
        if (auto row = catalogRow(id)) found.push_back(std::move(*row));
    }
    return found;
}

// The model itself comes first, then its parts in the order of parts().
std::vector<BuiltInModel> BuiltInModel::files() const {
    std::vector<BuiltInModel> list{*this};
    for (BuiltInModel& part : parts()) list.push_back(std::move(part));
    return list;
}

// Counts the whole set, whether or not a file is already on disk. Quenta gives 806,057,952 +
// 1,158,654,496 = 1,964,712,448.
int64_t BuiltInModel::downloadBytes() const {
    int64_t sum = bytes;
    for (const BuiltInModel& part : parts()) sum += part.bytes;
    return sum;
}

// Falls back to the model itself when it names no instruction model or the named one is not among
// its parts.
BuiltInModel BuiltInModel::instructions() const {
    if (instructionsID) {
        for (BuiltInModel& part : parts()) {
            if (part.id == *instructionsID) return std::move(part);
        }
    }
    return *this;
}

// A gateway file is addressed by its digest, as base/m/sha256/file; the other form is pinned by
// revision. Nothing is percent-encoded, so file and repository names must already suit a URL.
std::string BuiltInModel::downloadURL() const {
    if (source.kind == Source::Kind::gateway)
        return appendComponent(appendComponent(appendComponent(source.gatewayBase, "m"), sha256), file);
    return std::string("https://") + hubHost + "/" + repository + "/resolve/" + revision + "/" + file;
}

// A model without a separate instruction model does the filling itself. Otherwise the largest
// installed writing model that needs no such helper is preferred, and the instruction part is the
// last resort. `memory` is in bytes, and the shift rounds down to whole GiB: just under 16 GiB
// counts as 15, which rules out a row with memoryGB 16.
BuiltInModel BuiltInModel::fill(uint64_t memory, const std::vector<BuiltInModel>& among,
                                const Installed& installed) const {
    if (!instructionsID) return *this;
    const BuiltInModel* best = largestFitting(among, memory >> 30, [&](const BuiltInModel& model) {
        // An empty `installed` function admits no model, which leads to the instruction part.
        return !model.instructionsID && installed && installed(model);
    });
    if (best) return *best;
    return instructions();
}

// Judges by memory alone, without asking what is installed; the default id stands in when nothing
// fits.
std::string BuiltInModel::recommendedWritingID(uint64_t memory) {
    const BuiltInModel* best = largestFitting(catalog(), memory >> 30, [](const BuiltInModel&) { return true; });
    return best ? best->id : std::string(defaultWritingID);
}

// Gives this row as it was at `build`: files and parts come from the build, everything else, such
// as the name and memoryGB, from the row today.
std::optional<BuiltInModel> BuiltInModel::at(const ModelBuild& build) const {
    std::vector<std::string> ids = partIDs(*this);
    std::set<std::string> wanted(ids.begin(), ids.end());
    std::set<std::string> given;
    for (const auto& [id, part] : build.parts) given.insert(id);
    // The ids must match in both directions. Giving a row a new part therefore hides its earlier
    // builds until they name that part too.
    if (wanted != given) return std::nullopt;

    std::vector<BuiltInModel> pinned;
    for (const std::string& id : ids) {
        std::optional<BuiltInModel> row = catalogRow(id);
        auto partBuild = build.parts.find(id);
        if (!row || partBuild == build.parts.end()) return std::nullopt;
        apply(*row, partBuild->second);
        // The pinned part is one fixed build, so it must not offer earlier ones or carry parts
        // from elsewhere.
        row->earlier.clear();
        row->pinnedParts.reset();
        pinned.push_back(std::move(*row));
    }

    BuiltInModel model = *this;
    apply(model, build);
    model.earlier.clear();
    model.pinnedParts = std::move(pinned);
    return model;
}

// The current build comes first, then the earlier ones in listed order; those at() refuses are
// left out.
std::vector<BuiltInModel> BuiltInModel::builds() const {
    std::vector<BuiltInModel> list{*this};
    for (const ModelBuild& build : earlier) {
        if (auto model = at(build)) list.push_back(std::move(*model));
    }
    return list;
}

// The first row with the id decides; an unknown id gives an empty list.
std::vector<BuiltInModel> BuiltInModel::builds(const std::string& id, const std::vector<BuiltInModel>& among) {
    for (const BuiltInModel& model : among) {
        if (model.id == id) return model.builds();
    }
    return {};
}

// The inverse of at(): feeding the result back gives the same files. It calls itself for each part
// and ends at parts that name none of their own.
ModelBuild BuiltInModel::build() const {
    ModelBuild current;
    current.revision = revision;
    current.file = file;
    current.bytes = bytes;
    current.sha256 = sha256;
    current.source = source;
    for (const BuiltInModel& part : parts()) current.parts.emplace(part.id, part.build());
    return current;
}

// Identifies the full set of files, so a change to any part gives a new key. Quenta's reads
// "f0ae…+f9d2…", with the digests written in full.
std::string BuiltInModel::buildKey() const {
    std::string key = sha256;
    for (const BuiltInModel& part : parts()) key += "+" + part.sha256;
    return key;
}

// Like buildKey() but without the instruction model, so replacing that file leaves this key as it
// was. For Quenta only its own digest remains, while Quenta Pro keeps its drafter's.
std::string BuiltInModel::engineKey() const {
    std::string key = sha256;
    for (const BuiltInModel& part : parts()) {
        if (instructionsID && part.id == *instructionsID) continue;
        key += "+" + part.sha256;
    }
    return key;
}

// Changes when a build is added, removed, reordered or withdrawn. Quenta Pro, with neither build
// withdrawn, gives "6b69…+60d0…,2d75…+60d0…"; a withdrawn build has "!" after its key.
std::string BuiltInModel::buildsSignature() const {
    std::string signature;
    bool first = true;
    for (const BuiltInModel& model : builds()) {
        if (!first) signature += ",";
        first = false;
        signature += model.buildKey();
        if (model.isWithdrawn()) signature += "!";
    }
    return signature;
}

// One withdrawn part withdraws the whole build, since the set is used together.
bool BuiltInModel::isWithdrawn() const {
    if (withdrawn.count(sha256)) return true;
    for (const BuiltInModel& part : parts()) {
        if (withdrawn.count(part.sha256)) return true;
    }
    return false;
}

// Spells the repository as its cache folder, so "larkspindle/quenta-1b" becomes
// "models--larkspindle--quenta-1b", and tests how that begins. The spelling must stay in step with
// ownFolderPrefix.
bool BuiltInModel::isOurs() const {
    std::string folder = "models--";
    for (char c : repository) {
        if (c == '/') folder += "--";
        else folder += c;
    }
    return folder.rfind(ModelFiles::ownFolderPrefix, 0) == 0;
}

}  // namespace moxel
