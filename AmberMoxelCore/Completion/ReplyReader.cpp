/*
 * Reads a streamed reply piece by piece and decides after each piece whether to answer, go on or
 * give up. take() appends to the whole output and derives the insertion anew from it, then
 * publishes it through StreamProgress. That object is shared with the deadline watchdog, which may
 * close it and win with the latest candidate while the reader is still running.
 */
#include "Completion/ReplyReader.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Graphemes.h"
#include "Completion/CompletionText.h"
#include "Completion/ModelErrors.h"

namespace moxel {

// An empty candidate clears the latest one without telling the listener. The listener is called
// after the lock is released, so it may call latest() without deadlocking.
void StreamProgress::setCandidate(std::optional<std::string> candidate) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) return;
        latest_ = candidate;
    }
    if (!candidate) return;
    if (partial_) partial_(*candidate);
}

std::optional<std::string> StreamProgress::latest() const {
    std::lock_guard<std::mutex> guard(lock_);
    return latest_;
}

// Closes only when there is a candidate to hand over; later ones are then dropped. With none,
// publishing stays open and the request can use its remaining time.
std::optional<std::string> StreamProgress::close() {
    std::lock_guard<std::mutex> guard(lock_);
    if (latest_) closed_ = true;
    return latest_;
}

namespace {

// A sentence mark, any closing quotes and brackets, then white space at the very end.
bool endsWithSentenceBreak(std::string_view text) {
    // The pattern is compiled once and kept for the life of the process; each call makes its own
    // matcher, which holds the matching state.
    static const icu::RegexPattern* pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse;
        icu::RegexPattern* p = icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("[.!?…][\"'”’)\\]]*\\s+$"), 0, parse, status);
        if (U_FAILURE(status)) std::abort();
        return p;
    }();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

int runsOfNonWhiteSpace(std::string_view text) {
    int words = 0;
    bool inWord = false;
    graphemes::forEach(text, [&](std::size_t s, std::size_t) {
        // The rest of the text is passed, not one character, since the class depends on the first
        // scalar alone.
        bool white = graphemes::isWhiteSpace(text.substr(s));
        if (!white && !inWord) ++words;
        inWord = !white;
        return true;
    });
    return words;
}

}  // namespace

ReplyReader::ReplyReader(CompletionPrompt prompt_, std::string prefilled_, bool numbers_, double seconds_,
                         std::optional<double> target_, InferenceTiming::Stopwatch elapsed_,
                         std::shared_ptr<StreamProgress> progress_)
    : prompt(std::move(prompt_)),
      prefilled(std::move(prefilled_)),
      numbers(numbers_),
      seconds(seconds_),
      target(target_),
      elapsed(std::move(elapsed_)),
      progress(progress_ ? std::move(progress_) : std::make_shared<StreamProgress>()) {}

ReplyReader::Outcome ReplyReader::take(std::string_view text, bool finished) {
    output += text;
    if (graphemes::count(output) > static_cast<std::size_t>(outputCharacterGuard)) {
        if (std::optional<std::string> latest = progress->latest()) return Outcome::answer(std::move(*latest));
        throw ProviderError::invalidStream();
    }

    // The model may repeat the prefilled start or continue after it: with "The " prefilled, both
    // "The cat" and "cat" read as "The cat".
    std::string reply = prefilled.empty() || graphemes::startsWith(output, prefilled) ? output : prefilled + output;

    // Runs before the candidate is published, so a reply cut here never reaches the listener
    // through this call. Only spaces or tabs before the cut count as no answer.
    if (!numbers) {
        if (std::optional<std::string> whole = prompt.insertion(reply, true)) {
            if (std::optional<std::string> before = CompletionText::beforeNumber(*whole)) {
                if (graphemes::trim(*before, [](char32_t c) { return c == U' ' || c == U'\t'; }).empty())
                    throw InferenceError::empty();
                return Outcome::answer(std::move(*before));
            }
        }
    }

    bool stopped = finished || prompt.repertoire.head(reply).stopped;
    std::optional<std::string> insertion = prompt.insertion(reply, stopped);
    if (!insertion) return stopped ? Outcome::unusable() : Outcome::more();
    progress->setCandidate(*insertion);

    const SuggestionSize& size = prompt.size;
    bool paragraph = size.phrase == SuggestionSize::Phrase::paragraph;
    bool sentenceEnd = !paragraph && endsWithSentenceBreak(*insertion);
    int words = runsOfNonWhiteSpace(*insertion);
    int wanted = SuggestionSize::words(size.phrase);
    // A paragraph ends only when the reply stops; shorter sizes also end at a sentence break or at
    // the wanted word count.
    bool done = paragraph ? stopped : (stopped || sentenceEnd || words >= wanted);
    if (done) return Outcome::answer(std::move(*insertion));

    if (words >= 3) {
        // With a target of 1.5 s and 2 s in all, three words suffice from 1.42 s on. Without a
        // stopwatch the time spent counts as 0.
        double allowed = std::min(target.value_or(seconds), seconds);
        double limit = std::max(0.0, allowed - 0.08);
        double spent = elapsed ? moxel::seconds(elapsed()) : 0;
        if (spent >= limit) return Outcome::answer(std::move(*insertion));
    }
    return Outcome::more();
}

}  // namespace moxel
