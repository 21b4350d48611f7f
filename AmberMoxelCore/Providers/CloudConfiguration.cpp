/*
 * Turns a provider, a model name and a base address into a checked configuration, and builds and
 * sends that provider's streaming requests. The constructor compares the address with the hosts
 * and paths known for the provider and throws on anything else; forLoopbackTesting is the separate
 * way in for plain http on the local machine. request and transformRequest check the key, write
 * the provider's JSON body and let frame add the address, headers and timeout. completion and
 * transform pass the result to a StreamingCompletionClient together with the stream format for the
 * provider. Path, body, headers and stream format are each chosen by a switch on the provider, so
 * these must agree when a provider is added.
 */
#include "Providers/CloudConfiguration.h"

#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>

#include "Completion/CompletionRequest.h"
#include "Completion/Graphemes.h"
#include "Completion/TextContext.h"
#include "Providers/ModelErrors.h"
#include "Providers/StreamingCompletionClient.h"

namespace moxel {

namespace {

using nlohmann::json;

// ---- Patterns, compiled once

struct Patterns {
    // Null when the pattern did not compile; matches then answers false, so the check refuses
    // instead of letting names through.
    std::unique_ptr<icu::RegexPattern> model;
    std::unique_ptr<icu::RegexPattern> qwenWorkspace;
};

const Patterns& patterns() {
    // Made on first use, once even with several threads, and not deleted, so code still running at
    // exit can use it.
    static const Patterns* shared = [] {
        auto* p = new Patterns;
        UErrorCode status = U_ZERO_ERROR;
        p->model.reset(icu::RegexPattern::compile(u"^[a-zA-Z0-9_./:~+\\-]+$", 0, status));
        // ICU functions do nothing when handed a status that already holds an error, so a failure
        // of the first pattern must not carry over to the second.
        status = U_ZERO_ERROR;
        // One label, then a listed region: "ws-1.cn-beijing.maas.aliyuncs.com" matches,
        // "a.b.cn-beijing.maas.aliyuncs.com" does not, because the label admits no dot. Only lower
        // case matches, so the caller lowers the host first.
        p->qwenWorkspace.reset(icu::RegexPattern::compile(
            u"^[a-z0-9-]+\\.(ap-southeast-1|cn-beijing|cn-hongkong|ap-northeast-1)\\.maas\\.aliyuncs\\.com$", 0,
            status));
        return p;
    }();
    return *shared;
}

bool matches(const icu::RegexPattern* pattern, std::string_view text) {
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so the string has to outlive the
    // matcher.
    icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher) return false;
    // The whole text must match: "$" alone would also match before a final line break.
    bool found = matcher->matches(status);
    return U_SUCCESS(status) && found;
}

// ---- Addresses (RFC 3986 syntax)

struct Address {
    // Kept as written; the callers compare it exactly, so "HTTPS" is not accepted for "https".
    std::string scheme;
    bool hasAuthority = false;
    // The optional parts tell "absent" from "present but empty": an address ending in "?" has an
    // empty query, and plainAddress refuses it just like a filled one.
    std::optional<std::string> userInfo;
    std::string host;  // as written
    // Digits, or empty for "host:" with nothing after the colon.
    std::optional<std::string> port;
    std::string path;  // percent-encoded, as written
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) { return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos; }
bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

// Every character a URL may hold, with well-formed percent escapes.
bool wellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Two hex digits must follow: "%41" passes, while "%4" at the end of the text or "%zz"
            // does not. percentDecoded relies on this.
            if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
                !isHex(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c)) continue;
        if (std::string_view(":/?#[]@").find(static_cast<char>(c)) != std::string_view::npos) continue;
        // Spaces, control characters, backslashes and bytes outside ASCII end up here.
        return false;
    }
    return true;
}

