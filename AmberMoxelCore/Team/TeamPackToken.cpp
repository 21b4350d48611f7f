/*
 * Turns a signed token into a VerifiedTeamPack, or throws a Failure whose kind is set by the first
 * check that fails. The signature step comes first, and the claims are parsed from the payload it
 * hands back. The claims' types, the audience and the team follow, and the pack body is decoded
 * last, so a token for another team never reaches the pack decoder.
 */
#include "Team/TeamPackToken.h"

#include "Platform/JSONText.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace moxel {

const char* TeamPackToken::Failure::what() const noexcept {
    switch (kind_) {
    case Kind::malformed: return "The team pack token doesn't read.";
    case Kind::badSignature: return "The team pack token isn't signed by the company.";
    case Kind::otherTeam: return "The team pack token belongs to another team.";
    case Kind::notATeamPack: return "The team pack token holds no team pack.";
    }
    return "The team pack token was refused.";
}

VerifiedTeamPack TeamPackToken::verify(std::string_view token, const P256PublicKey& key, const std::string& lid) {
    using Kind = Failure::Kind;
    SignedToken::Bytes payload;
    try {
        payload = SignedToken::signedPayload(token, prefix, key, limit);
    } catch (const SignedToken::Failure& failure) {
        throw Failure(failure.kind() == SignedToken::Failure::Kind::badSignature ? Kind::badSignature : Kind::malformed);
    }
    nlohmann::json claims = JSONText::parseOrDiscarded(payload);
    if (!claims.is_object()) throw Failure(Kind::malformed);
    // A claim that is absent or not a string ends the check as malformed. This holds for "kid"
    // too, although its value is not used.
    auto text = [&](const char* name) -> std::string {
        auto it = claims.find(name);
        if (it == claims.end() || !it->is_string()) throw Failure(Kind::malformed);
        return it->get<std::string>();
    };
    const std::string aud = text("aud");
    const std::string tokenLid = text("lid");
    const std::string packID = text("pack");
    const std::string saved = text("saved");
    const std::string body = text("body");
    (void)text("kid");
    auto v = claims.find("v");
    if (v == claims.end() || !v->is_number_integer()) throw Failure(Kind::malformed);
    // The parser keeps non-negative numbers as unsigned, so 9223372036854775808 passes the integer
    // test but would come out negative as int64_t.
    if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)) throw Failure(Kind::malformed);
    if (aud != audience) throw Failure(Kind::malformed);
    if (tokenLid != lid) throw Failure(Kind::otherTeam);
    VerifiedTeamPack out;
    try {
        out.pack = TemplatePack::decode(body);
    } catch (const std::exception&) {
        throw Failure(Kind::notATeamPack);
    }
    if (out.pack.id != packID || !isTeamID(out.pack.id)) throw Failure(Kind::notATeamPack);
    out.version = v->get<int64_t>();
    // A "saved" text that does not read as a date leaves the field empty; the pack is still
    // accepted.
    if (auto when = SignedToken::date(saved)) {
        out.saved = std::chrono::time_point_cast<Date::duration>(
            std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double, std::milli>>(
                when->time_since_epoch()));
    }
    return out;
}

}  // namespace moxel
