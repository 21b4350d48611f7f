/*
 * Recognises commands typed before the caret and carries them out until their result stands in the
 * text. lineCommand packs a match into a LineCommand whose work object tells its kind; run
 * (another application's field) and expandSlashCommand (an own editor) add the Place, and start
 * picks the path by the work's type. One shared Running follows the command across threads and
 * callbacks, and its wanted flag is tested wherever an answer comes back. Scripts and compositions
 * end in settle, which may first have the model write the text and is then entered again; commit
 * puts the result in. A phrasebook switch goes to commit directly.
 */
#include "Extensions/ExtensionOffers.h"

#include <stdexcept>

#include "Extensions/EditorCommands.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "Completion/LineBreaks.h"
#include "Completion/TextContext.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/SlashText.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/ModelPort.h"
#include "Pipeline/PipelineHost.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Graphemes.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "TemplateStore/ClockTimers.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"

namespace moxel {

namespace {

// A script's live labels rendered on a thread of their own (the script answers on its worker)
// and handed back on the main queue.
class ScriptBarLabels final : public NoticeCenter::BarLabels {
public:
    ScriptBarLabels(std::shared_ptr<ExtensionScript> script, std::shared_ptr<MainQueue> main,
                    std::shared_ptr<BackgroundWork> work)
        : script_(std::move(script)), main_(std::move(main)), work_(std::move(work)) {}

