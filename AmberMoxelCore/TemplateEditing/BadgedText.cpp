/*
 * Converts template text to badged text and back. chips() finds the tokens and fields and settles
 * overlaps, badged() puts one object character in place of each chip, and source() writes the
 * badges' own text back. Ranges and offsets are UTF-16 units while template text is UTF-8, so both
 * directions pass through utf16() and utf8(). Plain text inside an optional part is unescaped in
 * the editor and escaped in the template; badged() and source() must follow the nesting alike,
 * through applyDepth, or the backslashes would not come back. The badge map is keyed by text
 * offset, so an edit has to move text and keys together.
 */
#include "TemplateEditing/BadgedText.h"

#include <algorithm>

#include "Templates/TemplateReading.h"
#include "Text/TemplateText.h"

namespace moxel {

// Malformed input does not fail: a stray continuation byte, a sequence cut short by the end of the
// text or one broken in the middle gives U+FFFD. A scalar beyond the BMP becomes two units, which
// is why offsets differ from character counts: U+1F600 less 0x10000 is 0xF600, giving D83D and
// DE00.
std::u16string utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t scalar = 0xFFFD;
        std::size_t width = 1;
        if (c < 0x80) scalar = c;
        else if ((c >> 5) == 0x6) width = 2, scalar = c & 0x1F;
        else if ((c >> 4) == 0xE) width = 3, scalar = c & 0x0F;
        else if ((c >> 3) == 0x1E) width = 4, scalar = c & 0x07;
        if (width > 1) {
            if (i + width > text.size()) {
                scalar = 0xFFFD;
                // The cut-off sequence takes all the bytes that are left, so it gives one U+FFFD
                // and the loop ends.
                width = text.size() - i;
            } else {
                for (std::size_t k = 1; k < width; ++k) {
                    auto next = static_cast<unsigned char>(text[i + k]);
                    if ((next >> 6) != 0x2) {
                        scalar = 0xFFFD;
                        // Stops before the byte that broke the sequence, so that it is decoded on
                        // its own: C3 41 gives U+FFFD and then "A".
                        width = k;
                        break;
                    }
                    scalar = (scalar << 6) | (next & 0x3F);
                }
            }
        }
        i += width;
        if (scalar >= 0x10000) {
            scalar -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (scalar >> 10));
            out += static_cast<char16_t>(0xDC00 + (scalar & 0x3FF));
        } else {
            out += static_cast<char16_t>(scalar);
        }
    }
    return out;
}

std::string utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a high half with the low half right after it, so D83D DE00 becomes U+1F600 again.
        // A half without its partner falls to the next branch and becomes U+FFFD, so it does not
        // survive a round trip.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const std::string& writtenOf(const Badge& badge) {
    // Works for whichever cell is held because all three have a `written` member. The reference
    // lives only as long as the badge.
    return std::visit([](const auto& cell) -> const std::string& { return cell.written; }, badge);
}

// ---- BadgedText

BadgedText BadgedText::plain(std::u16string_view text) {
    BadgedText out;
    out.text_ = text;
    return out;
}

// The temporary UTF-16 string lasts until the inner call has copied it, so the view does not
// dangle.
BadgedText BadgedText::plain(std::string_view text) { return plain(std::u16string_view(utf16(text))); }

BadgedText BadgedText::of(Badge badge) {
    BadgedText out;
    out.text_ = std::u16string(1, objectCharacter);
    out.badges_.emplace(0, std::move(badge));
    return out;
}

const Badge* BadgedText::badge(int64_t index) const {
    auto found = badges_.find(index);
    return found == badges_.end() ? nullptr : &found->second;
}

Badge* BadgedText::badge(int64_t index) {
    auto found = badges_.find(index);
    return found == badges_.end() ? nullptr : &found->second;
}

std::vector<int64_t> BadgedText::badgeOffsets() const {
    std::vector<int64_t> out;
    for (const auto& [at, badge] : badges_) out.push_back(at);
    return out;
}

void BadgedText::append(const BadgedText& other) {
    // Taken before the text grows: the other text's badge at 0 belongs at the old length.
    auto shift = length();
    text_ += other.text_;
    for (const auto& [at, badge] : other.badges_) badges_.emplace(at + shift, badge);
}

void BadgedText::append(std::u16string_view text) { text_ += text; }