std::optional<Address> parseAddress(std::string_view text) {
    if (!wellFormed(text)) return std::nullopt;
    Address address;
    std::string_view rest = text;

    // Scheme: a letter, then letters, digits, "+", "-", "." up to ":".
    if (auto colon = rest.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view scheme = rest.substr(0, colon);
        // Text before a colon that is no valid scheme stays in place and the scheme stays empty,
        // which both callers refuse. "localhost:80" reads as the scheme "localhost" and has no
        // authority.
        bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) != 0;
        for (char c : scheme)
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
        if (valid && scheme.find_first_of("/?#") == std::string_view::npos) {
            address.scheme = std::string(scheme);
            rest.remove_prefix(colon + 1);
        }
    }

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        address.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        address.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }

    if (rest.substr(0, 2) == "//") {
        address.hasAuthority = true;
        rest.remove_prefix(2);
        std::size_t end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // The last "@" ends the user info, so "a@b@c" gives the user info "a@b" and the host "c".
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            address.userInfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::optional<std::string_view> port;
        // The colons inside a bracketed IPv6 address are not port separators, so the port is
        // looked for after "]". "[::1]:8080" gives the host "[::1]", brackets included, and the
        // port "8080"; "[::1]x" is refused.
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                port = after.substr(1);
            }
        } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        // Brackets are allowed only around a whole host, so one in the middle of a name is
        // refused.
        if (host.find_first_of("[]") != std::string_view::npos && (host.empty() || host.front() != '['))
            return std::nullopt;
        if (port) {
            for (char c : *port)
                if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            address.port = std::string(*port);
        }
        address.host = std::string(host);
    }
    // The query and the fragment are already cut off, so this check concerns the path, or all the
    // remaining text when there is no authority.
    if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    address.path = std::string(rest);
    return address;
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Expects text that wellFormed has accepted: std::stoi throws when the first character after "%"
// is not a hex digit.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The decoded path with every "/" removed at both ends.
std::string innerPath(const Address& address) {
    // Decoding comes before trimming, so "/v1", "/v1/" and "/%761" all give "v1". Slashes between
    // components are kept.
    std::string path = percentDecoded(address.path);
    std::size_t start = path.find_first_not_of('/');
    if (start == std::string::npos) return "";
    std::size_t end = path.find_last_not_of('/');
    return path.substr(start, end - start + 1);
}

// Steps shared by the real and the test form: components without user, query or fragment.
bool plainAddress(const Address& address) {
    return address.hasAuthority && !address.userInfo && !address.query && !address.fragment && !address.host.empty();
}

void checkModel(CloudProvider provider, std::string_view model) {
    // Counts characters as a reader sees them, not bytes. Refusing an empty name here also makes
    // model.front() below valid.
    std::size_t characters = graphemes::count(model);
    if (characters < 1 || characters > static_cast<std::size_t>(CloudConfiguration::maxModelCharacters))
        throw ProviderError::configuration();
    if (!matches(patterns().model.get(), model)) throw ProviderError::configuration();
    // The pattern lets dots and slashes through, as in "vendor/model-1.5", so ".." and a leading
    // slash need a check of their own.
    if (model.find("..") != std::string_view::npos || model.front() == '/') throw ProviderError::configuration();
    // For this provider the name becomes part of the request path, where a slash would add a
    // component; see googlePath.
    if (provider == CloudProvider::google && model.find('/') != std::string_view::npos)
        throw ProviderError::configuration();
}

// Compared with the lowered host as a whole, so entries must be in lower case and a subdomain of
// an entry does not match.
constexpr std::array<std::string_view, 2> kimiHosts{"api.moonshot.ai", "api.moonshot.cn"};
constexpr std::array<std::string_view, 4> qwenHosts{"dashscope.aliyuncs.com", "dashscope-intl.aliyuncs.com",
                                                    "dashscope-us.aliyuncs.com", "cn-hongkong.dashscope.aliyuncs.com"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& hosts, std::string_view host) {
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

// ---- Keys

// The key to send: refused (ProviderError::unusableKey) when it holds a line break or any other
// control character anywhere, missingKey when it is nothing but white space; else trimmed of white space at both
// ends. A control character in a header value could end the header and start another.
std::string usableKey(std::string_view key) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    const auto length = static_cast<int32_t>(key.size());
    // Byte offsets of the first character that is not white space and of the place just after the
    // last one. For a space, "ab" and a space they end as 1 and 3, which gives the two bytes "ab".
    int32_t first = -1, end = 0;
    for (int32_t i = 0; i < length;) {
        int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) throw ProviderError::unusableKey();  // not UTF-8 text
        // This comes before the white space test, so a line break at the very end is refused too,
        // where APIKey::validated would trim it. U+2028 and U+2029 are separators and not control
        // characters in Unicode, so they are named here.
        if (u_charType(c) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029) throw ProviderError::unusableKey();
        if (!u_isUWhiteSpace(c)) {
            if (first < 0) first = at;
            end = i;
        }
    }
    if (first < 0) throw ProviderError::missingKey();
    return std::string(key.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

// ---- Bodies

json message(std::string_view role, std::string_view content) {
    // nlohmann turns a brace list into an object when each item is a pair that starts with text.
    // Lists meant as arrays are therefore written with json::array throughout.
    return {{"role", std::string(role)}, {"content", std::string(content)}};
}

bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Compares prefixes, so "gpt-5.4-mini" counts and "gpt-5.3" does not. The reasoning field is sent
// for these names alone; another family needs an entry here to get it.
bool openAIThinks(std::string_view model) {
    for (std::string_view prefix : {"gpt-5.4", "gpt-5.5", "gpt-5.6", "gpt-6"})
        if (startsWith(model, prefix)) return true;
    return false;
}

// "gemini-x" gives "models/gemini-x:streamGenerateContent"; frame puts the base address before it
// and the query after it.
std::string googlePath(std::string_view model) { return "models/" + std::string(model) + ":streamGenerateContent"; }

// Must be lower case, because redactedDescription lowers a header name before looking it up. A
// header that frame fills with a key has to be listed here, or the key would be printed.
const char* credentialHeaders[] = {"authorization", "x-api-key", "x-goog-api-key", "proxy-authorization", "cookie"};

}  // namespace

