// Building a fill session and the views the card reads from it.
#include <algorithm>

#include "Fill/FillDate.h"
#include "FillEngine/FillSession.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Counted in characters, not bytes, and inclusive: a text of 60 characters is still offered, one
// of 61 is not.
constexpr std::size_t clipboardLimit = 60;
// A name of 28 characters stays whole; one of 29 is cut to 26 plus the ellipsis, 27 in all, so a
// cut name always ends up shorter than it was.
constexpr std::size_t optionalNameLimit = 29;
constexpr std::size_t optionalNameKept = 26;

// An empty result stands for "nothing to offer": `candidates` drops empty values, so no separate
// flag is needed for a clipboard that was turned down.
std::string cleanedClipboard(const FillSession::Clipboard& clipboard) {
    if (clipboard.concealed) return {};
    // Trimming comes before the line break test, so a single line copied with its trailing break
    // still passes; only a break inside the text rules it out.
    std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(clipboard.text);
    if (trimmed.find('\n') != std::string::npos) return {};
    if (templatetext::count(trimmed) > clipboardLimit) return {};
    return trimmed;
}

std::string optionalName(const std::string& fallback) {
    std::string trimmed = templatetext::trimWhiteSpaceAndLineBreaks(fallback);
    auto characters = templatetext::characters(trimmed);
    if (characters.size() < optionalNameLimit) return trimmed;
    return templatetext::joined(characters, 0, optionalNameKept) + "…";
}

}  // namespace

// The switch has no default, so a compiler can warn when a new source lacks a name; the last
// return covers a value outside the enumerators.
std::string rawValue(FillSession::Source source) {
    switch (source) {
    case FillSession::Source::note: return "note";
    case FillSession::Source::field: return "field";
    case FillSession::Source::screen: return "screen";
    case FillSession::Source::option: return "option";
    case FillSession::Source::lastUsed: return "lastUsed";
    case FillSession::Source::clipboard: return "clipboard";
    case FillSession::Source::standard: return "standard";
    case FillSession::Source::contact: return "contact";
    }
    return "note";
}

std::string FillSession::label(Source source) {
    switch (source) {
    case Source::note: return "from the note";
    case Source::field: return "from the text below";
    case Source::screen: return "from the screen";
    case Source::option: return "";
    case Source::lastUsed: return "last used";
    case Source::clipboard: return "clipboard";
    case Source::standard: return "default";
    case Source::contact: return "your contact card";
    }
    return "";
}

// "City" and "city" share one remembered value. `candidates` looks values up and `remembered`
// stores them under this key when there is no origin, so both must go on using it.
std::string FillSession::key(const std::string& name) { return templatetext::lowercased(name); }

// Makes one field per hole, in the order of the snippet's holes, and refuses a snippet without
// any. A session therefore has at least one field, which `field()` relies on when it indexes by
// `active_` unchecked.
std::optional<FillSession> FillSession::make(Snippet snippet, std::map<std::string, std::string> recents,
                                             const Clipboard& clipboard, bool reading,
                                             std::optional<FillOrigin> origin, std::map<int64_t, std::string> known) {
    if (snippet.holes.empty()) return std::nullopt;
    FillSession session;
    session.clipboard_ = cleanedClipboard(clipboard);
    for (const auto& hole : snippet.holes) {
        Field field;
        field.id = hole.id;
        field.options = hole.options;
        field.placed = hole.placed;
        field.value = hole.fallback;
        // A hole with id 3 and no fallback text is called "blank 3".
        field.name = hole.fallback.empty() ? "blank " + std::to_string(hole.id) : hole.fallback;
        std::optional<Template::Blank> described;
        if (origin) {
            if (auto it = origin->blanks.find(hole.id); it != origin->blanks.end()) described = it->second;
        }
        // A type given by the template's description wins; without one, a hole that lists options
        // is a choice and any other is text.
        if (described && described->type) field.kind = *described->type;
        else field.kind = field.listsOptions() ? Template::Blank::Kind::choice : Template::Blank::Kind::text;
        if (described) {
            field.hint = described->hint;
            field.format = described->format;
        }
        if (field.kind == Template::Blank::Kind::optional) {
            field.on = described && described->on ? *described->on : true;
            field.name = optionalName(hole.fallback);
        }
        // A many-blank starts with no picks. Its fallback has already served as the name and must
        // not stay in the value, where `picks` would read it as a pick.
        if (field.kind == Template::Blank::Kind::many) field.value.clear();
        session.fields_.push_back(std::move(field));
    }
    // Moved only now, since the loop above still reads the holes; `shown` below needs the snippet
    // and the fields in place.
    session.snippet_ = std::move(snippet);
    session.recents_ = std::move(recents);
    session.origin_ = std::move(origin);
    session.known_ = std::move(known);
    session.status_.kind = reading ? Status::Kind::reading : Status::Kind::plain;
    auto shown = session.shown();
    // With no blank shown the first field is taken, so that the index still points at a field.
    session.active_ = shown.empty() ? 0 : shown.front();
    return session;
}

// The pointer leads into `snippet_` and must not outlive the session or a change to it.
const Snippet::Hole* FillSession::hole(int64_t id) const {
    for (const auto& h : snippet_.holes) {
        if (h.id == id) return &h;
    }
    return nullptr;
}

std::string FillSession::fallback(int64_t id) const {
    const Snippet::Hole* h = hole(id);
    return h ? h->fallback : std::string();
}

