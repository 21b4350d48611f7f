#pragma once
// Team pack tokens: "amt1.<claims>.<signature>", the claims a JSON object in base64url without
// padding, the signature raw P-256 ECDSA (r ‖ s) over SHA-256 of the first two parts. The claims
// carry the whole pack file ("body"), the team ("lid"), the pack's identifier, version and when
// the admins saved it. Checking needs the company's verification key and this computer's team.
// Static functions; any thread.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Fill/Calendar.h"
#include "Security/SignedToken.h"
#include "Team/TeamService.h"

namespace moxel {

class TeamPackToken {
public:
    TeamPackToken() = delete;

    static constexpr const char* prefix = "amt1";
    static constexpr std::size_t limit = 1000000;
    static constexpr const char* audience = "ambermoxel";

    class Failure : public std::exception {
    public:
        enum class Kind {
            malformed,     // the token or its claims do not read, or the audience is another's
            badSignature,  // the signature does not read or does not verify
            otherTeam,     // the token names another team
            notATeamPack,  // the body is no valid pack, or its identifier is not "pack" or not "team."
        };
        explicit Failure(Kind kind) : kind_(kind) {}
        Kind kind() const { return kind_; }
        const char* what() const noexcept override;

    private:
        Kind kind_;
    };

    // The pack, its version and saved date. Throws Failure; the first failing check decides.
    static VerifiedTeamPack verify(std::string_view token, const P256PublicKey& key, const std::string& lid);
    // A pack identifier of a team pack begins with "team.".
    static bool isTeamID(const std::string& id) { return id.rfind("team.", 0) == 0; }
};

}  // namespace moxel
