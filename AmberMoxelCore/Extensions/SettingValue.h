#pragma once
// The value of one extension option: a text, a whole number, a flag, a list of texts or rows of
// texts. Stored and exchanged as the bare JSON form of its payload, with no tag.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace moxel {

class SettingValue {
public:
    using Row = std::map<std::string, std::string>;
    using Rows = std::vector<Row>;
    using Choices = std::vector<std::string>;

    enum class Case { text, number, flag, choices, rows };

    // The empty text.
    SettingValue() = default;

    static SettingValue text(std::string value) { return SettingValue(Payload(std::in_place_index<0>, std::move(value))); }
    static SettingValue number(int64_t value) { return SettingValue(Payload(std::in_place_index<1>, value)); }
    static SettingValue flag(bool value) { return SettingValue(Payload(std::in_place_index<2>, value)); }
    static SettingValue choices(Choices value) { return SettingValue(Payload(std::in_place_index<3>, std::move(value))); }
    static SettingValue rows(Rows value) { return SettingValue(Payload(std::in_place_index<4>, std::move(value))); }

    Case kind() const { return static_cast<Case>(payload_.index()); }

    // Each the payload of its own case, nothing for the others.
    std::optional<std::string> textValue() const;
    std::optional<int64_t> numberValue() const;
    std::optional<bool> flagValue() const;
    std::optional<Choices> choicesValue() const;
    // The rows of a rows value, no rows for an empty choices value, nothing otherwise.
    std::optional<Rows> rowsValue() const;

    // The bare JSON form (also the plain value handed to scripts). An empty rows value writes [].
    nlohmann::json toJSON() const;
    // Tries a flag, a whole number, a text, a list of texts and a list of objects of texts, in
    // that order; the first that reads wins, so [] reads as empty choices. Throws PackageDecodingError
    // (at `path`) when none reads.
    static SettingValue fromJSON(const nlohmann::json& json, const std::string& path = {});
    // The same, answering nothing instead of throwing.
    static std::optional<SettingValue> read(const nlohmann::json& json);

    // Same case and equal contents; texts compare by canonical equivalence.
    friend bool operator==(const SettingValue& a, const SettingValue& b);

private:
    using Payload = std::variant<std::string, int64_t, bool, Choices, Rows>;
    explicit SettingValue(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace moxel
