#include "Extensions/SettingValue.h"

#include <nlohmann/json.hpp>

#include "Platform/Graphemes.h"
#include "Extensions/PackageDecodingError.h"

namespace moxel {

std::optional<std::string> SettingValue::textValue() const {
    if (auto* v = std::get_if<0>(&payload_)) return *v;
    return std::nullopt;
}

std::optional<int64_t> SettingValue::numberValue() const {
    if (auto* v = std::get_if<1>(&payload_)) return *v;
    return std::nullopt;
}

std::optional<bool> SettingValue::flagValue() const {
    if (auto* v = std::get_if<2>(&payload_)) return *v;
    return std::nullopt;
}

std::optional<SettingValue::Choices> SettingValue::choicesValue() const {
    if (auto* v = std::get_if<3>(&payload_)) return *v;
    return std::nullopt;
}

std::optional<SettingValue::Rows> SettingValue::rowsValue() const {
    if (auto* v = std::get_if<4>(&payload_)) return *v;
    if (auto* v = std::get_if<3>(&payload_); v && v->empty()) return Rows{};
    return std::nullopt;
}

nlohmann::json SettingValue::toJSON() const {
    switch (kind()) {
    case Case::text:
        return std::get<0>(payload_);
    case Case::number:
        return std::get<1>(payload_);
    case Case::flag:
        return std::get<2>(payload_);
    case Case::choices:
        return nlohmann::json(std::get<3>(payload_));
    case Case::rows: {
        nlohmann::json list = nlohmann::json::array();
        for (const Row& row : std::get<4>(payload_)) {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, value] : row) object[key] = value;
            list.push_back(std::move(object));
        }
        return list;
    }
    }
    return nullptr;
}

std::optional<SettingValue> SettingValue::read(const nlohmann::json& json) {
    if (json.is_boolean()) return flag(json.get<bool>());
    if (json.is_number_integer()) {
        if (json.is_number_unsigned() && json.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return number(json.get<int64_t>());
    }
    if (json.is_string()) return text(json.get<std::string>());
    if (!json.is_array()) return std::nullopt;
    bool allTexts = true;
    for (const auto& item : json) allTexts = allTexts && item.is_string();
    if (allTexts) {
        Choices list;
        for (const auto& item : json) list.push_back(item.get<std::string>());
        return choices(std::move(list));
    }
    Rows list;
    for (const auto& item : json) {
        if (!item.is_object()) return std::nullopt;
        Row row;
        for (auto it = item.begin(); it != item.end(); ++it) {
            if (!it.value().is_string()) return std::nullopt;
            row.emplace(it.key(), it.value().get<std::string>());
        }
        list.push_back(std::move(row));
    }
    return rows(std::move(list));
}

SettingValue SettingValue::fromJSON(const nlohmann::json& json, const std::string& path) {
    if (auto value = read(json)) return *value;
    throw PackageDecodingError::wrongType(path);
}

namespace {

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!graphemes::equivalent(a[i], b[i])) return false;
    }
    return true;
}

bool sameRow(const SettingValue::Row& a, const SettingValue::Row& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto other = b.find(key);
        if (other == b.end() || !graphemes::equivalent(value, other->second)) return false;
    }
    return true;
}

}  // namespace

bool operator==(const SettingValue& a, const SettingValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case SettingValue::Case::text:
        return graphemes::equivalent(std::get<0>(a.payload_), std::get<0>(b.payload_));
    case SettingValue::Case::number:
        return std::get<1>(a.payload_) == std::get<1>(b.payload_);
    case SettingValue::Case::flag:
        return std::get<2>(a.payload_) == std::get<2>(b.payload_);
    case SettingValue::Case::choices:
        return sameTexts(std::get<3>(a.payload_), std::get<3>(b.payload_));
    case SettingValue::Case::rows: {
        const auto& x = std::get<4>(a.payload_);
        const auto& y = std::get<4>(b.payload_);
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameRow(x[i], y[i])) return false;
        }
        return true;
    }
    }
    return false;
}

}  // namespace moxel
