#pragma once
// Which company set up this computer: the membership an administrator fixes in the managed
// settings file (/etc/xdg/ambermoxel/managed.json), under "companyMembership", as a table
//   {"lid": "…", "org": "…", "policy": {"personalTemplates": false, …}}
// Only a forced (managed) entry counts, so a user's own settings file cannot make a computer a
// company's. The managed file is read when the program starts, and again whenever it changes while
// a CompanyMembershipWatch follows it. Any thread.
#include <optional>

#include "Platform/Preferences.h"
#include "TemplateStore/TeamLink.h"

namespace moxel {

class CompanyMembershipSource {
public:
    CompanyMembershipSource() = delete;
    // The membership in force: a forced table with a non-empty "lid"; nothing otherwise.
    // "org" and "policy" are optional. A policy's missing fields keep the open policy's values;
    // a field that is there but does not read takes its most restricted value (a switch off, the
    // team winning clashes, no Ollama, only the allow-list's identifiers that read), and a policy
    // that is not a table turns every switch off (no allow-list). Each such value is logged as an error.
    static std::optional<CompanyMembership> read(const Preferences& preferences);
    // The membership when it names an organisation (what the company chip and the company
    // section show); nothing otherwise.
    static std::optional<CompanyMembership> company(const Preferences& preferences);
};

}  // namespace moxel