// Walks the pieces that the present choices let through and collects the blanks met on the way.
// The indexes come out ascending, in field order rather than text order; `tab` and
// `focusNextShown` depend on that. The list changes with the values, so it must be asked for again
// after an edit.
std::vector<std::size_t> FillSession::shown() const {
    std::set<int64_t> met;
    // A lambda can't name itself, so it is handed itself as `self` to recurse.
    auto walk = [&](auto& self, const std::vector<Snippet::Piece>& pieces) -> void {
        for (const auto& piece : pieces) {
            switch (piece.kind) {
            case Snippet::Piece::Kind::text:
            case Snippet::Piece::Kind::caret: break;
            case Snippet::Piece::Kind::hole:
                // Only the first meeting with a blank descends into its content. A repeated blank
                // is not walked twice, and one that contained itself would not recurse forever.
                if (met.insert(piece.number).second) {
                    const Snippet::Hole* h = hole(piece.number);
                    if (h && h->content) self(self, *h->content);
                }
                break;
            case Snippet::Piece::Kind::when: {
                const Snippet::Hole* h = hole(piece.number);
                // An unplaced blank is shown because a condition asks about it. A placed one is
                // shown only if the walk reaches its own hole piece, so the condition alone
                // doesn't add it.
                if (h && !h->placed) met.insert(piece.number);
                auto picked = chosen(piece.number);
                for (const auto& branch : piece.branches) {
                    if (branch.shows(picked)) self(self, branch.pieces);
                }
                break;
            }
            }
        }
    };
    walk(walk, snippet_.pieces);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (met.count(fields_[i].id)) out.push_back(i);
    }
    return out;
}

// All fields count, including those not shown, so the height stays the same while the writer moves
// about. Three options ask for 4 rows; nine ask for 10 and are held to 6.
int64_t FillSession::rows() const {
    int64_t longest = 0;
    for (const auto& field : fields_) {
        int64_t wanted = field.listsOptions() ? static_cast<int64_t>(field.options->size()) + 1 : 4;
        longest = std::max(longest, wanted);
    }
    return std::clamp(longest, minimumRows, maximumRows);
}

// These are the raw values, a many-blank's picks still joined by the separator; `typed` gives the
// written form.
Snippet::BlankValues FillSession::values() const {
    Snippet::BlankValues out;
    for (const auto& field : fields_) out[field.id] = field.value;
    return out;
}

// Splits the value at the separator, drops empty parts and duplicates, and puts listed options
// first in their own order, then the rest sorted. With options red, green, blue, a value holding
// blue, teal, red gives red, blue, teal, so the order of clicking has no effect.
std::vector<std::string> FillSession::picks(const Field& field) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= field.value.size()) {
        std::size_t end = field.value.find(pickSeparator, start);
        if (end == std::string::npos) end = field.value.size();
        if (end > start) parts.push_back(field.value.substr(start, end - start));
        // At the last part `end` is the size, so `start` goes one past it and the loop ends.
        start = end + 1;
    }
    std::vector<std::string> out;
    auto add = [&](const std::string& entry) {
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
    };
    std::vector<std::string> rest;
    if (field.options) {
        for (const auto& option : *field.options) {
            if (std::find(parts.begin(), parts.end(), option) != parts.end()) add(option);
        }
    }
    for (const auto& part : parts) {
        bool listed = field.options && std::find(field.options->begin(), field.options->end(), part) !=
                                           field.options->end();
        if (!listed) rest.push_back(part);
    }
    std::sort(rest.begin(), rest.end());
    for (const auto& part : rest) add(part);
    return out;
}

Snippet::Picks FillSession::picks() const {
    Snippet::Picks out;
    for (const auto& field : fields_) {
        if (field.kind == Template::Blank::Kind::many) out[field.id] = picks(field);
    }
    return out;
}

std::set<std::string> FillSession::chosen(int64_t blank) const { return snippet_.chosen(blank, values(), picks()); }

// The place among the shown blanks, from 1: with fields 0, 2 and 5 shown and 2 active it is 2 of
// 3. An active field that isn't shown falls back to its own index plus one.
FillSession::Place FillSession::place() const {
    auto list = shown();
    Place out;
    auto at = std::find(list.begin(), list.end(), active_);
    out.number = at != list.end() ? static_cast<int64_t>(at - list.begin()) + 1 : static_cast<int64_t>(active_) + 1;
    out.count = list.empty() ? 1 : static_cast<int64_t>(list.size());
    return out;
}

// The order of the `add` calls is the order of the offer, which `choose` and `cycle` index into. A
// value found twice keeps its first source: a guess that equals the last used value is listed
// once, as the guess.
std::vector<FillSession::Candidate> FillSession::candidates(std::size_t index) const {
    std::vector<Candidate> out;
    if (index >= fields_.size()) return out;
    const Field& f = fields_[index];
    if (f.kind == Template::Blank::Kind::optional) return out;
    auto add = [&](const std::optional<std::string>& value, Source source) {
        if (!value || value->empty()) return;
        for (const auto& c : out) {
            if (c.value == *value) return;
        }
        out.push_back({*value, source});
    };
    add(f.guess, f.guessSource);
    if (f.listsOptions()) {
        for (const auto& option : *f.options) add(option, Source::option);
    } else if (f.kind == Template::Blank::Kind::date) {
        for (const auto& suggestion : FillDate::suggestions()) add(suggestion, Source::option);
    } else {
        if (auto it = known_.find(f.id); it != known_.end()) add(it->second, Source::contact);
        // A blank whose values are never remembered isn't offered an old one either, even if
        // `recents_` still holds it.
        bool remembers = !origin_ || !origin_->forgotten().count(f.id);
        if (remembers) {
            // Must be built the same way as in `remembered`, or stored values are never found
            // again.
            std::string key = origin_ ? origin_->key(f.id) : FillSession::key(f.name);
            if (auto it = recents_.find(key); it != recents_.end()) add(it->second, Source::lastUsed);
        }
        add(clipboard_, Source::clipboard);
        add(fallback(f.id), Source::standard);
    }
    return out;
}

}  // namespace moxel