    // The closure holds its own pointer to the script, so a label being rendered does not depend
    // on this object staying alive. A script that throws gives no text, and after a stop done is
    // not called.
    void barLabel(int64_t label, int64_t remaining, std::function<void(std::optional<std::string>)> done) override {
        auto script = script_;
        auto main = main_;
        bool started = work_->run([script, main, label, remaining, done](std::stop_token stop) {
            std::optional<std::string> text;
            try {
                text = script->barLabel(label, remaining, stop);
            } catch (const std::exception&) {
            }
            if (!stop.stop_requested()) main->post([done, text] { done(text); });
        });
        // Posted rather than called directly, so the caller gets its answer after barLabel has
        // returned, as when the worker renders it.
        if (!started) main_->post([done] { done(std::nullopt); });
    }
    void releaseLabel(int64_t label) override { script_->releaseLabel(label); }

private:
    std::shared_ptr<ExtensionScript> script_;
    std::shared_ptr<MainQueue> main_;
    std::shared_ptr<BackgroundWork> work_;
};

}  // namespace

// One command under way, from the script's run to its commit. `wanted` is read on the script's
// thread; the rest is main-thread state.
struct ExtensionOffers::Running {
    std::atomic<bool> wanted{true};
    LineCommand command;
    Place place;
    std::string before;  // the text before the command
    std::function<void()> finished;
    // Cancels the step under way after recognition: reading nearby text, a model request, or
    // another source making its result. It is replaced as one step follows another and cleared
    // when a model request has answered.
    RoadCancel writing;
    int epoch = 0;  // of the caret spinner
    CommandTyping::Counts counts = CommandTyping::Counts::none;
};

ExtensionOffers::ExtensionOffers(Dependencies d)
    : road_(d.road),
      store_(d.store),
      notices_(d.notices),
      commands_(d.store.source()),
      writing_(std::move(d.inference)),
      desk_(std::move(d.desk)),
      spinner_(d.road.main),
      timers_(std::make_unique<ClockTimers>(d.road.continuous, d.road.main)) {
    // Checked once here because later code uses desk_ without testing it.
    if (!desk_) throw std::invalid_argument("ExtensionOffers needs a desk");
    // The notice centre keeps the labels' renderers; they reach the scripts through this source.
    typing_ = std::make_shared<CommandTyping>(
        road_, notices_, [this] { return barLabels(); },
        [desk = std::weak_ptr<Desk>(desk_)](const std::function<void()>& edit) {
            // The desk is held weakly by both hooks. Without it an edit is still applied, just not
            // as one the desk knows of, while a replacement below is dropped.
            if (auto held = desk.lock())
                held->applyInEditor(edit);
            else
                edit();
        },
        [desk = std::weak_ptr<Desk>(desk_)](const std::shared_ptr<PracticeEditor>& editor, int64_t units,
                                            const std::string& text) {
            if (auto held = desk.lock()) held->replaceInEditor(editor, units, text);
        });
}

ExtensionOffers::~ExtensionOffers() { stop(); }

void ExtensionOffers::stop() {
    timers_->stop();
    work_.stop();
    composeWork_->stop();
    // Made only when bar labels are first asked for, so it may not be there. The destructor calls
    // stop again, so each step here has to bear being repeated.
    if (labelWork_) labelWork_->stop();
}

std::string ExtensionOffers::label(const ExtensionCommands::Line& line) {
    return line.written ? "Writing…" : "Running /" + line.name + "…";
}

std::string ExtensionOffers::flattened(std::string_view text) { return CommandTyping::flattened(text); }

std::string ExtensionOffers::phrasebookCommand(const ExtensionPackage& book) {
    std::string part;
    // Keeps the last part between dots that is not empty: "org.example.legal" gives "legal" and so
    // "book-legal", and "a.b." gives "b", as the empty end is passed over. An id made of dots
    // alone leaves no part and is used whole.
    for (std::size_t start = 0; start <= book.id.size();) {
        std::size_t dot = std::min(book.id.find('.', start), book.id.size());
        if (dot > start) part = book.id.substr(start, dot - start);
        start = dot + 1;
    }
    std::string command = "book-" + (part.empty() ? book.id : part);
    // At most 40 characters as the writer sees them (an emoji with its modifiers is one).
    std::size_t characters = 0, at = 0;
    // The five characters of "book-" count towards the 40, leaving 35 for the name. `at` is the
    // byte offset after the last whole character, so the cut does not split one. lineCommand
    // compares the typed name with this result, so changing the cut changes what the user has to
    // type.
    graphemes::forEach(command, [&](std::size_t, std::size_t end) {
        if (characters == 40) return false;
        ++characters;
        at = end;
        return true;
    });
    return command.substr(0, at);
}

// ---- Typed expansions

std::optional<Expansion> ExtensionOffers::expansion(const std::string& prefix, bool canvas) {
    std::optional<Abbreviation::Match> match = commands_.expansion(prefix);
    if (!match) return std::nullopt;
    // Parsed at each match with the present moment, so that whatever the snippet takes from the
    // clock is current.
    auto snippet = std::make_shared<const Snippet>(Snippet::parse(match->text, {}, MomentSource::now()));
    // In a field read from the screen only an expansion with stops or lines to walk counts.
    if (canvas && snippet->isPlain()) return std::nullopt;
    Expansion found;
    found.triggerUTF16 = utf16Length(match->trigger);
    found.plain = snippet->isPlain();
    found.expanded.text = snippet->text();
    found.expanded.stops = int(snippet->stops.size());
    // Adds up the lengths of the stops: stops at 0 to 4 and 10 to 13 give 4 + 3 = 7.
    for (const auto& stop : snippet->stops) found.expanded.stopCharacters += int(stop.upper - stop.lower);
    found.expanded.snippet = snippet;
    return found;
}

// ---- Script commands on the caret's line

bool ExtensionOffers::commandLine(const std::string& prefix) {
    // Looks at the form of the text only; whether a command of that name exists is not asked here.
    return SlashCommand::match(prefix, road_.gate->settings().templatePrefix).has_value();
}

std::optional<LineCommand> ExtensionOffers::lineCommand(const std::string& before, const std::string& after,
                                                        const std::optional<FieldSnapshot>&) {
    const std::string& templatePrefix = road_.gate->settings().templatePrefix;
    // A phrasebook's command comes before the scripts' commands.
    if (auto slash = SlashCommand::match(before, templatePrefix)) {
        for (const ExtensionPackage& book : store_.allowedPhrasebooks()) {
            if (phrasebookCommand(book) != slash->name) continue;
            // Noted only after a match, here and for scripts below, so text that is no command
            // leaves no trace through this call.
            road_.prompt->noteWriting(before, after);
            LineCommand command;
            command.replace = slash->replaceUTF16;
            command.label = "Running /" + slash->name + "…";
            // The second value is the state the command leads to: a book that is disabled now is
            // to be switched on. switchBook compares it with the store again before acting.
            command.work = std::make_shared<const BookSwitch>(book, store_.disabled().count(book.id) > 0);
            return command;
        }
    }
    std::optional<ExtensionCommands::Line> line = commands_.line(before, templatePrefix);
    if (!line) return std::nullopt;
    road_.prompt->noteWriting(before, after);
    // The text before the command: the text before the caret without the command's units.
    int64_t keep = std::max<int64_t>(utf16Length(before) - line->replaceUTF16, 0);
    // The lengths are UTF-16 units but substr counts bytes, so the position is converted first.
    // With "ab /sum" and 4 units to replace, 7 - 4 = 3 units stay and ahead is "ab ". A position
    // that cannot be converted leaves ahead empty.
    auto cut = textRange(before, UTF16Range{keep, 0});
    std::string ahead = before.substr(0, cut ? cut->start : 0);

    LineCommand command;
    command.replace = line->replaceUTF16;
    command.label = label(*line);
    if (line->compose) {
        // The model reads the text before the command as a suggestion would, and what follows
        // the caret's line.
        std::string cut = road_.gate->settings().size.trimmed(ahead);
        // Worked out from the shortened text, and before that text is moved into the work object
        // below.
        std::string following = TextContext(cut, after, "", "").following();
        command.label = "Writing…";
        command.note = true;
        command.work = std::make_shared<const ComposeWork>(line->args, std::move(cut), std::move(following));
        return command;
    }
    // A script gets the text around the command in full, not cut to the suggestion size as for
    // compose.
    command.work = std::make_shared<const Work>(*line, CommandInput{ahead, after, line->args});
    return command;
}

RoadCancel ExtensionOffers::run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) {
    Place place;
    // A set field marks the place as another application's; settle and commit go by it to choose
    // between typing and editing.
    place.field = field;
    place.caret = field.caret;
    place.bundleID = field.bundleID;
    return start(command, std::move(place), std::move(finished));
}

