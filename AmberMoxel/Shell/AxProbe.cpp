#include "Shell/AxProbe.h"

#include "Permissions/A11yBus.h"
#include "Shell/CommandLine.h"

namespace moxel::AxProbe {

bool trusted() {
    constexpr int timeoutMs = 1000;
    return A11yBus::address(timeoutMs).has_value() && A11yBus::switchedOn(timeoutMs);
}

std::optional<int> answer(const std::vector<std::string>& arguments, const std::function<bool()>& isTrusted,
                          std::ostream& out) {
    if (!CommandLine::has(arguments, CommandLine::axProbe)) return std::nullopt;
    bool yes = isTrusted && isTrusted();
    out << (yes ? "trusted" : "not trusted") << '\n';
    out.flush();
    return yes ? 0 : 1;
}

}  // namespace moxel::AxProbe
