/*
 * Turns a property list, XML or binary, into a JSON value and picks the reader by the leading
 * bytes. The XML reader moves one cursor through the text: tag() reads a tag, value() builds what
 * it opens and content() takes the characters up to its closing tag. The binary reader starts at
 * the top object named in the trailer and follows references through the offset table. Both
 * recurse into containers down to maxDepth, and a failure anywhere gives nothing for the whole
 * list. Both call checkStopped() at each value, so Stopped can leave parse() as an exception.
 */
#include "Imports/PropertyList.h"
#include "Imports/ImportStop.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Base64.h"
#include "Platform/Graphemes.h"

namespace moxel::PropertyListReader {

namespace {

constexpr int maxDepth = 200;
// What a binary list may expand to, in bytes of text and data plus about what a value takes in
// memory.
constexpr std::size_t expandedBudget = 32'000'000;
// At this price the budget of 32,000,000 allows 250,000 values before any text or data is counted.
constexpr std::size_t valueCost = 128;

// The cursor `i` never passes the end of `s`, so the substr calls cannot throw and give an empty
// view at the end. A failed method does not put the cursor back; the callers give up instead of
// trying another reading.
struct Reader {
    std::string_view s;
    std::size_t i = 0;

    void skipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }

    // Skips white space, comments, the XML declaration and the document type.
    bool skipMisc() {
        while (true) {
            skipSpace();
            if (s.substr(i, 4) == "<!--") {
                auto end = s.find("-->", i + 4);
                if (end == std::string_view::npos) return false;
                i = end + 3;
            } else if (s.substr(i, 2) == "<?") {
                auto end = s.find("?>", i + 2);
                if (end == std::string_view::npos) return false;
                i = end + 2;
            } else if (s.substr(i, 9) == "<!DOCTYPE") {
                auto end = s.find('>', i);
                if (end == std::string_view::npos) return false;
                i = end + 1;
            } else {
                // Reached at the first character that starts none of these, or at the end of the
                // text.
                return true;
            }
        }
    }

    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;  // <true/>
    };

    std::optional<Tag> tag() {
        // Anything but a tag here, such as loose text between elements, is a failure.
        if (!skipMisc() || i >= s.size() || s[i] != '<') return std::nullopt;
        auto end = s.find('>', i);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view inner = s.substr(i + 1, end - i - 1);
        i = end + 1;
        Tag t;
        if (!inner.empty() && inner.front() == '/') {
            t.closing = true;
            inner.remove_prefix(1);
        }
        if (!inner.empty() && inner.back() == '/') {
            t.empty = true;
            inner.remove_suffix(1);
        }
        // Attributes are dropped: `<plist version="1.0">` gives the name plist. The slash went
        // before, so `<true />` still gives true.
        std::size_t nameEnd = inner.find_first_of(" \t\r\n");
        t.name = std::string(inner.substr(0, nameEnd));
        return t;
    }