bool ExtensionOffers::expandSlashCommand(const std::shared_ptr<PracticeEditor>& editor) {
    if (!editor) return false;
    const UTF16Range selection = editor->selection();
    const bool busy = editorRunning_ != 0 || desk_->lineRunning();
    // Answers true while a command is running, though nothing new is started. With a selection and
    // nothing running it answers false.
    if (selection.length != 0 || busy) return busy;
    const std::string text = editor->text();
    // The caret is counted in UTF-16 units and turned into a byte offset. If that fails, the whole
    // text counts as standing before the caret.
    auto cut = textRange(text, UTF16Range{std::max<int64_t>(selection.location, 0), 0});
    const std::size_t at = cut ? cut->start : text.size();
    const std::string before = text.substr(0, at);
    // Asks the road's offers rather than this object alone, so commands of other sources, such as
    // templates, are found as well.
    std::optional<LineCommand> command = road_.offers->lineCommand(before, text.substr(at), std::nullopt);
    if (!command) return false;
    auto source = command->source.lock();
    auto* maker = dynamic_cast<EditorCommandSource*>(source.get());
    // A command of another source can run here only if that source can make a result for an own
    // editor; otherwise, or when the source is gone, the text is left as it is.
    if (source.get() != this && !maker) return false;

    Place place;
    place.editor = CommandTyping::EditorState{editor, text, selection};
    if (auto* caret = dynamic_cast<EditorCaret*>(editor.get())) {
        place.caret = caret->caretRect();
        place.view = caret->textItem();
    }
    const int number = ++editorCommands_;
    // Set before the command starts, because the command may finish before start or make returns.
    // The number also tells runs apart: if command 3 is cancelled and command 4 begun, a late
    // finish of 3 finds 4 here and leaves it alone.
    editorRunning_ = number;
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto finished = [self, number] {
        auto offers = self.lock();
        if (!offers || offers->editorRunning_ != number) return;
        offers->editorRunning_ = 0;
        offers->editorCancel_ = nullptr;
    };
    if (source.get() == this) {
        RoadCancel cancel = start(*command, std::move(place), std::move(finished));
        // Kept only while this command still runs; one that has already finished would otherwise
        // leave a stale handle behind.
        if (editorRunning_ == number) editorCancel_ = std::move(cancel);
        return true;
    }
    // Another source's command (a template): it makes the result, this runner puts it in.
    int64_t keep = std::max<int64_t>(utf16Length(before) - command->replace, 0);
    auto ahead = textRange(before, UTF16Range{keep, 0});
    auto running = std::make_shared<Running>();
    running->command = *command;
    running->place = std::move(place);
    running->before = before.substr(0, ahead ? ahead->start : 0);
    running->finished = std::move(finished);
    // Opened before make is called, because settle closes the spinner by its epoch and may be
    // reached from within make.
    open(running);
    running->writing = maker->make(*command, running->before,
                                   [self, running](std::optional<CommandResult> result, std::string failure) {
                                       if (auto offers = self.lock()) offers->settle(running, std::move(result), failure);
                                   });
    if (editorRunning_ == number) editorCancel_ = cancelling(running);
    return true;
}

