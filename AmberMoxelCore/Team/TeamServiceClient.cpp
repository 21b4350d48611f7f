/*
 * Builds the JSON requests to the team service, sends them and turns each reply into a typed
 * answer or a TeamServiceError. The three calls share one path: request makes the POST, send runs
 * it under a size limit, and objectOf parses the body. A success body is used only after its keys
 * have passed their type checks. Whatever does not read as an answer goes to refusal, which
 * decides between a refusal by the service and an unreachable service.
 */
#include "Team/TeamServiceClient.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/JSONNesting.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

using json = nlohmann::json;

// A JSON text with "/" written as "\/", as a default encoder writes it.
std::string slashesEscaped(const std::string& text) {
    // In JSON a slash can stand only inside a string, so replacing it throughout the text leaves
    // the structure alone: "a/b" becomes "a\/b", which parses back to the same value.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/') out += "\\/";
        else out += c;
    }
    return out;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A key present with the wrong type makes the whole body unreadable.
template <typename Check>
bool optionalOfType(const json& object, const char* key, Check check) {
    // An absent key passes. A key present as null does not count as absent: it goes to the check,
    // and a test such as is_string turns it down.
    auto it = object.find(key);
    return it == object.end() || check(*it);
}

// A body nested deeper than any answer of the service is refused before it is parsed: parsing
// it would build the whole tree first.
std::optional<json> objectOf(const std::string& body) {
    if (!jsonNestsWithin(body, TeamServiceClient::nestingLimit)) return std::nullopt;
    json parsed = JSONText::parseOrDiscarded(body);
    // A text that does not parse gives a discarded value, which is no object either, so this one
    // test covers both cases.
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

bool isStringArray(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); });
}

std::vector<std::string> strings(const json& value) {
    std::vector<std::string> out;
    // get throws on an element that is not a string, so callers run isStringArray first.
    for (const auto& v : value) out.push_back(v.get<std::string>());
    return out;
}

}  // namespace

std::vector<std::string> TeamTemplatesReply::addresses(const std::vector<std::string>& entries) {
    // Compiled once, on the first call. If the compilation fails the pointer stays null, and the
    // loop below then drops every entry.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"), 0, status));
        return U_SUCCESS(status) ? std::move(p) : nullptr;
    }();
    std::vector<std::string> kept;
    for (const auto& entry : entries) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(entry);
        // White space and line breaks at both ends.
        int32_t start = 0, end = text.length();
        while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
        while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
        icu::UnicodeString trimmed(text, start, end - start);
        // The root locale keeps the result independent of the computer's language; under Turkish
        // rules "I" would become a dotless i, and the same address would no longer compare equal.
        trimmed.toLower(icu::Locale::getRoot());
        // The length is counted in code points after trimming, not in UTF-16 units or bytes.
        if (trimmed.countChar32() > 254 || !pattern) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(trimmed, status));
        // The first status test must come before matcher is used, as its creation may have failed;
        // the second catches an error during the match itself.
        if (U_FAILURE(status) || !matcher->matches(status) || U_FAILURE(status)) continue;
        std::string out;
        trimmed.toUTF8String(out);
        kept.push_back(std::move(out));
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

std::optional<TeamServiceClient> TeamServiceClient::make(const std::string& base, std::shared_ptr<HTTPStreaming> http,
                                                         std::optional<std::string> certificates) {
    std::string scheme = base.substr(0, std::min<std::size_t>(base.size(), 8));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https://" || base.size() <= 8 || !http) return std::nullopt;
    std::string trimmed = base;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    return TeamServiceClient(trimmed, std::move(http), std::move(certificates));
}

HTTPSession TeamServiceClient::session() const {
    HTTPSession session;
    session.followRedirects = false;
    session.resourceTimeout = resourceTimeout;
    session.certificates = certificates_;
    return session;
}

HTTPRequest TeamServiceClient::request(const std::string& path, std::string body) const {
    HTTPRequest request;
    request.method = "POST";
    request.url = base_ + "/api/ambermoxel/" + path;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("User-Agent", "AmberMoxel");
    request.body = std::move(body);
    request.timeout = idleTimeout;
    return request;
}

HTTPDataReply TeamServiceClient::send(const HTTPRequest& request, std::size_t limit) const {
    HTTPSession session = this->session();
    session.maxBodyBytes = limit;
    HTTPDataReply reply;
    // Whatever standard exception the transport throws becomes unreachable here, so callers have
    // one error type to handle.
    try {
        reply = http_->data(request, session);
    } catch (const std::exception&) {
        throw TeamServiceError::unreachable();
    }
    // The body size is checked again after the session's own limit, so an oversized reply is never
    // parsed, whichever transport is in use. A status below 100 is no HTTP answer.
    if (reply.response.status < 100 || reply.body.size() > limit) throw TeamServiceError::unreachable();
    return reply;
}

