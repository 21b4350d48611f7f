#include "Permissions/PermissionPrivacyNote.h"

namespace moxel::PermissionPrivacyNote {

std::string text(const std::optional<std::string>& recipient) {
    std::string out =
        "Amber Moxel looks only at the window you’re typing in, never at password fields or your other windows. "
        "With screen reading it sees the line you’re typing, to match its font and position, and in apps that "
        "draw their own text it finds the cursor in that window. With “Use the text around the field as context” "
        "on, it also reads nearby text. Everything is used on the spot, in memory: nothing is saved or recorded";
    if (recipient)
        out += ", and what is seen on screen never leaves this computer. Text near your cursor goes to " + *recipient +
               " only from the apps you allow.";
    else
        out += ", and nothing leaves this computer.";
    return out;
}

}  // namespace moxel::PermissionPrivacyNote
