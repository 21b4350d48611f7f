/*
 * Builds styled runs through append, which merges neighbours and drops links it does not accept,
 * and turns them back into markdown, plain text or HTML. Reading works on characters: scan cuts
 * them at bold and link markup and calls itself for the words of a link. Writing first gathers
 * neighbouring runs by link, so a link with mixed bold stays one link. Placing searches a rendered
 * text for the plain form, puts the runs there and records the places that are later used to move
 * offsets.
 */
#include "Templates/StyledText.h"

#include "Platform/Graphemes.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Only the letters A to Z of text are folded, so start must be given in lower case: "TEL:5"
// matches "tel:".
bool startsWithIgnoringCase(const std::string& text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != start[i]) return false;
    }
    return true;
}

}  // namespace

bool StyledText::allowedLink(const std::string& address) {
    for (std::string_view scheme : {"https://", "http://", "mailto:", "tel:"}) {
        if (startsWithIgnoringCase(address, scheme)) return true;
    }
    return false;
}

StyledText::StyledText(const std::vector<Run>& list) {
    for (const auto& run : list) append(run);
}

// The link is checked before the comparison with the last run, so the words of a refused link
// merge with unlinked neighbours of the same weight.
void StyledText::append(const Run& given) {
    Run run = given;
    if (run.link && !allowedLink(*run.link)) run.link.reset();
    if (run.text.empty()) return;
    // A linked "a\nb" is added as linked "a", an unlinked line feed and linked "b". The inner
    // calls cannot split again, since a piece has no line feed and the line feed has no link.
    // Empty pieces vanish in the check above.
    if (run.link && run.text.find('\n') != std::string::npos) {
        std::size_t start = 0;
        while (true) {
            std::size_t eol = run.text.find('\n', start);
            append(Run(run.text.substr(start, eol == std::string::npos ? std::string::npos : eol - start), run.bold,
                       run.link));
            if (eol == std::string::npos) break;
            append(Run("\n", run.bold));
            start = eol + 1;
        }
        return;
    }
    if (!runs.empty() && runs.back().bold == run.bold && runs.back().link == run.link) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(std::move(run));
}

bool StyledText::isStyled() const {
    for (const auto& run : runs) {
        if (run.bold || run.link) return true;
    }
    return false;
}

std::string StyledText::visible() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