    // Character data up to the closing tag of `name`, entities and CDATA resolved.
    std::optional<std::string> content(const std::string& name) {
        std::string out;
        while (i < s.size()) {
            // Tested before the plain `<`, which would take the section for a foreign tag and
            // fail.
            if (s.substr(i, 9) == "<![CDATA[") {
                auto end = s.find("]]>", i + 9);
                if (end == std::string_view::npos) return std::nullopt;
                out.append(s.substr(i + 9, end - i - 9));
                i = end + 3;
            } else if (s[i] == '<') {
                std::string closing = "</" + name;
                // Just the element's own closing tag may follow its text; a nested tag or a
                // comment fails.
                if (s.substr(i, closing.size()) != closing) return std::nullopt;
                auto end = s.find('>', i);
                if (end == std::string_view::npos) return std::nullopt;
                i = end + 1;
                return out;
            } else if (s[i] == '&') {
                auto end = s.find(';', i);
                // At most 11 characters may stand between `&` and `;`, so an ampersand left bare
                // fails instead of swallowing text.
                if (end == std::string_view::npos || end - i > 12) return std::nullopt;
                std::string_view entity = s.substr(i + 1, end - i - 1);
                if (entity == "lt") out += '<';
                else if (entity == "gt") out += '>';
                else if (entity == "amp") out += '&';
                else if (entity == "quot") out += '"';
                else if (entity == "apos") out += '\'';
                else if (entity.size() > 1 && entity[0] == '#') {
                    // For `&#x41;` the digits are "41" in base 16, which gives 65, the letter A;
                    // `&#65;` gives the same in base 10.
                    bool hex = entity[1] == 'x' || entity[1] == 'X';
                    std::string digits(entity.substr(hex ? 2 : 1));
                    if (digits.empty()) return std::nullopt;
                    char* stop = nullptr;
                    unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                    // Refuses stray characters after the digits, zero, surrogates and values past
                    // the Unicode range.
                    if (*stop || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
                    graphemes::appendScalar(out, static_cast<char32_t>(code));
                } else {
                    return std::nullopt;
                }
                i = end + 1;
            } else {
                out += s[i++];
            }
        }
        return std::nullopt;
    }

    // `open` has already been read; on success the cursor stands just after the value's closing
    // tag. A closing tag here means that a value is missing.
    std::optional<nlohmann::json> value(const Tag& open, int depth) {
        TemplateImport::checkStopped();
        if (depth > maxDepth || open.closing) return std::nullopt;
        const std::string& name = open.name;
        if (name == "true" || name == "false") {
            // `<true></true>` is accepted as well as `<true/>`.
            if (!open.empty) {
                auto close = tag();
                if (!close || !close->closing || close->name != name) return std::nullopt;
            }
            return nlohmann::json(name == "true");
        }
        if (name == "array" || name == "dict") {
            nlohmann::json container = name == "array" ? nlohmann::json::array() : nlohmann::json::object();
            if (open.empty) return container;
            while (true) {
                auto next = tag();
                if (!next) return std::nullopt;
                if (next->closing) {
                    if (next->name != name) return std::nullopt;
                    return container;
                }
                if (name == "array") {
                    auto element = value(*next, depth + 1);
                    if (!element) return std::nullopt;
                    container.push_back(std::move(*element));
                } else {
                    if (next->name != "key") return std::nullopt;
                    // `<key/>` stands for the empty key.
                    std::optional<std::string> key = next->empty ? std::string() : content("key");
                    if (!key) return std::nullopt;
                    auto valueTag = tag();
                    if (!valueTag) return std::nullopt;
                    auto element = value(*valueTag, depth + 1);
                    if (!element) return std::nullopt;
                    // A repeated key keeps its last value.
                    container[*key] = std::move(*element);
                }
            }
        }
        if (name == "string" || name == "date" || name == "data" || name == "integer" || name == "real") {
            std::optional<std::string> text = open.empty ? std::string() : content(name);
            if (!text) return std::nullopt;
            if (name == "integer") {
                char* stop = nullptr;
                long long number = std::strtoll(text->c_str(), &stop, 10);
                // The whole text has to be a number: an empty one or one with characters left
                // over, such as "12a", is refused.
                if (text->empty() || *stop) return std::nullopt;
                return nlohmann::json(number);
            }
            if (name == "real") {
                char* stop = nullptr;
                double number = std::strtod(text->c_str(), &stop);
                if (text->empty() || *stop) return std::nullopt;
                return nlohmann::json(number);
            }
            // Dates and data are passed on as the text between their tags, without decoding or
            // checking.
            return nlohmann::json(*text);
        }
        return std::nullopt;
    }
};

// The binary format: objects addressed through an offset table, described by a trailer.
struct BinaryReader {
    std::string_view s;
    std::vector<uint64_t> offsets;
    unsigned refSize = 0;
    // `produced` and `spent` run over the whole list and are not lowered when an object is
    // finished.
    std::size_t produced = 0;
    std::size_t spent = 0;

    static constexpr std::size_t maxValues = 1'000'000;

    // An object may be referenced any number of times and is copied at each reference, so what
    // the list expands to is bounded in bytes as well as in values: each value costs a few bytes
    // and its content what it will take when built. Charged before the value is built.
    bool charge(uint64_t bytes) {
        // `spent` never exceeds the budget, so the subtraction cannot wrap, whereas adding a huge
        // `bytes` to `spent` could.
        if (bytes > expandedBudget - spent) return false;
        spent += static_cast<std::size_t>(bytes);
        return true;
    }

