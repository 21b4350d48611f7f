#pragma once
// The showing, named elements of a process as the accessibility bus tells them, read by a script
// that prints one JSON object a line with the role name, name, description, whether enabled,
// focused and selected, and the screen rectangle; given "--text", also the text of text elements
// and what stands below a button (tests/firstrun/desktop/atspi_find.py).
#include <sys/types.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ScreenProbe.h"

namespace moxel::test {

struct ShownElement {
    std::string role, name, description, text;
    // Of a button, with "--text": every element below it, "role name".
    std::vector<std::string> inner;
    bool enabled = false;
    bool focused = false;
    bool selected = false;
    ScreenRect rect;
    int x() const { return rect.x + rect.width / 2; }
    int y() const { return rect.y + rect.height / 2; }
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
        e.selected = j.value("selected", false);
        e.text = j.value("text", std::string());
        if (auto inner = j.find("inner"); inner != j.end() && inner->is_array())
            for (const auto& item : *inner)
                if (item.is_string()) e.inner.push_back(item.get<std::string>());
        if (auto r = j.find("rect"); r != j.end() && r->is_array() && r->size() == 4)
            e.rect = {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
        out.push_back(std::move(e));
    }
    return out;
}

// Those of them with a place on screen.
inline std::vector<ShownElement> placedElements(const std::string& script, pid_t pid) {
    auto out = shownElements(script, pid);
    std::erase_if(out, [](const ShownElement& e) { return e.rect.width <= 0; });
    return out;
}

}  // namespace moxel::test
