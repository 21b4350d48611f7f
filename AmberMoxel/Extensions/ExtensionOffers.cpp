#include "Extensions/ExtensionOffers.h"

#include <algorithm>
#include <atomic>

#include "Completion/LineBreaks.h"
#include "Completion/TextContext.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Extensions/ExtensionError.h"
#include "Extensions/ExtensionScript.h"
#include "Extensions/SlashText.h"
#include "Platform/Platform.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"

namespace moxel {

namespace {

std::size_t breakAt(std::string_view text, std::size_t at) { return lineBreakLength(text, at); }

// A script's live labels rendered on a thread of their own (the script answers on its worker)
// and handed back on the main queue.
class ScriptBarLabels final : public NoticeCenter::BarLabels {
public:
    ScriptBarLabels(std::shared_ptr<ExtensionScript> script, std::shared_ptr<MainQueue> main,
                    std::shared_ptr<BackgroundWork> work)
        : script_(std::move(script)), main_(std::move(main)), work_(std::move(work)) {}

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
    FieldSnapshot field;
    std::string before;
    std::function<void()> finished;
    RoadCancel writing;
    int epoch = 0;  // of the caret spinner
};

ExtensionOffers::ExtensionOffers(Dependencies d)
    : road_(d.road),
      store_(d.store),
      notices_(d.notices),
      commands_(d.store.source()),
      writing_(std::move(d.inference)),
      composing_(std::move(d.composing)),
      spinner_(d.road.main) {}

ExtensionOffers::~ExtensionOffers() { stop(); }

void ExtensionOffers::stop() {
    work_.stop();
    composeWork_->stop();
    if (labelWork_) labelWork_->stop();
}

std::string ExtensionOffers::label(const ExtensionCommands::Line& line) {
    return line.written ? "Writing…" : "Running /" + line.name + "…";
}

std::string ExtensionOffers::flattened(std::string_view text) {
    std::string joined;
    auto take = [&](std::string_view piece) {
        std::size_t first = piece.find_first_not_of(" \t");
        if (first == std::string_view::npos) return;
        std::size_t last = piece.find_last_not_of(" \t");
        if (!joined.empty()) joined += ' ';
        joined += piece.substr(first, last - first + 1);
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (std::size_t n = breakAt(text, at)) {
            take(text.substr(start, at - start));
            at += n;
            start = at;
        } else {
            ++at;
        }
    }
    take(text.substr(start));
    return joined;
}

std::string ExtensionOffers::phrasebookCommand(const ExtensionPackage& book) {
    std::string part;
    for (std::size_t start = 0; start <= book.id.size();) {
        std::size_t dot = std::min(book.id.find('.', start), book.id.size());
        if (dot > start) part = book.id.substr(start, dot - start);
        start = dot + 1;
    }
    std::string command = "book-" + (part.empty() ? book.id : part);
    // At most 40 characters, cut at a character's start.
    std::size_t characters = 0, at = 0;
    while (at < command.size() && characters < 40) {
        ++at;
        while (at < command.size() && (static_cast<unsigned char>(command[at]) & 0xC0) == 0x80) ++at;
        ++characters;
    }
    return command.substr(0, at);
}

// ---- Typed expansions

std::optional<Expansion> ExtensionOffers::expansion(const std::string& prefix, bool canvas) {
    std::optional<Abbreviation::Match> match = commands_.expansion(prefix);
    if (!match) return std::nullopt;
    auto snippet = std::make_shared<const Snippet>(Snippet::parse(match->text, {}, MomentSource::now()));
    // In a field read from the screen only an expansion with stops or lines to walk counts.
    if (canvas && snippet->isPlain()) return std::nullopt;
    Expansion found;
    found.triggerUTF16 = utf16Length(match->trigger);
    found.plain = snippet->isPlain();
    found.expanded.text = snippet->text();
    found.expanded.stops = int(snippet->stops.size());
    for (const auto& stop : snippet->stops) found.expanded.stopCharacters += int(stop.upper - stop.lower);
    found.expanded.snippet = snippet;
    return found;
}

// ---- Script commands on the caret's line

bool ExtensionOffers::commandLine(const std::string& prefix) {
    return SlashCommand::match(prefix, road_.host->settings().templatePrefix).has_value();
}

std::optional<LineCommand> ExtensionOffers::lineCommand(const std::string& before, const std::string& after,
                                                        const std::optional<FieldSnapshot>&) {
    const std::string& templatePrefix = road_.host->settings().templatePrefix;
    // A phrasebook's command comes before the scripts' commands.
    if (auto slash = SlashCommand::match(before, templatePrefix)) {
        for (const ExtensionPackage& book : store_.allowedPhrasebooks()) {
            if (phrasebookCommand(book) != slash->name) continue;
            road_.host->noteWriting(before, after);
            LineCommand command;
            command.replace = slash->replaceUTF16;
            command.label = "Running /" + slash->name + "…";
            command.work = BookSwitch{book.id, book.name, store_.disabled().count(book.id) > 0};
            return command;
        }
    }
    std::optional<ExtensionCommands::Line> line = commands_.line(before, templatePrefix);
    if (!line) return std::nullopt;
    road_.host->noteWriting(before, after);
    // The text before the command: the text before the caret without the command's units.
    int64_t keep = std::max<int64_t>(utf16Length(before) - line->replaceUTF16, 0);
    auto cut = textRange(before, UTF16Range{keep, 0});
    std::string ahead = before.substr(0, cut ? cut->start : 0);

    LineCommand command;
    command.replace = line->replaceUTF16;
    command.label = label(*line);
    if (line->compose) {
        // The model reads the text before the command as a suggestion would, and what follows
        // the caret's line.
        std::string cut = road_.host->settings().size.trimmed(ahead);
        std::string following = TextContext(cut, after, "", "").following();
        command.label = "Writing…";
        command.note = true;
        command.work = ComposeWork{line->args, std::move(cut), std::move(following)};
        return command;
    }
    command.work = Work{*line, CommandInput{ahead, after, line->args}};
    return command;
}

RoadCancel ExtensionOffers::run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) {
    if (std::any_cast<BookSwitch>(&command.work)) return switchBook(command, field, std::move(finished));
    if (std::any_cast<ComposeWork>(&command.work)) return compose(command, field, std::move(finished));
    const Work* work = std::any_cast<Work>(&command.work);
    if (!work) {
        if (finished) finished();
        return {};
    }
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto running = std::make_shared<Running>();
    running->command = command;
    running->field = field;
    running->before = work->input.before;
    running->finished = std::move(finished);
    start(running);
    // The script shows and hides the spinner of the command that runs.
    if (auto script = store_.scripts().find(work->line.packageID); script != store_.scripts().end())
        script->second->setOnLoading(spinner_.hook());
    auto main = road_.main;
    ExtensionCommands commands = commands_;
    std::string language =
        Platform::text()->dominantLanguage(work->input.before + work->input.after).value_or(LanguageCode::english).rawValue;
    bool started = work_.run([commands, work = *work, language, main, running, self](std::stop_token stop) {
        std::optional<CommandResult> result;
        std::string failure;
        try {
            result = commands.run(work.line, work.input, language, stop);
        } catch (const CancellationError&) {
            return;
        } catch (const std::exception& error) {
            failure = *error.what() ? error.what() : failedMessage;
        }
        if (stop.stop_requested() || !running->wanted) return;
        main->post([self, running, result = std::move(result), failure] {
            if (auto offers = self.lock()) offers->settle(running, result, failure);
        });
    });
    if (!started) {
        if (running->finished) running->finished();
        spinner_.close(running->epoch);
        return {};
    }
    return cancelling(running);
}

void ExtensionOffers::start(const std::shared_ptr<Running>& running) {
    running->epoch = spinner_.open(running->field.caret);
}

RoadCancel ExtensionOffers::cancelling(const std::shared_ptr<Running>& running) {
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    return [self, running] {
        running->wanted = false;
        if (running->writing) running->writing();
        if (auto offers = self.lock()) offers->spinner_.close(running->epoch);
    };
}

std::string ExtensionOffers::messageOf(std::exception_ptr error) {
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
RoadCancel ExtensionOffers::compose(const LineCommand& command, const FieldSnapshot& field,
                                    std::function<void()> finished) {
    const ComposeWork work = std::any_cast<ComposeWork>(command.work);
    auto running = std::make_shared<Running>();
    running->command = command;
    running->field = field;
    running->before = work.before;
    running->finished = std::move(finished);
    start(running);
    spinner_.set(true);

    const RoadSettings settings = road_.host->settings();
    CommandWriting::Note note;
    note.note = work.note;
    note.before = work.before;
    note.around.following = work.following;
    if (settings.useClipboardContext) {
        if (auto clipboard = road_.host->readClipboard()) note.around.clipboard = ClipboardContext::usableText(*clipboard);
    }
    if (composing_.tone) note.tone = composing_.tone();
    if (composing_.writer) note.writer = composing_.writer();
    note.bundleID = field.bundleID;

    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto write = [self, running](CommandWriting::Note note) {
        auto offers = self.lock();
        if (!offers || !running->wanted) return;
        running->writing = offers->writing_.compose(
            std::move(note), offers->composeWork_, offers->road_.main,
            [self, running](std::optional<std::string> text, std::exception_ptr error) {
                auto offers = self.lock();
                if (!offers) return;
                running->writing = nullptr;
                if (!text) return offers->settle(running, std::nullopt, messageOf(error));
                CommandResult result;
                result.lineBreaks = text->find('\n') != std::string::npos;
                result.text = std::move(*text);
                offers->settle(running, std::move(result), {});
            });
    };
    // The text on screen near the field, read afresh; it never goes to a model off this computer.
    if (!road_.model->remote()) {
        // The read may answer at once; then the writing's handle is the one to keep.
        auto answered = std::make_shared<bool>(false);
        RoadCancel reading = road_.field->readNearby(field, [write, note, answered](std::string nearby) mutable {
            *answered = true;
            note.around.nearby = std::move(nearby);
            write(std::move(note));
        });
        if (!*answered) running->writing = std::move(reading);
    } else {
        write(std::move(note));
    }
    return cancelling(running);
}

// The command's text goes and a notice tells of the switch; the book is switched after the commit.
RoadCancel ExtensionOffers::switchBook(const LineCommand& command, const FieldSnapshot& field,
                                       std::function<void()> finished) {
    const BookSwitch book = std::any_cast<BookSwitch>(command.work);
    auto wanted = std::make_shared<bool>(true);
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    road_.main->post([self, wanted, command, field, book, finished] {
        auto offers = self.lock();
        if (!offers || !*wanted) return;
        if (finished) finished();
        CommandResult result;
        result.notices = {ExtensionNotice{
            (book.on ? "Using " : "Stopped using ") + book.name,
            book.on ? "Its suggestions use its words when they fit." : "Suggestions are back to everyday words.",
            bookSymbol, 0, std::nullopt, std::nullopt}};
        offers->commit(command, field, std::move(result));
        // Switched only when it is still in the state the command saw.
        if ((offers->store_.disabled().count(book.id) > 0) == book.on) offers->store_.toggle(book.id);
    });
    return [wanted] { *wanted = false; };
}

// The outcome on the main thread: a result to commit (its text first written by the model when
// it asks for that), or the sentence of a failure.
void ExtensionOffers::settle(const std::shared_ptr<Running>& running, std::optional<CommandResult> result,
                             std::string failure) {
    if (!running->wanted) return;
    if (result && result->ask) {
        std::weak_ptr<ExtensionOffers> self = weak_from_this();
        ModelAsk ask = *result->ask;
        const bool loading = result->loading;
        if (loading) spinner_.set(true);
        running->writing = writing_.complete(
            ask, std::move(*result), running->before, running->field.bundleID,
            [self, running, loading](std::optional<CommandResult> written, std::exception_ptr error) {
                auto offers = self.lock();
                if (!offers) return;
                running->writing = nullptr;
                if (loading) offers->spinner_.set(false);
                offers->settle(running, std::move(written), messageOf(error));
            });
        return;
    }
    if (running->finished) running->finished();
    if (result)
        commit(running->command, running->field, std::move(*result));
    else
        fail(running->command.label, failure);
    spinner_.close(running->epoch);
}

void ExtensionOffers::commit(const LineCommand& command, const FieldSnapshot& field, CommandResult result) {
    std::string text = result.lineBreaks ? result.text : flattened(result.text);
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto typed = [self, result, text](bool posted) {
        auto offers = self.lock();
        if (!offers) return;
        FeedbackPort& feedback = *offers->road_.feedback;
        if (!posted) {
            feedback.react(MoxelReaction::refused);
            return;
        }
        NoticeCenter& notices = offers->notices_;
        notices.deliver(result.notices, notices.now(), true);
        notices.acknowledge(result.ack);
        notices.showCursor(result.cursor ? std::optional<std::string>(result.cursor->name) : std::nullopt);
        if (!result.bars.empty()) notices.showBars(result.bars, offers->barLabels(), notices.now(), true);
        if (!text.empty()) feedback.react(MoxelReaction::expanded);
    };
    if (result.lineBreaks) {
        RoadTemplate typedText;
        typedText.text = text;
        road_.field->replace(typedText, command.replace, field,
                             [typed](bool inserted, bool) { typed(inserted); });
    } else {
        road_.field->insert(text, command.replace, field, {}, typed);
    }
}

void ExtensionOffers::fail(const std::string& label, const std::string& message) {
    road_.feedback->react(MoxelReaction::refused);
    std::string title = label;
    for (std::size_t at; (at = title.find("…")) != std::string::npos;) title.erase(at, std::string("…").size());
    notices_.deliver({ExtensionNotice{title, message, failedSymbol, 0, std::nullopt, std::nullopt}}, notices_.now(), true);
}

std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> ExtensionOffers::barLabels() {
    if (!labelWork_) labelWork_ = std::make_shared<BackgroundWork>();
    std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> labels;
    for (const auto& [id, script] : store_.scripts())
        labels.emplace(id, std::make_shared<ScriptBarLabels>(script, road_.main, labelWork_));
    return labels;
}

}  // namespace moxel
