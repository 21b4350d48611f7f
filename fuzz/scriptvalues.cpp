// Script values crossing out to plain data, over values made up from the input: the same walk
// the engine's conversions run (Platform/PlainConversion.h), fed a graph of values that no
// script could build as cheaply — lists and name lists whose lengths lie (negative, NaN, past
// any bound, larger than what they hold), reads that throw, shared and cyclic links, texts up to
// 2^30 units, an interrupt that fires part way. Every conversion must end within its bounds,
// never read on without end, and never copy a text past its bound. Most inputs set small bounds
// (a few hundred values), which the walk meets as it meets those of plain data, at a thousandth of
// the cost; an input starting with 0 keeps the bounds of plain data.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/PlainConversion.h"

namespace {

using moxel::PlainKind;
using moxel::ScriptAny;
using moxel::ScriptValue;

struct Node {
    PlainKind kind = PlainKind::undefined;
    double number = 0;          // a number's value; a string's length in units; a list's length
    bool lengthThrows = false;  // reading +o.length throws
    unsigned throwsAt = ~0u;    // reading this item (or member) throws
    int names = -1;             // the node listing an object's enumerable names (-1: none)
    bool namesThrow = false;    // enumerating the names throws
    std::vector<int> links;     // the items an object or list holds, by index, repeated
};

// The bounds an input is converted under: mostly small ones, so that an input reaches them in a
// few hundred values and thousands run a second; an input that starts with 0 has those of plain
// data.
moxel::PlainBounds boundsFrom(unsigned n, unsigned m) {
    if (n == 0) return {};
    return {1 + static_cast<int>(n % 64), 1 + m * 4, 1 + m * 64};
}

// The lengths an input can give a list, a name list or a text: small ones, and the edges of
// the bounds and of the numbers the walk converts.
double lengthFrom(unsigned n, const moxel::PlainBounds& bounds) {
    const double most = static_cast<double>(bounds.values);
    const double units = static_cast<double>(bounds.units);
    const double edges[] = {
        0, 1, 2, 3, 7, 64, 255, 256, 1000, most - 1, most, most + 1, units - 1, units, units + 1,
        double(1u << 30), 4294967295.0, 4294967296.0, 1e300, -1, -0.0, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), 0.5, 2.5,
    };
    constexpr unsigned count = sizeof edges / sizeof edges[0];
    // Most lengths are short: a walk to a bound of 10^5 values is slow beside the rest.
    return n < 240 ? n % 16 : edges[(n - 240 + n / 7) % count];
}

class Graph {
public:
    explicit Graph(std::string_view bytes) : bytes_(bytes) {
        const unsigned a = next();
        bounds_ = boundsFrom(a, next());
        const std::size_t count = 1 + next() % 32;
        nodes_.resize(count);
        for (Node& node : nodes_) {
            const unsigned op = next();
            node.kind = static_cast<PlainKind>(op % 7);
            node.number = lengthFrom(next(), bounds_);
            node.lengthThrows = op & 0x10;
            node.namesThrow = op & 0x20;
            if (op & 0x40) node.throwsAt = next() % 8;
            const unsigned links = next() % 6;
            for (unsigned i = 0; i < links; ++i) node.links.push_back(static_cast<int>(next() % count));
            node.names = (op & 0x80) ? static_cast<int>(next() % count) : -1;
        }
        const unsigned stop = next();
        interruptAfter_ = stop < 200 ? std::numeric_limits<std::size_t>::max() : (stop - 200) * 8;
    }

    std::size_t size() const { return nodes_.size(); }
    const Node& at(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    std::size_t interruptAfter() const { return interruptAfter_; }
    const moxel::PlainBounds& bounds() const { return bounds_; }

private:
    unsigned next() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }

    std::string_view bytes_;
    std::size_t at_ = 0;
    moxel::PlainBounds bounds_;
    std::vector<Node> nodes_;
    std::size_t interruptAfter_ = 0;
};

// The graph as a source of values; it counts what the walk asks of it.
struct Source {
    using Value = int;
    using Object = int;
    using Name = int;

    const Graph& graph;
    std::size_t reads = 0;         // items, members, lengths and name lists read
    std::size_t copiedUnits = 0;   // units of texts made whole
    std::size_t interrupts = 0;

