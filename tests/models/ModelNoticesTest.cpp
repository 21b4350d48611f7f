/*
 * Checks the licence notices shown for the built-in models: which models have one, and how its
 * text is put together. The tests take rows of the catalogue by position and pass them to
 * ModelNotices::text, which gives nothing for a model without a notice. Long texts are checked in
 * pieces, leaving out some names and addresses between them. The last test moves a model to a
 * newer build and expects the notice to follow.
 */
#include <gtest/gtest.h>

#include "Models/BuiltInModel.h"
#include "Models/ModelNotices.h"

namespace moxel {
namespace {

// Positions matter to these tests: row 0 has to be Quenta and row 4 Tork, so reordering the
// catalogue breaks them. An index past the end throws.
const BuiltInModel& noticesRow(size_t index) { return BuiltInModel::catalog().at(index); }

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(ModelNotices, OnlyTheTwoGemmaBasedModelsHaveANotice) {
    EXPECT_TRUE(ModelNotices::text(noticesRow(0)).has_value());
    EXPECT_TRUE(ModelNotices::text(noticesRow(4)).has_value());
    for (size_t i : {1u, 2u, 3u}) EXPECT_EQ(ModelNotices::text(noticesRow(i)), std::nullopt) << noticesRow(i).id;
    for (const BuiltInModel& old : BuiltInModel::retired()) EXPECT_EQ(ModelNotices::text(old), std::nullopt);

    // Only the id is changed, while the other fields remain those of a model that has a notice. A
    // capital or a trailing blank is enough to lose it, so the id is matched exactly.
    for (const char* id : {"Quenta-1b-q4", "quenta-1b-q4 ", "QUENTA-1B-Q4", "translategemma-4b-Q4", ""}) {
        BuiltInModel model = noticesRow(0);
        model.id = id;
        EXPECT_EQ(ModelNotices::text(model), std::nullopt) << id;
    }
}

TEST(ModelNotices, GemmaSentence) {
    const std::string prefix = "Gemma is provided under and subject to the Gemma Terms of Use found at ";
    const std::string& gemma = ModelNotices::gemma();
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix. It is an ASSERT because the substr below throws when the text is shorter than
    // the prefix.
    ASSERT_EQ(gemma.rfind(prefix, 0), 0u);
    std::string address = gemma.substr(prefix.size());
    EXPECT_EQ(address.find("://"), std::string::npos);
    // The tail is 12 characters long, and the sentence ends with it, without a full stop.
    EXPECT_EQ(address.substr(address.size() - 12), "/gemma/terms");
}

TEST(ModelNotices, QuentaNotice) {
    std::string text = *ModelNotices::text(noticesRow(0));
    std::string head = "Quenta (quenta-1b-Q4_K_M.gguf, SHA-256 " + noticesRow(0).sha256 + ")\n\n";
    ASSERT_EQ(text.rfind(head, 0), 0u);
    // The position found equals the length of the heading, so this sentence follows it with
    // nothing in between.
    EXPECT_EQ(text.find("Quenta is a modified version of Google's Gemma 3 1B instruction-tuned model "
                        "(unsloth/gemma-3-1b-it, revision "),
              head.size());
    EXPECT_TRUE(contains(text, ", Unsloth's copy of google/gemma-3-1b-it).\n" + ModelNotices::gemma() +
                                   "\nQuenta is subject to the use restrictions in Section 3.2 of the Gemma Terms of "
                                   "Use: it must not be used for the restricted uses in the Gemma Prohibited Use "
                                   "Policy (https://"));
    EXPECT_TRUE(contains(text, "/gemma/prohibited_use_policy), or in violation of applicable laws and regulations.\n"));
    EXPECT_TRUE(contains(text, " modified the model: it fine-tuned it with LoRA for autocomplete and writing tasks, "
                               "merged the fine-tuning into the weights, and converted and quantised them to GGUF "
                               "(Q4_K_M) with llama.cpp (MIT).\n\nThe fine-tuned weights belong to "));
    EXPECT_TRUE(contains(text, ", which licenses them only for use within Amber Moxel.\nAmber Moxel carries a copy of "
                               "the Gemma Terms of Use and of the Prohibited Use Policy: About Amber Moxel, then "
                               "Licences. Amber Moxel's terms: https://"));
    EXPECT_EQ(text.substr(text.size() - 15), "/terms/#models\n");

    // The revision of the base model is 40 hexadecimal digits.
    size_t at = text.find("revision ") + 9;
    std::string revision = text.substr(at, 40);
    EXPECT_EQ(revision.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(text.at(at + 40), ',');
}

TEST(ModelNotices, TranslationNotice) {
    const BuiltInModel& tork = noticesRow(4);
    std::string text = *ModelNotices::text(tork);
    std::string head = "Tork (translategemma-4b-it.Q4_K_M.gguf, SHA-256 " + tork.sha256 + ")\n\n";
    ASSERT_EQ(text.rfind(head, 0), 0u);
    // The part before the slash: "owner/name" gives "owner".
    std::string owner = tork.repository.substr(0, tork.repository.find('/'));
    EXPECT_TRUE(contains(text, "This file is an unmodified copy, distributed by "));
    EXPECT_TRUE(contains(text, " with Amber Moxel, of " + owner + "'s quantised GGUF of Google's TranslateGemma 4B (" +
                                   tork.repository + ", revision "));
    EXPECT_TRUE(contains(text, "; https://huggingface.co/" + tork.repository + ").\n" + ModelNotices::gemma() +
                                   "\nTranslateGemma is subject to the use restrictions"));
    // The closing paragraph comes straight after the restrictions. Quenta's notice has its account
    // of the modifications in between, which an unmodified copy does not need.
    EXPECT_TRUE(contains(text, "and regulations.\n\nAmber Moxel carries a copy of the Gemma Terms of Use"));
    EXPECT_EQ(text.back(), '\n');
}

TEST(ModelNotices, ANewerBuildNamesItsOwnFileAndDigest) {
    ModelBuild newer = noticesRow(0).build();
    newer.file = "quenta-1b-Q4_K_M-v2.gguf";
    newer.sha256 = std::string(64, '7');
    // Equals the first 40 characters of the new digest, the relation that lists of models also
    // demand.
    newer.revision = std::string(40, '7');
    std::optional<BuiltInModel> moved = noticesRow(0).at(newer);
    ASSERT_TRUE(moved.has_value());
    std::string text = *ModelNotices::text(*moved);
    EXPECT_EQ(text.rfind("Quenta (quenta-1b-Q4_K_M-v2.gguf, SHA-256 " + std::string(64, '7') + ")\n\n", 0), 0u);
    // The old digest must not remain anywhere in the text, not just be absent from the heading.
    EXPECT_FALSE(contains(text, noticesRow(0).sha256));
}

}  // namespace
}  // namespace moxel
