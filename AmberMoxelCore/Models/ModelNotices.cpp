/*
 * Assembles the notice text of the two Gemma-based models from fixed sentences and fields of the
 * given record. The public entry picks the wording by id, names the file and its digest, and takes
 * the passages both notices share from two helpers. The revisions and the owner of the translation
 * copy are constants here, so they do not follow a change of the model's record, while the file
 * name, digest and repository do. Any other id gives nothing.
 */
#include "Models/ModelNotices.h"

namespace moxel {

namespace {

constexpr const char* publisher = "Larkspindle Ltd";
constexpr const char* gemmaBaseRevision = "7b0c2cd4a89e5a4d6c2e4b1a3f9d8e7c6b5a4f3e";
constexpr const char* translationOwner = "mradermacher";
constexpr const char* translationRevision = "4e1f9c2a7d3b8e6f0a5c1d9b2e7f4a8c3d6b0e5f";
constexpr const char* hubSite = "https://huggingface.co";
constexpr const char* prohibitedUsePolicy = "https://ai.google.dev/gemma/prohibited_use_policy";
constexpr const char* modelTerms = "https://ambermoxel.app/terms/#models";

// Starts with the attribution sentence, then adds the restrictions for `name`. The result has no
// line break at its end, so each caller adds its own: one before the statement of changes, two
// before the closing paragraph.
std::string useRestrictions(const std::string& name) {
    std::string text = ModelNotices::gemma();
    text += "\n";
    text += name;
    text += " is subject to the use restrictions in Section 3.2 of the Gemma Terms of Use: it must not be used for "
            "the restricted uses in the Gemma Prohibited Use Policy (";
    text += prohibitedUsePolicy;
    text += "), or in violation of applicable laws and regulations.";
    return text;
}

std::string closing() {
    std::string text =
        "Amber Moxel carries a copy of the Gemma Terms of Use and of the Prohibited Use Policy: About Amber Moxel, "
        "then Licences. Amber Moxel's terms: ";
    text += modelTerms;
    text += "\n";
    return text;
}

}  // namespace

const std::string& ModelNotices::gemma() {
    // Built at the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::string text =
        "Gemma is provided under and subject to the Gemma Terms of Use found at ai.google.dev/gemma/terms";
    return text;
}

std::optional<std::string> ModelNotices::text(const BuiltInModel& model) {
    std::string text;
    if (model.id == "quenta-1b-q4") {
        text += "Quenta (";
        text += model.file;
        text += ", SHA-256 ";
        text += model.sha256;
        text += ")\n\n";
        text += "Quenta is a modified version of Google's Gemma 3 1B instruction-tuned model (unsloth/gemma-3-1b-it, "
                "revision ";
        text += gemmaBaseRevision;
        text += ", Unsloth's copy of google/gemma-3-1b-it).\n";
        text += useRestrictions("Quenta");
        text += "\n";
        text += publisher;
        text += " modified the model: it fine-tuned it with LoRA for autocomplete and writing tasks, merged the "
                "fine-tuning into the weights, and converted and quantised them to GGUF (Q4_K_M) with llama.cpp "
                "(MIT).\n\nThe fine-tuned weights belong to ";
        text += publisher;
        text += ", which licenses them only for use within Amber Moxel.\n";
        text += closing();
        return text;
    }
    // Unlike the notice above, this one says the file is unmodified, which holds only while the
    // record points at the very copy named here.
    if (model.id == "translategemma-4b-q4") {
        text += "Tork (";
        text += model.file;
        text += ", SHA-256 ";
        text += model.sha256;
        text += ")\n\n";
        text += "This file is an unmodified copy, distributed by ";
        text += publisher;
        text += " with Amber Moxel, of ";
        text += translationOwner;
        text += "'s quantised GGUF of Google's TranslateGemma 4B (";
        text += model.repository;
        text += ", revision ";
        text += translationRevision;
        text += "; ";
        text += hubSite;
        text += "/";
        text += model.repository;
        text += ").\n";
        text += useRestrictions("TranslateGemma");
        text += "\n\n";
        text += closing();
        return text;
    }
    return std::nullopt;
}

}  // namespace moxel
