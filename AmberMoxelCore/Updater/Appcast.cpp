// The appcast: the items of an update feed, and versions compared part by part.
#include "Updater/Updater.h"

#include <algorithm>
#include <cstring>

namespace moxel {

// ---- The feed

namespace {

// The text between <name ...> and </name> from `at`; `at` moves past it.
std::optional<std::string> element(std::string_view xml, std::string_view name, std::size_t& at, std::size_t end) {
    // The bracket is matched without its end, so tags with attributes are found too.
    const std::string open = "<" + std::string(name);
    while (true) {
        std::size_t start = xml.find(open, at);
        if (start == std::string_view::npos || start >= end) return std::nullopt;
        std::size_t after = start + open.size();
        // The name must end here: a search for "item" passes over "<items>" and goes on behind it.
        if (after < xml.size() && xml[after] != '>' && xml[after] != ' ' && xml[after] != '/' && xml[after] != '\n' &&
            xml[after] != '\t' && xml[after] != '\r') {
            at = after;
            continue;
        }
        std::size_t close = xml.find('>', after);
        if (close == std::string_view::npos || close >= end) return std::nullopt;
        // For `<enclosure url="..."/>` the tag itself is the whole result, which is what
        // attribute() reads.
        if (xml[close - 1] == '/') {  // empty element: its attributes only
            at = close + 1;
            return std::string(xml.substr(start, close + 1 - start));
        }
        const std::string closing = "</" + std::string(name) + ">";
        std::size_t finish = xml.find(closing, close);
        // Without a closing tag there is no result and `at` stays where it was, so an unclosed
        // item ends the loop in parse() and the items before it are kept.
        if (finish == std::string_view::npos || finish > end) return std::nullopt;
        at = finish + closing.size();
        return std::string(xml.substr(start, at - start));
    }
}

// Entities replaced in one pass over the text.
std::string unescaped(std::string_view text) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    // Replaced text is not read again: "&amp;lt;" gives "&lt;", not "<". An entity outside the
    // table, such as "&#38;", is copied as it stands.
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        if (text[at] == '&') {
            for (auto& [from, to] : entities) {
                if (text.compare(at, from.size(), from) == 0) {
                    out += to;
                    at += from.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

// The content of an element's text (inside its tags, CDATA unwrapped, entities replaced).
std::string content(const std::string& whole) {
    std::size_t open = whole.find('>');
    std::size_t close = whole.rfind("</");
    // An empty element such as "<title/>" has no closing tag and gives an empty text.
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string inner = whole.substr(open + 1, close - open - 1);
    // The opening mark has 9 characters and the closing one 3, so 12 is the shortest whole
    // section, with nothing inside. CDATA is returned verbatim, since entities have no meaning
    // there.
    if (inner.rfind("<![CDATA[", 0) == 0 && inner.size() >= 12 && inner.compare(inner.size() - 3, 3, "]]>") == 0)
        return inner.substr(9, inner.size() - 12);
    return unescaped(inner);
}

// Finds the quoted value of an attribute, in either kind of quotes, with entities replaced. The
// name must follow white space and be followed by "=", so "url" does not match inside "data-url".
// Nothing means absent or unterminated; an attribute that is present but empty gives an empty
// string.
std::optional<std::string> attribute(const std::string& tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t' || tag[at - 1] == '\r');
        std::size_t eq = at + name.size();
        while (eq < tag.size() && tag[eq] == ' ') ++eq;
        if (boundary && eq < tag.size() && tag[eq] == '=') {
            std::size_t q = eq + 1;
            while (q < tag.size() && tag[q] == ' ') ++q;
            if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                std::size_t end = tag.find(tag[q], q + 1);
                if (end == std::string::npos) return std::nullopt;
                return unescaped(std::string_view(tag).substr(q + 1, end - q - 1));
            }
        }
        at += name.size();
    }
    return std::nullopt;
}

}  // namespace

std::vector<AppcastItem> Appcast::parse(std::string_view xml) {
    if (xml.find("<rss") == std::string_view::npos && xml.find("<channel") == std::string_view::npos)
        throw UpdateError("The update feed is not an appcast.");
    std::vector<AppcastItem> items;
    std::size_t at = 0;
    while (auto item = element(xml, "item", at, xml.size())) {
        AppcastItem out;
        // Set back to 0 before each search, because element() moves it forward and the children
        // may come in any order.
        std::size_t inner = 0;
        if (auto title = element(*item, "title", inner, item->size())) out.title = content(*title);
        inner = 0;
        std::optional<std::string> enclosure = element(*item, "enclosure", inner, item->size());
        // An item without an enclosure or an address has nothing to download and is left out.
        if (!enclosure) continue;
        out.url = attribute(*enclosure, "url").value_or("");
        if (out.url.empty()) continue;
        inner = 0;
        if (auto v = element(*item, "sparkle:version", inner, item->size())) out.version = content(*v);
        // The version may be an element of the item or an attribute of the enclosure; the element
        // wins.
        if (out.version.empty()) out.version = attribute(*enclosure, "sparkle:version").value_or("");
        inner = 0;
        if (auto v = element(*item, "sparkle:shortVersionString", inner, item->size())) out.shortVersion = content(*v);
        if (out.shortVersion.empty()) out.shortVersion = attribute(*enclosure, "sparkle:shortVersionString").value_or("");
        if (out.shortVersion.empty()) out.shortVersion = out.version;
        out.signature = attribute(*enclosure, "sparkle:edSignature").value_or("");
        // A length that is no number or does not fit becomes 0. The item stays listed, but
        // Updater::download() refuses a length of 0.
        try {
            out.length = std::stoll(attribute(*enclosure, "length").value_or("0"));
        } catch (const std::exception&) {
            out.length = 0;
        }
        items.push_back(std::move(out));
    }
    return items;
}

// Answers -1, 0 or 1. Parts compare as numbers, so "1.10" is above "1.9", and "1.4.0" equals
// "1.4".
int Appcast::compareVersions(std::string_view a, std::string_view b) {
    auto parts = [](std::string_view v) {
        std::vector<int64_t> out;
        std::size_t at = 0;
        while (at <= v.size()) {
            std::size_t dot = v.find('.', at);
            if (dot == std::string_view::npos) dot = v.size();
            int64_t n = 0;
            // Reading stops at the first character that is no digit: "4b2" counts as 4 and "beta"
            // as 0. The cap at 2^40 keeps a long run of digits from overflowing; two parts beyond
            // it compare equal.
            for (std::size_t i = at; i < dot && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), int64_t(1) << 40);
            out.push_back(n);
            at = dot + 1;
        }
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    };
    auto pa = parts(a), pb = parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The shorter version is filled up with zeros: "1.4" against "1.4.1" compares 0 with 1 and
        // gives -1.
        int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> Appcast::newest(const std::vector<AppcastItem>& items, std::string_view current) {
    // The running version is the version shown ("1.4"), not a build number: it is compared with
    // the item's shown version, as the downloaded build's own facts are. Between items, the
    // build number decides among builds of one version.
    auto newer = [](const AppcastItem& a, const AppcastItem& b) {
        int byVersion = compareVersions(a.shortVersion, b.shortVersion);
        return byVersion != 0 ? byVersion > 0 : compareVersions(a.version, b.version) > 0;
    };
    const AppcastItem* best = nullptr;
    // With "1.4" running, another build of 1.4 is not offered whatever its build number. Of two
    // equal items the earlier in the feed stays, as a later one must be strictly newer.
    for (auto& item : items)
        if (compareVersions(item.shortVersion, current) > 0 && (!best || newer(item, *best))) best = &item;
    return best ? std::optional<AppcastItem>(*best) : std::nullopt;
}

}  // namespace moxel
