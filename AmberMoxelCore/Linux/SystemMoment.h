#pragma once
// The desktop's moment: the system clock, a Gregorian calendar in the zone of TZ (else the
// system's zone), and the locale of LC_ALL, LC_TIME or LANG (the first that is set; "C" and
// "POSIX" read as en_US).
#include <map>
#include <string>

#include "Templates/MomentSource.h"

namespace moxel {

class SystemMoment final : public MomentSource {
public:
    // `environment` replaces the process environment (tests); empty reads the real one.
    explicit SystemMoment(std::map<std::string, std::string> environment = {});
    SnippetMoment current() const override;

    // The ICU locale identifier of a POSIX locale value ("en_GB.UTF-8" → "en_GB").
    static std::string localeFrom(const std::string& posix);

private:
    std::string locale_;
    std::string zone_;
};

}  // namespace moxel
