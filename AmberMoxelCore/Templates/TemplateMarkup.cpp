/*
 * Reads one line of markdown as marked runs for display, and rewrites a whole text for the
 * application that receives it, both from one table of compiled regular expressions. For display,
 * runs() splits a line into characters, lets the inline patterns hide their markers and add their
 * marks, then gathers what is left into runs that know their place in the source. For output, of()
 * picks a format from application and host, and apply() goes line by line, treating a heading or
 * bullet first and passing the result to inlineMarks(). The pattern table and the name sets are
 * built on first use and stay constant.
 */
#include "Templates/TemplateMarkup.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "Text/TemplateText.h"

namespace moxel {

namespace {

// The values index both the source strings and the compiled array in pattern(), so the two orders
// must agree. patternCount stays last because it sizes both arrays.
enum Pattern { code, link, strongStars, strongUnderscores, emphasisStar, emphasisUnderscore, heading, displayBullet,
               plainBullet, patternCount };

// Compiles the whole table on the first call; the language makes concurrent first callers wait for
// it. Matchers hold the changing state, so callers create their own and share just the patterns.
const icu::RegexPattern& pattern(Pattern which) {
    static const std::array<std::unique_ptr<icu::RegexPattern>, patternCount> compiled = [] {
        // In the order of Pattern. In the inline patterns group 1 is the text that stays visible;
        // link adds the address as group 2. The lookarounds of the one-character emphasis patterns
        // keep them out of words: in 2*3*4 both stars follow a word character, so nothing matches.
        const char* sources[patternCount] = {
            "`([^`\\n]+)`",
            "\\[([^\\]\\n]+)\\]\\(([^)\\s]+)\\)",
            "\\*\\*(\\S(?:[^*\\n]*\\S)?)\\*\\*",
            "__(\\S(?:[^_\\n]*\\S)?)__",
            "(?<![\\w*])\\*(\\S(?:[^*\\n]*\\S)?)\\*(?![\\w*])",
            "(?<![\\w_])_(\\S(?:[^_\\n]*\\S)?)_(?![\\w_])",
            "^#{1,6}\\s+",
            "^\\s*[-*+]\\s",
            "^(\\s*)[-*+]\\s+",
        };
        std::array<std::unique_ptr<icu::RegexPattern>, patternCount> out;
        for (int i = 0; i < patternCount; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError error;
            out[static_cast<std::size_t>(i)].reset(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(sources[i]), 0, error, status));
            // The sources are constants, so a failure here is a programming error and not
            // something a caller could handle.
            if (U_FAILURE(status)) std::abort();
        }
        return out;
    }();
    return *compiled[static_cast<std::size_t>(which)];
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Only the start of the trimmed line counts, so a fence may be indented or name a language after
// the backticks.
bool isFence(const std::string& line) { return templatetext::trimHorizontal(line).rfind("```", 0) == 0; }

// The length in UTF-16 units of the match at the start, or nothing.
std::optional<int32_t> prefixMatch(Pattern which, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern(which).matcher(text, status));
    // lookingAt() anchors the match at the start but, unlike matches(), does not require it to
    // reach the end of the text.
    if (U_FAILURE(status) || !m->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    return m->end(status);
}

// The replacement uses ICU's syntax, where $1 stands for group 1. If ICU reports an error the text
// comes back unchanged, so a failure costs formatting and no words.
std::string replaceAll(Pattern which, const std::string& text, const char* replacement) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    // The matcher refers to input without copying it, so input has to outlive it and stay
    // unmodified meanwhile.
    std::unique_ptr<icu::RegexMatcher> m(pattern(which).matcher(input, status));
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = m->replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
    return U_FAILURE(status) ? text : utf8(out);
}

}  // namespace