namespace {

// Consecutive runs with the same link.
struct Group {
    std::optional<std::string> link;
    // Points into the vector given to groupsOf, which must stay alive and unchanged while the
    // groups are in use.
    std::vector<const StyledText::Run*> runs;
};

std::vector<Group> groupsOf(const std::vector<StyledText::Run>& runs) {
    std::vector<Group> groups;
    for (const auto& run : runs) {
        // Only the last group is compared, so the order of the runs is kept and a link that
        // returns after other text opens a new group. Unlinked runs form groups too.
        if (groups.empty() || groups.back().link != run.link) groups.push_back(Group{run.link, {}});
        groups.back().runs.push_back(&run);
    }
    return groups;
}

// ---- Reading markdown

using Chars = std::vector<std::string_view>;

bool is(std::string_view c, char ch) { return c.size() == 1 && c[0] == ch; }

// Looks ahead from a, the first character after an opening pair, for a closing pair on the same
// line. At least one character must stand between: "**a**" has a = 2 and b = 5 and finds its pair
// at 3, while "****" has none and stays text.
bool closesBold(const Chars& chars, std::size_t a, std::size_t b) {
    if (a >= b) return false;
    if (templatetext::isWhiteSpaceScalar(templatetext::firstScalar(chars[a])) || templatetext::isLineBreak(chars[a]))
        return false;
    for (std::size_t k = a + 1; k + 1 < b; ++k) {
        if (templatetext::isLineBreak(chars[k])) return false;
        if (is(chars[k], '\\')) {
            ++k;
            continue;
        }
        if (is(chars[k], '*') && is(chars[k + 1], '*')) return true;
    }
    return false;
}

// The words run from wordsFrom up to but not including wordsTo; after is the index following the
// closing parenthesis.
struct LinkAt {
    std::size_t wordsFrom = 0, wordsTo = 0;
    std::string address;
    std::size_t after = 0;
};

// Expects the opening bracket at i. For "[ab](tel:1)" with i = 0 the words are 1 to 3, the address
// is "tel:1" and after is 11. Empty words, an empty address, a line break or another unescaped
// bracket in the words give nothing, and scan then keeps the bracket as text.
std::optional<LinkAt> linkAt(const Chars& chars, std::size_t i, std::size_t end) {
    for (std::size_t k = i + 1; k < end; ++k) {
        if (templatetext::isLineBreak(chars[k]) || is(chars[k], '[')) return std::nullopt;
        if (is(chars[k], '\\')) {
            ++k;
            continue;
        }
        if (!is(chars[k], ']')) continue;
        if (k == i + 1 || k + 1 >= end) return std::nullopt;
        if (!is(chars[k + 1], '(') || k + 2 >= end) return std::nullopt;
        std::string address;
        for (std::size_t q = k + 2; q < end; ++q) {
            if (is(chars[q], ')')) {
                if (address.empty()) return std::nullopt;
                return LinkAt{i + 1, k, address, q + 1};
            }
            // The address cannot hold white space and ends at the first closing parenthesis, which
            // is why markdown() writes "%20" and "%29" for those characters.
            if (templatetext::isWhiteSpaceScalar(templatetext::firstScalar(chars[q])) || templatetext::isLineBreak(chars[q]))
                return std::nullopt;
            address += chars[q];
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The bold state is passed by reference, so bold opened before a link goes on through its words,
// and a pair inside the words can end it for the text that follows.
void scan(const Chars& chars, std::size_t from, std::size_t to, bool& bold, const std::optional<std::string>& link,
          StyledText& out) {
    std::string current;
    // Has to run before bold or the link changes, because the collected text belongs to the old
    // style. With nothing collected it has no effect, since append drops empty runs.
    auto add = [&](bool asBold, const std::optional<std::string>& withLink) {
        out.append(StyledText::Run(current, asBold, withLink));
        current.clear();
    };
    std::size_t i = from;
    while (i < to) {
        std::string_view c = chars[i];
        // Only these four characters can be escaped, the same ones escapedMarkdown marks; before
        // anything else the backslash is ordinary text.
        if (is(c, '\\') && i + 1 < to && chars[i + 1].size() == 1 &&
            std::string_view("\\*[]").find(chars[i + 1][0]) != std::string_view::npos) {
            current += chars[i + 1];
            i += 2;
            continue;
        }
        if (is(c, '*') && i + 1 < to && is(chars[i + 1], '*')) {
            if (bold) {
                add(true, link);
                bold = false;
                i += 2;
                continue;
            }
            if (closesBold(chars, i + 2, to)) {
                add(false, link);
                bold = true;
                i += 2;
                continue;
            }
            current += c;
            ++i;
            continue;
        }
        if (is(c, '[') && !link) {
            if (auto found = linkAt(chars, i, to)) {
                add(bold, std::nullopt);
                // The address goes to append unchecked by scan; if its scheme is refused, the
                // words remain as unlinked text.
                scan(chars, found->wordsFrom, found->wordsTo, bold, found->address, out);
                i = found->after;
                continue;
            }
        }
        current += c;
        ++i;
    }
    add(bold, link);
}

// ---- Writing

std::string escapedMarkdown(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Going byte by byte cannot split a character, as these values never occur inside a longer
        // UTF-8 sequence.
        if (c == '\\' || c == '*' || c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

// Wraps each line by itself and leaves spaces and tabs outside the stars, because closesBold stops
// at a line break and rejects white space after the opening pair. " a b " becomes " **a b** ", and
// blank lines get no stars.
std::string bolded(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t eol = text.find('\n', start);
        std::string line = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            out += line;
        } else {
            std::size_t last = line.find_last_not_of(" \t");
            out += line.substr(0, first) + "**" + line.substr(first, last - first + 1) + "**" + line.substr(last + 1);
        }
        if (eol == std::string::npos) break;
        out += '\n';
        start = eol + 1;
    }
    return out;
}

// Text for HTML, one scalar at a time; `previous` carries the last character written across
// calls so that runs of spaces keep their width.
void escapeWords(std::string_view text, std::string& out, char32_t& previous) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        // A carriage return and line feed count as one break, so they give a single <br>.
        if (c == '\r' && i < text.size() && text[i] == '\n') {
            ++i;
            c = '\n';
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        // HTML collapses repeated spaces, so a space after another space or a line break is
        // written as a non-breaking one: two spaces in a row give " &nbsp;".
        case ' ': out += (previous == ' ' || previous == '\n') ? "&nbsp;" : " "; break;
        default:
            // Characters beyond ASCII become numeric references, so é is written as "&#233;".
            if (c < 0x80) out += char(c);
            else out += "&#" + std::to_string(uint32_t(c)) + ";";
        }
        previous = c;
    }
}

// Meant for values inside double quotes. Unlike escapeWords it leaves bytes beyond ASCII
// unchanged.
std::string escapeAttribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string numbers(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        // The call is needed for moving i past the scalar; the test below works on the bytes it
        // covered.
        char32_t c = graphemes::decode(text, i);
        if (graphemes::isNumber(text.substr(start, i - start))) out.append(text, start, i - start);
        (void)c;
    }
    return out;
}

std::string bare(const std::string& text) {
    std::string out = templatetext::lowercased(templatetext::trimHorizontal(text));
    for (std::string_view prefix : {"https://", "http://", "mailto:", "tel:"}) {
        if (out.rfind(prefix, 0) == 0) out = out.substr(prefix.size());
    }
    if (out.rfind("www.", 0) == 0) out = out.substr(4);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

bool hasWhiteSpace(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (templatetext::isWhiteSpaceScalar(c) || graphemes::isLineBreakScalar(c)) return true;
    }
    return false;
}

}  // namespace

