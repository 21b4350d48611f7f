#include "Providers/APIKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace moxel;
namespace fs = std::filesystem;
using Environment = EnvironmentAPIKeys::Environment;
using SourceKind = CloudCredentialSource::Kind;

namespace {

// A fresh home folder with shell start-up files, removed at the end of the test.
class TemporaryHome {
public:
    TemporaryHome() {
        std::string pattern = (fs::temp_directory_path() / "moxel-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryHome() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    fs::path write(const fs::path& relative, const std::string& text) const {
        fs::path file = path_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    fs::path path_;
};

EnvironmentAPIKeys::SavedKey noSavedKey() {
    return [] { return std::optional<std::string>(); };
}

}  // namespace

TEST(EnvironmentAPIKeys, KeepsTrimmedProviderVariablesOnly) {
    EnvironmentAPIKeys keys(Environment{
        {"OPENAI_API_KEY", "  sk-open \n"},
        {"ANTHROPIC_API_KEY", "   "},
        {"GEMINI_API_KEY", "\t\n"},
        {"DEEPSEEK_API_KEY", ""},
        {"KIMI_API_KEY", "\u3000sk-kimi\u2028"},
        {"PATH", "/usr/bin"},
        {"openai_api_key", "lower-case name"},
    });
    EXPECT_EQ(keys.values(), (Environment{{"OPENAI_API_KEY", "sk-open"}, {"KIMI_API_KEY", "sk-kimi"}}));
    EXPECT_EQ(keys.variable(CloudProvider::anthropic), std::nullopt);
    EXPECT_EQ(keys.variable(CloudProvider::kimi), "KIMI_API_KEY");
}

TEST(EnvironmentAPIKeys, EarlierNameWinsWithinOneSource) {
    struct Case {
        Environment environment;
        CloudProvider provider;
        std::optional<std::string> variable;
    };
    const std::vector<Case> cases = {
        {{{"GOOGLE_API_KEY", "g"}, {"GEMINI_API_KEY", "m"}}, CloudProvider::google, "GOOGLE_API_KEY"},
        {{{"GEMINI_API_KEY", "m"}}, CloudProvider::google, "GEMINI_API_KEY"},
        {{{"GOOGLE_API_KEY", " "}, {"GEMINI_API_KEY", "m"}}, CloudProvider::google, "GEMINI_API_KEY"},
        {{{"QWEN_API_KEY", "q"}, {"DASHSCOPE_API_KEY", "d"}}, CloudProvider::qwen, "DASHSCOPE_API_KEY"},
        {{{"KIMI_API_KEY", "k"}}, CloudProvider::kimi, "KIMI_API_KEY"},
        {{{"OPENAI_API_KEY", "o"}}, CloudProvider::openrouter, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnvironmentAPIKeys(c.environment).variable(c.provider), c.variable) << c.provider.rawValue();
    }
}

TEST(EnvironmentAPIKeys, ShellFilesOfEveryShellAreReadAndTheLastFileWins) {
    TemporaryHome home;
    home.write(".profile", "export DEEPSEEK_API_KEY=sk-deep\nexport OPENAI_API_KEY=from-profile\n");
    home.write(".bash_profile", "[ -f ~/.bashrc ] && . ~/.bashrc\nexport ANTHROPIC_API_KEY='sk-ant'\n");
    home.write(".bashrc", "export OPENAI_API_KEY=from-bashrc\nexport GEMINI_API_KEY=\"sk-gem\"\n");
    home.write(".zshrc", "# keys\nexport OPENAI_API_KEY=from-zshrc\nunset GEMINI_API_KEY\n");
    home.write(".zlogin", "OPENROUTER_API_KEY=$(pass openrouter)\n");

    auto keys = EnvironmentAPIKeys::discover({}, home.path());
    EXPECT_TRUE(keys.values().empty());

    struct Expected {
        CloudProvider provider;
        std::optional<std::string> variable;
        std::optional<std::string> file;
        std::optional<std::string> key;
    };
    const std::vector<Expected> expected = {
        {CloudProvider::openai, "OPENAI_API_KEY", "~/.zshrc", "from-zshrc"},
        {CloudProvider::deepseek, "DEEPSEEK_API_KEY", "~/.profile", "sk-deep"},
        {CloudProvider::anthropic, "ANTHROPIC_API_KEY", "~/.bash_profile", "sk-ant"},
        // A later file's "unset" does not take back an earlier file's key: each file is read alone.
        {CloudProvider::google, "GEMINI_API_KEY", "~/.bashrc", "sk-gem"},
        {CloudProvider::openrouter, std::nullopt, std::nullopt, std::nullopt},
        {CloudProvider::qwen, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.provider.rawValue()));
        EXPECT_EQ(keys.variable(e.provider), e.variable);
        EXPECT_EQ(keys.file(e.provider), e.file);
        auto credential = keys.resolve(e.provider, "", noSavedKey());
        if (!e.key) {
            EXPECT_FALSE(credential.has_value());
            continue;
        }
        ASSERT_TRUE(credential.has_value());
        EXPECT_EQ(credential->value, *e.key);
        EXPECT_EQ(credential->source, CloudCredentialSource::shellFile(*e.variable, *e.file));
        EXPECT_FALSE(credential->shouldSaveOverride());
    }
}

TEST(EnvironmentAPIKeys, UnreadableShellFilesContributeNothing) {
    TemporaryHome home;
    fs::create_directories(home.path() / ".bashrc");                             // a folder
    home.write(".profile", std::string("export OPENAI_API_KEY=sk-\xff\xfe\n"));  // not UTF-8
    home.write(".zshenv", "export ANTHROPIC_API_KEY=" + std::string(300'000, 'a') + "\n");
    fs::create_symlink(home.path() / "missing", home.path() / ".zshrc");  // dangling link
    home.write("real-zprofile", "export DEEPSEEK_API_KEY=sk-linked\n");
    fs::create_symlink(home.path() / "real-zprofile", home.path() / ".zprofile");

    auto keys = EnvironmentAPIKeys::discover({}, home.path());
    EXPECT_EQ(keys.variable(CloudProvider::openai), std::nullopt);
    EXPECT_EQ(keys.variable(CloudProvider::anthropic), std::nullopt);
    // A link to a regular file is followed; the label names the link's place.
    EXPECT_EQ(keys.file(CloudProvider::deepseek), "~/.zprofile");

    auto missing = EnvironmentAPIKeys::discover({}, home.path() / "no-such-home");
    EXPECT_EQ(missing.variable(CloudProvider::deepseek), std::nullopt);
}

TEST(EnvironmentAPIKeys, ZshFolderFollowsZDOTDIR) {
    TemporaryHome home;
    home.write(".bashrc", "export ANTHROPIC_API_KEY=home-bash\n");
    home.write(".zshrc", "export OPENAI_API_KEY=home-zsh\n");
    home.write("config/zsh/.zshrc", "export OPENAI_API_KEY=dot-zsh\n");
    home.write("config/zsh/.bashrc", "export ANTHROPIC_API_KEY=wrong-folder\n");

    const std::string zshFolder = (home.path() / "config/zsh").string();
    struct Case {
        const char* name;
        std::optional<std::string> zdotdir;
        std::string openaiKey;
        std::string openaiLabel;
        std::optional<std::string> relaunchZdotdir;
    };
    const std::vector<Case> cases = {
        {"no ZDOTDIR", std::nullopt, "home-zsh", "~/.zshrc", std::nullopt},
        {"folder below home", zshFolder, "dot-zsh", zshFolder + "/.zshrc", zshFolder},
        {"tilde ignored", std::string("~/config/zsh"), "home-zsh", "~/.zshrc", std::nullopt},
        {"relative ignored", std::string("config/zsh"), "home-zsh", "~/.zshrc", std::nullopt},
        {"empty ignored", std::string(""), "home-zsh", "~/.zshrc", std::nullopt},
        {"home itself", home.path().string() + "/", "home-zsh", "~/.zshrc", home.path().string() + "/"},
        {"home through a dot folder", home.path().string() + "/config/..", "home-zsh", "~/.zshrc",
         home.path().string() + "/config/.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment{{"PATH", "/usr/bin"}};
        if (c.zdotdir) environment["ZDOTDIR"] = *c.zdotdir;
        auto keys = EnvironmentAPIKeys::discover(environment, home.path());
        auto credential = keys.resolve(CloudProvider::openai, "", noSavedKey());
        ASSERT_TRUE(credential.has_value());
        EXPECT_EQ(credential->value, c.openaiKey);
        EXPECT_EQ(keys.file(CloudProvider::openai), c.openaiLabel);
        // The bash files always come from the home folder.
        EXPECT_EQ(keys.file(CloudProvider::anthropic), "~/.bashrc");
        Environment relaunch = keys.relaunchEnvironment();
        EXPECT_EQ(relaunch.count("ZDOTDIR") ? std::optional<std::string>(relaunch["ZDOTDIR"]) : std::nullopt,
                  c.relaunchZdotdir);
        EXPECT_EQ(relaunch.count("PATH"), 0u);
    }
}

TEST(EnvironmentAPIKeys, ProcessEnvironmentWinsOverShellFiles) {
    TemporaryHome home;
    home.write(".zshrc", "export OPENAI_API_KEY=sk-file\nexport GOOGLE_API_KEY=sk-google-file\n");
    auto keys = EnvironmentAPIKeys::discover(
        {{"OPENAI_API_KEY", " sk-env "}, {"GEMINI_API_KEY", "sk-gemini-env"}}, home.path());

    auto openai = keys.resolve(CloudProvider::openai, "", noSavedKey());
    ASSERT_TRUE(openai.has_value());
    EXPECT_EQ(openai->value, "sk-env");
    EXPECT_EQ(openai->source, CloudCredentialSource::environment("OPENAI_API_KEY"));
    EXPECT_EQ(keys.file(CloudProvider::openai), std::nullopt);

    // The environment's later name still beats the file's earlier name.
    EXPECT_EQ(keys.variable(CloudProvider::google), "GEMINI_API_KEY");
    EXPECT_EQ(keys.file(CloudProvider::google), std::nullopt);
    EXPECT_EQ(keys.resolve(CloudProvider::google, "", noSavedKey())->value, "sk-gemini-env");

    EXPECT_EQ(keys.relaunchEnvironment(),
              (Environment{{"OPENAI_API_KEY", "sk-env"}, {"GEMINI_API_KEY", "sk-gemini-env"}}));
}

TEST(EnvironmentAPIKeys, ResolveTakesTypedThenSavedThenOutsideKeys) {
    EnvironmentAPIKeys keys(Environment{{"ANTHROPIC_API_KEY", "sk-env"}});
    struct Case {
        const char* name;
        std::string draft;
        std::optional<std::string> saved;
        std::optional<CloudCredential> expected;
    };
    const std::vector<Case> cases = {
        {"typed key trimmed", "  sk-typed \n", "sk-saved", CloudCredential{"sk-typed", CloudCredentialSource::draft()}},
        {"saved key", "", " sk-saved ", CloudCredential{"sk-saved", CloudCredentialSource::keychain()}},
        {"typed blanks fall through", " \t ", "sk-saved", CloudCredential{"sk-saved", CloudCredentialSource::keychain()}},
        {"saved blanks fall through", "", "   ",
         CloudCredential{"sk-env", CloudCredentialSource::environment("ANTHROPIC_API_KEY")}},
        {"nothing saved", "", std::nullopt,
         CloudCredential{"sk-env", CloudCredentialSource::environment("ANTHROPIC_API_KEY")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto credential = keys.resolve(CloudProvider::anthropic, c.draft, [&] { return c.saved; });
        EXPECT_EQ(credential, c.expected);
        ASSERT_TRUE(credential.has_value());
        EXPECT_EQ(credential->shouldSaveOverride(), credential->source == CloudCredentialSource::draft());
    }
    EXPECT_EQ(keys.resolve(CloudProvider::openai, "", noSavedKey()), std::nullopt);
}

TEST(EnvironmentAPIKeys, ResolvePassesOnTheSavedKeyError) {
    EnvironmentAPIKeys keys(Environment{{"OPENAI_API_KEY", "sk-env"}});
    int calls = 0;
    auto failing = [&]() -> std::optional<std::string> {
        ++calls;
        throw std::runtime_error("The keyring is locked.");
    };
    EXPECT_THROW(
        {
            try {
                keys.resolve(CloudProvider::openai, "", failing);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "The keyring is locked.");
                throw;
            }
        },
        std::runtime_error);
    // A typed key is used without asking for the saved one.
    EXPECT_EQ(keys.resolve(CloudProvider::openai, "sk-typed", failing)->value, "sk-typed");
    EXPECT_EQ(calls, 1);
}

TEST(EnvironmentAPIKeys, KeysWithControlCharactersAreRefused) {
    TemporaryHome home;
    home.write(".profile", "export DEEPSEEK_API_KEY='sk-a\tb'\n");  // the reader drops it
    auto keys = EnvironmentAPIKeys::discover(
        {{"OPENAI_API_KEY", "sk-open\nX-Injected: 1"}, {"ANTHROPIC_API_KEY", "sk-ant\x7f"}}, home.path());
    EXPECT_EQ(keys.variable(CloudProvider::deepseek), std::nullopt);

    struct Case {
        const char* name;
        CloudProvider provider;
        std::string draft;
        std::optional<std::string> saved;
        std::string origin;  // what the sentence names
        std::string secret;  // never in the sentence
    };
    const std::vector<Case> cases = {
        {"typed line feed", CloudProvider::google, "sk-one\nsk-two", std::nullopt, "you entered", "sk-one"},
        {"typed carriage return", CloudProvider::google, "sk-one\rtwo", std::nullopt, "you entered", "sk-one"},
        {"typed NUL", CloudProvider::google, std::string("sk-one\0two", 10), std::nullopt, "you entered", "sk-one"},
        {"typed zero-width space", CloudProvider::google, "sk-one\u200btwo", std::nullopt, "you entered", "sk-one"},
        {"typed line separator", CloudProvider::google, "sk-one\u2028two", std::nullopt, "you entered", "sk-one"},
        {"typed broken UTF-8", CloudProvider::google, "sk-one\xc3", std::nullopt, "you entered", "sk-one"},
        {"saved tab", CloudProvider::google, "", "sk-saved\tx", "you saved", "sk-saved"},
        {"environment line feed", CloudProvider::openai, "", std::nullopt, "in OPENAI_API_KEY", "sk-open"},
        {"environment delete", CloudProvider::anthropic, "", std::nullopt, "in ANTHROPIC_API_KEY", "sk-ant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            keys.resolve(c.provider, c.draft, [&] { return c.saved; });
            ADD_FAILURE() << "accepted";
        } catch (const APIKeyError& error) {
            std::string sentence = error.what();
            EXPECT_NE(sentence.find("The API key " + c.origin + " holds a control character"), std::string::npos)
                << sentence;
            EXPECT_EQ(sentence.find(c.secret), std::string::npos) << sentence;
        }
    }

    // Line breaks and blanks at the ends are trimmed, not refused.
    EXPECT_EQ(APIKey::validated("\n sk-fine\r\n", "you entered"), "sk-fine");
    EXPECT_EQ(APIKey::validated("sk-clé", "you entered"), "sk-clé");
}

TEST(EnvironmentAPIKeys, SameCredentialComparesTheKeysNotTheNames) {
    TemporaryHome home;
    home.write(".zshrc", "export GOOGLE_API_KEY=sk-same\n");
    auto none = EnvironmentAPIKeys::discover({}, home.path() / "empty");
    auto fromGoogle = EnvironmentAPIKeys::discover({}, home.path());
    EnvironmentAPIKeys fromGemini(Environment{{"GEMINI_API_KEY", "sk-same"}});
    EnvironmentAPIKeys other(Environment{{"GEMINI_API_KEY", "sk-other"}});

    EXPECT_TRUE(none.hasSameCredential(EnvironmentAPIKeys(), CloudProvider::google));
    EXPECT_TRUE(fromGoogle.hasSameCredential(fromGemini, CloudProvider::google));
    EXPECT_TRUE(fromGemini.hasSameCredential(fromGoogle, CloudProvider::google));
    EXPECT_FALSE(fromGemini.hasSameCredential(other, CloudProvider::google));
    EXPECT_FALSE(none.hasSameCredential(fromGemini, CloudProvider::google));
    EXPECT_FALSE(fromGemini.hasSameCredential(none, CloudProvider::google));
    EXPECT_TRUE(fromGemini.hasSameCredential(other, CloudProvider::openai));
}

TEST(EnvironmentAPIKeys, DescriptionsNeverShowAKey) {
    const std::string key = "sk-very-secret-1234";
    TemporaryHome home;
    home.write(".zshrc", "export OPENROUTER_API_KEY=" + key + "\n");
    auto keys = EnvironmentAPIKeys::discover({{"OPENAI_API_KEY", key}}, home.path());

    const std::vector<std::pair<CloudCredential, std::string>> credentials = {
        {CloudCredential{key, CloudCredentialSource::draft()}, "CloudCredential(source: draft, value: <redacted>)"},
        {CloudCredential{key, CloudCredentialSource::keychain()},
         "CloudCredential(source: keychain, value: <redacted>)"},
        {*keys.resolve(CloudProvider::openai, "", noSavedKey()),
         "CloudCredential(source: environment(\"OPENAI_API_KEY\"), value: <redacted>)"},
        {*keys.resolve(CloudProvider::openrouter, "", noSavedKey()),
         "CloudCredential(source: shellFile(variable: \"OPENROUTER_API_KEY\", file: \"~/.zshrc\"), value: "
         "<redacted>)"},
    };
    for (const auto& [credential, text] : credentials) {
        EXPECT_EQ(credential.value, key);
        EXPECT_EQ(credential.description(), text);
        std::ostringstream streamed;
        streamed << credential;
        EXPECT_EQ(streamed.str(), text);
        EXPECT_EQ(testing::PrintToString(credential), text);
        EXPECT_EQ(testing::PrintToString(std::optional<CloudCredential>(credential)).find(key), std::string::npos);
    }

    std::ostringstream streamed;
    streamed << keys;
    EXPECT_EQ(streamed.str(), "EnvironmentAPIKeys(<redacted>)");
    EXPECT_EQ(keys.description(), "EnvironmentAPIKeys(<redacted>)");
    EXPECT_EQ(testing::PrintToString(keys), "EnvironmentAPIKeys(<redacted>)");
}

TEST(EnvironmentAPIKeys, ProcessEnvironmentAndHomeFolder) {
    ::setenv("MOXEL_TEST_VARIABLE", "a=b", 1);
    Environment environment = EnvironmentAPIKeys::processEnvironment();
    EXPECT_EQ(environment["MOXEL_TEST_VARIABLE"], "a=b");
    ::unsetenv("MOXEL_TEST_VARIABLE");

    EXPECT_EQ(EnvironmentAPIKeys::homeDirectory({{"HOME", "/home/someone"}}), fs::path("/home/someone"));
    // A relative HOME is not trusted: the account's folder is used.
    EXPECT_TRUE(EnvironmentAPIKeys::homeDirectory({{"HOME", "relative"}}).is_absolute());
    EXPECT_TRUE(EnvironmentAPIKeys::homeDirectory({}).is_absolute());
}
