#pragma once
// The small YAML reader of Espanso match files: block maps and lists by indentation, flow lists
// of texts, block scalars, quoted and plain texts, and the truth values true and false. No
// numbers, no null, no flow maps. It never fails: the first line that fits no structure ends
// the structure being read and the rest of the document is ignored. Pure; any thread.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxel::MiniYAML {

struct Value {
    enum class Kind { text, truth, texts, list, map };
    Kind kind = Kind::text;
    std::string text;
    bool truth = false;
    std::vector<std::string> texts;
    std::vector<Value> list;
    std::map<std::string, Value> map;

    const Value* at(const std::string& key) const;  // in a map, or nothing
    std::optional<std::string> textAt(const std::string& key) const;
};

struct Lines {
    std::vector<std::string> lines;
    std::size_t position = 0;
};

// The document's root: the block value at indent -1, or nothing for an empty document.
std::optional<Value> document(std::string_view text);

// The root, and the line (from 1) at which reading stopped when a line that fits no structure
// left lines other than blanks and comments unread.
struct Reading {
    std::optional<Value> root;
    std::optional<std::size_t> stoppedAt;
};
Reading read(std::string_view text);

std::optional<Value> block(Lines& lines, int indent, int depth = 0);
Value map(Lines& lines, int level, int depth = 0);
Value scalar(Lines& lines, const std::string& value, int indent);
int indentation(std::string_view line);
std::optional<std::size_t> keyColon(std::string_view trimmed);
std::string unquote(std::string_view text);

}  // namespace moxel::MiniYAML
