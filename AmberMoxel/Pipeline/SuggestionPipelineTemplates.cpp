// Accepting a template shown in place of a suggestion: a typed expansion with stops, or a
// template offered while typing. It replaces the typed trigger as a whole, goes through the
// fill card when it has blanks, and is otherwise typed at once: into another application's
// field, or put into the program's own editor, where its stops are then walked as well.
#include "Platform/Graphemes.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/TextAnalysis.h"
#include "Pipeline/PracticeEditor.h"

#include <unicode/unistr.h>

namespace moxel {

namespace {

// The last `units` UTF-16 units of `text` (all of it when shorter), and what is before them.
std::pair<std::string, std::string> splitLastUTF16(const std::string& text, int64_t units) {
    int64_t length = utf16Length(text);
    if (units >= length) return {std::string(), text};
    auto cut = textRange(text, UTF16Range{length - units, units});
    std::size_t at = cut ? cut->start : 0;
    return {text.substr(0, at), text.substr(at)};
}

}  // namespace

void SuggestionPipeline::acceptOffer(const TemplateOffer& offer) {
    std::optional<Template> result = s_.offers->expand(offer, externalField_);
    if (!result) {
        // Nothing to type: the key goes back rather than being lost.
        pid_t pid = externalField_ ? externalField_->pid : 0;
        invalidate(false);
        giveBack(pendingReplay_, pid);
        return;
    }
    acceptSnippet(*result, offer.replace);
}

void SuggestionPipeline::acceptSnippet(const Template& snippet, int64_t deleting) {
    cancelTask(generation_);
    cancelTask(deadlineTask_);
    cancelTask(continuationTask_);
    if (!externalField_) {
        if (auto editor = practiceAsSeen(); editor && !external_) return acceptSnippetInPractice(editor, snippet, deleting);
        invalidate(false);
        return;
    }
    FieldSnapshot field = *externalField_;
    auto [before, trigger] = splitLastUTF16(field.context.prefix, deleting);
    int64_t triggerCharacters = static_cast<int64_t>(graphemes::count(trigger));
    if (s_.templates &&
        s_.templates->presentFill(snippet, field, deleting, before, static_cast<int>(triggerCharacters + 1)))
        return;
    acceptanceInFlight_ = true;
    hideGuess();
    // A styled signature in it is pasted as rich text where the application takes it.
    Template typed = snippet;
    if (s_.templates && (typed.styled = s_.templates->styledPlacement(typed.text, field, typed.snippet != nullptr)))
        typed.styledText = typed.styled->text.visible();
    std::weak_ptr<bool> life = life_;
    auto done = [this, life, snippet = typed, deleting, field, triggerCharacters](bool inserted, bool stylesKept) {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        if (settings().paused) {
            // Nothing further, but the acceptance is over: later keys are not held back for it.
            acceptanceInFlight_ = false;
            return;
        }
        if (!inserted) {
            invalidate(false);
            giveBack(pendingReplay_, field.pid);
            s_.feedback->react(MoxelReaction::refused);
            return;
        }
        if (snippet.origin.has_value()) {
            int64_t characters = static_cast<int64_t>(
                graphemes::count(stylesKept && snippet.styledText ? *snippet.styledText : snippet.text));
            int64_t extraKeys = 0;
            if (snippet.stops >= 2) {
                characters -= snippet.stopCharacters;
                extraKeys = snippet.stops - 1;
            }
            if (s_.templates) {
                s_.templates->recordTimeSaved(characters, extraKeys + triggerCharacters + 1, triggerCharacters);
                s_.templates->countUse(snippet);
            }
        }
        if (s_.templates) s_.templates->begin(snippet, deleting, field);
        invalidate(false);
    };
    s_.field->replace(typed, deleting, field, std::move(done));
}

void SuggestionPipeline::applyInPractice(const std::function<void()>& edit) {
    const bool was = applyingPractice_;
    applyingPractice_ = true;
    edit();
    applyingPractice_ = was;
}

// The own editor as the road saw it: the template goes in place of the trigger before the caret.
// Nothing is recorded for the time saved there.
void SuggestionPipeline::acceptSnippetInPractice(const std::shared_ptr<PracticeEditor>& editor,
                                                 const Template& snippet, int64_t deleting) {
    const UTF16Range at = editor->selection();
    if (at.length != 0 || at.location < deleting) {
        invalidate(false);
        return;
    }
    const std::string text = editor->text();
    auto cut = textRange(text, UTF16Range{at.location, 0});
    auto [before, trigger] = splitLastUTF16(text.substr(0, cut ? cut->start : text.size()), deleting);
    const int keys = static_cast<int>(graphemes::count(trigger)) + 1;
    if (s_.templates && s_.templates->presentFillInEditor(snippet, editor, deleting, before, keys)) return;
    const int64_t start = at.location - deleting;
    icu::UnicodeString expected = icu::UnicodeString::fromUTF8(text);
    expected.replace(static_cast<int32_t>(start), static_cast<int32_t>(deleting),
                     icu::UnicodeString::fromUTF8(snippet.text));
    applyInPractice([&] { editor->insert(snippet.text, UTF16Range{start, deleting}); });
    std::string put;
    expected.toUTF8String(put);
    if (editor->text() != put) {
        invalidate(false);
        s_.feedback->react(MoxelReaction::refused);
        return;
    }
    practiceText_ = editor->text();
    practiceSelection_ = editor->selection();
    if (s_.templates)
        s_.templates->beginInEditor(snippet, editor, start);
    else
        s_.feedback->react(MoxelReaction::expanded);
    invalidate(false);
}

}  // namespace moxel