void ExtensionOffers::cancelEditorCommand() {
    if (!editorRunning_) return;
    // Both members are emptied before the cancel is called, so whatever it sets off finds no
    // command running.
    editorRunning_ = 0;
    if (RoadCancel cancel = std::exchange(editorCancel_, nullptr)) cancel();
}

RoadCancel ExtensionOffers::start(const LineCommand& command, Place place, std::function<void()> finished) {
    auto running = std::make_shared<Running>();
    running->command = command;
    running->place = std::move(place);
    running->finished = std::move(finished);
    if (dynamic_cast<const BookSwitch*>(command.work.get())) return switchBook(running);
    if (dynamic_cast<const ComposeWork*>(command.work.get())) return compose(running);
    const Work* work = dynamic_cast<const Work*>(command.work.get());
    // Work of an unknown type ends at once: finished is called and the handle returned is empty,
    // so callers must test it before calling it.
    if (!work) {
        if (running->finished) running->finished();
        return {};
    }
    return runScript(running, *work);
}

RoadCancel ExtensionOffers::runScript(const std::shared_ptr<Running>& running, const Work& work) {
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    running->before = work.input.before;
    open(running);
    // The script shows and hides the spinner of the command that runs.
    if (auto script = store_.scripts().find(work.line.packageID); script != store_.scripts().end())
        script->second->setOnLoading(spinner_.hook());
    auto main = road_.main;
    // The worker gets copies of the commands, the work and the language, so it does not read this
    // object's members while the main thread may change them.
    ExtensionCommands commands = commands_;
    std::string language = desk_->writingLanguage();
    if (language.empty()) language = LanguageCode::english.rawValue;
    bool started = work_.run([commands, work, language, main, running, self](std::stop_token stop) {
        std::optional<CommandResult> result;
        std::string failure;
        try {
            result = commands.run(work.line, work.input, language, stop);
        } catch (const CancellationError&) {
            return;
        } catch (const std::exception& error) {
            // An exception without a text is given the general message, so the user does not see
            // an empty notice.
            failure = *error.what() ? error.what() : failedMessage;
        }
        // Spares the post when the command was cancelled meanwhile. settle tests wanted again on
        // the main thread, since a cancel may still come between the two.
        if (stop.stop_requested() || !running->wanted) return;
        main->post([self, running, result = std::move(result), failure] {
            if (auto offers = self.lock()) offers->settle(running, result, failure);
        });
    });
    // The worker took nothing, so no outcome will be posted; what settle would have ended, the
    // caller's wait and the spinner, is ended here.
    if (!started) {
        if (running->finished) running->finished();
        spinner_.close(running->epoch);
        return {};
    }
    return cancelling(running);
}

void ExtensionOffers::open(const std::shared_ptr<Running>& running) {
    // An editor that gave its text item gets the spinner inside that view; otherwise it stands at
    // the caret's rectangle. The number returned must be kept, as it is needed to close this
    // spinner.
    running->epoch = running->place.view ? spinner_.open(running->place.view.data(), running->place.caret)
                                         : spinner_.open(running->place.caret);
}

RoadCancel ExtensionOffers::cancelling(const std::shared_ptr<Running>& running) {
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    return [self, running] {
        // Lowered first, so that an answer set off by cancelling the step is dropped in settle.
        // The handle keeps the Running alive but not the offers, and it does not call finished.
        running->wanted = false;
        if (running->writing) running->writing();
        if (auto offers = self.lock()) offers->spinner_.close(running->epoch);
    };
}

