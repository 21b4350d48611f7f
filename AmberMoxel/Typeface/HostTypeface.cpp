#include "Typeface/HostTypeface.h"

#include <cmath>
#include <cstdlib>

#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Platform/Preferences.h"
#include "Settings/AppSettings.h"
#include "Text/FontNames.h"
#include "Typeface/Faces.h"

namespace moxel {

namespace {

bool usableSize(double size) { return std::isfinite(size) && size > 0 && size <= 1024; }

std::optional<double> parseSize(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "pt") == 0) text.resize(text.size() - 2);
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::optional<HostTypeface> HostTypeface::fromAttributes(const std::map<std::string, std::string>& attributes) {
    auto sizeIt = attributes.find("size");
    if (sizeIt == attributes.end()) return std::nullopt;
    auto size = parseSize(sizeIt->second);
    if (!size || !usableSize(*size)) return std::nullopt;
    HostTypeface typeface;
    typeface.size = *size;
    if (auto family = attributes.find("family-name"); family != attributes.end()) {
        std::string name = family->second;
        // Some toolkits hand over the style sheet form, quoted.
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        // Scintilla marks a family it hands to Pango with a leading "!" (the name itself follows).
        if (!name.empty() && name.front() == '!') name.erase(0, 1);
        if (!name.empty()) typeface.family = name;
    }
    return typeface;
}

std::optional<HostTypeface> HostTypeface::fromToolbarName(std::string_view toolbarName, double size) {
    std::string family = FontNames::clean(toolbarName);
    if (family.empty() || !usableSize(size)) return std::nullopt;
    return HostTypeface{std::nullopt, family, size};
}

std::optional<QFont> HostTypeface::namedFont() const {
    std::optional<QFont> byName;
    if (name) {
        byName = Faces::named(*name, size);
        if (!family) return byName;
        if (byName && QString::fromStdString(Faces::familyName(*byName)).compare(QString::fromStdString(*family), Qt::CaseInsensitive) == 0)
            return byName;
    }
    if (!name && !family) return std::nullopt;
    QString lower = QString::fromStdString(name.value_or("")).toLower();
    bool italic = lower.contains("italic") || lower.contains("oblique");
    bool bold = lower.contains("bold");
    if (!italic && !bold)
        if (auto f = Faces::named(*family, size)) return f;
    if (auto f = Faces::family(*family, bold, italic, size)) return f;
    return byName;
}

std::optional<QFont> HostTypeface::familySubstitute() const {
    if (!family || namedFont()) return std::nullopt;
    std::vector<std::string> words;
    std::string word;
    for (char c : *family + " ") {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    while (!words.empty()) {
        std::string joined;
        for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
        if (auto f = Faces::family(joined, false, false, size)) return f;
        words.pop_back();
    }
    return std::nullopt;
}

namespace FaceMemory {

namespace {

using VoteTable = std::map<std::string, std::map<std::string, int64_t>>;

std::mutex lock;
std::optional<VoteTable> votes;

VoteTable decode(const std::optional<PreferenceBytes>& data) {
    VoteTable table;
    if (!data) return table;
    auto doc = JSONText::parseOrDiscarded(*data);
    if (!doc.is_object()) return table;
    for (auto& [app, faces] : doc.items()) {
        if (!faces.is_object()) continue;
        for (auto& [face, count] : faces.items())
            if (count.is_number_integer()) table[app][face] = count.get<int64_t>();
    }
    return table;
}

VoteTable& loaded(Preferences* prefs) {
    if (votes) return *votes;
    if (prefs) {
        for (const char* retired : {"FaceMemory.votes", "FaceMemory.votes.2"}) prefs->removeObject(retired);
        votes = decode(AppSettings::faceMemoryVotes(*prefs));
    } else {
        votes = VoteTable{};
    }
    return *votes;
}

}  // namespace

std::string vote(const std::string& app, const std::string& face) {
    std::lock_guard guard(lock);
    auto prefs = Platform::preferences();
    VoteTable& table = loaded(prefs.get());
    auto& counts = table[app];
    std::optional<std::pair<std::string, int64_t>> leader;
    for (const auto& [name, count] : counts)  // names in order: the first of equal counts wins
        if (!leader || count > leader->second) leader = {name, count};
    int64_t mine = ++counts[face];
    if (prefs) {
        nlohmann::json doc = nlohmann::json::object();
        for (const auto& [a, faces] : table) {
            nlohmann::json inner = nlohmann::json::object();
            for (const auto& [f, n] : faces) inner[f] = n;
            doc[a] = inner;
        }
        try {
            std::string text = JSONText::print(doc);
            AppSettings::setFaceMemoryVotes(*prefs, PreferenceBytes(text.begin(), text.end()));
        } catch (const nlohmann::json::exception&) {
            AppSettings::setFaceMemoryVotes(*prefs, std::nullopt);
        }
    }
    if (leader) {
        int64_t leaderCount = counts[leader->first];
        if (leaderCount >= mine) return leader->first;
    }
    return face;
}

void reload() {
    std::lock_guard guard(lock);
    votes.reset();
}

}  // namespace FaceMemory

}  // namespace moxel
