#include "Extensions/ExtensionOffers.h"

#include <algorithm>
#include <atomic>

#include "Completion/LineBreaks.h"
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

ExtensionOffers::ExtensionOffers(Dependencies d)
    : road_(d.road), store_(d.store), notices_(d.notices), commands_(d.store.source()) {}

ExtensionOffers::~ExtensionOffers() { stop(); }

void ExtensionOffers::stop() {
    work_.stop();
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
    std::optional<ExtensionCommands::Line> line = commands_.line(before, road_.host->settings().templatePrefix);
    if (!line) return std::nullopt;
    road_.host->noteWriting(before, after);
    // The text before the command: the text before the caret without the command's units.
    int64_t keep = std::max<int64_t>(utf16Length(before) - line->replaceUTF16, 0);
    auto cut = textRange(before, UTF16Range{keep, 0});
    std::string ahead = before.substr(0, cut ? cut->start : 0);

    LineCommand command;
    command.replace = line->replaceUTF16;
    command.label = label(*line);
    command.work = Work{*line, CommandInput{ahead, after, line->args}};
    return command;
}

RoadCancel ExtensionOffers::run(const LineCommand& command, const FieldSnapshot& field, std::function<void()> finished) {
    const Work* work = std::any_cast<Work>(&command.work);
    if (!work) {
        if (finished) finished();
        return {};
    }
    std::weak_ptr<ExtensionOffers> self = weak_from_this();
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    auto main = road_.main;
    ExtensionCommands commands = commands_;
    std::string language =
        Platform::text()->dominantLanguage(work->input.before + work->input.after).value_or(LanguageCode::english).rawValue;
    // The outcome on the main thread: a result to commit, or the sentence of a failure.
    auto settle = [self, wanted, command, field, finished](std::optional<CommandResult> result, std::string failure) {
        auto offers = self.lock();
        if (!offers || !*wanted) return;
        if (finished) finished();
        if (result)
            offers->commit(command, field, std::move(*result));
        else
            offers->fail(command.label, failure);
    };
    bool started = work_.run([commands, work = *work, language, main, wanted, settle](std::stop_token stop) {
        std::optional<CommandResult> result;
        std::string failure;
        try {
            result = commands.run(work.line, work.input, language, stop);
            // A script that asks the model to write its text needs the model-written commands,
            // which this application does not run yet.
            if (result->ask) {
                result.reset();
                failure = failedMessage;
            }
        } catch (const CancellationError&) {
            return;
        } catch (const std::exception& error) {
            failure = *error.what() ? error.what() : failedMessage;
        }
        if (stop.stop_requested() || !*wanted) return;
        main->post([settle, result = std::move(result), failure] { settle(result, failure); });
    });
    if (!started) {
        if (finished) finished();
        return {};
    }
    return [wanted] { *wanted = false; };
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
