#pragma once
// The user's own contact card, and what filling their details from it did. On the desktop the
// card is a vCard file the user picked (Linux/VCardContactCards).
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace moxel {

class ContactCardError : public std::runtime_error {
public:
    ContactCardError() : std::runtime_error("access to the contact card is off") {}
};

class ContactCards {
public:
    enum class Access { notDetermined, denied, restricted, authorized, limited };
    virtual ~ContactCards() = default;
    virtual Access access() const = 0;
    // Asks the user; answers whether access was granted.
    virtual bool requestAccess() = 0;
    // Detail key ("name", "first", "email", "phone", "company", "role", "address", "website") →
    // text; nothing when no card is the user's. Throws ContactCardError without access, and
    // another std::exception whose what() is the sentence when the card cannot be used.
    virtual std::optional<std::map<std::string, std::string>> myCard() = 0;
    // The picture of the user's own card as image file bytes (JPEG, PNG, ...), not yet checked to
    // be an image; nothing when there is none. Never asks for access. May block on file reads.
    virtual std::optional<std::string> myPhoto() = 0;
};

class Preferences;
// The desktop's contact cards: a vCard file the user picks, remembered in `preferences`.
std::shared_ptr<ContactCards> makeContactCards(std::shared_ptr<Preferences> preferences);

struct CardFill {
    // `unreadable`: the card could be looked for but not used (a card file that is too large,
    // say); `problem` holds why, as a sentence.
    enum class Kind { filled, replaced, accessOff, noMyCard, notSaved, unreadable };
    struct Difference {
        std::string key;
        std::string yours;
        std::string card;
        bool operator==(const Difference&) const = default;
    };

    Kind kind = Kind::filled;
    std::vector<std::string> added;       // filled
    std::vector<Difference> differs;      // filled
    std::vector<std::string> replaced;    // replaced
    std::string problem;                  // unreadable

    bool operator==(const CardFill&) const = default;

    // A detail value for comparison: case and diacritics folded, split at white space and
    // commas, empty pieces dropped, joined by single spaces.
    static std::string fold(const std::string& value);
};

}  // namespace moxel
