#include "Typing/FieldTracker.h"

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// The last `units` UTF-16 units of the text (whole characters: a pair is never cut in half,
// so a tail may start one unit later).
std::string_view tailUnits(std::string_view text, int64_t units) {
    int64_t total = utf16Length(text);
    if (total <= units) return text;
    int64_t skip = total - units;
    std::size_t i = 0;
    int64_t counted = 0;
    while (i < text.size() && counted < skip) {
        char32_t c = graphemes::decode(text, i);
        counted += c > 0xFFFF ? 2 : 1;
    }
    return text.substr(i);
}

}  // namespace

void FieldTracker::key(std::string_view text) {
    if (!base) {
        if (text == "\b" || text.empty()) {
            lastTyped.reset();
        } else {
            lastTyped = std::string(graphemes::last(text));
        }
        return;
    }
    if (edits.size() >= editLimit) {
        base.reset();
        edits.clear();
        lastTyped.reset();
        return;
    }
    edits.emplace_back(text);
}

void FieldTracker::accept(FieldSnapshot snapshot) {
    base = std::move(snapshot);
    edits.clear();
    lastTyped.reset();
    elsewhere = false;
}

std::optional<FieldTracker::Expected> FieldTracker::expected(std::size_t n) const {
    if (!base) return std::nullopt;
    Expected state{base->selection.location, base->documentLength, base->context.prefix};
    n = std::min(n, edits.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& edit = edits[i];
        if (edit == "\b") {
            if (state.prefix.empty()) continue;
            std::string_view lastCharacter = graphemes::last(state.prefix);
            int64_t units = utf16Length(lastCharacter);
            state.prefix.erase(state.prefix.size() - lastCharacter.size());
            state.location -= units;
            state.length -= units;
        } else {
            state.prefix += edit;
            int64_t units = utf16Length(edit);
            state.location += units;
            state.length += units;
        }
    }
    return state;
}

bool FieldTracker::endsWithTyping(const FieldSnapshot& snapshot) const {
    if (edits.empty() || snapshot.selection.length != 0) return false;
    std::string run;
    for (const std::string& edit : edits) {
        if (edit == "\b") return false;
        run += edit;
    }
    std::string prefix = graphemes::nfc(snapshot.context.prefix);
    std::string typed = graphemes::nfc(run);
    return !typed.empty() && prefix.size() >= typed.size() &&
           prefix.compare(prefix.size() - typed.size(), typed.size(), typed) == 0 &&
           graphemes::isBoundary(prefix, prefix.size() - typed.size());
}

bool FieldTracker::shows(const FieldSnapshot& snapshot, std::size_t n) const {
    auto state = expected(n);
    if (!state) return false;
    if (state->location != snapshot.selection.location || state->length != snapshot.documentLength) return false;
    return graphemes::equivalent(tailUnits(snapshot.context.prefix, comparedUnits),
                                 tailUnits(state->prefix, comparedUnits));
}

bool FieldTracker::ofBase(const FieldSnapshot& snapshot) const {
    return base && snapshot.pid == base->pid && sameElement(snapshot.element, base->element);
}

std::optional<std::string> FieldTracker::lastKey() const {
    if (!base) return lastTyped;
    if (edits.empty() || edits.back() == "\b" || edits.back().empty()) return std::nullopt;
    return std::string(graphemes::last(edits.back()));
}

FieldTracker::Verdict FieldTracker::byLastKey(const FieldSnapshot& snapshot) const {
    auto last = lastKey();
    if (!last || snapshot.selection.length != 0) return Verdict::untracked;
    if (snapshot.context.prefix.empty()) return Verdict::behind;
    return graphemes::equivalent(graphemes::last(snapshot.context.prefix), *last) ? Verdict::untracked
                                                                                 : Verdict::behind;
}

FieldTracker::Verdict FieldTracker::verdict(const FieldSnapshot& snapshot) const {
    if (!base) return byLastKey(snapshot);
    if (snapshot.pid != base->pid || elsewhere) return Verdict::unrelated;
    if (!sameElement(snapshot.element, base->element) || snapshot.selection.length != 0) return Verdict::unrelated;
    if (shows(snapshot, edits.size())) return Verdict::current;
    for (std::size_t n = edits.size(); n-- > 0;) {
        if (shows(snapshot, n)) return Verdict::behind;
    }
    return Verdict::unrelated;
}

const char* name(FieldTracker::Verdict verdict) {
    switch (verdict) {
        case FieldTracker::Verdict::current: return "current";
        case FieldTracker::Verdict::behind: return "behind";
        case FieldTracker::Verdict::unrelated: return "unrelated";
        case FieldTracker::Verdict::untracked: return "untracked";
    }
    return "?";
}

}  // namespace moxel
