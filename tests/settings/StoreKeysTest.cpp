// A check over the program's sources: every settings key named outside the settings table
// (Settings/) is one this file accounts for. It finds a key two ways: a text given straight to a
// store call (`preferences->string("key")`, `store.set(PreferenceValue(v), "key")`, a prefix
// joined to a member) and a named constant (`constexpr const char* somethingKey = "key"`). A key
// the table declares must not be named anywhere else; a new key outside the table fails until it
// is moved into the table or listed here with the reason it stays; a listed key the sources no
// longer name fails too, so the list stays true. A key made some other way (built from parts at
// run time, passed through a variable of another name) escapes the check: keys are named by
// these two forms across the tree, and review keeps them so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include <QRegularExpression>
#include <QString>

#include "Settings/AppSettings.h"
#include "support/SourceTree.h"

using namespace moxel;

namespace {

namespace fs = std::filesystem;

// Each key the table declares, as the store holds it (a family by its prefix).
std::set<std::string> tableKeys() {
    std::set<std::string> keys;
#define MOXEL_KEY_OF(name, Name, Type, key, fallback, Codec, forcing, row) keys.insert(key);
    MOXEL_SETTINGS(MOXEL_KEY_OF)
    MOXEL_STORED_SETTINGS(MOXEL_KEY_OF)
    MOXEL_SETTING_FAMILIES(MOXEL_KEY_OF)
#undef MOXEL_KEY_OF
    return keys;
}

// The store keys still read outside the table, and why each stays.
const std::map<std::string, std::string>& keptOutside() {
    static const std::string core =
        "read by the core (AmberMoxelCore), which cannot see the app's table: declared once beside its reader";
    static const std::map<std::string, std::string> kept = {
        {"noticeChannel", core},
        {"contactCardFile", core},
        {"deletedTemplates", core},
        {"shippedTemplatePacks", core},
        {"teamTemplateAdmins", core},
        {"teamTemplatesETag", core},
        {"templatePackSources", core},
        {"templatePackSwitchesRetired", core},
        {"templatePacksFromLibrary", core},
        {"templatePacksOff", core},
        {"templatePacksPartial", core},
        {"templatePicks", core},
        {"templateUsage", core},
        {"templatesCloudFolder", core},
        {"templatesInICloud", core},
        {"shelfETags", core},
        {"teamTemplateCounts", core},
        {"countThisMac", core},
        {"TemplateCounts", core},
        {"timeBack", core},
        {"timeBackTyping", core},
        {"excludedApps", core},
        {"workingApps", core},
        {"screenReadApps", core},
        {"unreadableApps", core},
        {"ownSpellingApps", core},
        {"moxelSpellingApps", core},
        {"richSignatureApps", core},
        {"disabledExtensions", core},
        {"networkGrants", core},
        {"networkGrantBindings", core},
        {"allowThirdPartyExtensions", core},
        {"libraryPackages", core},
        {"communityPackages", core},
        {"extensionValues", core},
        {"modelBuildsHeld", core},
        {"modelListRead", core},
        {"shelfPublished", core},
        {"modelGatewayAddress", core + "; the app reads it once at start (App/AppModelLifecycle.cpp)"},
    };
    return kept;
}

// Texts the constants' form finds that name no store key.
const std::set<std::string>& notStoreKeys() {
    static const std::set<std::string> names = {
        // The build's information table (About/AboutInfo.h, Library/LibraryKeys.h).
        "CFBundleShortVersionString", "CFBundleVersion", "MoxelBuildCommit", "MoxelBuildDirty", "MoxelBuildDate",
        "MoxelChannel", "AMShelfLibraryPublicKey", "AMShelfCommunityPublicKey", "AMTeamPublicKey",
        // Prefixes of tokens, files, folders, secrets and clipboard markers; an editor's own setting.
        "amt1", "amc1", ";", "amber-moxel-copy-", "models--larkspindle--", "org.ambermoxel.AmberMoxel",
        "editor.accessibilitySupport",
        // The updater's shipped public key (empty).
        "",
    };
    return names;
}

struct Naming {
    std::string key;
    std::string where;
};

std::vector<Naming> keysNamedIn(const fs::path& file, const std::string& relative) {
    static const QRegularExpression call(QStringLiteral(
        R"re((?:[A-Za-z_]*(?:[Pp]references|[Ss]tore|[Ss]ettings|defaults)[A-Za-z_]*(?:\(\))?|\bp)(?:\.|->))re"
        R"re((?:object|set|removeObject|objectIsForced|string|stringArray|array|dictionary|data|boolValue|)re"
        R"re(integer|doubleValue)\s*\(\s*(?:PreferenceValue\((?:[^()]|\([^()]*\))*\)\s*,\s*)?"([^"\\]*)")re"));
    static const QRegularExpression constant(QStringLiteral(
        R"re(constexpr\s+(?:const\s+)?char\s*(?:const\s*)?\*?\s*(\w*(?:Key|Prefix|key|prefix)\w*)(?:\[\])?)re"
        R"re(\s*=\s*"([^"\\]*)")re"));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const QString source = QString::fromStdString(text.str());
    std::vector<Naming> found;
    for (auto m = call.globalMatch(source); m.hasNext();) {
        const auto match = m.next();
        found.push_back({match.captured(1).toStdString(), relative});
    }
    for (auto m = constant.globalMatch(source); m.hasNext();) {
        const auto match = m.next();
        found.push_back({match.captured(2).toStdString(), relative + " (" + match.captured(1).toStdString() + ")"});
    }
    return found;
}

std::vector<Naming> keysNamedOutsideTheTable() {
    const fs::path root = test::sourceDir();
    std::vector<Naming> all;
    for (const char* top : {"AmberMoxel", "AmberMoxelCore"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
            const std::string relative = fs::relative(path, root).generic_string();
            if (relative.rfind("AmberMoxel/Settings/", 0) == 0) continue;
            for (auto& naming : keysNamedIn(path, relative)) all.push_back(std::move(naming));
        }
    }
    return all;
}

// The two forms find what they should (and a table key named outside the table is caught).
TEST(StoreKeys, TheCheckFindsKeysInBothForms) {
    const std::string sample = R"(
        auto a = preferences_->string("inferenceSource");
        deps_.preferences->set(PreferenceValue(std::string(id)), "fresh");
        bool b = store.boolValue("ollamaCloudConsent." + url);
        static constexpr const char* recentsKey = "fillRecents";
        auto n = json.integer("bytes");
    )";
    const fs::path file = fs::temp_directory_path() / ("store-keys-" + std::to_string(::getpid()) + ".cpp");
    std::ofstream(file) << sample;
    std::vector<std::string> keys;
    for (const auto& naming : keysNamedIn(file, "sample.cpp")) keys.push_back(naming.key);
    fs::remove(file);
    EXPECT_EQ(keys, (std::vector<std::string>{"inferenceSource", "fresh", "ollamaCloudConsent.", "fillRecents"}));
}

TEST(StoreKeys, EveryKeyNamedOutsideTheTableIsAccountedFor) {
    const auto table = tableKeys();
    const auto& kept = keptOutside();
    std::set<std::string> seen;
    for (const auto& naming : keysNamedOutsideTheTable()) {
        seen.insert(naming.key);
        if (notStoreKeys().count(naming.key)) continue;
        EXPECT_FALSE(table.count(naming.key))
            << naming.where << " names \"" << naming.key
            << "\", a key of the settings table: read and write it through AppSettings";
        EXPECT_TRUE(table.count(naming.key) || kept.count(naming.key))
            << naming.where << " names the settings key \"" << naming.key
            << "\" outside the settings table: declare it in Settings/SettingsTable.h, or list it here with why it stays";
    }
    for (const auto& [key, reason] : kept) {
        EXPECT_FALSE(table.count(key)) << "\"" << key << "\" is in the table now: take it off the list";
        EXPECT_TRUE(seen.count(key)) << "\"" << key << "\" is named nowhere now: take it off the list";
    }
    for (const auto& name : notStoreKeys()) EXPECT_TRUE(seen.count(name)) << "\"" << name << "\" is named nowhere now";
}

}  // namespace
