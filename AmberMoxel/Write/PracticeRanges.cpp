// The typed-range and mark folds of the practice editor.
#include "Write/PracticeRanges.h"

#include <algorithm>

namespace moxel {

// Each old range is cut around the replaced span or shifted, the new text is added if it counts as
// typed, and one sorted pass joins the pieces.
std::vector<UTF16Range> PracticeRanges::typed(const std::vector<UTF16Range>& ranges, UTF16Range replacing,
                                              int64_t length, bool byKey, bool fixing) {
    const int64_t L = replacing.location, K = replacing.length, E = L + K, n = length, D = n - K;
    bool insideTyped = false;
    // A single range must hold the whole replaced span, which works because touching ranges are
    // joined below; a pure insertion replaces no word, so it never qualifies.
    if (fixing && K >= 1)
        insideTyped = std::any_of(ranges.begin(), ranges.end(),
                                  [&](const UTF16Range& r) { return r.location <= L && E <= r.end(); });

    std::vector<UTF16Range> kept;
    kept.reserve(ranges.size() + 2);
    for (const auto& r : ranges) {
        const int64_t s = r.location, e = r.end();
        if (L >= e) {
            kept.push_back(r);
        } else if (s >= E) {
            kept.push_back({s + D, r.length});
        } else {
            // Range 2..8 with unit 4 replaced by three units leaves 2..4 and 7..10; the gap stays
            // untyped unless the new text 4..7 is added, which rejoins them as 2..10.
            if (s < L) kept.push_back({s, L - s});
            if (E < e) kept.push_back({L + n, e - E});
        }
    }
    if (n >= 1 && (byKey || insideTyped)) kept.push_back({L, n});
    std::stable_sort(kept.begin(), kept.end(),
                     [](const UTF16Range& a, const UTF16Range& b) { return a.location < b.location; });

    std::vector<UTF16Range> out;
    for (const auto& r : kept) {
        if (r.length <= 0) continue;
        // Using >= joins ranges that merely touch, so successive key presses grow one range.
        if (!out.empty() && out.back().end() >= r.location) {
            int64_t end = std::max(out.back().end(), r.end());
            int64_t start = std::min(out.back().location, r.location);
            out.back() = {start, end - start};
        } else {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<InlineFinding> PracticeRanges::moved(const std::vector<InlineFinding>& findings, UTF16Range replacing,
                                                 int64_t length) {
    const int64_t L = replacing.location, K = replacing.length, E = L + K, D = length - K;
    std::vector<InlineFinding> out;
    out.reserve(findings.size());
    for (const auto& f : findings) {
        // For a mark at 5..9, deleting 3..5 moves it to 3..7, while inserting at 5 or replacing
        // 4..6 drops it.
        if (L >= f.upper)
            out.push_back(f);
        else if (f.lower >= E && !(K == 0 && f.lower == L))
            out.push_back(f.moved(D));
    }
    return out;
}

}  // namespace moxel
