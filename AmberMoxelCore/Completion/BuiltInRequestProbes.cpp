/*
 * Prepares the small requests that find out how the model would begin a word that is already
 * partly typed. wordStart() turns a full request body into a one-token probe,
 * wordStartProbabilities() turns that probe into a question for several alternatives, and
 * wordStartPick() chooses among the answers. WordStartMemory keeps such answers under a key,
 * shared across requests and guarded by a lock.
 */
#include "Completion/BuiltInRequestProbes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Completion/BuiltInRequestText.h"
#include "Platform/JSONText.h"

namespace moxel::BuiltInRequest {

using nlohmann::json;

namespace {

// `character` must not be empty, because U8_NEXT reads its first byte before it checks the length.
char32_t firstScalar(std::string_view character) {
    const auto* data = reinterpret_cast<const uint8_t*>(character.data());
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(data, i, static_cast<int32_t>(character.size()), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Wider than isInWord(): Chinese characters and signs such as ½ count too.
bool isLetterOrNumber(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

HTTPRequest serverRequest(const std::string& base, std::string_view path, const std::string& key, const json& body,
                          double timeout) {
    HTTPRequest request;
    request.method = "POST";
    request.url = base;
    // `base` may end in a slash or not, but `path` must not begin with one.
    if (request.url.empty() || request.url.back() != '/') request.url += '/';
    request.url += path;
    request.timeout = timeout;
    request.setHeader("Authorization", "Bearer " + key);
    request.setHeader("Content-Type", "application/json");
    request.body = JSONText::print(body);
    return request;
}

std::optional<json> wordStart(const json& body, std::string_view unfinished) {
    const auto bounds = text::boundaries(unfinished);
    const std::size_t count = bounds.size() - 1;
    if (count < 2) return std::nullopt;
    bool wordLike = false;
    for (std::size_t k = 0; k < count && !wordLike; ++k)
        wordLike = isLetterOrNumber(firstScalar(unfinished.substr(bounds[k], bounds[k + 1] - bounds[k])));
    if (!wordLike) return std::nullopt;

    json probe = body;
    probe["stream"] = false;
    // Only the continuation body has a "prompt" member, and the two routes name their token limit
    // differently.
    if (probe.contains("prompt")) probe["n_predict"] = 1;
    else probe["max_tokens"] = 1;
    json bias = json::array();
    // Bans each shorter beginning of the typed text, so that the single token does not stop short
    // of it: for "hel" these are "h" and "he", while "hel" itself stays allowed.
    for (std::size_t k = 1; k < count; ++k) bias.push_back(json::array({unfinished.substr(0, bounds[k]), false}));
    probe["logit_bias"] = std::move(bias);
    return probe;
}

// Expects a probe from wordStart(), whose one-token limit it keeps. With the constraints gone the
// alternatives come unfiltered, and wordStartPick() applies the boundary rules instead.
json wordStartProbabilities(const json& body, int asking) {
    json probe = body;
    probe.erase("grammar");
    probe.erase("logit_bias");
    probe.erase("stop");
    probe["n_probs"] = asking;
    return probe;
}

std::optional<std::string> wordStartPick(const std::vector<Candidate>& alternatives, std::string_view rest,
                                         Junction from) {
    const std::size_t restCount = text::characterCount(rest);
    for (const auto& alternative : alternatives) {
        std::string_view piece = alternative.piece;
        if (const auto lf = piece.find('\n'); lf != std::string_view::npos) piece = piece.substr(0, lf);
        if (piece.empty()) continue;
        if (!text::hasPrefix(piece, rest)) continue;
        // `from` is the state after `rest`, so only the newly added part is read. For rest "hel"
        // after a word, "hello" passes on "lo" and "hel*" is refused.
        if (reading(from, text::droppingFirst(piece, restCount))) return std::string(piece);
    }
    return std::nullopt;
}

WordStartMemory& WordStartMemory::shared() {
    static WordStartMemory memory;
    return memory;
}

std::optional<std::vector<Candidate>> WordStartMemory::candidates(const std::string& key) const {
    std::lock_guard guard(lock_);
    // Returns a copy, so the caller holds nothing that another thread could change once the lock
    // is released.
    for (const auto& [entryKey, alternatives] : entries_)
        if (entryKey == key) return alternatives;
    return std::nullopt;
}

void WordStartMemory::remember(std::vector<Candidate> alternatives, const std::string& key) {
    std::lock_guard guard(lock_);
    // Removing an older entry first keeps keys unique and moves a renewed one to the newest end.
    // Each call adds one entry at most, so dropping the front one is enough to stay within
    // capacity.
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
    entries_.emplace_back(key, std::move(alternatives));
    if (entries_.size() > capacity) entries_.erase(entries_.begin());
}

void WordStartMemory::clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

}  // namespace moxel::BuiltInRequest
