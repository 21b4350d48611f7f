#pragma once
// Sharing one template: the words of the share popover (who can add it, the reach sentence, the
// status line under the send control, the synced-folder line), the text a copy puts on the
// clipboard (the template as it would be typed, each blank as it starts), whether it is too long
// to send, and the send's states. Static; main thread or any.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Team/CompanyPolicy.h"
#include "Templates/MeProfile.h"
#include "Templates/Snippet.h"
#include "Templates/Template.h"

namespace moxel::SharePopover {

// Where sending to the admins stands.
struct Sending {
    enum class Kind { ready, sending, sent, failed };
    Kind kind = Kind::ready;
    std::string sentence;  // failed: what to show
    bool retry = false;    // failed: sending again may help
    bool operator==(const Sending&) const = default;
    static Sending failed(std::string sentence, bool retry) { return {Kind::failed, std::move(sentence), retry}; }
};

inline constexpr const char* howTeamsWork = "https://ambermoxel.app/teams/#share";

// "A can.", "A and B can.", "A, B and C can.", "A, B and 2 others can."; "" for none.
std::string who(const std::vector<std::string>& admins);
// "An admin adds it to a team pack, and it reaches every computer at O." and the admins.
std::string reach(const std::string& company, const std::vector<std::string>& admins);

struct Said {
    std::string words;
    bool warning = false;
    bool operator==(const Said&) const = default;
};
// The line under the send control for the state and the sender's name.
Said said(const Sending& sending, const std::optional<std::string>& from);

// The byte count of the template as sent when it is over the limit; nothing when it fits or
// cannot be written.
std::optional<std::size_t> tooLong(const Template& t);

// The template's text as it would be typed: blanks as they start (dates written out), fields
// with the user's and company's values, else their day or reading label; marks dropped.
std::string text(const Template& t, const MeProfile& me, const std::optional<CompanyDetails>& company,
                 const Snippet::Moment& now);

// The synced folder may be used: the membership's policy allows it, or there is none.
bool syncAllowed(const std::optional<CompanyMembership>& membership);
// The switch can be turned: the templates are in the synced folder, or it is allowed (turning it
// on asks for a folder when none is chosen).
bool syncSwitchable(bool inFolder, bool allowed);
// A chosen synced folder that is the program's storage folder or lies inside it (links followed).
bool insideStorage(const std::filesystem::path& folder, const std::filesystem::path& storage);
inline constexpr const char* ownFolderRefused = "Choose a folder outside Amber Moxel\u2019s own storage folder.";
// The line under "Your other computers".
std::string syncLine(bool inFolder, bool allowed, bool folderAvailable, const std::optional<std::string>& org);

// The error message when a send fails after the popover closed.
std::string unsentMessage(const std::string& prefix, const std::string& trigger, const std::string& company,
                          const std::string& sentence);

}  // namespace moxel::SharePopover
