#pragma once
// The user's own contact card on the desktop: a vCard file (version 3 or 4) the user picked,
// whose path the settings keep under "contactCardFile". The first card of the file is the
// user's. Access is on once a file is picked; asking for it asks the user to pick one. A file
// larger than 1 MB is refused before it is read. Blocking file reads; any thread.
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

class VCardContactCards final : public ContactCards {
public:
    // Bytes of the largest card file read.
    static constexpr std::size_t fileLimit = 1'000'000;

    // `pick` asks the user for a file (the details page sets it); none answers nothing.
    VCardContactCards(std::shared_ptr<Preferences> preferences,
                      std::function<std::optional<std::filesystem::path>()> pick = {});

    Access access() const override;
    bool requestAccess() override;
    // Also throws VCardFileError when the picked file is larger than fileLimit.
    std::optional<std::map<std::string, std::string>> myCard() override;

    // The details of the first card of a vCard text (keys as ContactCards gives them).
    static std::optional<std::map<std::string, std::string>> read(const std::string& text);
    // The text of a card file: nothing when it cannot be opened; throws VCardFileError ("The
    // contact card file is larger than 1 MB.") past fileLimit, before reading and when the file
    // grew while it was read, so at most fileLimit + 1 bytes are read.
    static std::optional<std::string> readFile(const std::filesystem::path& file);

private:
    std::shared_ptr<Preferences> preferences_;
    std::function<std::optional<std::filesystem::path>()> pick_;
};

}  // namespace moxel
