#pragma once
// Test support for the team service's signed tokens: signing with a P-256 private key (PEM),
// as the company's service would, and the team pack token exactly as the service's reference
// signer writes it (saved "2026-10-14T09:00:00.000Z", key id "test"). Never part of the program.
#include <cstdint>
#include <string>
#include <string_view>

#include "Templates/TemplatePack.h"

namespace moxel::test {

// base64url without padding.
std::string base64url(std::string_view bytes);
// The raw r ‖ s ECDSA P-256 signature (64 bytes) over SHA-256 of `message`.
std::string signRaw(std::string_view message, const std::string& privatePEM);
// "<prefix>.<base64url claims>.<base64url signature>".
std::string signToken(const std::string& prefix, const std::string& claims, const std::string& privatePEM);

class TeamPackSigning {
public:
    TeamPackSigning() = delete;
    static std::string sign(const TemplatePack& pack, const std::string& lid, int64_t version,
                            const std::string& privatePEM);
};

}  // namespace moxel::test
