#pragma once
// The form of a named field's badge, without its view: the field as the form holds it, the
// texts of its three boxes, and what each control makes of the field. Every change answers the
// new field (also kept as the form's own), or nothing when the control leaves it as it is; the
// editor writes it into the badge at once. Pure; main thread in the application.
#include <optional>
#include <string>
#include <vector>

#include "TemplateEditing/FieldOptions.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"

namespace moxel {

struct FieldForm {
    using Changed = std::optional<Snippet::Field>;

    Snippet::Field field;
    std::string words;    // "Words to type"
    std::string choices;  // "Choices"
    std::string when;     // "Which day" / "Which time"
    bool picking = false;
    std::string query;
    bool typingWords = false;  // the "Words to type" box should take the keyboard focus

    static FieldForm opening(const Snippet::Field& field);

    std::optional<TemplateField> schema() const;
    // The token's problems other than an unknown name.
    std::vector<Snippet::FieldProblem> problems() const;
    // The fix of problem `index`, when it has one: the option to use, or the listed field meant.
    std::optional<std::string> fixWord(std::size_t index) const;
    // The "Letters" value in force: "upper", "lower" or none.
    std::optional<std::string> letters() const;

    Changed fix(std::size_t index);
    Changed setLook(const std::optional<std::string>& look);
    Changed setForm(const std::optional<std::string>& form);
    Changed setLetters(const std::optional<std::string>& letters);
    Changed setWhen(const std::string& text);
    Changed ask();
    Changed type();
    Changed setWords(const std::string& text);
    Changed typeNothing();
    Changed setChoices(const std::string& text);
    Changed setCheck(bool check);
    // A row of the field list; back to the options.
    Changed pick(const std::string& name);
    // "Change field…" and "Back".
    void togglePicking();

    // The fields the list offers for `query`, in list order (own details' fields included).
    static std::vector<TemplateField> listed(const std::string& query, const std::vector<std::string>& own);

private:
    Changed take(Snippet::Field next);
};

}  // namespace moxel