namespace TemplateMarkup {

// Heading or bullet is settled first, because it changes the line the inline patterns then see. A
// run's source still counts from the line as given: for "## Hi" the three characters of the prefix
// go into offset, and the run "Hi" has source 3.
std::optional<std::vector<Run>> runs(const std::string& given) {
    if (isFence(given)) return std::nullopt;
    icu::UnicodeString line = icu::UnicodeString::fromUTF8(given);
    bool allBold = false;
    int64_t offset = 0;
    if (auto prefix = prefixMatch(heading, line)) {
        std::string removed = utf8(line.tempSubString(0, *prefix));
        offset = static_cast<int64_t>(templatetext::count(removed));
        line = icu::UnicodeString(line, *prefix);
        allBold = true;
    } else if (auto bullet = prefixMatch(displayBullet, line)) {
        // The bullet is the character right before the single white space that ends the match.
        line.replace(*bullet - 2, 1, icu::UnicodeString(u"\u2022"));
    }
    std::string text = utf8(line);
    auto chars = templatetext::characters(text);
    auto units = templatetext::utf16Offsets(chars);
    // ICU reports UTF-16 units while marks are kept per character. The search gives the first
    // character starting at or after the unit, so the unit past the end maps to chars.size().
    auto characterAt = [&](int32_t unit) {
        return static_cast<std::size_t>(std::lower_bound(units.begin(), units.end(), unit) - units.begin());
    };
    std::vector<TemplateMarks> marks(chars.size(), allBold ? TemplateMarks::bold() : TemplateMarks{});
    // Hidden characters are markers that drop out of the result. Locked ones are the inside of
    // inline code: they stay visible but can no longer act as markers.
    std::vector<bool> hidden(chars.size(), false), locked(chars.size(), false);
    // The order matters. Code goes first so that its contents are locked before other patterns
    // look for markers, and the double markers go before the single ones so that their characters
    // are already hidden.
    const std::pair<Pattern, TemplateMarks> inline_[] = {
        {code, TemplateMarks::code()},          {link, TemplateMarks::link()},
        {strongStars, TemplateMarks::bold()},   {strongUnderscores, TemplateMarks::bold()},
        {emphasisStar, TemplateMarks::italic()}, {emphasisUnderscore, TemplateMarks::italic()}};
    for (const auto& [which, mark] : inline_) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern(which).matcher(line, status));
        if (U_FAILURE(status)) continue;
        while (m->find(status) && U_SUCCESS(status)) {
            std::size_t start = characterAt(m->start(status)), end = characterAt(m->end(status));
            std::size_t inner = characterAt(m->start(1, status)), innerEnd = characterAt(m->end(1, status));
            bool blocked = false;
            for (std::size_t i = start; i < end; ++i) {
                // Only the markers are tested, not the text between them, so marks can nest: in
                // "**a `b` c**" the b becomes both code and bold. The test also stops "**b**" from
                // turning italic, since the one-star pattern matches it too, with the outer stars
                // as its markers.
                if ((i < inner || i >= innerEnd) && (hidden[i] || locked[i])) blocked = true;
            }
            if (blocked) continue;
            for (std::size_t i = start; i < end; ++i) {
                if (i < inner || i >= innerEnd) {
                    hidden[i] = true;
                } else {
                    marks[i] = marks[i].unioned(mark);
                    if (which == code) locked[i] = true;
                }
            }
        }
    }
    std::vector<Run> out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (hidden[i]) continue;
        int64_t at = offset + static_cast<int64_t>(i);
        // Equal marks are not enough to extend a run: its characters must also be adjacent in the
        // source, or source plus length would point to the wrong place. "# a **b** c" is bold
        // throughout, yet gives three runs, at 2, 6 and 9.
        if (!out.empty() && out.back().marks == marks[i] &&
            out.back().source + static_cast<int64_t>(templatetext::count(out.back().text)) == at) {
            out.back().text += chars[i];
        } else {
            out.push_back(Run{std::string(chars[i]), marks[i], at});
        }
    }
    return out;
}

}  // namespace TemplateMarkup

