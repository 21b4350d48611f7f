#pragma once
// The small markdown subset a template's text may carry (headings, bullets, bold, italics,
// inline code, links, code fences): read one line for display as runs of visible text with
// their marks, and written for the application that receives the text: kept as markdown,
// rewritten in Slack's markup, or reduced to plain text. Pure; any thread.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moxel {

struct TemplateMarks {
    uint8_t rawValue = 0;
    static constexpr uint8_t boldBit = 1, italicBit = 2, codeBit = 4, linkBit = 8;
    static TemplateMarks bold() { return {boldBit}; }
    static TemplateMarks italic() { return {italicBit}; }
    static TemplateMarks code() { return {codeBit}; }
    static TemplateMarks link() { return {linkBit}; }
    bool contains(TemplateMarks other) const { return (rawValue & other.rawValue) == other.rawValue; }
    bool isEmpty() const { return rawValue == 0; }
    TemplateMarks unioned(TemplateMarks other) const { return {uint8_t(rawValue | other.rawValue)}; }
    bool operator==(const TemplateMarks&) const = default;
};

namespace TemplateMarkup {

// U+FFFC: callers put it in place of each blank so that the blank takes the marks around it.
inline constexpr const char* slot = "\xEF\xBF\xBC";

struct Run {
    std::string text;
    TemplateMarks marks;
    int64_t source = 0;  // characters from the start of the line given
    bool operator==(const Run&) const = default;
};

// Nothing for a code-fence line; otherwise the visible runs (empty for nothing visible).
std::optional<std::vector<Run>> runs(const std::string& line);

}  // namespace TemplateMarkup

enum class TemplateFormat { markdown, slack, plain };

namespace TemplateFormats {

// Web hosts whose pages render markdown; applications (by their executable name) that do.
const std::set<std::string>& markdownHosts();
const std::set<std::string>& markdownApps();
const std::set<std::string>& codeEditors();  // code editors and terminals
const std::set<std::string>& jetbrainsApps();
// The format for the target application (its executable name) and, in a browser, the page's host.
TemplateFormat of(const std::optional<std::string>& app, const std::optional<std::string>& host);
std::string apply(TemplateFormat format, const std::string& text);
std::string inlineMarks(const std::string& line, bool slack);

}  // namespace TemplateFormats

}  // namespace moxel
