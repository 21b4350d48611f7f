// Verifying the company's details token: envelope, claims, product, team, then the details.
#include "Fill/CompanyDetailsToken.h"

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Security/SignedToken.h"
#include "Text/TemplateText.h"

namespace moxel::CompanyDetailsToken {

namespace {

// The pointer leads into the object and is valid only while that object lives unchanged; null when
// the key is missing.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

// An unreadable time gives nothing and does not refuse the token.
std::optional<Date> savedDate(const std::string& text) {
    auto time = SignedToken::date(text);
    if (!time) return std::nullopt;
    return dateFromSeconds(time->time_since_epoch().count());
}

}  // namespace

CompanyDetails verify(std::string_view token, const P256PublicKey& key, const std::string& lid) {
    SignedToken::Bytes payload;
    // The signature is settled before any claim is parsed. Failures other than a bad signature are
    // reported as malformed.
    try {
        payload = SignedToken::signedPayload(token, prefix, key, limit);
    } catch (const SignedToken::Failure& failure) {
        throw failure.kind() == SignedToken::Failure::Kind::badSignature ? Failure::badSignature : Failure::malformed;
    }
    nlohmann::json claims = JSONText::parseOrDiscarded(payload);
    if (claims.is_discarded() || !claims.is_object()) throw Failure::malformed;
    const auto* aud = member(claims, "aud");
    const auto* team = member(claims, "lid");
    const auto* version = member(claims, "v");
    const auto* saved = member(claims, "saved");
    const auto* body = member(claims, "body");
    const auto* kid = member(claims, "kid");
    // All six claims must have the right type before one is used, so the get_ref calls below
    // cannot meet a wrong type.
    if (!aud || !aud->is_string() || !team || !team->is_string() || !version || !version->is_number_integer() ||
        !saved || !saved->is_string() || !body || !body->is_string() || !kid || !kid->is_string()) {
        throw Failure::malformed;
    }
    // The product comes first: a token wrong in both claims reports otherProduct.
    if (aud->get_ref<const std::string&>() != audience) throw Failure::otherProduct;
    if (team->get_ref<const std::string&>() != lid) throw Failure::otherTeam;

    CompanyDetails details;
    // The body is JSON inside a string, so it is parsed separately. A blank body is allowed and
    // gives no values.
    std::string text = templatetext::trimWhiteSpaceAndLineBreaks(body->get_ref<const std::string&>());
    if (!text.empty()) {
        nlohmann::json values = JSONText::parseOrDiscarded(text);
        if (values.is_discarded() || !values.is_object()) throw Failure::malformed;
        for (const auto& [name, value] : values.items()) {
            // One non-string value refuses the whole token, even under a name the next test would
            // skip; an unfit name alone is just left out.
            if (!value.is_string()) throw Failure::malformed;
            if (templatetext::matches(templatetext::Pattern::ownKey, name)) {
                details.values[name] = value.get<std::string>();
            }
        }
    }
    // A number above INT64_MAX would not fit the int64_t below; INT64_MAX itself passes.
    if (version->is_number_unsigned() && version->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        throw Failure::malformed;
    }
    details.version = version->get<int64_t>();
    details.saved = savedDate(saved->get_ref<const std::string&>());
    return details;
}

}  // namespace moxel::CompanyDetailsToken
