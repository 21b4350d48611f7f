#pragma once
// One template: its trigger, its text in the template language and the optional descriptions
// around it (title, category, kind, "When to use", blank descriptions, other wordings, other
// languages, switches and an update stamp), with its JSON coding, the values derived from it
// and the checks every template read from a pack must pass. A plain value; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Fill/Calendar.h"
#include "Templates/Snippet.h"

namespace moxel {

// A failure of typed JSON reading: where it happened (keys and array positions from the top
// object down) and what kind of failure it is.
struct DecodingError : std::runtime_error {
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    using Component = std::variant<std::string, int64_t>;

    Kind kind;
    std::vector<Component> path;  // for keyNotFound, the path of the object missing the key
    std::string key;              // keyNotFound only

    DecodingError(Kind kind, std::vector<Component> path, std::string key = {});
};

struct Template {
    enum class Kind { fact, reply, document, prompt, comment };
    struct Blank {
        enum class Kind { text, paragraph, choice, many, date, number, optional };
        std::optional<Kind> type;
        std::optional<std::string> hint;
        std::optional<std::string> format;
        std::optional<bool> remember;
        std::optional<bool> on;
        bool operator==(const Blank&) const = default;
    };

    std::string id;
    std::string trigger;
    std::optional<std::string> title;
    std::string text;
    std::optional<std::string> category;
    std::optional<Kind> kind;
    std::optional<std::string> when;
    std::optional<std::map<std::string, Blank>> blanks;
    std::optional<std::vector<std::string>> variants;
    std::optional<std::map<std::string, std::string>> locales;
    std::optional<bool> remember;
    std::optional<bool> adapt;
    std::optional<bool> suggest;
    std::optional<std::string> updated;

    // Every field equal; texts compared as canonically equivalent strings.
    bool operator==(const Template& other) const;

    // The 14 JSON keys, in field order.
    static const std::vector<std::string>& codingKeys();
    static const std::vector<std::string>& blankCodingKeys();
    // Throws DecodingError.
    static Template fromJSON(const nlohmann::json& object, const std::vector<DecodingError::Component>& path = {});
    nlohmann::json toJSON() const;

    // A new random UUID, lower-cased.
    static std::string newID();

    // The title when not empty, else the first line with text (spaces and tabs trimmed), else the text.
    std::string label() const;
    std::optional<Blank> blank(int64_t number) const;
    Blank::Kind type(const Snippet::Hole& hole) const;
    bool remembers(int64_t number, bool packDefault) const;
    Kind effectiveKind() const;
    int64_t blankCount() const;

    // ISO 8601 internet date-time in UTC, no fractional seconds ("2025-03-01T09:30:00Z").
    static std::string timestamp(Date date);
    // Reads a stamp with or without fractional seconds; nothing otherwise.
    static std::optional<Date> date(const std::optional<std::string>& stamp);
    Template touched(Date date) const;

    std::string wording(const std::string& language, const std::optional<std::string>& region,
                        const std::optional<std::string>& textLanguage, int64_t turn) const;
    std::optional<std::string> locale(const std::string& language, const std::optional<std::string>& region,
                                      const std::optional<std::string>& textLanguage) const;
    static std::vector<std::string> subtags(const std::string& tag);

    // ---- Checks
    // The sentence of the first rule the template breaks, or nothing.
    std::optional<std::string> problem() const;
    // The first fault of choices and sections in its wordings, naming the template.
    std::optional<std::string> choiceProblem() const;
    static bool isValid(const std::string& id);
    static bool isLanguageTag(const std::string& tag);
};

std::string rawValue(Template::Kind kind);
std::string rawValue(Template::Blank::Kind kind);
std::optional<Template::Kind> templateKind(const std::string& raw);
std::optional<Template::Blank::Kind> blankKind(const std::string& raw);

}  // namespace moxel