std::string ExtensionOffers::messageOf(std::exception_ptr error) {
    // Also reached on success, as settle's callback passes its error through here in either case;
    // the sentence is then ignored.
    if (!error) return failedMessage;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (*e.what()) return e.what();
    } catch (...) {
    }
    return failedMessage;
}

// Compose: the surroundings are gathered on the main thread, then the model writes.
RoadCancel ExtensionOffers::compose(const std::shared_ptr<Running>& running) {
    const ComposeWork work = dynamic_cast<const ComposeWork&>(*running->command.work);
    running->before = work.before;
    running->counts = CommandTyping::Counts::note;
    open(running);
    // No script runs here to switch the spinner on, so it is done by hand; closing it is left to
    // settle or to the cancel handle.
    spinner_.set(true);

    const RoadSettings settings = road_.gate->settings();
    CommandWriting::Note note;
    note.note = work.note;
    note.before = work.before;
    note.around.following = work.following;
    if (settings.useClipboardContext) {
        // The clipboard is read only if the settings allow it, and only the part usableText lets
        // through goes into the note.
        if (auto clipboard = road_.prompt->readClipboard()) note.around.clipboard = ClipboardContext::usableText(*clipboard);
    }
    note.tone = desk_->tone();
    note.writer = desk_->writer();
    note.bundleID = running->place.bundleID;

    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto write = [self, running](CommandWriting::Note note) {
        auto offers = self.lock();
        // The nearby text may arrive, or its wait run out, after the command was cancelled; no
        // model request is made then.
        if (!offers || !running->wanted) return;
        running->writing = offers->writing_.compose(
            std::move(note), offers->composeWork_, offers->road_.main,
            [self, running](std::optional<std::string> text, std::exception_ptr error) {
                auto offers = self.lock();
                if (!offers) return;
                // The request is over, so a later cancel must not call its handle.
                running->writing = nullptr;
                if (!text) return offers->settle(running, std::nullopt, messageOf(error));
                CommandResult result;
                // Has to be found out before the text is moved on the next line. Without the mark,
                // typing into a field joins the lines into one.
                result.lineBreaks = text->find('\n') != std::string::npos;
                result.text = std::move(*text);
                offers->settle(running, std::move(result), {});
            });
    };
    // The text on screen near another application's field, read afresh only while the user lets
    // nearby text be read; it never goes to a model off this computer.
    if (running->place.field && settings.useNearbyText && !road_.model->remote()) {
        // The read may answer at once; then the writing's handle is the one to keep. One that
        // has not answered within its wait leaves the note without the text near the field.
        auto answered = std::make_shared<bool>(false);
        // The read and the timer each hold a copy of this closure, so the flag they share is what
        // lets only the first of them start the writing; the other returns at once.
        auto once = [write, note, answered](std::string nearby) mutable {
            if (*answered) return;
            *answered = true;
            note.around.nearby = std::move(nearby);
            write(std::move(note));
        };
        RoadCancel reading = road_.field->readNearby(*running->place.field, once);
        if (!*answered) {
            // Reached only when the read is still under way. Had it answered within readNearby,
            // `writing` would already hold the composition's handle, and storing the read's would
            // put that out of reach of a cancel.
            running->writing = reading;
            // When the wait runs out the read is cancelled and the writing starts with empty
            // nearby text. If the read was quicker the timer still fires, but once then does
            // nothing.
            timers_->after(nearbyWait, [once, reading]() mutable {
                if (reading) reading();
                once(std::string());
            });
        }
    } else {
        write(std::move(note));
    }
    return cancelling(running);
}

