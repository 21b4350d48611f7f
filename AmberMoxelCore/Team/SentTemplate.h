#pragma once
// Sending one template to the company's admins, besides the request: the JSON they receive
// (the template without "id" and "updated", keys sorted, "/" not escaped), the size limit, the
// sender's name, and the sentence and retry choice for each failure. Static; any thread.
#include <cstddef>
#include <optional>
#include <string>

#include "Team/TeamService.h"
#include "Templates/MeProfile.h"
#include "Templates/Template.h"

namespace moxel {

class SentTemplate {
public:
    SentTemplate() = delete;

    static constexpr std::size_t limit = 32768;
    static constexpr std::size_t nameLimit = 60;

    // Throws when the template cannot be written as a JSON object.
    static std::string json(const Template& sent);
    // The user's first name, cleaned of control characters and extra spaces and cut to 60
    // Unicode scalars at a whole character; nothing when none is left.
    static std::optional<std::string> sender(const MeProfile& me);
    // The sentence shown when sending failed; `company` is the organisation's name.
    static std::string problem(const TeamServiceError& error, const std::string& company);
    // Whether trying again may help.
    static bool retries(const TeamServiceError& error);
    // The sentence shown in place of sending a template of `bytes` bytes of JSON.
    static std::string tooLong(std::size_t bytes);
};

}  // namespace moxel
