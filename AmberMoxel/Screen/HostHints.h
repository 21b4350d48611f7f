#pragma once
// What is known of the typefaces a host application draws in.
#include <optional>
#include <vector>

#include <QFont>

namespace moxel {

struct HostHints {
    std::optional<QFont> known;  // the face the host is known to draw this field in
    bool settled = false;        // the knowledge is firm
    std::vector<QFont> faces;    // faces the host ships, loads or was seen to use

    static HostHints none() { return {}; }
};

}  // namespace moxel