// The command's text goes; once it is typed away the card at the caret tells of the switch, or a
// notice when the card cannot be shown. The book is switched as the text goes.
RoadCancel ExtensionOffers::switchBook(const std::shared_ptr<Running>& running) {
    const BookSwitch book = dynamic_cast<const BookSwitch&>(*running->command.work);
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    // Done in a post, so that the caller has its cancel handle before finished is called and can
    // still call the switch off.
    road_.main->post([self, running, book] {
        auto offers = self.lock();
        if (!offers || !running->wanted) return;
        if (running->finished) running->finished();
        const std::string& id = book.book.id;
        // Switched only when it is still in the state the command saw.
        const bool stillDue = (offers->store_.disabled().count(id) > 0) == book.on;
        offers->commit(running, {}, [self, running, book, stillDue](bool typed) {
            auto offers = self.lock();
            if (!offers) return;
            const Place& place = running->place;
            const Desk::Written written{typed, place.field, place.editor, running->command.replace};
            // In an own editor this callback runs before commit returns, so before the toggle
            // below. The card and the notice are therefore told the state from book.on and not
            // from the store.
            const bool carded = stillDue && place.caret && offers->desk_->showCard(book.book, book.on, *place.caret, written);
            // The notice stands in for a card that was not shown. If the command's text could not
            // be removed, nothing is announced.
            if (carded || !typed) return;
            offers->notices_.deliver({ExtensionNotice{(book.on ? "Using " : "Stopped using ") + book.book.name,
                                                      book.on ? "Its suggestions use its words when they fit."
                                                              : "Suggestions are back to everyday words.",
                                                      bookSymbol, 0, std::nullopt, std::nullopt}},
                                     offers->notices_.now(), true);
        });
        if (stillDue) offers->store_.toggle(id);
    });
    // No spinner was opened and no step is under way, so lowering the flag is enough; it has
    // effect until the post has run.
    return [running] { running->wanted = false; };
}

// The outcome on the main thread: a result to commit (its text first written by the model when
// it asks for that), or the sentence of a failure.
void ExtensionOffers::settle(const std::shared_ptr<Running>& running, std::optional<CommandResult> result,
                             std::string failure) {
    if (!running->wanted) return;
    if (result && result->ask) {
        std::weak_ptr<ExtensionOffers> self = weak_from_this();
        // Taken out together with loading before the result is moved into the same call that needs
        // them.
        ModelAsk ask = *result->ask;
        const bool loading = result->loading;
        if (loading) spinner_.set(true);
        // The written result, or the failure, comes back through settle. With no ask left in it,
        // it goes on to be committed below.
        running->writing = writing_.complete(
            ask, std::move(*result), running->before, running->place.bundleID,
            [self, running, loading](std::optional<CommandResult> written, std::exception_ptr error) {
                auto offers = self.lock();
                if (!offers) return;
                running->writing = nullptr;
                // Undoes the set(true) above once the model has answered. After a cancel this
                // callback does not run, and the cancel handle closes the spinner instead.
                if (loading) offers->spinner_.set(false);
                offers->settle(running, std::move(written), messageOf(error));
            });
        return;
    }
    // Called before the text goes in, so an own editor's command no longer counts as running while
    // its result is put in place.
    if (running->finished) running->finished();
    if (result)
        commit(running, std::move(*result));
    else if (running->place.field)
        typing_->failInField(running->command.label, failure);
    else
        typing_->failInEditor(failure);
    // Reached for a result and a failure alike. When the model is asked first, the early return
    // above keeps the spinner open until settle is entered again.
    spinner_.close(running->epoch);
}

void ExtensionOffers::commit(const std::shared_ptr<Running>& running, CommandResult result,
                             std::function<void(bool)> written) {
    if (running->place.field) {
        // The callback is handed on and follows once the typing is done or refused. For an own
        // editor the outcome is known at once, and the callback is called directly below.
        typing_->inField(running->command, *running->place.field, std::move(result), running->counts, std::nullopt,
                         std::move(written));
        return;
    }
    const bool typed = typing_->inEditor(running->command, running->place.editor, result, running->before);
    if (written) written(typed);
}

std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> ExtensionOffers::barLabels() {
    // One worker serves the labels of every script and is kept between calls. It is separate from
    // the one that runs commands, so a long command does not hold up a label.
    if (!labelWork_) labelWork_ = std::make_shared<BackgroundWork>();
    // Built afresh at each call from the scripts the store has now, keyed by package id, so a
    // script added later is found the next time.
    std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> labels;
    for (const auto& [id, script] : store_.scripts())
        labels.emplace(id, std::make_shared<ScriptBarLabels>(script, road_.main, labelWork_));
    return labels;
}

}  // namespace moxel
