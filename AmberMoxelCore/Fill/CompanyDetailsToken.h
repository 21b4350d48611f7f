#pragma once
// The company's details as its team service sends them: a signed token "amc1.<claims>.<sig>"
// (Security/SignedToken: base64url parts, a P-256 signature over the first two). Verification
// checks the envelope, the claims, the product and the team, then reads the details. Making
// tokens is for tests and tools only and is not part of the program. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fill/CompanyDetails.h"

namespace moxel {

class P256PublicKey;

namespace CompanyDetailsToken {

inline constexpr const char* prefix = "amc1";
inline constexpr const char* audience = "ambermoxel";
inline constexpr std::size_t limit = 64000;

// Why a token was refused; callers treat every failure as no company details.
enum class Failure { malformed, badSignature, otherProduct, otherTeam };

// The details the token carries. Throws Failure.
CompanyDetails verify(std::string_view token, const P256PublicKey& key, const std::string& lid);

}  // namespace CompanyDetailsToken

}  // namespace moxel
