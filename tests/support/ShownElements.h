#pragma once
// The showing, named elements of a process as the accessibility bus tells them, read by a script
// that prints one JSON object a line with the role name, name, description, whether enabled and
// focused, and the screen rectangle (tests/firstrun/desktop/atspi_find.py).
#include <sys/types.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ScreenProbe.h"

namespace moxel::test {

struct ShownElement {
    std::string role, name, description;
    bool enabled = false;
    bool focused = false;
    ScreenRect rect;
};

inline std::vector<ShownElement> shownElements(const std::string& script, pid_t pid) {
    std::vector<ShownElement> out;
    FILE* pipe = ::popen((script + " " + std::to_string(pid) + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        ShownElement e;
        e.role = j.value("role", std::string());
        e.name = j.value("name", std::string());
        e.description = j.value("description", std::string());
        e.enabled = j.value("enabled", false);
        e.focused = j.value("focused", false);
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            e.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace moxel::test