// Badges before the range stay, those inside it go, and those at or after its end move by the
// change in length. Replacing [2, 5) with one character shifts by 1 - 3 = -2, so a badge at 6
// moves to 4.
void BadgedText::replace(int64_t from, int64_t to, const BadgedText& with) {
    from = std::clamp<int64_t>(from, 0, length());
    // The lower bound is `from`, so a reversed range becomes an insertion at `from`.
    to = std::clamp<int64_t>(to, from, length());
    std::map<int64_t, Badge> kept;
    auto shift = with.length() - (to - from);
    for (auto& [at, badge] : badges_) {
        if (at < from) kept.emplace(at, std::move(badge));
        else if (at >= to) kept.emplace(at + shift, std::move(badge));
    }
    for (const auto& [at, badge] : with.badges_) kept.emplace(at + from, badge);
    text_.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), with.text_);
    badges_ = std::move(kept);
}

BadgedText BadgedText::slice(int64_t from, int64_t to) const {
    from = std::clamp<int64_t>(from, 0, length());
    to = std::clamp<int64_t>(to, from, length());
    BadgedText out;
    out.text_ = text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // The map is ordered by offset, so the walk starts at the first badge in the range and stops
    // at its end. The copies are counted from the start of the slice.
    for (auto it = badges_.lower_bound(from); it != badges_.end() && it->first < to; ++it)
        out.badges_.emplace(it->first - from, it->second);
    return out;
}

// ---- Badge titles

std::string BlankBadge::title(const Snippet::Token& token, std::size_t limit) {
    std::string words;
    if (token.kind == Snippet::Token::Kind::blank) {
        words = token.fallback.empty() ? "Blank " + std::to_string(token.id) : token.fallback;
    } else if (token.kind == Snippet::Token::Kind::choice) {
        for (const auto& option : token.options.value_or(std::vector<std::string>{})) {
            if (option.empty()) continue;
            if (!words.empty()) words += " / ";
            words += option;
        }
        // Reached when there are no options or all of them are empty.
        if (words.empty()) words = "Choice " + std::to_string(token.id);
    } else if (token.kind == Snippet::Token::Kind::caret) {
        words = "Caret";
    } else {
        words = TemplateReading::mark(token);
    }
    std::string folded;
    for (const auto& line : templatetext::lines(words)) {
        if (!folded.empty()) folded += ' ';
        folded += line;
    }
    auto characters = templatetext::characters(folded);
    if (characters.size() <= limit) return folded;
    // With a limit of 28, 28 characters pass whole and 29 become 27 and the ellipsis. The test for
    // 0 keeps the unsigned subtraction from wrapping round.
    return templatetext::joined(characters, 0, limit == 0 ? 0 : limit - 1) + "\u2026";
}

// ---- Conversions

