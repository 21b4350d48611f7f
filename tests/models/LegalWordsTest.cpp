/*
 * Pins the exact legal wording shown for model downloads and the documents its links open. The
 * agreement and the Gemma line embed links whose hosts, "notices" and "gemmaTerms", are among
 * those the last test resolves, so a renamed host has to change in both places.
 */
#include <gtest/gtest.h>

#include "Models/BuiltInModel.h"
#include "Models/LegalWords.h"

namespace moxel {
namespace {

// Sets just what the wording depends on: the licence decides whether there is a line, the name
// opens it, and the id picks between its two forms.
BuiltInModel legalRow(const std::string& id, const std::string& name, const std::string& license) {
    BuiltInModel model;
    model.id = id;
    model.name = name;
    model.license = license;
    return model;
}

TEST(LegalWords, AgreementLinksTheTermsPageAndTheNotices) {
    EXPECT_EQ(LegalWords::agreement(),
              "By continuing, you agree to the [Terms](https://ambermoxel.app/terms/) and to the "
              "[licences](ambermoxel-licences://notices) of the models you download.");
}

TEST(LegalWords, TermsLineOnlyForGemmaModelsAndTheFirstNotDownloaded) {
    const BuiltInModel writer = legalRow("quill-1b", "Quill", "Gemma Terms of Use");
    // Same licence as the writer, but the default tool's id selects the TranslateGemma sentence.
    const BuiltInModel translator = legalRow(BuiltInModel::defaultToolID, "Tork", "Gemma Terms of Use");
    const BuiltInModel apache = legalRow("plain-2b", "Plain", "Apache 2.0");
    const BuiltInModel almost = legalRow("near-1b", "Near", "Gemma terms of use");
    EXPECT_EQ(LegalWords::gemma(writer),
              "Quill is built on Gemma. Downloading it means you accept the "
              "[Gemma Terms of Use](ambermoxel-licences://gemmaTerms).");
    EXPECT_EQ(LegalWords::gemma(translator),
              "Tork is Google\u2019s TranslateGemma. Downloading it means you accept the "
              "[Gemma Terms of Use](ambermoxel-licences://gemmaTerms).");
    EXPECT_EQ(LegalWords::gemma(apache), std::nullopt);
    EXPECT_EQ(LegalWords::gemma(almost), std::nullopt);  // the licence text must match exactly

    // The Apache model comes first in the list yet is passed over, having no line. With nothing
    // installed the writer's line is chosen, with "quill-1b" installed the translator's, and with
    // both installed none.
    struct Case {
        std::set<std::string> installed;
        std::optional<std::string> line;
    } cases[] = {
        {{}, LegalWords::gemma(writer)},
        {{"quill-1b"}, LegalWords::gemma(translator)},
        {{"quill-1b", BuiltInModel::defaultToolID}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LegalWords::gemma({apache, writer, translator}, c.installed), c.line) << c.installed.size();
    EXPECT_EQ(LegalWords::gemma(std::vector<BuiltInModel>{}, {}), std::nullopt);
}

// Hosts are matched with their case: "gemmaterms" is not "gemmaTerms" and falls back to the
// notices, as an empty host does.
TEST(LegalWords, LicenceLinkHostsNameTheirDocumentAndAnythingElseTheNotices) {
    struct Case {
        const char* host;
        const char* document;
        const char* path;
    } cases[] = {{"notices", "notices", "THIRD-PARTY-NOTICES.md"},
                 {"gemmaTerms", "gemmaTerms", "Licenses/Gemma-Terms-of-Use.txt"},
                 {"gemmaPolicy", "gemmaPolicy", "Licenses/Gemma-Prohibited-Use-Policy.txt"},
                 {"apache", "apache", "Licenses/Apache-License-2.0.txt"},
                 {"gemmaterms", "notices", "THIRD-PARTY-NOTICES.md"},
                 {"", "notices", "THIRD-PARTY-NOTICES.md"}};
    for (const Case& c : cases) {
        const LegalWords::Document d = LegalWords::document(c.host);
        EXPECT_EQ(d.rawValue, c.document) << c.host;
        EXPECT_EQ(d.resourcePath, c.path) << c.host;
    }
}

}  // namespace
}  // namespace moxel