    // Reads a big-endian number of 1 to 8 bytes: 01 2C gives 1 * 256 + 44 = 300. The start is
    // compared with the size before the subtraction, which would otherwise wrap.
    std::optional<uint64_t> number(std::size_t at, unsigned size) const {
        if (size == 0 || size > 8 || at > s.size() || s.size() - at < size) return std::nullopt;
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(s[at + i]);
        return value;
    }

    // The count of a sized object and where its content starts.
    std::optional<std::pair<uint64_t, std::size_t>> sized(std::size_t at) const {
        // A low half of 0 to 14 is the count itself, while 15 says that an integer object with the
        // count follows. The bytes 5F 10 14 give the count 20, with the content starting 3 bytes
        // after the marker.
        unsigned low = static_cast<unsigned char>(s[at]) & 0x0F;
        if (low != 0x0F) return std::make_pair(uint64_t{low}, at + 1);
        if (at + 1 >= s.size()) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(s[at + 1]);
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return std::nullopt;
        unsigned size = 1u << (marker & 0x0F);
        auto count = number(at + 2, size);
        if (!count) return std::nullopt;
        return std::make_pair(*count, at + 2 + size);
    }

    std::optional<nlohmann::json> object(uint64_t ref, int depth) {
        TemplateImport::checkStopped();
        // The depth limit also ends a container that refers back to itself, which would otherwise
        // recurse without end.
        if (depth > maxDepth || ref >= offsets.size() || ++produced > maxValues) return std::nullopt;
        if (!charge(valueCost)) return std::nullopt;
        std::size_t at = static_cast<std::size_t>(offsets[ref]);
        if (at >= s.size()) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(s[at]);
        unsigned kind = marker >> 4;
        if (marker == 0x08 || marker == 0x09) return nlohmann::json(marker == 0x09);
        if (kind == 0x1) {
            // The low half is a power of two; sizes above 8 bytes are refused by number().
            unsigned size = 1u << (marker & 0x0F);
            auto value = number(at + 1, size);
            if (!value) return std::nullopt;
            // Eight bytes are read as signed and shorter integers as unsigned: one byte FF is 255,
            // eight of them are -1.
            if (size == 8) return nlohmann::json(static_cast<int64_t>(*value));
            return nlohmann::json(*value);
        }
        // A date (marker 0x33) is stored as an eight-byte floating-point number and comes out as a
        // plain number, unlike the text that the XML reader gives.
        if (kind == 0x2 || marker == 0x33) {
            unsigned size = kind == 0x2 ? 1u << (marker & 0x0F) : 8;
            auto bits = number(at + 1, size);
            if (!bits || (size != 4 && size != 8)) return std::nullopt;
            double value = 0;
            if (size == 4) {
                float f;
                uint32_t b = static_cast<uint32_t>(*bits);
                // Copies the bits as they are; a cast would convert the integer's value instead.
                std::memcpy(&f, &b, 4);
                value = f;
            } else {
                std::memcpy(&value, &*bits, 8);
            }
            // JSON has no form for infinity or NaN.
            if (!std::isfinite(value)) return std::nullopt;
            return nlohmann::json(value);
        }
        if (kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xD) {
            auto counted = sized(at);
            if (!counted) return std::nullopt;
            auto [count, start] = *counted;
            // Bytes per counted item; a dictionary entry takes two references. parseBinary() has
            // refused a refSize of 0, so the division below is defined.
            uint64_t unit = kind == 0x6 ? 2 : kind == 0xA ? refSize : kind == 0xD ? 2ull * refSize : 1;
            // Dividing the room left avoids a product that could overflow with a huge count. Once
            // this passes, the reads below stay within the file, which is why they use number()
            // without checking its result.
            if (start > s.size() || count > (s.size() - start) / unit) return std::nullopt;
            // Data becomes base64 text (4 bytes for 3), a UTF-16 unit up to 3 bytes of UTF-8.
            uint64_t expanded = kind == 0x4 ? (count + 2) / 3 * 4 : kind == 0x6 ? count * 3 : kind == 0x5 ? count : 0;
            // Four bytes of data are charged (4 + 2) / 3 * 4 = 8. Containers add nothing here, as
            // their elements are charged one by one.
            if (!charge(expanded)) return std::nullopt;
            if (kind == 0x4) return nlohmann::json(base64::encode(s.substr(start, static_cast<std::size_t>(count))));
            if (kind == 0x5) {
                std::string text(s.substr(start, static_cast<std::size_t>(count)));
                for (char c : text)
                    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
                return nlohmann::json(text);
            }
            if (kind == 0x6) {
                std::string text;
                for (uint64_t i = 0; i < count; ++i) {
                    char32_t unit16 = static_cast<char32_t>(*number(start + 2 * i, 2));
                    if (unit16 >= 0xD800 && unit16 <= 0xDBFF && i + 1 < count) {
                        char32_t low16 = static_cast<char32_t>(*number(start + 2 * (i + 1), 2));
                        if (low16 >= 0xDC00 && low16 <= 0xDFFF) {
                            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                            // = 0x1F600.
                            graphemes::appendScalar(text, 0x10000 + ((unit16 - 0xD800) << 10) + (low16 - 0xDC00));
                            ++i;
                            continue;
                        }
                    }
                    // A surrogate without its partner is no character and fails the list.
                    if (unit16 >= 0xD800 && unit16 <= 0xDFFF) return std::nullopt;
                    graphemes::appendScalar(text, unit16);
                }
                return nlohmann::json(text);
            }
            if (kind == 0xA) {
                auto list = nlohmann::json::array();
                for (uint64_t i = 0; i < count; ++i) {
                    auto element = object(*number(start + i * refSize, refSize), depth + 1);
                    if (!element) return std::nullopt;
                    list.push_back(std::move(*element));
                }
                return list;
            }
            auto map = nlohmann::json::object();
            for (uint64_t i = 0; i < count; ++i) {
                // All key references come first, then all value references, so the value of entry
                // i is at position count + i.
                auto key = object(*number(start + i * refSize, refSize), depth + 1);
                auto value = object(*number(start + (count + i) * refSize, refSize), depth + 1);
                if (!key || !value || !key->is_string()) return std::nullopt;
                map[key->get<std::string>()] = std::move(*value);
            }
            return map;
        }
        return std::nullopt;
    }
};

std::optional<nlohmann::json> parseBinary(std::string_view s) {
    // The 8 bytes of the header and the 32 of the trailer must both fit, so 40 bytes is the least.
    if (s.size() < 8 + 32 || s.substr(0, 8) != "bplist00") return std::nullopt;
    BinaryReader reader{s, {}, 0, 0};
    std::size_t trailer = s.size() - 32;
    unsigned offsetSize = static_cast<unsigned char>(s[trailer + 6]);
    reader.refSize = static_cast<unsigned char>(s[trailer + 7]);
    auto count = reader.number(trailer + 8, 8);
    auto top = reader.number(trailer + 16, 8);
    auto table = reader.number(trailer + 24, 8);
    if (!count || !top || !table || offsetSize == 0 || offsetSize > 8 || reader.refSize == 0 || reader.refSize > 8)
        return std::nullopt;
    // The table has to fit between its start and the trailer. The first test keeps the subtraction
    // from wrapping, and the second bounds the count by the file's size before the loop fills
    // `offsets`.
    if (*table > trailer || *count > (trailer - *table) / offsetSize) return std::nullopt;
    for (uint64_t i = 0; i < *count; ++i) {
        auto offset = reader.number(static_cast<std::size_t>(*table + i * offsetSize), offsetSize);
        // Objects lie after the header and before the table, so an offset into either is refused.
        if (!offset || *offset < 8 || *offset >= *table) return std::nullopt;
        reader.offsets.push_back(*offset);
    }
    // object() checks the top reference against the table, so an empty table gives nothing.
    return reader.object(*top, 1);
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view data) {
    // The version is left to parseBinary(), so a binary list of another version is refused there
    // and not read as XML.
    if (data.substr(0, 6) == "bplist") return parseBinary(data);
    Reader reader{data};
    auto root = reader.tag();
    if (!root || root->closing || root->name != "plist" || root->empty) return std::nullopt;
    auto first = reader.tag();
    if (!first) return std::nullopt;
    auto value = reader.value(*first, 1);
    if (!value) return std::nullopt;
    auto close = reader.tag();
    if (!close || !close->closing || close->name != "plist") return std::nullopt;
    // White space, comments and the like may follow the closing tag; anything else refuses the
    // whole text.
    if (!reader.skipMisc() || reader.i != data.size()) return std::nullopt;
    return value;
}

}  // namespace moxel::PropertyListReader
