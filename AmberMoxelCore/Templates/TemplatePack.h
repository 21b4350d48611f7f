#pragma once
// A template pack: the unit in which templates are stored, shipped, learned, shared and
// synchronised. Every pack reaches the program as JSON bytes through decode(), which checks
// size, keys and every pack rule and names the first problem in one sentence, and leaves it as
// the bytes of encoded(). The writer's own templates are the pack "local.mine". Also the
// operations on a pack's categories and two selections of its templates. A plain value.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Templates/Template.h"

namespace moxel {

struct TemplatePack {
    static constexpr int64_t schema = 2;
    static constexpr const char* mineID = "local.mine";
    static constexpr std::size_t maximumTemplates = 300;
    static constexpr std::size_t maximumText = 4000;
    static constexpr std::size_t maximumCategories = 40;
    static constexpr std::size_t maximumCategoryName = 40;
    static constexpr std::size_t maximumBytes = 256000;
    // Arrays and objects nested in the JSON (the pack's own object is 1, a template's blank 5).
    static constexpr int maximumNesting = 32;

    int64_t schemaVersion = schema;
    std::string id;
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::vector<std::string>> categories;
    std::optional<std::string> role;
    std::optional<std::string> phrasebook;
    std::optional<std::string> language;
    std::optional<bool> remember;
    std::vector<Template> templates;

    TemplatePack() = default;
    TemplatePack(std::string id, std::string name, std::string version, std::string author, std::string description,
                 std::optional<std::vector<std::string>> tags, std::optional<std::vector<std::string>> categories,
                 std::optional<std::string> role, std::optional<std::string> phrasebook,
                 std::optional<std::string> language, std::optional<bool> remember, std::vector<Template> templates);

    // Every field equal; texts compared as canonically equivalent strings.
    bool operator==(const TemplatePack& other) const;

    static const std::set<std::string>& packKeys();
    static const std::set<std::string>& templateKeys();
    static const std::set<std::string>& blankKeys();

    // Throws ExtensionError with the sentence of the first problem, or nlohmann's parse error
    // when the bytes are not JSON at all.
    static TemplatePack decode(const std::string& bytes);
    // Pretty-printed, keys ascending at every level, "/" unescaped, absent members left out.
    std::string encoded() const;
    static std::string unreadable(const DecodingError& error, const std::vector<nlohmann::json>& rows);
    // A JSON object with a "templates" key.
    static bool looks(const std::string& bytes);
    static TemplatePack mine(std::vector<Template> templates, std::optional<std::vector<std::string>> categories);
    bool isMine() const { return id == mineID; }
    static bool isValid(const std::string& trigger);
    // A pack id of the identity pattern: safe to name a file with.
    static bool isValidID(const std::string& id);

    // ---- Categories and selections
    static std::string fold(const std::string& name);
    std::vector<std::string> categoryNames() const;
    // The templates of a category (compared folded), or those without one.
    std::vector<Template> templatesIn(const std::optional<std::string>& category) const;
    struct Picked {
        std::vector<Template> templates;
        int64_t missing = 0;
    };
    Picked picked(const std::vector<std::string>& triggers) const;
    std::optional<TemplatePack> keeping(const std::set<std::string>& ids) const;
    std::optional<std::string> categoryProblem(const std::string& name,
                                               const std::optional<std::string>& renaming = std::nullopt) const;
    bool addCategory(const std::string& name);
    bool renameCategory(const std::string& old, const std::string& name);
    bool moveCategory(const std::string& name, int64_t offset);
    void deleteCategory(const std::string& name);
    bool move(const std::string& trigger, const std::optional<std::string>& category);
};

}  // namespace moxel
