/*
 * Builds the Markdown legal lines and maps the host of a licence link back to its document. The
 * links written here use hosts that document knows, so a renamed host must change in both places.
 */
#include "Models/LegalWords.h"

namespace moxel {

namespace {

std::string licenceLink(const char* document) { return std::string(LegalWords::licenceScheme) + "://" + document; }

}  // namespace

const std::string& LegalWords::agreement() {
    static const std::string line = std::string("By continuing, you agree to the [Terms](") + terms +
                                    ") and to the [licences](" + licenceLink("notices") +
                                    ") of the models you download.";
    return line;
}

std::optional<std::string> LegalWords::gemma(const BuiltInModel& model) {
    if (model.license != "Gemma Terms of Use") return std::nullopt;
    // The default tool model, recognised by its id, gets wording of its own; other models under
    // these terms share the second.
    const char* kind = model.id == BuiltInModel::defaultToolID ? " is Google\u2019s TranslateGemma" : " is built on Gemma";
    return model.name + kind + ". Downloading it means you accept the [Gemma Terms of Use](" +
           licenceLink("gemmaTerms") + ").";
}

std::optional<std::string> LegalWords::gemma(const std::vector<BuiltInModel>& among,
                                             const std::set<std::string>& installed) {
    for (const BuiltInModel& model : among) {
        // Models without a terms line are passed over too, so the result is nothing only when no
        // uninstalled model has one.
        if (installed.count(model.id)) continue;
        if (auto line = gemma(model)) return line;
    }
    return std::nullopt;
}

LegalWords::Document LegalWords::document(const std::string& host) {
    // The notices must stay first, because an unknown or empty host falls back to the first entry.
    static const Document documents[] = {{"notices", "THIRD-PARTY-NOTICES.md"},
                                         {"gemmaTerms", "Licenses/Gemma-Terms-of-Use.txt"},
                                         {"gemmaPolicy", "Licenses/Gemma-Prohibited-Use-Policy.txt"},
                                         {"apache", "Licenses/Apache-License-2.0.txt"}};
    for (const Document& d : documents)
        if (d.rawValue == host) return d;
    return documents[0];
}

}  // namespace moxel
