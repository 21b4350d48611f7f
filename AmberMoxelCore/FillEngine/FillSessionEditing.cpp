// The fill card's keys on a session: typing, deleting, picking, stepping and the model's guesses.
#include <algorithm>

#include "FillEngine/FillSession.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using BlankKind = Template::Blank::Kind;

// The reverse of the split in `picks`; an empty list gives an empty value.
std::string joinedPicks(const std::vector<std::string>& picks) {
    std::string out;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        if (i) out += FillSession::pickSeparator;
        out += picks[i];
    }
    return out;
}

// The search goes on behind the text just put in, so a replacement that contains `what` isn't
// replaced again. `what` must not be empty, as an empty text is found at every position.
std::string replacedAll(std::string text, const std::string& what, const std::string& with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
    return text;
}

// A guessed list read against a many-blank's options; nothing when it names none of them.
std::optional<std::string> guessedPicks(const std::string& text, const std::vector<std::string>& options) {
    // "Red, blue, and green" becomes "Red, blue,,green"; the empty part between the two commas is
    // skipped below.
    std::string listed = replacedAll(text, " and ", ",");
    std::set<std::string> parts;
    std::size_t start = 0;
    while (start <= listed.size()) {
        std::size_t end = listed.find(',', start);
        if (end == std::string::npos) end = listed.size();
        if (end > start) {
            parts.insert(templatetext::lowercased(
                templatetext::trimWhiteSpaceAndLineBreaks(listed.substr(start, end - start))));
        }
        start = end + 1;
    }
    std::vector<std::string> kept;
    // Going through the options rather than the guessed parts keeps the options' order and
    // spelling, whatever the case of the guess, and drops parts that name no option.
    for (const auto& option : options) {
        if (parts.count(templatetext::lowercased(option))) kept.push_back(option);
    }
    if (kept.empty()) return std::nullopt;
    return joinedPicks(kept);
}

}  // namespace

// The first text after a focus replaces the value and later text is added to it: typing "A" and
// then "n" over "Name" gives "An". Marking the field as typed keeps `apply` from overwriting it.
void FillSession::type(const std::string& text) {
    if (text.empty()) return;
    Field& f = fields_[active_];
    if (f.kind == BlankKind::optional || !f.placed) return;
    if (f.replacesOnType) f.value = text;
    else f.value += text;
    f.typed = true;
    f.guessed = false;
    f.replacesOnType = false;
}

// Right after a focus the whole value goes, as if it were selected; after that one grapheme
// cluster at a time, so an accented letter or an emoji is never split. Even an emptied field
// counts as typed, so a later guess doesn't fill it again.
void FillSession::backspace() {
    Field& f = fields_[active_];
    if (!f.placed) return;
    if (f.replacesOnType) {
        f.value.clear();
    } else if (!f.value.empty()) {
        auto characters = templatetext::characters(f.value);
        f.value = templatetext::joined(characters, 0, characters.size() - 1);
    }
    f.typed = true;
    f.guessed = false;
    f.replacesOnType = false;
}

// Adds the option to a many-blank's picks or takes it out if present. For an optional part
// `option` is ignored and the switch flips, leaving the value alone.
void FillSession::toggle(const std::optional<std::string>& option) {
    Field& f = fields_[active_];
    if (f.kind == BlankKind::many) {
        if (!option) return;
        auto list = picks(f);
        auto at = std::find(list.begin(), list.end(), *option);
        if (at != list.end()) list.erase(at);
        else list.push_back(*option);
        f.value = joinedPicks(list);
        f.typed = true;
        f.guessed = false;
    } else if (f.kind == BlankKind::optional) {
        f.on = !f.on;
    }
}

// Takes over an offered value, for `choose` and `cycle`. It isn't the writer's typing, so `typed`
// is cleared and a later guess may still replace it.
void FillSession::set(const std::string& text) {
    Field& f = fields_[active_];
    f.value = text;
    // Going back to the guess makes the field the model's again, which `tally` and `apply` count
    // by.
    f.guessed = f.guess && *f.guess == text;
    f.replacesOnType = true;
    f.typed = false;
}

// Reads `shown` after the value has changed, since a choice can open or close branches. With
// nothing further on, the focus stays.
void FillSession::focusNextShown() {
    for (std::size_t index : shown()) {
        if (index > active_) {
            focus(index);
            return;
        }
    }
}

// A many-blank toggles and keeps the focus so that more can be picked; other kinds take the value
// and move on. False means there is no such candidate and nothing changed.
bool FillSession::choose(std::size_t index) {
    auto list = candidates(active_);
    if (index >= list.size()) return false;
    if (fields_[active_].kind == BlankKind::many) {
        toggle(list[index].value);
        return true;
    }
    set(list[index].value);
    focusNextShown();
    return true;
}

