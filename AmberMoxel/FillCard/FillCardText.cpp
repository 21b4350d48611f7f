#include "FillCard/FillCardText.h"

#include <algorithm>
#include <vector>

#include "Extensions/SlashText.h"
#include "Text/TemplateText.h"

namespace moxel::FillCardText {

std::pair<std::string, std::string> chip(const std::string& trigger) {
    std::vector<std::string> prefixes = Abbreviation::prefixes();
    std::stable_sort(prefixes.begin(), prefixes.end(), [](const std::string& a, const std::string& b) {
        return templatetext::count(a) > templatetext::count(b);
    });
    for (const auto& prefix : prefixes) {
        if (!prefix.empty() && trigger.rfind(prefix, 0) == 0) return {prefix, trigger.substr(prefix.size())};
    }
    return {"", trigger};
}

std::string place(const FillSession& session) {
    auto at = session.place();
    return "Blank " + std::to_string(at.number) + " of " + std::to_string(at.count);
}

std::string label(const std::string& trigger) { return "Fill in " + trigger; }

std::string words(const FillSession::Status& status) {
    switch (status.kind) {
    case FillSession::Status::Kind::partial:
        return std::to_string(status.guessed) + " guessed \u00B7 check " + status.first;
    case FillSession::Status::Kind::plain: return "";
    case FillSession::Status::Kind::reading: return "Reading the note\u2026";
    case FillSession::Status::Kind::ready: return "Filled from the note";
    case FillSession::Status::Kind::nothing: return "Nothing to read in the note";
    }
    return "";
}

std::optional<int64_t> number(std::size_t row, const FillSession& session) {
    const auto& field = session.field();
    if (!field.options || row >= 9) return std::nullopt;
    if (field.typed && field.kind != Template::Blank::Kind::many) return std::nullopt;
    return static_cast<int64_t>(row) + 1;
}

bool isChosen(const FillSession::Candidate& candidate, const FillSession& session) {
    const auto& field = session.field();
    if (field.kind == Template::Blank::Kind::many) {
        auto picks = FillSession::picks(field);
        return std::find(picks.begin(), picks.end(), candidate.value) != picks.end();
    }
    return candidate.value == field.value;
}

std::string hint(const FillSession::Field& field) {
    if (field.kind == Template::Blank::Kind::many) return "Press a number to pick it, or again to put it back";
    if (field.kind == Template::Blank::Kind::optional) return "Space switches this part on or off";
    if (field.placed) return "Type another";
    return "Press a number to pick it: the words follow";
}

std::string tabLabel(const FillSession& session) {
    auto shown = session.shown();
    return !shown.empty() && session.active() < shown.back() ? "next blank" : "insert";
}

}  // namespace moxel::FillCardText
