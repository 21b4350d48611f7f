#pragma once
// The user's own contact card on the desktop: a vCard file (version 3 or 4) the user picked,
// whose path the settings keep under "contactCardFile". The first card of the file is the
// user's. Access is on once a file is picked; asking for it asks the user to pick one.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Preferences.h"
#include "TemplateStore/CardFill.h"

namespace moxel {

class VCardContactCards final : public ContactCards {
public:
    // `pick` asks the user for a file (the details page sets it); none answers nothing.
    VCardContactCards(std::shared_ptr<Preferences> preferences,
                      std::function<std::optional<std::filesystem::path>()> pick = {});

    Access access() const override;
    bool requestAccess() override;
    std::optional<std::map<std::string, std::string>> myCard() override;

    // The details of the first card of a vCard text (keys as ContactCards gives them).
    static std::optional<std::map<std::string, std::string>> read(const std::string& text);

private:
    std::shared_ptr<Preferences> preferences_;
    std::function<std::optional<std::filesystem::path>()> pick_;
};

}  // namespace moxel
