#pragma once
// The company's details that its administrator sets: detail key → text, with the version the
// company raises on each change and when they were saved. They fill "company." fields.
#include <map>
#include <optional>
#include <string>

#include "Fill/Calendar.h"

namespace moxel {

struct CompanyDetails {
    std::map<std::string, std::string> values;
    int64_t version = 0;
    std::optional<Date> saved;

    bool operator==(const CompanyDetails&) const = default;

    // The key's text trimmed of white space and line breaks; nothing when missing or empty.
    std::optional<std::string> value(const std::string& key) const;
    // "company." + key → trimmed text, for every entry with text.
    std::map<std::string, std::string> snippetValues() const;
    // No value has text once trimmed.
    bool isEmpty() const;
};

}  // namespace moxel
