#pragma once
// The own templates as the desktop's text replacements (shortcut and phrase): which templates
// can become a fixed phrase (the rest left out with a reason), each phrase rendered with the
// user's and the company's details, compared with the replacements the system already has, the
// property-list file the user imports, and the advice shown with the export. Pure; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Fill/CompanyDetails.h"
#include "Templates/MeProfile.h"
#include "Templates/MomentSource.h"
#include "Templates/Template.h"

namespace moxel::TextReplacements {

struct Entry {
    std::string shortcut;
    std::string phrase;
    bool operator==(const Entry&) const = default;
};

// Why a template is left out.
struct Reason {
    enum class Case { reads, missing, checks, picks, blanks, nothing };
    Case kind = Case::nothing;
    std::string field;  // reads, missing, checks, picks
    bool operator==(const Reason&) const = default;
    bool operator<(const Reason& other) const {
        return std::tie(kind, field) < std::tie(other.kind, other.field);
    }
    // The verb phrase for a number of templates, singular for one ("needs your phone in Your details").
    std::string words(int64_t count) const;
};

struct Left {
    std::string trigger;
    Reason reason;
    bool operator==(const Left&) const = default;
};

struct LeftGroup {
    int64_t count = 0;
    std::string words;
    std::vector<std::string> triggers;
    bool operator==(const LeftGroup&) const = default;
};

struct Export {
    std::vector<Entry> entries;
    std::vector<Left> left;
    std::vector<std::string> already;
    std::vector<std::string> clashes;
    std::vector<std::string> details;
    std::vector<std::string> cursor;
    std::vector<std::string> wordings;
    bool operator==(const Export&) const = default;
    // The left-out templates grouped by the words of their reason, in order of appearance.
    std::vector<LeftGroup> leftOut() const;
};

inline const char* const fileName = "Amber Moxel Text Replacements.plist";

Export exported(const std::vector<Template>& templates, const std::string& prefix, const MeProfile& me,
                const std::optional<CompanyDetails>& company, const std::map<std::string, std::string>& existing,
                const std::string& language, const std::optional<std::string>& region,
                const std::optional<std::string>& textLanguage, const SnippetMoment& moment = MomentSource::now());
// The XML property list of the entries; throws std::runtime_error when a phrase or shortcut holds
// a character no property list may hold.
std::string propertyList(const std::vector<Entry>& entries);
std::vector<std::string> notes(const Export& result, const std::string& prefix);

std::optional<Reason> reason(const std::string& plain, const std::map<std::string, std::string>& values,
                             const SnippetMoment& moment);
std::string label(const std::string& name);
std::string names(const std::vector<std::string>& triggers, const std::string& prefix, std::optional<std::size_t> limit);
std::optional<std::string> typedIn(const std::vector<std::string>& names);

}  // namespace moxel::TextReplacements
