/*
 * Keeps the small records behind an inline suggestion: first-arrival times, words already drawn,
 * failure messages and counters. A Speculation holds the draft of a request started early; adopt
 * uses matches to compare that draft's context with the real one, then hands over the running task
 * or cancels it. FirstWords takes a lock around its time, while the other records here are changed
 * without one.
 */
#include "Suggestion/SuggestionDraft.h"

#include "Platform/Graphemes.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

void FirstWords::mark(double uptime) {
    std::lock_guard guard(lock_);
    if (!time_) time_ = uptime;
}

std::optional<double> FirstWords::time() const {
    std::lock_guard guard(lock_);
    return time_;
}

bool SuggestionDraft::draw(std::string words) {
    if (drawn) return false;
    drawn = std::move(words);
    return true;
}

void SuggestionDraft::cancelHold() {
    if (holdTask) holdTask->cancel();
    holdTask.reset();
}

namespace {

// The last `units` UTF-16 units of a text, as UTF-16.
std::u16string tailUnits(std::string_view text, int64_t units) {
    std::u16string all;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = graphemes::decode(text, i);
        if (c > 0xFFFF) {
            // For U+1F600 the subtraction leaves 0xF600, which gives the units 0xD83D and 0xDE00.
            c -= 0x10000;
            all.push_back(char16_t(0xD800 + (c >> 10)));
            all.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            all.push_back(char16_t(c));
        }
    }
    // The cut may fall between the halves of a surrogate pair, so the result serves for comparing
    // and not for showing.
    if (int64_t(all.size()) > units) all.erase(0, all.size() - std::size_t(units));
    return all;
}

}  // namespace

bool Speculation::matches(const TextContext& context) const {
    if (!draft) return false;
    if (draft->context.suffix != context.suffix) return false;
    return tailUnits(draft->context.prefix, comparedUnits) == tailUnits(context.prefix, comparedUnits);
}

std::optional<AnswerTask> Speculation::adopt(const TextContext& context) {
    if (!task) return std::nullopt;
    if (matches(context)) {
        adopted = true;
        return task;
    }
    // The task is dropped as well as cancelled, so a later call answers nothing even for a
    // matching context.
    task->cancel();
    task.reset();
    return std::nullopt;
}

bool SuggestionFailures::tell(const std::string& key, double now, double interval, bool asked) {
    if (!asked) {
        auto it = told.find(key);
        if (it != told.end() && now - it->second < interval) return false;
    }
    // An asked-for message records its time too and so holds back the next unasked one. Told at
    // 100 with an interval of 60, it is refused at 159 and told again at 160.
    told[key] = now;
    return true;
}

std::string SuggestionWords::slow(int seconds, bool scratchpad) {
    return "The model didn\u2019t answer within " + std::to_string(seconds) + " seconds. Choose a faster model" +
           (scratchpad ? ", or press Suggest." : ".");
}

void SuggestionStats::requested(const TextContext& context) {
    ++modelRequests;
    lastContextCharacters = int(graphemes::count(context.prefix));
    lastFollowingCharacters = int(graphemes::count(context.suffix));
    lastClipboardCharacters = int(graphemes::count(context.clipboard));
    lastNearbyCharacters = int(graphemes::count(context.nearby));
}

void SuggestionStats::shown(int latency, bool automatic) {
    ++displayed;
    lastLatency = latency;
    // Exactly 500 ms still counts as on time.
    if (automatic && latency > slowDisplayMilliseconds) ++deadlineMisses;
}

}  // namespace moxel
