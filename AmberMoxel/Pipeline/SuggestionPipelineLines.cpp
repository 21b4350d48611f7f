// Line commands on the caret's line: a finished slash command holds the suggestion back and
// waits for an accept key; a held line is looked at again when the caret moved into it; an
// accept key that arrived while the field was read is settled. Also the one-line guess.
#include <algorithm>

#include "Completion/CompletionText.h"
#include "Accessibility/AccessibilityReader.h"
#include "Platform/Graphemes.h"
#include "Completion/LineBreaks.h"
#include "Extensions/SlashText.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/TextAnalysis.h"
#include "Typing/TypoFixes.h"

namespace moxel {

namespace {

constexpr const char* lineEndReason = AccessibilityReader::lineEndReason;
constexpr int heldLineRereads = 4;
constexpr double guessSeconds = 6;
constexpr std::size_t guessCharacters = 140;

std::size_t breakAt(std::string_view text, std::size_t at) { return lineBreakLength(text, at); }

// The UTF-16 offset of the end of the line holding `caret` (UTF-16) in `text`.
int64_t lineEnd(std::string_view text, int64_t caret) {
    auto start = textRange(text, UTF16Range{std::max<int64_t>(caret, 0), 0});
    std::size_t at = start ? start->start : text.size();
    for (; at < text.size(); ++at)
        if (breakAt(text, at)) return utf16Offset(text, at);
    return utf16Length(text);
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

// ---- Fix marks, line commands and the held accept key at read time

void SuggestionPipeline::markFix(const FieldSnapshot& field) {
    if (!s_.typos) return;
    TypoFixes& typos = *s_.typos;
    const std::string& prefix = field.context.prefix;
    typos.confirm(field.pid, prefix);
    if (!typos.toMark || typos.toMark->pid != field.pid) return;
    const TypoFix fix = typos.toMark->fix;
    std::size_t found = fix.fixed.empty() ? std::string::npos : prefix.rfind(fix.fixed);
    if (found != std::string::npos) {
        int64_t location = utf16Offset(prefix, found);
        int64_t end = location + utf16Length(fix.fixed);
        if (utf16Length(prefix) - end <= fixMarkReach) {
            typos.toMark.reset();
            int64_t lineStart = 0;
            for (std::size_t at = prefix.size(); at > 0; --at) {
                std::size_t n = breakAt(prefix, at - 1);
                if (n && at - 1 + n <= prefix.size()) {
                    lineStart = utf16Offset(prefix, at - 1 + n);
                    break;
                }
            }
            // A fix on an earlier line gets no mark.
            if (location < lineStart) return;
            std::vector<UTF16Range> spans;
            for (const auto& change : fix.changes)
                spans.push_back({location - lineStart + change.offset, change.length});
            if (s_.marks) s_.marks->markFix(spans, field, fix);
            return;
        }
    }
    if (typos.now() - typos.toMark->at > fixMarkWait) typos.toMark.reset();
}

bool SuggestionPipeline::holdCommandLine(const FieldSnapshot& field) {
    const TextContext& context = field.context;
    if (!s_.offers->commandLine(context.prefix)) {
        heldLine_.reset();
        return false;
    }
    // No suggestion comes for this request, so it must not time out.
    cancelTask(deadlineTask_);
    std::optional<LineCommand> line = s_.offers->lineCommand(context.prefix, context.suffix, field);
    if (line) {
        bool note = line->note;
        pendingLine_ = PendingLine{std::move(*line), field};
        if (note) s_.model->warmInstructions();
        heldLine_ = field;
        // The accept key runs it from now on: claimed before anything else happens.
        s_.app->acceptKeysChanged();
    } else {
        heldLine_.reset();
    }
    return true;
}

bool SuggestionPipeline::holdMenus(const FieldSnapshot& field) {
    if (!s_.menus) return false;
    const std::string& prefix = field.context.prefix;
    if (s_.menus->holdEmoji(field)) {
        cancelTask(deadlineTask_);
        externalField_ = field;
        pendingLine_.reset();
        // The menu opened or changed in this turn: its accept key is claimed before it is drawn.
        s_.app->acceptKeysChanged();
        return true;
    }
    if (!SlashCommand::typing(prefix, settings().templatePrefix)) {
        s_.menus->close(true, true);
        return false;
    }
    // No suggestion comes for this request, so it must not time out; the command the word would
    // run is ready for the accept key.
    cancelTask(deadlineTask_);
    std::optional<LineCommand> line = s_.offers->lineCommand(prefix, field.context.suffix, field);
    // The line is held only while it holds a command: an accept key then waits for nothing else.
    if (line) {
        const bool note = line->note;
        pendingLine_ = PendingLine{std::move(*line), field};
        if (note) s_.model->warmInstructions();
        heldLine_ = field;
    } else {
        pendingLine_.reset();
        heldLine_.reset();
    }
    s_.menus->presentSlash(field);
    // The menu (opened, narrowed, or now at a command the accept key runs) takes keys: its claims
    // are handed over in this same turn, before the event loop draws the card.
    s_.app->acceptKeysChanged();
    return true;
}

bool SuggestionPipeline::runLine(const FieldSnapshot& field) {
    std::optional<LineCommand> line = s_.offers->lineCommand(field.context.prefix, field.context.suffix, field);
    if (!line) return false;
    pendingLine_.reset();
    if (s_.menus) s_.menus->close(true, false);
    externalField_ = field;
    expandLine(PendingLine{std::move(*line), field});
    return true;
}

void SuggestionPipeline::settleWaitingTab(std::optional<pid_t> pid) {
    if (s_.menus && s_.menus->commit()) return;
    if (pendingLine_) {
        PendingLine line = std::move(*pendingLine_);
        pendingLine_.reset();
        expandLine(line);
        return;
    }
    heldLine_.reset();
    if (pid) giveBack(pendingReplay_, *pid);
}

void SuggestionPipeline::expandLine(const PendingLine& line) {
    // A newer command ends the older one: two results never reach one field.
    cancelTask(slashTask_);
    auto task = startTask();
    slashTask_ = task;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto stop = s_.offers->run(line.command, line.field, [this, life, weak] {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t) return;
        if (slashTask_ == t) slashTask_ = nullptr;
    });
    if (!task->cancelled && stop) task->stop = std::move(stop);
}

// ---- The held line

void SuggestionPipeline::lookAtHeldLine() {
    if (!heldLine_) return;
    cancelTask(lineLook_);
    heldCaret_ = HeldCaret{HeldCaret::State::looking, std::nullopt, 0};
    if (s_.field->replaced()) {
        heldCaret_ = HeldCaret{};
        return;
    }
    lineLook_ = startTask();
    auto task = lineLook_;
    FieldSnapshot held = *heldLine_;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto looked = [this, life, weak, held](std::optional<MarkSource> mark) {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled || !heldLine_) return;
        t->stop = nullptr;
        if (lineLook_ == t) lineLook_ = nullptr;
        HeldCaret seen;
        if (mark && mark->pid == held.pid) {
            int64_t end = lineEnd(mark->text, mark->caret);
            auto cut = textRange(mark->text, UTF16Range{end, 0});
            std::size_t at = cut ? cut->start : mark->text.size();
            std::optional<LineCommand> line =
                s_.offers->lineCommand(mark->text.substr(0, at), mark->text.substr(at), std::nullopt);
            if (line && mark->caret >= end - line->replace) seen = HeldCaret{HeldCaret::State::on, *mark, end};
        }
        heldCaret_ = seen;
        if (!tabWaiting_) return;
        tabWaiting_ = false;
        if (seen.state == HeldCaret::State::on)
            runHeldLine(*seen.mark, seen.end);
        else
            giveBack(pendingReplay_, held.pid);
    };
    auto stop = s_.field->readCaretLine(looked);
    if (!task->cancelled && stop) task->stop = std::move(stop);
}

void SuggestionPipeline::runHeldLine(const MarkSource& mark, int64_t end) {
    heldCaret_.reset();
    auto task = startTask();
    slashTask_ = task;
    std::weak_ptr<bool> life = life_;
    std::weak_ptr<Task> weak = task;
    auto moved = [this, life, weak, mark](bool done) {
        auto alive = life.lock();
        auto t = weak.lock();
        if (!alive || !*alive || !t || t->cancelled) return;
        t->stop = nullptr;
        if (done) {
            heldLineRead(t, mark, 0);
            return;
        }
        if (slashTask_ == t) slashTask_ = nullptr;
        s_.feedback->react(MoxelReaction::refused);
    };
    auto stop = s_.field->select(end, mark, moved);
    if (!task->cancelled && stop) task->stop = std::move(stop);
}

void SuggestionPipeline::heldLineRead(std::shared_ptr<Task> task, const MarkSource& mark, int attempt, int told,
                                      double due) {
    readField(task, [this, task, mark, attempt, told, due](FieldRead read) {
        if (task->cancelled) return;
        // The host has not moved the caret yet: read again once it tells the caret moved, or
        // after 20, 28, 36 and 44 ms.
        const std::string* reason = read.blockedReason();
        if (reason && *reason == lineEndReason && attempt < heldLineRereads) {
            double at = due > 0 ? due : continuousNow() + 0.012 + 0.008 * (attempt + 1);
            untilChanged(task, told < toldRereads ? mark.element : nullptr, at,
                         [this, task, mark, attempt, told, at](bool byNotice) {
                             if (byNotice)
                                 heldLineRead(task, mark, attempt, told + 1, at);
                             else
                                 heldLineRead(task, mark, attempt + 1, told);
                         });
            return;
        }
        if (slashTask_ == task) slashTask_ = nullptr;
        const FieldSnapshot* snapshot = read.snapshot();
        if (snapshot && snapshot->pid == mark.pid && holdCommandLine(*snapshot) && pendingLine_) {
            externalField_ = *snapshot;
            PendingLine line = std::move(*pendingLine_);
            pendingLine_.reset();
            expandLine(line);
            return;
        }
        s_.feedback->react(MoxelReaction::refused);
    });
}

bool SuggestionPipeline::takesAcceptKey() const {
    if (externalField_ && handlesAcceptance()) return true;
    // An open caret menu takes the accept key for its row, which it shows with the key's name,
    // also while the read of the key that narrowed it is still under way (the command that key
    // completed is held only once that read is in, 20-50 ms later on a busy machine).
    if (s_.menus && s_.menus->open()) return true;
    if (!heldLine_) return false;
    auto front = s_.field->frontPID();
    if (!front || *front != heldLine_->pid) return false;
    return !(heldCaret_ && heldCaret_->state == HeldCaret::State::off);
}

// ---- The line guess

void SuggestionPipeline::guessLine(const std::string& before, const std::string& after,
                                   std::function<void(std::optional<std::string>)> done) {
    if (!done) return;  // nobody to answer: nothing to ask
    if (!s_.model->ready() || settings().paused) {
        done(std::nullopt);
        return;
    }
    if (s_.model->admit(std::nullopt)) {
        done(std::nullopt);
        return;
    }
    TextContext question(before, after, "", "");
    std::weak_ptr<bool> life = life_;
    auto answered = [life, before, done](std::optional<std::string> text, std::optional<ModelFailure> failure) {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        if (failure || !text) {
            done(std::nullopt);
            return;
        }
        done(line(CompletionText::prepared(*text), before));
    };
    s_.model->complete(request(question, guessSeconds, std::nullopt, std::nullopt), std::move(answered));
}

std::optional<std::string> SuggestionPipeline::line(const std::string& reply, const std::string& before) {
    // Split at line breaks (each break one character: CR LF counts as two breaks here, which
    // only adds an empty piece).
    std::vector<std::string> pieces(1);
    for (std::size_t at = 0; at < reply.size();) {
        if (std::size_t n = breakAt(reply, at)) {
            pieces.emplace_back();
            at += n;
            continue;
        }
        pieces.back() += reply[at++];
    }
    bool freshLine = before.empty() || breakAt(before, before.size() - 1) ||
                     (before.size() >= 2 && breakAt(before, before.size() - 2) == 2) ||
                     (before.size() >= 3 && breakAt(before, before.size() - 3) == 3);
    std::string candidate;
    if (freshLine) {
        for (const auto& piece : pieces)
            if (!piece.empty()) {
                candidate = piece;
                break;
            }
        std::size_t lead = 0;
        graphemes::forEach(candidate, [&](std::size_t at, std::size_t end) {
            if (!graphemes::isWhiteSpace(std::string_view(candidate).substr(at, end - at))) return false;
            lead = end;
            return true;
        });
        candidate.erase(0, lead);
    } else {
        candidate = pieces.front();
        std::string_view last;
        graphemes::forEachBackward(before, [&](std::size_t at, std::size_t end) {
            last = std::string_view(before).substr(at, end - at);
            return false;
        });
        if (graphemes::isWhiteSpace(last)) {
            std::size_t lead = 0;
            graphemes::forEach(candidate, [&](std::size_t at, std::size_t end) {
                if (!graphemes::isWhiteSpace(std::string_view(candidate).substr(at, end - at))) return false;
                lead = end;
                return true;
            });
            candidate.erase(0, lead);
        }
    }
    if (blank(candidate) || CompletionText::containsPromptArtifact(candidate)) return std::nullopt;
    // Trailing white space off, then at most 140 characters.
    std::size_t end = candidate.size();
    graphemes::forEachBackward(candidate, [&](std::size_t at, std::size_t stop) {
        if (!graphemes::isWhiteSpace(std::string_view(candidate).substr(at, stop - at))) return false;
        end = at;
        return true;
    });
    candidate.resize(end);
    std::size_t count = 0, cut = candidate.size();
    graphemes::forEach(candidate, [&](std::size_t at, std::size_t) {
        if (count == guessCharacters) {
            cut = at;
            return false;
        }
        ++count;
        return true;
    });
    candidate.resize(cut);
    return candidate;
}

}  // namespace moxel