StyledText StyledText::fromMarkdown(std::string_view markdown) {
    StyledText out;
    auto chars = templatetext::characters(markdown);
    bool bold = false;
    scan(chars, 0, chars.size(), bold, std::nullopt, out);
    return out;
}

std::string StyledText::markdown() const {
    std::string out;
    for (const auto& group : groupsOf(runs)) {
        std::string pieces;
        for (const Run* run : group.runs) {
            // Escaping comes before the stars are added; afterwards it would escape the bold
            // markup as well.
            std::string text = escapedMarkdown(run->text);
            pieces += run->bold ? bolded(text) : text;
        }
        if (!group.link) {
            out += pieces;
            continue;
        }
        std::string address;
        for (char c : *group.link) {
            if (c == ' ') address += "%20";
            else if (c == ')') address += "%29";
            else address += c;
        }
        out += "[" + pieces + "](" + address + ")";
    }
    return out;
}

std::string StyledText::plain() const {
    std::string out;
    for (const auto& group : groupsOf(runs)) {
        std::string words;
        for (const Run* run : group.runs) words += run->text;
        out += words;
        // The words of the whole group are compared, so bold on part of them makes no difference.
        // "Call us" linked to "tel:555" reads "Call us (555)".
        if (group.link && !says(words, *group.link)) out += " (" + shown(*group.link) + ")";
    }
    return out;
}

std::string StyledText::html() const {
    std::string out;
    // Starting as if after a line break makes a leading space non-breaking. The value carries over
    // from run to run, so spaces on both sides of a style change are still seen as neighbours.
    char32_t previous = '\n';
    for (const auto& group : groupsOf(runs)) {
        // The runs are public and may be filled without append, so the scheme is checked again
        // before an anchor is written.
        bool linked = group.link && allowedLink(*group.link);
        if (linked) out += "<a href=\"" + escapeAttribute(*group.link) + "\">";
        for (const Run* run : group.runs) {
            if (run->bold) out += "<b>";
            else if (!linked) out += "<span>";
            escapeWords(run->text, out, previous);
            if (run->bold) out += "</b>";
            else if (!linked) out += "</span>";
        }
        if (linked) out += "</a>";
    }
    return out;
}

// Strips each end and removes runs that become empty, until one with visible text is met. Text
// made only of white space ends with no runs.
StyledText StyledText::trimmed() const {
    std::vector<Run> list = runs;
    auto space = [](char32_t c) { return templatetext::isWhiteSpaceScalar(c) || graphemes::isLineBreakScalar(c); };
    while (!list.empty()) {
        list.front().text = std::string(graphemes::trimStart(list.front().text, +space));
        if (!list.front().text.empty()) break;
        list.erase(list.begin());
    }
    while (!list.empty()) {
        list.back().text = std::string(graphemes::trimEnd(list.back().text, +space));
        if (!list.back().text.empty()) break;
        list.pop_back();
    }
    return StyledText(list);
}

