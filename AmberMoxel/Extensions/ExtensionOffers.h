#pragma once
// What the switched-on extensions offer the typing road: their typed expansions as the trigger is
// finished, and their script commands written on the caret's line. A command is recognised on
// the main thread, run on a thread of its own (the script blocks on its worker within its time
// limit) and its result comes back through the road's main queue; a result that asks the model to
// write its text goes to the model first (CommandWriting). The command is then replaced by
// the result's text in the field it was typed in (flattened to one line unless the result keeps
// its line breaks), its notices, acknowledgement, pointer and menu-bar items go to the notice
// centre, and a failure is told with the command's label as title.
//
// Two slashes and a note compose: the model writes the text from the note, the text before it,
// the text after the caret's line, the text on screen near the field (only while nearby text may
// be read, and none for a model off this computer) and the clipboard when the user lets it be read.
//
// A phrasebook's own command ("/book-" and the last part of its id) switches the book to its other
// state, and once the command's text is typed away says so in the card at the caret (`showCard`),
// or in a notice when there is no card or it cannot be placed.
//
// It also runs the commands written in the program's own editors (`expandSlashCommand`): the
// command is recognised by every offer source in order and the result put in place of the
// command in the editor; a failure there is told as the action notice beside the editor. One
// command runs at a time, there or in another application's field, and an own editor's ends
// when the road drops its suggestion state (`cancelEditorCommand`).
//
// Registered once with the road's offer sources by the app model; the road's ports are read when
// they are used, so stand-ins put in after registration are the ones used. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Extensions/CommandSpinner.h"
#include "Extensions/CommandTyping.h"
#include "Extensions/CommandWriting.h"
#include "Extensions/ExtensionCommands.h"
#include "Geometry/Geometry.h"
#include "Library/BackgroundWork.h"
#include "Notices/NoticeCenter.h"
#include "Pipeline/OfferSources.h"

namespace moxel {

struct RoadPorts;  // Pipeline/RoadPorts.h
class ClockTimers;
class ExtensionStore;
class InferenceCenter;

class ExtensionOffers final : public OfferSource, public std::enable_shared_from_this<ExtensionOffers> {
public:
    // What the commands read and show in the program, on the main thread.
    class Desk {
    public:
        virtual ~Desk() = default;
        // What compose reads: the tone and the user's own name.
        virtual std::string tone() = 0;
        virtual std::optional<std::string> writer() = 0;
        // The writer's language as the program keeps it from the writing it has seen: the
        // language a script command is run in.
        virtual std::string writingLanguage() = 0;
        // A line command typed in another application's field is running.
        virtual bool lineRunning() = 0;
        // Runs an edit of an own editor that is no typing of the writer's: the editor's change
        // handlers leave it alone.
        virtual void applyInEditor(const std::function<void()>& edit) = 0;
        // Puts text in place of UTF-16 units before an own editor's caret as such an edit, and
        // keeps what the road knows of the editor in step.
        virtual void replaceInEditor(const std::shared_ptr<PracticeEditor>& editor, int64_t units,
                                     const std::string& text) {
            const UTF16Range at = editor->selection();
            applyInEditor([&] { editor->insert(text, UTF16Range{at.location - units, units}); });
        }
        // Where a phrasebook's command was written, told once its writing is over: whether its
        // text was typed away (keys posted to another application's field, or taken out of an
        // own editor), and where, as the command saw it.
        struct Written {
            bool typed = false;
            std::optional<FieldSnapshot> field;  // another application's field
            CommandTyping::EditorState editor;   // the own editor, when there is no field
            int64_t replaced = 0;                // the command's UTF-16 units before the caret, now gone
        };
        // Shows the card of a phrasebook switched on (true) or off, once the command's writing is
        // over: at the caret where the field then shows it, or at `caret` (screen coordinates,
        // where the command was accepted); false when it was not shown.
        virtual bool showCard(const ExtensionPackage& book, bool on, const Rect& caret, const Written& written) = 0;
    };
    struct Dependencies {
        const RoadPorts& road;  // field, feedback, host and main queue
        ExtensionStore& store;
        NoticeCenter& notices;
        std::shared_ptr<InferenceCenter> inference;  // writes the text a command asks the model for
        std::shared_ptr<Desk> desk;                  // required
    };

    static constexpr const char* failedMessage = "That did not work";
    // How long compose waits for the text near the field (seconds, on the continuous clock).
    static constexpr double nearbyWait = 1.5;
    static constexpr const char* failedSymbol = "exclamationmark.triangle";

    // Throws std::invalid_argument without a desk.
    explicit ExtensionOffers(Dependencies dependencies);
    ~ExtensionOffers() override;