namespace TemplateFormats {

// Entries must be lower case, because of() lowercases the host before comparing.
const std::set<std::string>& markdownHosts() {
    static const std::set<std::string> hosts = {"github.com",  "gitlab.com",  "bitbucket.org",   "linear.app",
                                                "notion.so",   "www.notion.so", "chatgpt.com",   "chat.openai.com",
                                                "claude.ai",   "discord.com", "stackoverflow.com"};
    return hosts;
}

// Application names are compared exactly, unlike hosts, which is why both discord and Discord are
// listed.
const std::set<std::string>& markdownApps() {
    static const std::set<std::string> apps = {"obsidian", "notion-app", "linear", "chatgpt", "claude-desktop",
                                               "logseq",   "joplin",     "discord", "Discord", "github-desktop",
                                               "typora"};
    return apps;
}

const std::set<std::string>& codeEditors() {
    static const std::set<std::string> apps = {"code",           "code-insiders", "cursor",    "zed",
                                               "zed-editor",     "sublime_text",  "gnome-terminal-server",
                                               "konsole",        "xterm",         "alacritty", "kitty",
                                               "wezterm-gui",    "ghostty",       "warp",      "hyper"};
    return apps;
}

// JetBrains IDEs start from launchers of these names.
const std::set<std::string>& jetbrainsApps() {
    static const std::set<std::string> apps = {"idea",     "pycharm",  "clion",    "goland",    "webstorm",      "rider",
                                               "phpstorm", "rubymine", "datagrip", "rustrover", "android-studio"};
    return apps;
}

// The host is asked before the application, so a known page decides the format whatever browser
// shows it. An unknown host falls through to the application's name, and an unknown name gives
// plain. Without an application the host is not looked at.
TemplateFormat of(const std::optional<std::string>& app, const std::optional<std::string>& host) {
    if (!app) return TemplateFormat::markdown;
    if (host) {
        std::string lower = templatetext::lowercased(*host);
        if (lower == "app.slack.com") return TemplateFormat::slack;
        for (const auto& h : markdownHosts()) {
            // A subdomain counts, but only at a dot: gist.github.com matches github.com,
            // notgithub.com does not.
            if (lower == h || (lower.size() > h.size() && lower.compare(lower.size() - h.size(), h.size(), h) == 0 &&
                               lower[lower.size() - h.size() - 1] == '.'))
                return TemplateFormat::markdown;
        }
    }
    if (*app == "slack") return TemplateFormat::slack;
    if (markdownApps().count(*app)) return TemplateFormat::markdown;
    if (jetbrainsApps().count(*app)) return TemplateFormat::markdown;
    if (codeEditors().count(*app)) return TemplateFormat::markdown;
    return TemplateFormat::plain;
}

// Double markers are handled before single ones: on "**b**" the one-star pattern would take just
// the outer stars and leave "*b*", which the two-star pattern no longer matches.
std::string inlineMarks(const std::string& line, bool slack) {
    std::string out = replaceAll(link, line, "$1 ($2)");
    out = replaceAll(strongStars, out, slack ? "*$1*" : "$1");
    out = replaceAll(strongUnderscores, out, slack ? "_$1_" : "$1");
    // Slack text must stop here, since the one-star pass below would strip the stars just written
    // for bold. Backticks stay as well.
    if (slack) return out;
    out = replaceAll(emphasisStar, out, "$1");
    out = replaceAll(emphasisUnderscore, out, "$1");
    return replaceAll(code, out, "$1");
}

// Markdown passes through untouched. Otherwise fence lines are dropped and the remaining ones
// rewritten; a final newline survives, because the empty piece after it counts as a line.
std::string apply(TemplateFormat format, const std::string& text) {
    if (format == TemplateFormat::markdown) return text;
    bool slack = format == TemplateFormat::slack;
    std::string out;
    bool first = true;
    std::size_t start = 0;
    while (true) {
        std::size_t eol = text.find('\n', start);
        std::string line = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
        if (!isFence(line)) {
            icu::UnicodeString u = icu::UnicodeString::fromUTF8(line);
            if (auto prefix = prefixMatch(heading, u)) {
                line = utf8(u.tempSubString(*prefix));
                if (slack) line = "*" + line + "*";
            } else if (!slack) {
                UErrorCode status = U_ZERO_ERROR;
                std::unique_ptr<icu::RegexMatcher> m(pattern(plainBullet).matcher(u, status));
                if (U_SUCCESS(status) && m->lookingAt(status) && U_SUCCESS(status)) {
                    // Group 1 is the indentation, which is kept, while the white space after the
                    // bullet shrinks to one space: "  -   x" becomes "  • x".
                    line = utf8(m->group(1, status)) + "\xE2\x80\xA2 " + utf8(u.tempSubString(m->end(status)));
                }
            }
            // The newline goes before a line and not after it, so a dropped fence leaves no blank
            // line behind.
            if (!first) out += '\n';
            out += inlineMarks(line, slack);
            first = false;
        }
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
    return out;
}

}  // namespace TemplateFormats

}  // namespace moxel