CloudConfiguration::CloudConfiguration(CloudProvider provider, std::string model, std::string baseURL)
    : provider_(provider), model_(std::move(model)), baseURL_(std::move(baseURL)) {
    // From here on the members are read, since the arguments have been moved from.
    checkModel(provider_, model_);

    std::optional<Address> address = parseAddress(baseURL_);
    if (!address) throw ProviderError::configuration();
    if (address->scheme != "https") throw ProviderError::configuration();
    if (address->userInfo || address->query || address->fragment) throw ProviderError::configuration();
    // The standard port may be written out, but "host:" with an empty port is refused.
    if (address->port && *address->port != "443") throw ProviderError::configuration();
    if (!plainAddress(*address)) throw ProviderError::configuration();

    const std::string host = lowercased(address->host);
    const std::string path = innerPath(*address);
    std::optional<Address> standard = parseAddress(provider_.defaultBaseURL());
    if (!standard) std::terminate();  // the fixed table is wrong
    // Upper and lower case in the host and slashes around the path make no difference, while
    // baseURL_ keeps the spelling it was given. The fixed address goes through the same parser, so
    // both sides are treated alike.
    const bool isDefault = host == lowercased(standard->host) && path == innerPath(*standard);

    // Two providers accept several hosts, so their path is checked separately; every other
    // provider must use its fixed address.
    switch (provider_) {
    case CloudProvider::kimi:
        if (!oneOf(kimiHosts, host) || path != "v1") throw ProviderError::configuration();
        break;
    case CloudProvider::qwen:
        if (!oneOf(qwenHosts, host) && !matches(patterns().qwenWorkspace.get(), host))
            throw ProviderError::configuration();
        if (path != "compatible-mode/v1") throw ProviderError::configuration();
        break;
    default:
        if (!isDefault) throw ProviderError::configuration();
        break;
    }
}

CloudConfiguration CloudConfiguration::forLoopbackTesting(CloudProvider provider, std::string model,
                                                          std::string baseURL) {
    checkModel(provider, model);
    std::optional<Address> address = parseAddress(baseURL);
    if (!address || address->scheme != "http" || !plainAddress(*address) || !address->port || address->port->empty())
        throw ProviderError::configuration();
    const std::string host = lowercased(address->host);
    if (host != "127.0.0.1" && host != "[::1]" && host != "localhost") throw ProviderError::configuration();
    return CloudConfiguration(Unchecked{}, provider, std::move(model), std::move(baseURL));
}

// Has to fit the path chosen in request and transformRequest: the client reads the answer in this
// format, and chat belongs to "chat/completions".
StreamFormat CloudConfiguration::streamFormat() const {
    switch (provider_) {
    case CloudProvider::openai: return StreamFormat::responses;
    case CloudProvider::anthropic: return StreamFormat::anthropic;
    case CloudProvider::google: return StreamFormat::google;
    default: return StreamFormat::chat;
    }
}

