// A check over the program's sources: no settings key is named outside the settings tables (the
// app's, AmberMoxel/Settings/SettingsTable.h, and the core's, AmberMoxelCore/Settings/CoreSettings.h).
// It finds a key three ways: a text given straight to a store call (`preferences->string("key")`,
// `store.set(PreferenceValue(v), "key")`, a prefix joined to a member), a text given with the
// store to a helper (`versions(*preferences_, "key")`) and a named constant (`constexpr const
// char* somethingKey = "key"`). A key either table declares is read and written through its
// accessors (AppSettings, CoreSettings), so naming it anywhere else fails, and so does a key
// neither declares. A key made some other way (built from parts at run time, passed through a
// variable of another name) escapes the check: keys are named by these forms across the tree,
// and review keeps them so.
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
#include "Settings/CoreSettings.h"
#include "support/SourceTree.h"

using namespace moxel;

namespace fs = std::filesystem;

namespace {

// Each key the tables declare, as the store holds it (a family by its prefix).
std::set<std::string> tableKeys() {
    std::set<std::string> keys;
#define MOXEL_SETTING_KEY_OF(name, Name, Type, key, fallback, Codec, forcing, signal, row) keys.insert(key);
    MOXEL_SETTINGS(MOXEL_SETTING_KEY_OF)
#undef MOXEL_SETTING_KEY_OF
#define MOXEL_KEY_OF(name, Name, Type, key, fallback, Codec, forcing, row) keys.insert(key);
    MOXEL_STORED_SETTINGS(MOXEL_KEY_OF)
    MOXEL_SETTING_FAMILIES(MOXEL_KEY_OF)
#undef MOXEL_KEY_OF
#define MOXEL_CORE_KEY_OF(name, Name, Type, key, fallback, Codec, forcing) keys.insert(key);
    MOXEL_CORE_SETTINGS(MOXEL_CORE_KEY_OF)
#undef MOXEL_CORE_KEY_OF
    return keys;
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
    static const QRegularExpression helper(QStringLiteral(
        R"re(\b\w+\(\s*\*?(?:[\w.>-]*(?:\.|->))?\w*(?:[Pp]references|[Ss]tore)_?(?:\(\))?\s*,\s*"([^"\\]*)")re"));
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
    for (auto m = helper.globalMatch(source); m.hasNext();) {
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
            if (relative.rfind("AmberMoxel/Settings/", 0) == 0 || relative.rfind("AmberMoxelCore/Settings/", 0) == 0)
                continue;
            for (auto& naming : keysNamedIn(path, relative)) all.push_back(std::move(naming));
        }
    }
    return all;
}

// The three forms find what they should, and what merely looks like them (an entry of a table
// read, a reply's field) is left alone.
TEST(StoreKeys, TheCheckFindsKeysInEachForm) {
    const std::string sample = R"(
        auto a = preferences_->string("inferenceSource");
        deps_.preferences->set(PreferenceValue(std::string(id)), "fresh");
        bool b = store.boolValue("ollamaCloudConsent." + url);
        auto kept = versions(*preferences_, "teamTemplateVersions");
        storeVersions(d_.preferences(), "companyDetailsVersions", kept);
        static constexpr const char* recentsKey = "fillRecents";
        auto n = json.integer("bytes");
        auto speed = numberOf(stored, "keys");
    )";
    const fs::path file = fs::temp_directory_path() / ("store-keys-" + std::to_string(::getpid()) + ".cpp");
    std::ofstream(file) << sample;
    std::vector<std::string> keys;
    for (const auto& naming : keysNamedIn(file, "sample.cpp")) keys.push_back(naming.key);
    fs::remove(file);
    EXPECT_EQ(keys, (std::vector<std::string>{"inferenceSource", "fresh", "ollamaCloudConsent.", "teamTemplateVersions",
                                              "companyDetailsVersions", "fillRecents"}));
}

// Every key the sources name outside the tables fails: one of a table goes through its accessors,
// any other is declared in the app's table or the core's first.
TEST(StoreKeys, NoKeyIsNamedOutsideTheTables) {
    const auto table = tableKeys();
    std::set<std::string> seen;
    for (const auto& naming : keysNamedOutsideTheTable()) {
        seen.insert(naming.key);
        if (notStoreKeys().count(naming.key)) continue;
        if (table.count(naming.key))
            ADD_FAILURE() << naming.where << " names \"" << naming.key
                          << "\", a key of the settings tables: read and write it through AppSettings or CoreSettings";
        else
            ADD_FAILURE() << naming.where << " names the settings key \"" << naming.key
                          << "\" outside the settings tables: declare it in AmberMoxel/Settings/SettingsTable.h, or, "
                             "read by the core, in AmberMoxelCore/Settings/CoreSettings.h";
    }
    for (const auto& name : notStoreKeys()) EXPECT_TRUE(seen.count(name)) << "\"" << name << "\" is named nowhere now";
}

}  // namespace
