#pragma once

// Script values to plain data (ScriptAny), within the bounds ScriptValue states (`PlainBounds`): at most
// `deepestPlain` levels, `mostPlainValues` values and `mostPlainUnits` UTF-16 units of keys and
// texts. Past any bound, or when the source's interrupt asks to stop, the conversion unwinds and
// answers nothing. The walk is written once over a source of values, so that an engine's
// conversions and the tests of their bounds run the same code.
//
// A source answers:
//   using Value, Object (ordered: a cycle is found by identity), Name (owns a property name);
//   PlainKind kind(Value);  bool boolean(Value);  double number(Value);
//   double units(Value)            a string's UTF-16 length, read without making it whole;
//   std::string text(Value)        a string's UTF-8 text, asked only once its length was spent;
//   std::optional<Object> object(Value);
//   std::optional<double> length(Object)         the language's +o.length; nothing when it throws;
//   std::optional<Value> item(Object, unsigned)  o[i]; nothing when it throws;
//   std::optional<Value> names(Object)           the enumerable names as a list (for-in);
//   Name name(Value);  std::string utf8(const Name&);
//   std::optional<Value> member(Object, const Name&)  o[name]; nothing when it throws;
//   bool interrupted()             asked as a conversion begins and every few hundred values.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/ScriptEngine.h"

namespace moxel {

enum class PlainKind { undefined, null, boolean, number, string, array, object };

// The bounds of one conversion: those of plain data, unless a test of the walk asks for others.
struct PlainBounds {
    int deepest = ScriptValue::deepestPlain;
    std::size_t values = ScriptValue::mostPlainValues;
    std::size_t units = ScriptValue::mostPlainUnits;
};

template <class Source>
class PlainConversion {
public:
    using Value = typename Source::Value;
    using Object = typename Source::Object;
    using Name = typename Source::Name;

    explicit PlainConversion(Source& source, PlainBounds bounds = {}) : source_(source), bounds_(bounds) {}

    // The whole value as plain data; nothing past a bound.
    ScriptAny value(Value v) {
        ScriptAny result = plain(v);
        return exceeded_ ? ScriptAny() : result;
    }

    // An object's items or members (the object itself counts as the first level).
    std::optional<ScriptAny::List> list(Object o) {
        open_.insert(o);
        depth_ = 1;
        ScriptAny::List result = listOf(o);
        if (exceeded_) return std::nullopt;
        return result;
    }
    std::optional<ScriptAny::Dictionary> dictionary(Object o) {
        open_.insert(o);
        depth_ = 1;
        ScriptAny::Dictionary result = dictionaryOf(o);
        if (exceeded_) return std::nullopt;
        return result;
    }

    // The enumerable names, within the bounds.
    std::optional<std::vector<Name>> names(Object o) { return namesOf(o); }

private:
    // What is left of the value bound.
    double valuesLeft() const {
        return static_cast<double>(bounds_.values - std::min(values_, bounds_.values));
    }

    bool spend(std::size_t moreValues, double moreUnits) {
        if (exceeded_) return false;
        values_ += moreValues;
        units_ += moreUnits > 0 ? static_cast<std::size_t>(std::min(moreUnits, 1e15)) : 0;
        // The interrupt is asked as a conversion begins (one begun once the time is up reads
        // nothing) and then now and then: a getter may run script code for every value.
        const bool ask = values_ == moreValues || (values_ & 0xFF) < moreValues;
        exceeded_ = values_ > bounds_.values || units_ > bounds_.units ||
                    (ask && source_.interrupted());
        return !exceeded_;
    }

    // Every read may run script code (a getter, a proxy's trap), and a read that throws spends
    // nothing, so the interrupt is also asked every few hundred reads.
    bool read() {
        if (exceeded_) return false;
        if ((++reads_ & 0xFF) == 0 && source_.interrupted()) exceeded_ = true;
        return !exceeded_;
    }

    ScriptAny plain(Value v) {
        if (!spend(1, 0)) return {};
        const PlainKind kind = source_.kind(v);
        switch (kind) {
        case PlainKind::undefined:
            return {};
        case PlainKind::null:
            return ScriptAny::Null{};
        case PlainKind::boolean:
            return source_.boolean(v);
        case PlainKind::number:
            return source_.number(v);
        case PlainKind::string:
            if (!spend(0, source_.units(v))) return {};
            return source_.text(v);
        case PlainKind::array:
        case PlainKind::object:
            break;
        }
        std::optional<Object> o = source_.object(v);
        if (!o || open_.count(*o)) return {};  // a cycle is cut where it closes
        if (depth_ >= bounds_.deepest) {
            exceeded_ = true;
            return {};
        }
        open_.insert(*o);
        ++depth_;
        ScriptAny result = kind == PlainKind::array ? ScriptAny(listOf(*o)) : ScriptAny(dictionaryOf(*o));
        --depth_;
        open_.erase(*o);
        return result;
    }

    ScriptAny::List listOf(Object o) {
        ScriptAny::List list;
        const std::optional<double> length = read() ? source_.length(o) : std::nullopt;
        if (!length || !(*length > 0)) return list;
        // Every item is a value: a length past the bound fails before anything is read.
        if (!(*length <= valuesLeft())) {
            exceeded_ = true;
            return list;
        }
        list.reserve(static_cast<std::size_t>(*length));
        for (unsigned i = 0; i < static_cast<unsigned>(*length) && !exceeded_; ++i) {
            std::optional<Value> item = read() ? source_.item(o, i) : std::nullopt;
            if (!item) break;
            list.push_back(plain(*item));
        }
        return list;
    }

    std::optional<std::vector<Name>> namesOf(Object o) {
        std::optional<Value> list = spend(0, 0) && read() ? source_.names(o) : std::nullopt;
        std::optional<Object> listObject = list ? source_.object(*list) : std::nullopt;
        if (list && source_.kind(*list) != PlainKind::array && source_.kind(*list) != PlainKind::object)
            listObject.reset();
        std::optional<double> count = listObject && read() ? source_.length(*listObject) : std::nullopt;
        if (!(count.value_or(0) <= valuesLeft())) {
            exceeded_ = true;
            return std::nullopt;
        }
        std::vector<Name> out;
        if (!count || !(*count > 0)) return out;
        for (unsigned i = 0; i < static_cast<unsigned>(*count) && !exceeded_; ++i) {
            std::optional<Value> name = read() ? source_.item(*listObject, i) : std::nullopt;
            if (!name || source_.kind(*name) != PlainKind::string) continue;
            // A name costs at least a unit: the names of one conversion stay within the bound
            // of units even where an object's members are never read (their reads throw).
            if (!spend(0, std::max(1.0, source_.units(*name)))) break;
            out.push_back(source_.name(*name));
        }
        if (exceeded_) return std::nullopt;
        return out;
    }

    ScriptAny::Dictionary dictionaryOf(Object o) {
        ScriptAny::Dictionary dictionary;
        auto names = namesOf(o);
        if (!names) return dictionary;
        for (const Name& name : *names) {
            if (exceeded_) break;
            std::optional<Value> item = read() ? source_.member(o, name) : std::nullopt;
            if (!item) continue;
            ScriptAny converted = plain(*item);
            if (converted.isNothing()) continue;  // undefined members are left out
            dictionary.emplace(source_.utf8(name), std::move(converted));
        }
        return dictionary;
    }

    Source& source_;
    PlainBounds bounds_;
    std::set<Object> open_;
    int depth_ = 0;
    std::size_t values_ = 0;
    std::size_t units_ = 0;
    std::size_t reads_ = 0;
    bool exceeded_ = false;
};

}  // namespace moxel