    // "Running /name…", or "Writing…" for a command whose text the model writes.
    static std::string label(const ExtensionCommands::Line& line);
    // The text on one line: split at every line break, pieces trimmed of spaces and tabs, empty
    // pieces dropped, the rest joined with single spaces.
    static std::string flattened(std::string_view text);
    // The command that switches a phrasebook: "book-" and the last non-empty part of its id split
    // at "." (the whole id when it has none), at most 40 characters.
    static std::string phrasebookCommand(const ExtensionPackage& book);
    static constexpr const char* bookSymbol = "character.book.closed";

    std::optional<Expansion> expansion(const std::string& prefix, bool canvas) override;
    bool commandLine(const std::string& prefix) override;
    std::optional<LineCommand> lineCommand(const std::string& before, const std::string& after,
                                           const std::optional<FieldSnapshot>& field) override;
    RoadCancel run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) override;

    // Runs the command written before the caret of one of the program's own editors; answers
    // whether the key that asked for it was used (a command started, or one is still running).
    // Nothing runs while the editor has a selection or another command runs, in an own editor
    // or in another application's field.
    bool expandSlashCommand(const std::shared_ptr<PracticeEditor>& editor);
    // A command of an own editor is running.
    bool editorCommandRunning() const { return editorRunning_ != 0; }
    // The road dropped its suggestion state: the own editor's command under way is cancelled,
    // its spinner hidden and its result or failure dropped without a word.
    void cancelEditorCommand();

    // Stops the commands under way; their results are dropped.
    void stop();
    // The spinner at the caret of the running command.
    CommandSpinner& spinner() { return spinner_; }

private:
    // A script's command.
    struct Work final : OfferRecord {
        Work(ExtensionCommands::Line line, CommandInput input) : line(std::move(line)), input(std::move(input)) {}
        ExtensionCommands::Line line;
        CommandInput input;
    };
    // A note the model writes from.
    struct ComposeWork final : OfferRecord {
        ComposeWork(std::string note, std::string before, std::string following)
            : note(std::move(note)), before(std::move(before)), following(std::move(following)) {}
        std::string note;
        std::string before;     // cut to the suggestion size
        std::string following;  // the text after the caret's line
    };
    // A phrasebook switched to its other state.
    struct BookSwitch final : OfferRecord {
        BookSwitch(ExtensionPackage book, bool on) : book(std::move(book)), on(on) {}
        ExtensionPackage book;
        bool on = false;  // switched on
    };
    // Where a command runs: another application's field, or an own editor.
    struct Place {
        std::optional<FieldSnapshot> field;
        CommandTyping::EditorState editor;  // when there is no field
        std::optional<Rect> caret;
        QPointer<QQuickItem> view;  // an own editor's text item, where its spinner stands
        std::string bundleID;
    };
    struct Running;
    RoadCancel start(const LineCommand& command, Place place, std::function<void()> finished);
    RoadCancel runScript(const std::shared_ptr<Running>& running, const Work& work);
    RoadCancel compose(const std::shared_ptr<Running>& running);
    RoadCancel switchBook(const std::shared_ptr<Running>& running);
    // The sentence of a failure.
    static std::string messageOf(std::exception_ptr error);
    // A command starts: its spinner epoch, and the cancel handle the road keeps.
    void open(const std::shared_ptr<Running>& running);
    RoadCancel cancelling(const std::shared_ptr<Running>& running);
    void settle(const std::shared_ptr<Running>& running, std::optional<CommandResult> result, std::string failure);
    // `written` follows once the text is in (or could not be typed).
    void commit(const std::shared_ptr<Running>& running, CommandResult result,
                std::function<void(bool typed)> written = {});
    // The switched-on scripts as the notice centre renders their menu-bar labels.
    std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> barLabels();

    const RoadPorts& road_;
    ExtensionStore& store_;
    NoticeCenter& notices_;
    ExtensionCommands commands_;
    CommandWriting writing_;
    std::shared_ptr<Desk> desk_;
    CommandSpinner spinner_;
    std::unique_ptr<ClockTimers> timers_;  // compose's wait for the text near the field
    std::shared_ptr<CommandTyping> typing_;
    int editorRunning_ = 0;  // the number of the own editor's command under way, 0 when none
    RoadCancel editorCancel_;  // cancels it
    int editorCommands_ = 0;
    std::shared_ptr<BackgroundWork> composeWork_ = std::make_shared<BackgroundWork>();
    BackgroundWork work_;
    std::shared_ptr<BackgroundWork> labelWork_;  // shared with the labels the notice centre keeps
};

}  // namespace moxel