std::string StyledText::shown(const std::string& address) {
    if (startsWithIgnoringCase(address, "mailto:")) return address.substr(7);
    if (startsWithIgnoringCase(address, "tel:")) return address.substr(4);
    return address;
}

bool StyledText::says(const std::string& words, const std::string& address) {
    if (startsWithIgnoringCase(address, "tel:")) {
        std::string digits = numbers(words);
        return !digits.empty() && digits == numbers(address);
    }
    return bare(words) == bare(address);
}

// Tries the readings in a fixed order: an accepted scheme, mail, telephone, then web. The order
// matters because a number such as "555.010.99" also has a dot and would otherwise become a web
// address.
std::optional<std::string> StyledText::address(const std::string& typed) {
    std::string text = templatetext::trimWhiteSpaceAndLineBreaks(typed);
    if (text.empty() || templatetext::count(text) > 2048) return std::nullopt;
    bool spaced = hasWhiteSpace(text);
    if (allowedLink(text)) {
        if (spaced) return std::nullopt;
        return text;
    }
    if (text.find('@') != std::string::npos && !spaced) {
        std::vector<std::string> pieces;
        std::string current;
        // The added "@" closes the last piece, which would otherwise never be stored.
        for (char c : text + "@") {
            if (c == '@') {
                if (!current.empty()) pieces.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (pieces.size() == 2 && pieces[1].find('.') != std::string::npos) return "mailto:" + text;
    }
    std::string digits = numbers(text);
    // Takes six digits or more, with only spaces and common phone punctuation between them. The
    // result keeps the digits and a plus at the very start: "+1 555-010" becomes "tel:+1555010".
    if (graphemes::count(digits) > 5) {
        bool onlyPhone = true;
        for (auto c : templatetext::characters(text)) {
            if (graphemes::isNumber(c)) continue;
            if (c.size() == 1 && std::string_view(" +-().").find(c[0]) != std::string_view::npos) continue;
            onlyPhone = false;
        }
        if (onlyPhone) return "tel:" + std::string(text[0] == '+' ? "+" : "") + digits;
    }
    if (!spaced && text.find('.') != std::string::npos && text.front() != '.' && text.back() != '.')
        return "https://" + text;
    return std::nullopt;
}

// An empty plain form has to be refused before the search, as it would match at the same position
// forever.
std::optional<StyledText::Placement> StyledText::placing(const StyledText& styled, const std::string& rendered) {
    if (!styled.isStyled()) return std::nullopt;
    std::string plain = styled.plain();
    if (plain.empty()) return std::nullopt;
    Placement placement;
    int64_t visibleLength = utf16Length(styled.visible());
    std::size_t from = 0;
    // Here from is the end of the previous match, so matches never overlap and the text between
    // them is copied without style. The search yields byte offsets, hence the conversion to UTF-16
    // for each place.
    for (std::size_t at = rendered.find(plain); at != std::string::npos; at = rendered.find(plain, from)) {
        placement.text.append(Run(rendered.substr(from, at - from), false));
        for (const auto& run : styled.runs) placement.text.append(run);
        placement.places.push_back(
            Placement::Place{UTF16Range{utf16Length(std::string_view(rendered).substr(0, at)), utf16Length(plain)},
                             visibleLength});
        from = at + plain.size();
    }
    if (placement.places.empty()) return std::nullopt;
    placement.text.append(Run(rendered.substr(from), false));
    return placement;
}

// False as soon as one place differs, for example where plain() added an address in parentheses
// that the styled text does not show.
bool StyledText::Placement::keepsLength() const {
    for (const auto& place : places) {
        if (place.visibleLength != place.plain.length) return false;
    }
    return true;
}

// Relies on places being in ascending order, as placing() records them. With a place at 5, plain
// length 10 and visible length 4, offset 20 becomes 14, offset 5 stays 5, and offset 8, inside the
// plain form, goes to 9, the end of the visible text.
int64_t StyledText::Placement::pasted(int64_t offset) const {
    int64_t shift = 0;
    for (const auto& place : places) {
        int64_t l = place.plain.location, n = place.plain.length, v = place.visibleLength;
        if (offset >= l + n) {
            shift += v - n;
            continue;
        }
        if (offset <= l) break;
        return l + shift + v;
    }
    return offset + shift;
}

}  // namespace moxel
