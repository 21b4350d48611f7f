#pragma once
// What the extension store reads of the company policy in force on this computer (delivered with
// a company's membership): whether extensions by other people are allowed, and which of them may
// still be installed from a file.
#include <optional>
#include <string>
#include <vector>

namespace moxel {

struct CompanyPolicy {
    bool communityExtensions = true;
    std::optional<std::vector<std::string>> allowedExtensions;  // ids compared in lower case
    bool operator==(const CompanyPolicy&) const = default;
};

}  // namespace moxel
