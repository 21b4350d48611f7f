/*
 * Carries one suggestion from request through reply, acceptance and continuation, with two
 * counters deciding what late input may still change. Starting or cancelling raises both the
 * revision and the lineage, which shuts out replies and continuations asked for earlier. Accepting
 * by key raises the revision alone, so a continuation already on its way can still be appended.
 * That append also compares the end of the text, which is taken_ plus the characters still shown.
 */
#include "Completion/SuggestionSession.h"

#include <cmath>

#include "Platform/Graphemes.h"

namespace moxel {

uint64_t SuggestionSession::begin(double t, double d) {
    // Without the isnan test, NaN would fail both comparisons and be stored as the deadline.
    deadline = std::isnan(d) || d < 0 ? 0 : d > longestDeadline ? longestDeadline : d;
    ++revision;
    ++lineage_;
    taken_ = 0;
    dismissed = false;
    suggestion.reset();
    lastAcceptanceAt.reset();
    startedAt = t;
    return revision;
}

void SuggestionSession::cancel() {
    ++revision;
    ++lineage_;
    taken_ = 0;
    dismissed = true;
    suggestion.reset();
    lastAcceptanceAt.reset();
}

void SuggestionSession::dismiss() { cancel(); }

bool SuggestionSession::isCurrent(uint64_t r, double t) const {
    return r == revision && !dismissed && t - startedAt <= deadline;
}

bool SuggestionSession::receive(std::string_view text, uint64_t r, double t) {
    if (!isCurrent(r, t) || graphemes::trimSpacesAndLineBreaks(text).empty()) return false;
    suggestion = std::string(text);
    taken_ = 0;
    return true;
}

// Moves characters from the suggestion into taken_ and keeps their sum, so an earlier reach still
// matches. With "one two " the end is 8; accepting "one two" leaves one blank, which is counted
// too, giving 8 with no suggestion.
void SuggestionSession::take(std::size_t bytes, std::size_t count) {
    std::string rest = suggestion->substr(bytes);
    taken_ += static_cast<int64_t>(count);
    if (!graphemes::trimSpacesAndLineBreaks(rest).empty()) {
        suggestion = std::move(rest);
    } else {
        taken_ += static_cast<int64_t>(graphemes::count(rest));
        suggestion.reset();
    }
}

bool SuggestionSession::consume(std::string_view text, uint64_t r, double t) {
    if (r != revision || dismissed || !suggestion || text.empty()) return false;
    std::optional<std::size_t> bytes = graphemes::startsWith(*suggestion, text);
    if (!bytes) return false;
    take(*bytes, graphemes::count(text));
    // A repeated call with the old revision is now refused.
    revision = r + 1;
    lastAcceptanceAt = t;
    return true;
}

bool SuggestionSession::typeThrough(std::string_view text) {
    if (dismissed || !suggestion || text.empty()) return false;
    std::optional<std::size_t> bytes = graphemes::startsWith(*suggestion, text);
    if (!bytes) return false;
    take(*bytes, graphemes::count(text));
    return true;
}

std::optional<SuggestionSession::Reach> SuggestionSession::reach() const {
    if (dismissed || !suggestion) return std::nullopt;
    return Reach{*suggestion, lineage_, taken_ + static_cast<int64_t>(graphemes::count(*suggestion))};
}

bool SuggestionSession::extend(std::string_view text, const Reach& from) {
    if (dismissed || from.lineage != lineage_) return false;
    // Once everything is accepted, taken_ alone is the end, and the continuation becomes the whole
    // suggestion.
    int64_t end = taken_ + (suggestion ? static_cast<int64_t>(graphemes::count(*suggestion)) : 0);
    if (from.end != end) return false;
    if (graphemes::trimSpacesAndLineBreaks(text).empty()) return false;
    suggestion = suggestion.value_or(std::string()) + std::string(text);
    return true;
}

std::optional<double> SuggestionSession::continuationDue() const {
    // Typing sets no acceptance time; a key press at 2.0 s gives 2.15.
    if (dismissed || suggestion || !lastAcceptanceAt) return std::nullopt;
    return *lastAcceptanceAt + acceptanceIdleDelay;
}

void SuggestionSession::postponeContinuation(double t) {
    if (!dismissed && !suggestion && lastAcceptanceAt) lastAcceptanceAt = t;
}

}  // namespace moxel