// The callers also come here with a 2xx status when the body did not read as expected; the range
// test turns that into unreachable. Within 4xx, "error" must be a string, and a "problem" or
// "limit" of the wrong type spoils the whole refusal.
TeamServiceError TeamServiceClient::refusal(const std::string& body, int status) {
    if (status < 400 || status > 499) return TeamServiceError::unreachable();
    auto object = objectOf(body);
    if (!object) return TeamServiceError::unreachable();
    auto error = object->find("error");
    if (error == object->end() || !error->is_string()) return TeamServiceError::unreachable();
    if (!optionalOfType(*object, "problem", [](const json& v) { return v.is_string(); }) ||
        !optionalOfType(*object, "limit", [](const json& v) { return v.is_number_integer(); }))
        return TeamServiceError::unreachable();
    std::optional<std::string> problem;
    std::optional<int64_t> limit;
    if (auto p = object->find("problem"); p != object->end()) problem = p->get<std::string>();
    if (auto l = object->find("limit"); l != object->end()) limit = l->get<int64_t>();
    return TeamServiceError::refused(error->get<std::string>(), problem, limit);
}

std::optional<TeamTemplatesReply> TeamServiceClient::teamTemplates(const std::string& token, const std::string& device,
                                                                   const std::optional<std::string>& etag) {
    json body = {{"token", token}, {"device", device}};
    HTTPRequest request = this->request("licence/team-templates", slashesEscaped(JSONText::print(body)));
    if (etag) request.setHeader("If-None-Match", *etag);
    HTTPDataReply reply = send(request, packsLimit);
    int status = reply.response.status;
    // This has to precede the other tests: 304 is not in the success range and would otherwise end
    // in refusal as unreachable.
    if (status == 304) return std::nullopt;
    if (isSuccess(status)) {
        auto object = objectOf(reply.body);
        if (object) {
            const json& o = *object;
            auto packs = o.find("packs");
            // All types are settled before a value is taken, so the get calls below cannot throw
            // on a wrong type. Only "packs" is required; without "counts" the reply keeps its
            // default, false.
            bool reads = packs != o.end() && isStringArray(*packs) && optionalOfType(o, "admins", isStringArray) &&
                         optionalOfType(o, "company", [](const json& v) { return v.is_string(); }) &&
                         optionalOfType(o, "counts", [](const json& v) { return v.is_boolean(); });
            if (reads) {
                TeamTemplatesReply out;
                out.packs = strings(*packs);
                // Entries that are not valid addresses are dropped here without making the reply
                // unreadable.
                if (auto a = o.find("admins"); a != o.end()) out.admins = TeamTemplatesReply::addresses(strings(*a));
                if (auto c = o.find("company"); c != o.end()) out.company = c->get<std::string>();
                if (auto n = o.find("counts"); n != o.end()) out.counts = n->get<bool>();
                out.etag = reply.response.header("ETag");
                return out;
            }
        }
    }
    throw refusal(reply.body, status);
}

TemplateCountsAnswer TeamServiceClient::templateCounts(const std::string& token, const std::string& device,
                                                       const std::string& week,
                                                       const std::map<std::string, int64_t>& uses) {
    json body = {{"device", device}, {"token", token}, {"uses", uses}, {"week", week}};
    HTTPDataReply reply = send(request("licence/template-counts", JSONText::print(body)), countsLimit);
    if (isSuccess(reply.response.status)) {
        if (auto object = objectOf(reply.body)) {
            const json& o = *object;
            auto counted = o.find("counted");
            auto isBool = [](const json& v) { return v.is_boolean(); };
            if (counted != o.end() && counted->is_boolean() && optionalOfType(o, "already", isBool) &&
                optionalOfType(o, "settled", isBool)) {
                // "counted" decides first, then "settled". With both false or "settled" absent the
                // answer is already; the "already" key has its type checked, but its value is not
                // consulted.
                if (counted->get<bool>()) return TemplateCountsAnswer::counted;
                auto settled = o.find("settled");
                if (settled != o.end() && settled->get<bool>()) return TemplateCountsAnswer::settled;
                return TemplateCountsAnswer::already;
            }
        }
    }
    throw refusal(reply.body, reply.response.status);
}

std::string TeamServiceClient::sendTemplate(const std::string& token, const std::string& device,
                                            const std::string& templateJSON, const std::optional<std::string>& from) {
    // The text is parsed so that it goes into the body as a nested object and not as one quoted
    // string.
    json sent = JSONText::parse(templateJSON);  // a parse error goes to the caller; nothing is sent
    json body = {{"device", device}, {"template", sent}, {"token", token}};
    if (from) body["from"] = *from;
    HTTPDataReply reply = send(request("licence/send-template", JSONText::print(body)), sentLimit);
    if (isSuccess(reply.response.status)) {
        if (auto object = objectOf(reply.body)) {
            auto ok = object->find("sent");
            auto id = object->find("id");
            // The type of "sent" is tested before its value is read. A reply with "sent" false
            // returns no identifier and falls through to refusal, which makes it unreachable for a
            // 2xx status.
            if (ok != object->end() && ok->is_boolean() && id != object->end() && id->is_string() && ok->get<bool>())
                return id->get<std::string>();
        }
    }
    throw refusal(reply.body, reply.response.status);
}

}  // namespace moxel