    PlainKind kind(int v) const { return graph.at(v).kind; }
    bool boolean(int v) const { return graph.at(v).number != 0; }
    double number(int v) const { return graph.at(v).number; }
    // A text's length is a whole number below 2^31, whatever the node holds.
    static double textLength(double n) { return n >= 0 ? std::floor(std::min(n, 2147483647.0)) : 0; }
    double units(int v) const { return textLength(graph.at(v).number); }
    std::string text(int v) {
        const double length = units(v);
        // A text is made whole only once its length was spent within the bound.
        if (!(length >= 0) || length > static_cast<double>(graph.bounds().units)) __builtin_trap();
        copiedUnits += static_cast<std::size_t>(length);
        if (copiedUnits > graph.bounds().units) __builtin_trap();
        // The count above is what matters; the text itself stands in short.
        return std::string(static_cast<std::size_t>(std::min(length, 16.0)), 'x');
    }
    std::optional<int> object(int v) const {
        const PlainKind k = kind(v);
        // Strings, numbers and flags wrap as objects with nothing enumerable; nothing else does.
        if (k == PlainKind::undefined || k == PlainKind::null) return std::nullopt;
        return v;
    }
    std::optional<double> length(int o) {
        ++reads;
        const Node& node = graph.at(o);
        if (node.lengthThrows) return std::nullopt;
        return node.kind == PlainKind::array || node.kind == PlainKind::object ? node.number : 0;
    }
    std::optional<int> item(int o, unsigned index) {
        ++reads;
        const Node& node = graph.at(o);
        if (index == node.throwsAt) return std::nullopt;
        if (node.links.empty()) return 0;  // past what it holds: the first value
        return node.links[index % node.links.size()];
    }
    std::optional<int> names(int o) {
        ++reads;
        const Node& node = graph.at(o);
        if (node.namesThrow) return std::nullopt;
        return node.names < 0 ? 0 : node.names;
    }
    int name(int v) const { return v; }
    static std::string utf8(int name) { return "k" + std::to_string(name); }
    std::optional<int> member(int o, int name) { return item(o, static_cast<unsigned>(name)); }
    bool interrupted() { return ++interrupts > graph.interruptAfter(); }
};

struct Count {
    std::size_t values = 0;
    int depth = 0;
};

void measure(const ScriptAny& value, int depth, Count& count) {
    ++count.values;
    count.depth = std::max(count.depth, depth);
    if (auto* list = value.get<ScriptAny::List>()) {
        for (const auto& item : *list) measure(item, depth + 1, count);
    } else if (auto* members = value.get<ScriptAny::Dictionary>()) {
        for (const auto& [key, item] : *members) measure(item, depth + 1, count);
    }
}

void check(const Count& count, const moxel::PlainBounds& bounds) {
    if (count.values > bounds.values + 1) __builtin_trap();
    if (count.depth > bounds.deepest) __builtin_trap();
}

void checkPlain(const ScriptAny& value, const moxel::PlainBounds& bounds) {
    Count count;
    measure(value, 0, count);
    check(count, bounds);
}

// A list or dictionary as the object holding it (one value, one level) without copying it.
template <class Items>
void checkHeld(const Items& items, const moxel::PlainBounds& bounds) {
    Count count{1, 0};
    for (const auto& item : items) {
        if constexpr (std::is_same_v<Items, ScriptAny::List>) measure(item, 1, count);
        else measure(item.second, 1, count);
    }
    check(count, bounds);
}

// A conversion reads each value it keeps once, with a length or a name list per object and
// the names it counts (each at least a unit): within the bounds, whatever the lengths claim.
void checkReads(const Source& source) {
    const moxel::PlainBounds& bounds = source.graph.bounds();
    if (source.reads > 2 * bounds.units + 4 * bounds.values + 16) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Graph graph(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int root = 0; root < static_cast<int>(std::min<std::size_t>(graph.size(), 2)); ++root) {
        {
            Source source{graph};
            checkPlain(moxel::PlainConversion(source, graph.bounds()).value(root), graph.bounds());
            checkReads(source);
        }
        const PlainKind kind = graph.at(root).kind;
        if (kind != PlainKind::array && kind != PlainKind::object) continue;
        {
            Source source{graph};
            if (auto list = moxel::PlainConversion(source, graph.bounds()).list(root)) checkHeld(*list, graph.bounds());
            checkReads(source);
        }
        {
            Source source{graph};
            if (auto members = moxel::PlainConversion(source, graph.bounds()).dictionary(root)) checkHeld(*members, graph.bounds());
            checkReads(source);
        }
        {
            Source source{graph};
            auto names = moxel::PlainConversion(source, graph.bounds()).names(root);
            if (names && names->size() > graph.bounds().values) __builtin_trap();
            checkReads(source);
        }
    }
    return 0;
}
