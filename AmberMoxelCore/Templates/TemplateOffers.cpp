/*
 * Finds the template line that begins with the words typed before the caret and offers the rest of
 * it. The constructor folds the template lines into keys and sorts them; offer() folds the typed
 * words in the same way, finds the matching keys by binary search and picks the heaviest. It then
 * renders the template from that line on and uses remainder() to work out what is still untyped.
 * Lines refer to templates, and templates to packs, by index into vectors that are filled once.
 */
#include "Templates/TemplateOffers.h"

#include <algorithm>

#include "Platform/Graphemes.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// Expects a key made by fold(), where single spaces separate the words and none stand at the ends.
std::size_t wordCount(const std::string& key) {
    if (key.empty()) return 0;
    return static_cast<std::size_t>(std::count(key.begin(), key.end(), ' ')) + 1;
}

// Applied to template lines and typed words alike. Both limits must hold: "a b c d" has four words
// but only seven characters.
bool indexable(const std::string& key) {
    return wordCount(key) >= TemplateOffers::minimumWords &&
           templatetext::count(key) >= TemplateOffers::minimumCharacters;
}

}  // namespace

// Index and query must both pass through here, since keys are compared byte by byte; normalising
// last gives equal text equal bytes. White space at the ends disappears and inner stretches become
// one space.
std::string TemplateOffers::fold(std::string_view text) {
    std::string folded = templatetext::folded(templatetext::lowercased(text));
    std::string out;
    for (const auto& word : templatetext::whiteSpaceWords(folded)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return graphemes::nfc(out);
}

TemplateOffers::TemplateOffers(const std::vector<TemplatePack>& packs,
                               const std::map<std::string, TemplateUsage>& usage, Date now) {
    for (const auto& pack : packs) {
        TemplatePack bare = pack;
        bare.templates.clear();
        packs_.push_back(std::move(bare));
        for (const auto& t : pack.templates) {
            // An unset suggest counts as yes; only an explicit false keeps a template out.
            if (t.suggest && !*t.suggest) continue;
            // The position the template will take if one of its lines qualifies. It is pushed
            // after its lines, and only then, so the indices stored in them hold.
            std::size_t index = templates_.size();
            bool any = false;
            std::size_t start = 0;
            const std::string& text = t.text;
            while (true) {
                std::size_t eol = text.find('\n', start);
                std::string_view line(text.data() + start, (eol == std::string::npos ? text.size() : eol) - start);
                // The key stops at the first '$', so only the fixed words at the start of a line
                // are matched: "Thank you for your $1 today" is indexed as "thank you for your".
                std::string_view words = line.substr(0, line.find('$'));
                std::string key = fold(words);
                if (indexable(key)) {
                    auto used = usage.find(t.id);
                    lines_.push_back(Line{key, index, start, used == usage.end() ? 0 : used->second.weight(now)});
                    any = true;
                }
                if (eol == std::string::npos) break;
                start = eol + 1;
            }
            if (any) templates_.push_back(Held{t, packs_.size() - 1});
            else continue;
        }
    }
    // A stable sort keeps lines with equal keys in pack order, which offer() relies on to settle
    // ties.
    std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
}

// Folding can change lengths, so the cut cannot be computed from typed; the prefix grows by one
// character until its fold equals that of typed. For "Thank  you for coming" and "thank you" the
// cut is 10 and " for coming" remains. Empty if no prefix matches.
std::string TemplateOffers::remainder(const std::string& line, const std::string& typed) {
    std::string target = fold(typed);
    auto chars = templatetext::characters(line);
    std::optional<std::size_t> cut;
    std::string prefix;
    for (std::size_t n = 0; n <= chars.size(); ++n) {
        if (n > 0) prefix += chars[n - 1];
        std::string folded = fold(prefix);
        if (folded == target) {
            cut = n;
            break;
        }
        // A longer prefix never folds shorter by more than a few bytes: once the fold is well past
        // the typed words none can match, and a long line costs no more than a short one.
        if (folded.size() > target.size() + 64) break;
    }
    if (!cut) return {};
    std::string rest = templatetext::joined(chars, *cut, chars.size());
    auto typedChars = templatetext::characters(typed);
    // The fold ignores a space typed at the end, so the rest still starts with one; dropping it
    // avoids a double space.
    if (!typedChars.empty() && templatetext::isWhiteSpaceScalar(templatetext::firstScalar(typedChars.back()))) {
        std::size_t spaces = rest.find_first_not_of(' ');
        rest = spaces == std::string::npos ? std::string() : rest.substr(spaces);
    }
    return rest;
}

// Only the caret's line counts, without its indentation, which therefore stays outside the text to
// replace.
std::optional<TemplateOffers::Offer> TemplateOffers::offer(const std::string& beforeCaret,
                                                           const SnippetMoment& moment) const {
    auto chars = templatetext::characters(beforeCaret);
    std::size_t lineStart = 0;
    for (std::size_t i = chars.size(); i > 0; --i) {
        if (templatetext::isLineBreak(chars[i - 1])) {
            lineStart = i;
            break;
        }
    }
    while (lineStart < chars.size() && (chars[lineStart] == " " || chars[lineStart] == "\t")) ++lineStart;
    std::string typed = templatetext::joined(chars, lineStart, chars.size());
    std::string key = fold(typed);
    if (!indexable(key)) return std::nullopt;
    // In sorted order the keys that begin with the typed key stand together, starting at the first
    // key not less than it.
    auto found = std::lower_bound(lines_.begin(), lines_.end(), key,
                                  [](const Line& line, const std::string& k) { return line.key < k; });
    auto begins = [&](const Line& line) { return line.key.compare(0, key.size(), key) == 0; };
    if (found == lines_.end() || !begins(*found)) return std::nullopt;
    const Line* best = &*found;
    int weighed = 1;
    // At most 50 lines are weighed, which bounds the work per call. The strict comparison lets the
    // earlier line win a tie.
    for (auto it = found + 1; it != lines_.end() && weighed < 50 && begins(*it); ++it, ++weighed) {
        if (it->weight > best->weight) best = &*it;
    }
    const Held& held = templates_[best->template_];
    // The offer starts at the matched line, so earlier lines of the template are left out.
    std::string source = held.template_.text.substr(best->start);
    Snippet snippet = Snippet::parse(source, {}, moment);
    std::string rendered = snippet.text();
    std::size_t eol = rendered.find('\n');
    std::string first = rendered.substr(0, eol);
    std::string preview = remainder(first, typed);
    if (eol != std::string::npos) preview += " \xE2\x80\xA6";
    // Nothing is offered once a single line is fully typed. If more lines follow, the ellipsis
    // alone keeps the offer alive.
    if (templatetext::trimHorizontal(preview).empty()) return std::nullopt;
    Offer offer;
    offer.template_ = held.template_;
    offer.pack = packs_[held.pack];
    offer.pack.templates.clear();
    offer.source = std::move(source);
    // Measured on the text as typed, not on its fold, because this is the stretch that gets
    // replaced.
    offer.replace = templatetext::utf16Length(typed);
    offer.preview = std::move(preview);
    return offer;
}

}  // namespace moxel
