#pragma once
// Where the result of a line command goes once its work is done: typed in place of the command
// in another application's field (one line unless the result keeps its line breaks), or put in
// place of the command in one of the program's own editors (unchanged). Its notices,
// acknowledgement, pointer and menu-bar items go to the notice centre once the text is in; a
// result typed elsewhere that saves the user typing (a template, text composed from a note) is
// counted as time saved; a failure is told with the command's label as title elsewhere, and as
// the action notice beside an own editor.
//
// Shared by the offer sources that run line commands; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Extensions/CommandResult.h"
#include "Notices/NoticeCenter.h"
#include "Pipeline/PracticeEditor.h"
#include "Pipeline/RoadTypes.h"

namespace moxel {

struct FieldSnapshot;
struct RoadPorts;  // Pipeline/RoadPorts.h

class CommandTyping final : public std::enable_shared_from_this<CommandTyping> {
public:
    // What the typed text counts as.
    enum class Counts { none, template_, note };
    using BarLabels = std::function<std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>>()>;

    static constexpr const char* failedSymbol = "exclamationmark.triangle";

    // Runs an edit of an own editor that is no typing of the writer's, so that the editor's
    // change handlers leave it alone (none: run as it is).
    using ApplyInEditor = std::function<void(const std::function<void()>&)>;
    // Puts text in place of UTF-16 units before an own editor's caret as such an edit, keeping
    // what the road knows of the editor in step (none: put in through `apply`).
    using ReplaceInEditor =
        std::function<void(const std::shared_ptr<PracticeEditor>&, int64_t units, const std::string& text)>;

    CommandTyping(const RoadPorts& road, NoticeCenter& notices, BarLabels labels, ApplyInEditor apply = nullptr,
                  ReplaceInEditor replace = nullptr)
        : road_(road), notices_(notices), labels_(std::move(labels)), apply_(std::move(apply)),
          replace_(std::move(replace)) {}

    // Types the result over the command's `replace` units before the caret of `field`. `typed`
    // follows once the text is in (or was refused). `origin` marks a template's result.
    void inField(const LineCommand& command, const FieldSnapshot& field, CommandResult result, Counts counts,
                 std::optional<TemplateOrigin> origin = std::nullopt, std::function<void(bool typed)> typed = {});
    // The own editor as the command saw it: its text and caret.
    struct EditorState {
        std::weak_ptr<PracticeEditor> editor;
        std::string text;
        UTF16Range selection;
    };
    // Puts the result in place of the command in the editor, unless the user changed the
    // editor meanwhile (then it is dropped without a word). A template with blanks opens the
    // fill card there (`before`, the text before the command, is its note) and goes in once they
    // are filled; one with stops has them walked. Answers whether it went in or the card opened.
    bool inEditor(const LineCommand& command, const EditorState& state, const CommandResult& result,
                  const std::string& before = {});

    // The result went to the fill card instead of the field: its notices are told and its
    // acknowledgement passed on now, as the card is what the user sees of it.
    void toCard(const CommandResult& result);

    // A failed command elsewhere: the refused reaction and a notice titled with the label
    // without its "…".
    void failInField(const std::string& label, const std::string& message);
    // A failed command in an own editor: the refused reaction and the action notice.
    void failInEditor(const std::string& message);

    // The text on one line: split at every line break, pieces trimmed of spaces and tabs, empty
    // pieces dropped, the rest joined with single spaces.
    static std::string flattened(std::string_view text);

private:
    void deliver(const CommandResult& result);

    const RoadPorts& road_;
    NoticeCenter& notices_;
    BarLabels labels_;
    ApplyInEditor apply_;
    ReplaceInEditor replace_;
};

}  // namespace moxel
