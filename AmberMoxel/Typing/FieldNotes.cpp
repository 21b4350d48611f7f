#include "Typing/FieldNotes.h"

#include <algorithm>
#include <set>

#include "Platform/Graphemes.h"

namespace moxel {

void FieldNotes::enter(const ElementRef& element, pid_t pid) {
    if (element_ && pid_ == pid && sameElement(element_, element)) return;
    notes_.clear();
    element_ = element;
    pid_ = pid;
}

void FieldNotes::note(std::string original, std::string fixed, std::string_view before) {
    std::string kept(before.substr(graphemes::offsetOfLast(before, context)));
    notes_.push_back({nextId_++, std::move(original), std::move(fixed), std::move(kept)});
    if (notes_.size() > FieldNotes::kept) notes_.erase(notes_.begin(), notes_.end() - FieldNotes::kept);
}

std::vector<FieldNotes::Located> FieldNotes::locate(std::string_view text) const {
    std::u16string units = marktext::toUTF16(text);
    std::set<int64_t> claimed;
    std::vector<Located> answer;
    for (const auto& note : notes_) {
        std::size_t n = graphemes::count(note.before);
        std::u16string word = marktext::toUTF16(note.fixed);
        for (std::size_t k : {n, std::size_t(12), std::size_t(6), std::size_t(0)}) {
            if (k > n) continue;
            std::string_view lead = std::string_view(note.before).substr(graphemes::offsetOfLast(note.before, k));
            std::u16string contextUnits = marktext::toUTF16(lead);
            std::u16string needle = contextUnits + word;
            std::vector<int64_t> candidates;
            if (!needle.empty()) {
                for (std::size_t at = units.find(needle); at != std::u16string::npos; at = units.find(needle, at + 1))
                    candidates.push_back(int64_t(at + contextUnits.size()));
            }
            std::optional<int64_t> free;
            for (int64_t c : candidates)
                if (!claimed.count(c)) {
                    free = c;
                    break;
                }
            bool accept = k == n ? free.has_value() : (candidates.size() == 1 && free.has_value());
            if (!accept) continue;
            claimed.insert(*free);
            answer.push_back({note, {*free, int64_t(word.size())}});
            break;
        }
    }
    std::stable_sort(answer.begin(), answer.end(),
                     [](const Located& a, const Located& b) { return a.range.location < b.range.location; });
    return answer;
}

std::vector<FieldNotes::Located> FieldNotes::locate(const MarkSource& source) const {
    if (!element_ || source.pid != pid_ || !sameElement(element_, source.element)) return {};
    return locate(source.text);
}

void FieldNotes::forgetPutBack(const TypoFix& fix) {
    for (const auto& change : fix.changes) {
        auto newest = std::find_if(notes_.rbegin(), notes_.rend(), [&](const FixNote& n) {
            return n.original == change.from && n.fixed == change.to;
        });
        if (newest != notes_.rend()) notes_.erase(std::next(newest).base());
    }
}

void FieldNotes::forget(const FixNote& note) {
    std::erase_if(notes_, [&](const FixNote& n) { return n.id == note.id; });
}

void FieldNotes::leave() {
    notes_.clear();
    element_.reset();
    pid_ = 0;
}

}  // namespace moxel
