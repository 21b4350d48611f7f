#pragma once
// The user's own contact card on the desktop: a vCard file (version 3 or 4) the user picked,
// whose path the settings keep under "contactCardFile". The first card of the file is the
// user's. Access is on once a file is picked; asking for it asks the user to pick one. A file
// larger than 1 MB is refused before it is read. The login account stands in where the card is
// silent: its full name (the passwd entry's GECOS field) when the card has no name, its picture
// (~/.face) when the card has no photo. A photo is only ever read from the card itself (inline
// base64 or a data: address); an address elsewhere is never fetched. Blocking file reads; any
// thread.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/Preferences.h"
#include "TemplateStore/CardFill.h"

namespace moxel {

// The picked card file cannot be used; what() is the sentence for the user.
class VCardFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The login account the program runs as.
struct LoginAccount {
    std::optional<std::string> fullName;  // the first field of GECOS, trimmed, when not empty
    std::filesystem::path home;           // $HOME when set, else the passwd entry's folder

    // Read afresh on each call (getpwuid_r of the real user id).
    static LoginAccount current();
    // The full name in a GECOS field: its first comma-separated field, trimmed; a lone "&" in
    // it stands for the login name with its first letter capitalised.
    static std::optional<std::string> gecosName(const std::string& gecos, const std::string& login);
};

class VCardContactCards final : public ContactCards {
public:
    // Bytes of the largest card file read.
    static constexpr std::size_t fileLimit = 1'000'000;
    // Bytes of the largest account picture (~/.face) read.
    static constexpr std::size_t faceLimit = 4'000'000;

    // `pick` asks the user for a file (the details page sets it); none answers nothing.
    // `account` gives the login account (tests give their own).
    VCardContactCards(std::shared_ptr<Preferences> preferences,
                      std::function<std::optional<std::filesystem::path>()> pick = {},
                      std::function<LoginAccount()> account = LoginAccount::current);

    Access access() const override;
    bool requestAccess() override;
    // Also throws VCardFileError when the picked file is larger than fileLimit.
    std::optional<std::map<std::string, std::string>> myCard() override;
    // The card's photo, else the account's picture; nothing when neither gives one.
    std::optional<std::string> myPhoto() override;

    // The details of the first card of a vCard text (keys as ContactCards gives them).
    static std::optional<std::map<std::string, std::string>> read(const std::string& text);
    // The photo bytes of the first card of a vCard text: PHOTO as base64 (ENCODING=b or BASE64)
    // or as a data: address (base64 or percent-encoded). Nothing when the card has none, only
    // an outside address, or text that does not decode.
    static std::optional<std::string> photo(const std::string& text);
    // The text of a card file: nothing when it cannot be opened; throws VCardFileError ("The
    // contact card file is larger than 1 MB.") past fileLimit, before reading and when the file
    // grew while it was read, so at most fileLimit + 1 bytes are read.
    static std::optional<std::string> readFile(const std::filesystem::path& file);

private:
    std::shared_ptr<Preferences> preferences_;
    std::function<std::optional<std::filesystem::path>()> pick_;
    std::function<LoginAccount()> account_;
};

}  // namespace moxel