// Puts the key into a header as it is, so callers run it through usableKey first. The key stays
// out of the address, which redactedDescription prints in full.
HTTPRequest CloudConfiguration::frame(std::string_view path, const std::string& body, const std::string& key,
                                      double timeout) const {
    HTTPRequest request;
    request.method = "POST";
    request.url = baseURL_;
    if (request.url.empty() || request.url.back() != '/') request.url += '/';
    request.url += path;
    // Asks for server-sent events, in line with the Accept header below.
    if (provider_ == CloudProvider::google) request.url += "?alt=sse";
    // Raises a short, zero or negative timeout to the minimum. A NaN compares false and so gives
    // the minimum as well.
    request.timeout = timeout > minimumTimeout ? timeout : minimumTimeout;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}};
    switch (provider_) {
    case CloudProvider::google: request.headers.emplace_back("x-goog-api-key", key); break;
    case CloudProvider::anthropic:
        request.headers.emplace_back("x-api-key", key);
        request.headers.emplace_back("anthropic-version", "2023-06-01");
        break;
    default: request.headers.emplace_back("Authorization", "Bearer " + key); break;
    }
    request.body = body;
    return request;
}

HTTPRequest CloudConfiguration::request(const CompletionRequest& suggestion, std::string_view key,
                                        double timeout) const {
    // The key is checked before anything else, so an unusable one throws before the prompt is
    // built.
    const std::string usable = usableKey(key);
    const CompletionPrompt prompt = suggestion.prompt();
    const std::string system = CompletionPrompt::instruction(prompt.size);
    const std::string user = prompt.userMessage(false);

    json body;
    std::string path;
    switch (provider_) {
    case CloudProvider::openai:
        path = "responses";
        body = {{"model", model_}, {"instructions", system}, {"input", user},
                {"stream", true},  {"store", false},         {"max_output_tokens", inlineOutputTokens}};
        // Added for the listed model families alone; for other names the field is absent, not
        // empty.
        if (openAIThinks(model_)) body["reasoning"] = {{"effort", "none"}};
        break;
    case CloudProvider::anthropic:
        path = "messages";
        body = {{"model", model_},
                {"system", system},
                {"messages", json::array({message("user", user)})},
                {"max_tokens", inlineOutputTokens},
                {"stream", true}};
        break;
    case CloudProvider::google:
        path = googlePath(model_);
        // The instruction has a field of its own here, and each text sits in a list of parts
        // instead of a content string.
        body = {{"systemInstruction", {{"parts", json::array({{{"text", system}}})}}},
                {"contents", json::array({{{"role", "user"}, {"parts", json::array({{{"text", user}}})}}})},
                {"generationConfig", {{"maxOutputTokens", inlineOutputTokens}, {"temperature", 0.2}}},
                {"store", false}};
        break;
    default:
        path = "chat/completions";
        body = {{"model", model_},
                {"messages", json::array({message("system", system), message("user", user)})},
                {"max_tokens", inlineOutputTokens},
                {"stream", true}};
        // These providers share the chat body but each has its own switch for thinking, so a field
        // is added only for the provider that it belongs to.
        if (provider_ == CloudProvider::deepseek) body["thinking"] = {{"type", "disabled"}};
        if (provider_ == CloudProvider::qwen) body["enable_thinking"] = false;
        // Depends on the model name as well: other models of this provider get no such field.
        if (provider_ == CloudProvider::kimi && startsWith(model_, "kimi-k2")) body["thinking"] = {{"type", "disabled"}};
        if (provider_ == CloudProvider::openrouter) body["reasoning"] = {{"enabled", false}};
        break;
    }
    return frame(path, body.dump(), usable, timeout);
}