namespace {

// An orWhen mark leaves the depth alone, because it starts another arm of the same part. An end
// mark without an open part does not take the depth below zero.
void applyDepth(const Snippet::Token& token, int& depth) {
    if (token.kind == Snippet::Token::Kind::when) ++depth;
    else if (token.kind == Snippet::Token::Kind::end && depth > 0) --depth;
}

// Ranges are half-open: [2, 5) and [5, 8) only touch and do not overlap, and an empty range
// overlaps nothing.
bool overlaps(const Snippet::Range& a, const Snippet::Range& b) {
    return a.upper > a.lower && b.upper > b.lower && a.lower < b.upper && b.lower < a.upper;
}

bool isNumberText(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Collects tokens first, then known fields, then unknown ones, and keeps those that do not
// overlap. The order of collecting matters, because it decides which chip wins when two start at
// the same place.
std::vector<BlankEditor::Chip> BlankEditor::chips(const std::string& text) {
    auto s = utf16(text);
    auto length = static_cast<int64_t>(s.size());
    auto written = [&](const Snippet::Range& r) {
        return utf8(std::u16string_view(s).substr(static_cast<std::size_t>(r.lower),
                                                  static_cast<std::size_t>(r.upper - r.lower)));
    };
    // Keeps empty ranges and ranges outside the text away from substr, which throws when the start
    // is past the end.
    auto valid = [&](const Snippet::Range& r) { return r.lower >= 0 && r.lower < r.upper && r.upper <= length; };
    auto fieldProblems = Snippet::fieldProblems(text);
    auto choiceProblems = Snippet::choiceProblems(text);
    std::vector<Chip> found;
    for (const auto& token : Snippet::tokens(text)) {
        if (!valid(token.range)) continue;
        // Only marks of optional parts can be flagged here, and only when a choice problem covers
        // the whole mark.
        bool flagged = token.marks() && std::any_of(choiceProblems.begin(), choiceProblems.end(), [&](const auto& p) {
                           return p.range.lower <= token.range.lower && token.range.upper <= p.range.upper;
                       });
        found.push_back({token.range, BadgeCell{token, written(token.range), flagged}});
    }
    for (const auto& place : Snippet::values(text)) {
        if (!valid(place.range)) continue;
        // An unknown name is left out because it gets a badge of its own further down.
        bool flagged = std::any_of(fieldProblems.begin(), fieldProblems.end(), [&](const auto& p) {
            return p.range == place.range && p.kind != Snippet::FieldProblem::Kind::unknownName;
        });
        found.push_back({place.range, ValueCell{place.field, written(place.range), flagged, false}});
    }
    for (const auto& problem : fieldProblems) {
        if (problem.kind != Snippet::FieldProblem::Kind::unknownName || !valid(problem.range)) continue;
        // A token or known field already found over this range takes precedence over the unknown
        // name.
        if (std::any_of(found.begin(), found.end(), [&](const Chip& c) { return overlaps(c.range, problem.range); }))
            continue;
        found.push_back({problem.range, UnknownCell{problem.field, written(problem.range), problem.suggestion}});
    }
    // Stable, so chips with the same start stay in the order they were collected, and the first of
    // them is kept below.
    std::stable_sort(found.begin(), found.end(),
                     [](const Chip& a, const Chip& b) { return a.range.lower < b.range.lower; });
    // A chip that overlaps one kept before it stays text: badges never cut one another.
    std::vector<Chip> kept;
    int64_t end = 0;
    for (auto& chip : found) {
        // A dropped chip does not move `end`. Of [0, 6), [4, 9) and [6, 8) the second goes and the
        // third stays.
        if (chip.range.lower < end) continue;
        end = chip.range.upper;
        kept.push_back(std::move(chip));
    }
    return kept;
}

BadgedText BlankEditor::badged(const std::string& text) { return badged(text, chips(text)); }

BadgedText BlankEditor::badged(const std::string& text, std::vector<Chip> chips) {
    auto s = utf16(text);
    BadgedText out;
    int64_t cursor = 0;
    int depth = 0;
    // Reads the depth at the time of the call, so the same lambda copies text outside optional
    // parts as it is and unescapes text inside them.
    auto plainRun = [&](int64_t from, int64_t to) {
        std::u16string_view run = std::u16string_view(s).substr(static_cast<std::size_t>(from),
                                                                static_cast<std::size_t>(to - from));
        if (depth > 0) out.append(utf16(unescaped(utf8(run))));
        else out.append(run);
    };
    for (auto& chip : chips) {
        // A chip that starts inside one before it, or runs past the text, stays text.
        if (chip.range.lower < cursor || chip.range.upper > static_cast<int64_t>(s.size()) ||
            chip.range.upper <= chip.range.lower)
            continue;
        // The text before the chip has to be copied before the chip changes the depth: what stands
        // before an opening mark is still outside the part.
        plainRun(cursor, chip.range.lower);
        if (auto cell = std::get_if<BadgeCell>(&chip.badge)) applyDepth(cell->token, depth);
        out.append(BadgedText::of(std::move(chip.badge)));
        cursor = chip.range.upper;
    }
    plainRun(cursor, static_cast<int64_t>(s.size()));
    return out;
}

std::string BlankEditor::source(const BadgedText& text) {
    std::string out;
    int depth = 0;
    const auto& characters = text.characters();
    std::u16string run;
    // Writes the plain characters gathered so far, escaped if they stand inside an optional part.
    auto flush = [&] {
        if (run.empty()) return;
        out += depth > 0 ? escaped(utf8(run)) : utf8(run);
        run.clear();
    };
    for (int64_t i = 0; i < text.length(); ++i) {
        const Badge* badge = text.badge(i);
        if (!badge) {
            run += characters[static_cast<std::size_t>(i)];
            continue;
        }
        // Comes before applyDepth, so that the run is written at the depth it was typed in and not
        // at the depth after the badge.
        flush();
        if (auto cell = std::get_if<BadgeCell>(badge)) {
            applyDepth(cell->token, depth);
            // A plain digit right after a bare number would be read as part of it: "$1" followed
            // by "0" would become "$10". Braces keep them apart, as "${1}0". Only a `written` that
            // is all digits after its first character is changed, so one that already has braces
            // stays as it is.
            bool digitAfter = i + 1 < text.length() && !text.badge(i + 1) &&
                              characters[static_cast<std::size_t>(i + 1)] >= u'0' &&
                              characters[static_cast<std::size_t>(i + 1)] <= u'9';
            if (digitAfter && cell->written.size() > 1 && isNumberText(std::string_view(cell->written).substr(1)))
                out += "${" + cell->written.substr(1) + "}";
            else
                out += cell->written;
        } else {
            out += writtenOf(*badge);
        }
    }
    flush();
    return out;
}

// Marks and the caret add nothing, while blanks and choices read as their titles. Known fields
// read as their labels and unknown fields as they were written.
std::string BlankEditor::reading(const BadgedText& text) {
    std::string out;
    std::u16string run;
    const auto& characters = text.characters();
    for (int64_t i = 0; i < text.length(); ++i) {
        const Badge* badge = text.badge(i);
        if (!badge) {
            run += characters[static_cast<std::size_t>(i)];
            continue;
        }
        out += utf8(run);
        run.clear();
        if (auto cell = std::get_if<BadgeCell>(badge)) {
            if (cell->token.kind == Snippet::Token::Kind::blank || cell->token.kind == Snippet::Token::Kind::choice)
                out += BlankBadge::title(cell->token, 28);
        } else if (auto value = std::get_if<ValueCell>(badge)) {
            out += TemplateReading::label(value->field.name);
        } else {
            out += writtenOf(*badge);
        }
    }
    out += utf8(run);
    return out;
}

std::string BlankEditor::unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Takes a backslash and the character after it together, so the second of two backslashes
        // cannot escape what follows. Two backslashes and a bar therefore stay as they are, and a
        // single backslash at the end is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next != '|' && next != '}') out += '\\';
            out += next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string BlankEditor::escaped(std::string_view text) {
    std::string out;
    int backslashes = 0;
    for (char c : text) {
        // An even run of backslashes, zero included, leaves the bar or brace unescaped, so it gets
        // one more. After an odd run it is escaped already and is left alone.
        if ((c == '|' || c == '}') && backslashes % 2 == 0) out += '\\';
        out += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return out;
}

// Looks only at the characters just outside the range; at either end of the text there is none,
// and no space is wanted.
BlankEditor::Spaces BlankEditor::spaces(int64_t from, int64_t to, std::u16string_view text) {
    auto length = static_cast<int64_t>(text.size());
    auto wordy = [](char16_t c) {
        if (c >= 0xD800 && c < 0xE000) return true;  // half of a character beyond the BMP
        if (c == BadgedText::objectCharacter) return true;
        return templatetext::isLetterOrNumberScalar(c);
    };
    Spaces out;
    if (from - 1 >= 0 && from - 1 < length) {
        char16_t c = text[static_cast<std::size_t>(from - 1)];
        static const std::u16string closers = u".,;:!?)]}\u201d\u2019";
        // Closing punctuation wants a space after it but not before it, so it counts only on this
        // side: a badge after "Hi," wants one, a badge before a comma does not. An opening bracket
        // is not in the list.
        out.before = wordy(c) || closers.find(c) != std::u16string::npos;
    }
    if (to >= 0 && to < length) out.after = wordy(text[static_cast<std::size_t>(to)]);
    return out;
}

// Options "yes" and "no" give three badges in a row: the mark that opens the part, one that
// continues it and the end mark. No text stands between them, so each arm starts empty. Without
// options only the end mark is left.
BadgedText BlankEditor::words(int64_t id, const std::vector<std::string>& options) {
    BadgedText out;
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto token = Snippet::Token::when(id, {options[i]}, i == 0);
        out.append(BadgedText::of(BadgeCell{token, token.source(), false}));
    }
    auto end = Snippet::Token::end(id);
    out.append(BadgedText::of(BadgeCell{end, end.source(), false}));
    return out;
}

}  // namespace moxel
