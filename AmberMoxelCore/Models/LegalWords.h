#pragma once
// The sentences of the small legal lines: the first-run wizard's agreement line and the terms
// line of a built-in model that comes under the Gemma Terms of Use. Both are Markdown; links of
// the scheme "ambermoxel-licences" name a licence document by its host ("notices", "gemmaTerms",
// "gemmaPolicy", "apache"). Pure.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Models/BuiltInModel.h"

namespace moxel {

class LegalWords {
public:
    LegalWords() = delete;

    // The terms page of the product's website.
    static constexpr const char* terms = "https://ambermoxel.app/terms/";
    static constexpr const char* licenceScheme = "ambermoxel-licences";

    // "By continuing, you agree to the [Terms](…) and to the [licences](…) of the models you download."
    static const std::string& agreement();
    // The model's terms line, or nothing unless its licence is exactly "Gemma Terms of Use".
    static std::optional<std::string> gemma(const BuiltInModel& model);
    // The terms line of the first model of `among` that is not installed and has one.
    static std::optional<std::string> gemma(const std::vector<BuiltInModel>& among, const std::set<std::string>& installed);

    // A licence document of the notices: its raw value and the file below the resources folder.
    struct Document {
        std::string rawValue;
        std::string resourcePath;
    };
    // The document a licence link's host names; the notices for no host or an unknown one.
    static Document document(const std::string& host);
};

}  // namespace moxel
