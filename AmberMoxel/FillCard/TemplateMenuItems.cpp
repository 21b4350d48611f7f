/*
 * Builds the program's own action-menu rows and carries out the one chosen. A general row is dealt
 * with first and at once; a save row leads to proposeTemplate, which cuts the text to the limit,
 * refuses a blank one, and then either builds the template directly or sends a prompt to the
 * model. Both ways end in the same step, which hands the template to the desk. The bool passed
 * back tells the caller whether to wait for `finished`.
 */
#include "FillCard/TemplateMenuItems.h"

#include <algorithm>

#include "FillCard/BlankFill.h"
#include "Platform/Graphemes.h"
#include "Templates/TemplateProposal.h"

namespace moxel {

TemplateMenuItems::TemplateMenuItems(Dependencies dependencies) : d_(std::move(dependencies)) {
    if (!d_.desk) throw std::invalid_argument("TemplateMenuItems needs a desk");
}

TemplateMenuItems::~TemplateMenuItems() { *alive_ = false; }

std::vector<ActionMenu::Item> TemplateMenuItems::templateMenuItems() const {
    return {ActionMenu::Item::make(saveTemplateID, "Save as Template", "Amber Moxel", {}, false, "template", "",
                                   ActionMenu::Scope::selection, std::nullopt, "doc.badge.plus")};
}

std::vector<ActionMenu::Item> TemplateMenuItems::generalMenuItems() const {
    return {ActionMenu::Item::make(toneID, "Writing tone", "Amber Moxel", d_.desk->tones(),
                                   false, "tone", "", ActionMenu::Scope::general,
                                   d_.desk->tone(), "theatermasks")};
}

std::vector<ActionMenu::Item> TemplateMenuItems::items(bool selected) const {
    std::vector<ActionMenu::Item> out = selected ? templateMenuItems() : std::vector<ActionMenu::Item>{};
    for (auto& item : generalMenuItems()) out.push_back(std::move(item));
    return out;
}

bool TemplateMenuItems::applyGeneral(const ActionMenu::Row& row) {
    if (row.scope != ActionMenu::Scope::general) return false;
    if (row.id == toneID && row.argument) {
        // The row's tone is looked up in the desk's present list, so a row built before a tone was
        // removed sets nothing. It still counts as handled.
        const auto tones = d_.desk->tones();
        if (std::find(tones.begin(), tones.end(), *row.argument) != tones.end()) d_.desk->setTone(*row.argument);
    }
    return true;
}

bool TemplateMenuItems::choose(const ActionMenu::Row& row, const std::optional<std::string>& selected,
                               const std::optional<std::string>& bundleID, std::function<void()> finished) {
    // A general row is finished once applyGeneral returns, so the answer is false and `finished`
    // is not called.
    if (applyGeneral(row)) return false;
    if (row.id == saveTemplateID && selected) return proposeTemplate(*selected, bundleID, std::move(finished));
    return false;
}

bool TemplateMenuItems::proposeTemplate(const std::string& given, const std::optional<std::string>& bundleID,
                                        std::function<void()> finished) {
    std::string text = given;
    if (graphemes::count(text) > messageLimit) {
        std::size_t cut = text.size(), n = 0;
        graphemes::forEach(text, [&](std::size_t start, std::size_t) {
            // `n` counts the characters before this one, so the cut falls at the start of
            // character 4,001: of 4,005 characters the first 4,000 stay, and none is split between
            // its bytes.
            if (n++ == messageLimit) {
                cut = start;
                return false;
            }
            return true;
        });
        text.resize(cut);
    }
    if (graphemes::trimSpacesAndLineBreaks(text).empty()) return false;

    // Captures the desk and the text by value, as it may run after this call has returned. The
    // model's parts go first, the detected ones after them.
    auto make = [desk = d_.desk, text](const std::vector<TemplateProposal::Part>& found,
                                              std::optional<std::string> title, std::optional<std::string> when) {
        std::vector<TemplateProposal::Part> parts = found;
        for (auto& part : TemplateProposal::detected(text)) parts.push_back(std::move(part));
        desk->propose(TemplateProposal::make(text, parts, title, when));
    };
    if (!d_.model || !d_.model->mayAsk(bundleID)) {
        make({}, std::nullopt, std::nullopt);
        return false;
    }
    const TemplateProposal::Request request = TemplateProposal::prompt(text);
    ComposeRequest::Prompt prompt;
    prompt.system = request.system;
    for (const auto& example : request.examples) prompt.examples.push_back({example.user, example.reply});
    prompt.user = request.user;
    // The reply can come after this object is gone. Then the lock fails or the flag reads false,
    // and neither the desk nor `finished` is called.
    std::weak_ptr<bool> life = alive_;
    d_.model->send(prompt, proposalTokens, proposalSeconds,
                   [life, make, text, finished](std::optional<std::string> reply) {
                       auto alive = life.lock();
                       if (!alive || !*alive) return;
                       if (reply) {
                           TemplateProposal::Reply read = TemplateProposal::parse(*reply, text);
                           make(read.parts, read.title, read.when);
                       } else {
                           make({}, std::nullopt, std::nullopt);
                       }
                       if (finished) finished();
                   });
    return true;
}

}  // namespace moxel