// Builds the request for rewriting a text by an instruction, with worked examples shown to the
// model as earlier turns of the conversation. Two examples give five messages: user, assistant,
// user, assistant, and last the text itself. The order matters, since the final user message is
// the one to be answered.
CloudTransformRequest CloudConfiguration::transformRequest(std::string_view instruction, std::string_view text,
                                                           const std::vector<CloudExample>& examples, int maxTokens,
                                                           std::string_view key, double timeout) const {
    const std::string usable = usableKey(key);
    json messages = json::array();
    for (const auto& example : examples) {
        messages.push_back(message("user", example.user));
        messages.push_back(message("assistant", example.reply));
    }
    messages.push_back(message("user", text));

    json body;
    std::string path;
    switch (provider_) {
    case CloudProvider::openai:
        path = "responses";
        // Without examples the input is the bare text; with examples it is the list of messages,
        // which already ends with the text.
        body = {{"model", model_},
                {"instructions", std::string(instruction)},
                {"input", examples.empty() ? json(std::string(text)) : messages},
                {"stream", true},
                {"store", false},
                {"max_output_tokens", maxTokens}};
        if (openAIThinks(model_)) body["reasoning"] = {{"effort", "none"}};
        break;
    case CloudProvider::anthropic:
        path = "messages";
        body = {{"model", model_},
                {"system", std::string(instruction)},
                {"messages", messages},
                {"max_tokens", maxTokens},
                {"stream", true}};
        break;
    case CloudProvider::google: {
        path = googlePath(model_);
        json contents = json::array();
        // Google's interface calls the answering side "model" and not "assistant", so the shared
        // messages are translated one by one.
        for (const auto& m : messages)
            contents.push_back({{"role", m["role"] == "assistant" ? "model" : "user"},
                                {"parts", json::array({{{"text", m["content"]}}})}});
        body = {{"systemInstruction", {{"parts", json::array({{{"text", std::string(instruction)}}})}}},
                {"contents", contents},
                {"generationConfig", {{"maxOutputTokens", maxTokens}}}};
        break;
    }
    default: {
        path = "chat/completions";
        // The chat form has no separate instruction field, so the instruction goes first as a
        // system message. The others are moved in behind it, and messages is not read again after
        // that.
        json all = json::array({message("system", instruction)});
        for (auto& m : messages) all.push_back(std::move(m));
        body = {{"model", model_}, {"messages", all}, {"max_tokens", maxTokens}, {"stream", true}};
        if (provider_ == CloudProvider::deepseek) body["thinking"] = {{"type", "disabled"}};
        if (provider_ == CloudProvider::openrouter) body["reasoning"] = {{"enabled", false}};
        break;
    }
    }
    // The format travels with the request, so the sender need not know the provider to read the
    // answer. dump throws when a string in the body is not valid UTF-8.
    return {frame(path, body.dump(), usable, timeout), streamFormat()};
}

StreamingCompletionClient& CloudConfiguration::transport() {
    // One client serves all calls of completion. It is not destroyed at exit, so a call still
    // running on another thread does not lose it.
    static StreamingCompletionClient* shared = new StreamingCompletionClient(false);  // lives until the end
    return *shared;
}

std::string CloudConfiguration::completion(const CompletionRequest& suggestion, std::string_view key,
                                           std::stop_token stop) const {
    // The time left serves as the timeout, which frame may raise to its minimum.
    HTTPRequest built = request(suggestion, key, suggestion.remaining);
    return transport().completion(built, streamFormat(), suggestion, "", true, std::move(stop));
}

std::string CloudConfiguration::transform(std::string_view instruction, std::string_view text,
                                          const std::vector<CloudExample>& examples, int maxTokens,
                                          std::string_view key, double remainingSeconds, std::stop_token stop,
                                          std::shared_ptr<Clock> clock) const {
    CloudTransformRequest built = transformRequest(instruction, text, examples, maxTokens, key, remainingSeconds);
    // Each transform has a client of its own, which ends with the call, so it shares nothing with
    // the client that completion uses.
    StreamingCompletionClient client(false);
    // rawText gets remainingSeconds unchanged, even where frame has raised the timeout inside the
    // request.
    return client.rawText(built.request, built.format, remainingSeconds, transformCharacterLimit, std::move(stop),
                          std::move(clock));
}

std::string CloudConfiguration::description() const {
    // The key is an argument of each call, so there is none to leave out here.
    return std::string(provider_.rawValue()) + " " + model_ + " at " + baseURL_;
}

std::string redactedDescription(const HTTPRequest& request) {
    std::string out = request.method + " " + request.url;
    for (const auto& [name, value] : request.headers) {
        std::string lower = lowercased(name);
        // Values of headers outside the list are printed as they are. Of the body only the size is
        // given, because it carries the user's text.
        bool secret = std::find(std::begin(credentialHeaders), std::end(credentialHeaders), lower) !=
                      std::end(credentialHeaders);
        out += "; " + name + ": " + (secret ? std::string("<redacted>") : value);
    }
    out += "; body of " + std::to_string(request.body.size()) + " bytes";
    return out;
}

std::ostream& operator<<(std::ostream& out, const CloudConfiguration& configuration) {
    return out << configuration.description();
}

std::ostream& operator<<(std::ostream& out, const CloudTransformRequest& request) {
    // Goes through redactedDescription so that writing a request to a log shows neither the key
    // nor the text.
    return out << redactedDescription(request.request);
}

}  // namespace moxel
