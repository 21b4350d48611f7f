#pragma once
// The words of a fill of the user's details from their contact card (`CardFill`): the sentence
// the Your details page shows, the follow-up button it offers, and the short names of details.
#include <optional>
#include <string>
#include <vector>

#include "TemplateStore/CardFill.h"
#include "Settings/CoreSettingsTable.h"

namespace moxel::cardfill {

// The settings key of the chosen card file on the desktop.
inline constexpr const char* cardFileKey = CoreSettingKeys::contactCardFileKey;

// The follow-up a fill offers: take the card's values for these keys, or choose the card file
// (on the desktop the contact card is a vCard file the user picks).
struct Action {
    enum class Kind { useCard, openContactsSettings };
    Kind kind = Kind::useCard;
    std::vector<std::string> keys;  // useCard
    bool operator==(const Action&) const = default;
    std::string title() const;
};

// The sentence shown after the fill, lists written in the locale's style.
std::string message(const CardFill& fill, const std::string& locale = "en_GB");
std::optional<Action> action(const CardFill& fill);

// The detail's short name: "Email", "Booking link", "Linked in".
std::string name(const std::string& key);
// The names joined as the locale writes lists.
std::string list(const std::vector<std::string>& keys, bool lowercase, const std::string& locale);
// A value on one line, its lines joined by ", ", at most 40 characters.
std::string shortened(const std::string& value);

}  // namespace moxel::cardfill