// `number` counts from 1. False tells the caller that the session made no use of the key.
bool FillSession::pick(int64_t number, bool option) {
    const Field& f = fields_[active_];
    int64_t k = number - 1;
    if (k < 0) return false;
    // Comes before the `typed` test below because `toggle` marks the field as typed; otherwise a
    // second pick by number would be refused. It indexes the options and not the candidates, where
    // a guess may stand first and shift the numbers.
    if (f.kind == BlankKind::many && f.listsOptions() && !option &&
        k < static_cast<int64_t>(f.options->size())) {
        toggle((*f.options)[static_cast<std::size_t>(k)]);
        return true;
    }
    if (f.listsOptions()) {
        // Once the writer has typed, a number no longer picks an option here.
        if (option || f.typed) return false;
        return choose(static_cast<std::size_t>(k));
    }
    if (!option) return false;
    return choose(static_cast<std::size_t>(k));
}

void FillSession::cycle(bool down) {
    const Field& f = fields_[active_];
    if (f.kind == BlankKind::many) return;
    auto list = candidates(active_);
    if (list.empty()) return;
    std::size_t count = list.size();
    auto at = std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.value == f.value; });
    std::size_t next;
    if (at != list.end()) {
        std::size_t p = static_cast<std::size_t>(at - list.begin());
        // `count` is added before subtracting because the indexes are unsigned: going up from 0
        // among 3 gives (0 + 3 - 1) % 3 = 2, the last one.
        next = down ? (p + 1) % count : (p + count - 1) % count;
    } else {
        // A value that isn't among the candidates, such as typed text, enters the list at its
        // first entry going down and at its last going up.
        next = down ? 0 : count - 1;
    }
    set(list[next].value);
}

// Compares indexes instead of looking up the active field, so it works even if that field is no
// longer shown. Past the last blank it reports `commit` and leaves the finishing to the caller.
FillSession::Step FillSession::tab(bool forward) {
    auto list = shown();
    if (forward) {
        for (std::size_t index : list) {
            if (index > active_) {
                focus(index);
                return Step::moved;
            }
        }
        return Step::commit;
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it < active_) {
            focus(*it);
            return Step::moved;
        }
    }
    return Step::stayed;
}

void FillSession::focus(std::size_t index) {
    // Ignoring a bad index keeps `active_` within the fields.
    if (index >= fields_.size()) return;
    active_ = index;
    fields_[index].replacesOnType = true;
}

// Stores the guesses first, then works out the status, then moves the focus; each step reads what
// the one before it left.
void FillSession::apply(const std::map<int64_t, std::string>& guesses, const std::map<int64_t, Source>& sources,
                        const std::set<int64_t>& suggesting) {
    for (auto& f : fields_) {
        auto guessed = guesses.find(f.id);
        if (guessed == guesses.end() || guessed->second.empty()) continue;
        std::string text = guessed->second;
        if (f.kind == BlankKind::many && f.listsOptions()) {
            auto read = guessedPicks(text, *f.options);
            if (!read) continue;
            text = *read;
        }
        // Kept for typed and suggested fields too, so that `candidates` can offer the guess
        // although the value stays as it is.
        f.guess = text;
        auto source = sources.find(f.id);
        f.guessSource = source != sources.end() ? source->second : Source::note;
        if (suggesting.count(f.id)) continue;
        if (!f.typed) {
            f.value = text;
            f.guessed = true;
        }
    }

    // Asked for after the values are written, since a guessed choice may bring other branches into
    // view.
    auto list = shown();
    std::vector<std::size_t> counted;
    for (std::size_t index : list) {
        const Field& f = fields_[index];
        if (f.kind == BlankKind::optional) continue;
        if (origin_ && origin_->profile.count(f.id)) continue;
        counted.push_back(index);
    }
    // Of three counted blanks where only the second lacks a guess, the status is partial, with 2
    // guessed and the second one's name.
    auto missing = std::find_if(counted.begin(), counted.end(), [&](std::size_t i) { return !fields_[i].guessed; });
    if (missing != counted.end()) {
        std::size_t m = *missing;
        auto holding = std::count_if(counted.begin(), counted.end(), [&](std::size_t i) { return fields_[i].guessed; });
        if (holding > 0) status_ = {Status::Kind::partial, static_cast<int64_t>(holding), fields_[m].name};
        else status_ = {Status::Kind::nothing, 0, {}};
        // The focus jumps to the first gap only while the writer is still on the first blank and
        // hasn't typed there.
        if (!list.empty() && active_ == list.front() && !fields_[active_].typed && active_ != m) focus(m);
    } else if (!counted.empty()) {
        status_ = {Status::Kind::ready, 0, {}};
    }
    // The guesses may have hidden the active blank, so the focus returns to the first one shown.
    if (std::find(list.begin(), list.end(), active_) == list.end()) focus(list.empty() ? 0 : list.front());
}

}  // namespace moxel
