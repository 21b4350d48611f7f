/*
 * Checks how shell startup text becomes a map from API key names to values. Tables of text and
 * expected maps go through expectCases, which calls parse on each text and compares the whole map.
 * The list of startup files is tested on paths alone, with no disk access in the test code. The
 * fixture at the end gives each test a fresh folder for read, which takes a path and must cope
 * with links, odd file kinds, bad bytes and oversized files.
 */
#include "Platform/ShellAPIKeyReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace moxel;
using Keys = ShellAPIKeyReader::Keys;

namespace {

// The name is only printed when a case fails. The expected map is the complete result, so a key
// that should have been dropped fails the case just as a missing one does.
struct ParseCase {
    const char* name;
    std::string text;
    Keys expected;
};

// A mismatch is recorded without ending the loop, so one run reports every failing row of a table.
void expectCases(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(ShellAPIKeyReader::parse(c.text), c.expected) << c.name << "\n" << c.text;
    }
}

// Values come out as the shell would join and unquote them, then trimmed: the quoted text with a
// blank before and U+3000 plus a blank after gives just "sk-a". A hash starts a comment only at
// the start of a word, so "sk#a" keeps it, and a CRLF line end leaves no carriage return in the
// value.
TEST(ShellAPIKeyReader, PlainAssignmentsAndQuotes) {
    expectCases({
        {"bare", "OPENAI_API_KEY=sk-a", {{"OPENAI_API_KEY", "sk-a"}}},
        {"export", "export OPENAI_API_KEY=sk-a\n", {{"OPENAI_API_KEY", "sk-a"}}},
        {"single quotes", "export OPENAI_API_KEY='sk-a'", {{"OPENAI_API_KEY", "sk-a"}}},
        {"double quotes", "export GEMINI_API_KEY=\"sk-a\"", {{"GEMINI_API_KEY", "sk-a"}}},
        {"pieces joined", "KIMI_API_KEY=sk-'a'\"b\"c", {{"KIMI_API_KEY", "sk-abc"}}},
        {"blanks trimmed", "QWEN_API_KEY=\" sk-a\u3000 \"", {{"QWEN_API_KEY", "sk-a"}}},
        {"two names", "export OPENAI_API_KEY=a ANTHROPIC_API_KEY=b",
         {{"OPENAI_API_KEY", "a"}, {"ANTHROPIC_API_KEY", "b"}}},
        {"semicolons", "export OPENAI_API_KEY=a; DEEPSEEK_API_KEY=b;",
         {{"OPENAI_API_KEY", "a"}, {"DEEPSEEK_API_KEY", "b"}}},
        {"later wins", "OPENAI_API_KEY=a\nOPENAI_API_KEY=b", {{"OPENAI_API_KEY", "b"}}},
        {"comment after", "export OPENAI_API_KEY=sk-a   # my key", {{"OPENAI_API_KEY", "sk-a"}}},
        {"hash inside a word", "export OPENAI_API_KEY=sk#a", {{"OPENAI_API_KEY", "sk#a"}}},
        {"whole-line comment", "# export OPENAI_API_KEY=sk-a\nDASHSCOPE_API_KEY=d", {{"DASHSCOPE_API_KEY", "d"}}},
        {"crlf lines", "export OPENAI_API_KEY=a\r\nexport MOONSHOT_API_KEY=b\r\n",
         {{"OPENAI_API_KEY", "a"}, {"MOONSHOT_API_KEY", "b"}}},
        {"unicode value", "OPENROUTER_API_KEY='clé-é'", {{"OPENROUTER_API_KEY", "clé-é"}}},
    });
}

// A value that the shell would have to expand gives no entry instead of its raw text. It also
// cancels what came before: after OPENAI_API_KEY=sk-a, the line OPENAI_API_KEY=$B leaves that name
// out, since the old value would no longer be the one in effect.
TEST(ShellAPIKeyReader, ExpansionsAreNeverGuessed) {
    // The last row is escaped twice, for C++ and for the shell. The shell text inside the double
    // quotes is sk-\$a\"\\\n, where the backslash is dropped before the dollar, the quote and the
    // other backslash but kept before n, so the value ends in two backslashes and an n.
    expectCases({
        {"dollar", "OPENAI_API_KEY=$OTHER", {}},
        {"dollar in double quotes", "OPENAI_API_KEY=\"sk-$x\"", {}},
        {"back quote", "OPENAI_API_KEY=`cat ~/key`", {}},
        {"back quote in double quotes", "OPENAI_API_KEY=\"a`b\"", {}},
        {"tilde", "OPENAI_API_KEY=~/key", {}},
        {"asterisk", "OPENAI_API_KEY=sk*", {}},
        {"question mark", "OPENAI_API_KEY=sk?", {}},
        {"removes an earlier value", "OPENAI_API_KEY=sk-a\nOPENAI_API_KEY=$B\nGOOGLE_API_KEY=g",
         {{"GOOGLE_API_KEY", "g"}}},
        {"single quotes keep it literal", "OPENAI_API_KEY='sk-$a`~*?'", {{"OPENAI_API_KEY", "sk-$a`~*?"}}},
        {"escaped dollar", "OPENAI_API_KEY=sk-\\$a", {{"OPENAI_API_KEY", "sk-$a"}}},
        {"escaped in double quotes", "OPENAI_API_KEY=\"sk-\\$a\\\"\\\\\\n\"", {{"OPENAI_API_KEY", "sk-$a\"\\\\n"}}},
    });
}

// A name is reported only with a usable value: blanks alone, a tab or a zero-width character
// inside it give nothing. Order counts, because an empty assignment or unset removes an earlier
// value while a later assignment sets it again. One unsuitable word drops the whole line, as
// "export OPENAI_API_KEY=a PATH" shows, and an assignment in front of a command would hold for
// that command only.
TEST(ShellAPIKeyReader, EmptyControlAndUnknownNamesGiveNothing) {
    expectCases({
        {"empty", "OPENAI_API_KEY=", {}},
        {"empty quotes", "OPENAI_API_KEY=''", {}},
        {"only blanks", "OPENAI_API_KEY='  '", {}},
        {"tab inside", "OPENAI_API_KEY='sk\ta'", {}},
        {"format character", "OPENAI_API_KEY='sk\u200Ba'", {}},
        {"empty removes earlier", "OPENAI_API_KEY=a\nOPENAI_API_KEY=", {}},
        {"other variable", "MY_API_KEY=a\nPATH=/bin", {}},
        {"lower case", "openai_api_key=a", {}},
        {"word without =", "export OPENAI_API_KEY=a PATH", {}},
        {"export alone", "export", {}},
        {"before a command", "OPENAI_API_KEY=a command --flag", {}},
        {"unset", "OPENAI_API_KEY=a\nGOOGLE_API_KEY=g\nunset OPENAI_API_KEY", {{"GOOGLE_API_KEY", "g"}}},
        {"unset then set", "unset OPENAI_API_KEY\nOPENAI_API_KEY=b", {{"OPENAI_API_KEY", "b"}}},
    });
}

// Only plain commands at the top level count, since a block may not run and a pipe or parentheses
// run in a subshell. In the nested case the inner done closes one level, so OPENAI_API_KEY=b is
// still inside the for loop and is skipped. Stray closers must leave the depth at zero, or the
// assignment after them would be misjudged. A line ending in & or | takes the next line with it.
TEST(ShellAPIKeyReader, BlocksGroupsAndListsAreSkipped) {
    expectCases({
        {"if block", "if [ -f x ]; then\n  export OPENAI_API_KEY=a\nfi\nexport ANTHROPIC_API_KEY=b",
         {{"ANTHROPIC_API_KEY", "b"}}},
        {"nested blocks", "for f in x; do\n while true; do\n OPENAI_API_KEY=a\n done\n OPENAI_API_KEY=b\ndone\nKIMI_API_KEY=k",
         {{"KIMI_API_KEY", "k"}}},
        {"case block", "case $x in\n a) OPENAI_API_KEY=a;;\nesac\nQWEN_API_KEY=q", {{"QWEN_API_KEY", "q"}}},
        {"braces", "{ export OPENAI_API_KEY=a; }\nexport ANTHROPIC_API_KEY=b", {{"ANTHROPIC_API_KEY", "b"}}},
        {"function body", "f() {\n  export OPENAI_API_KEY=a\n}\nexport ANTHROPIC_API_KEY=b",
         {{"ANTHROPIC_API_KEY", "b"}}},
        {"parentheses", "(export OPENAI_API_KEY=a)\nGEMINI_API_KEY=g", {{"GEMINI_API_KEY", "g"}}},
        {"and list", "true && export OPENAI_API_KEY=a", {}},
        {"pipe", "export OPENAI_API_KEY=a | cat", {}},
        {"redirection", "export OPENAI_API_KEY=a > /dev/null", {}},
        {"after background line", "sleep 1 &\nexport OPENAI_API_KEY=a\nexport ANTHROPIC_API_KEY=b",
         {{"ANTHROPIC_API_KEY", "b"}}},
        {"after trailing pipe", "echo |\nOPENAI_API_KEY=a", {}},
        {"unbalanced closers do not go below zero", "}\n)\nfi\nOPENAI_API_KEY=a", {{"OPENAI_API_KEY", "a"}}},
    });
}

// Text that stops in the middle of a command loses that command but keeps the complete ones before
// it: a final backslash drops ANTHROPIC_API_KEY=b, whereas a missing last line feed does no harm.
// Lines in a here-document are data and give no keys. With more text after the delimiter, as in
// "<<EOF > out", nothing later is read, not even the assignment after the closing EOF.
TEST(ShellAPIKeyReader, ContinuationsHereDocumentsAndUnfinishedText) {
    expectCases({
        {"continued word", "export OPENAI_API_KEY=sk-\\\nabc", {{"OPENAI_API_KEY", "sk-abc"}}},
        {"continued between words", "export \\\n   OPENAI_API_KEY=a", {{"OPENAI_API_KEY", "a"}}},
        {"continued in double quotes", "OPENAI_API_KEY=\"sk-\\\nabc\"", {{"OPENAI_API_KEY", "sk-abc"}}},
        {"here-document body skipped", "cat <<EOF\nexport OPENAI_API_KEY=a\nEOF\nexport ANTHROPIC_API_KEY=b",
         {{"ANTHROPIC_API_KEY", "b"}}},
        {"dash and quoted delimiter", "cat <<-'END'\n\tOPENAI_API_KEY=a\n\tEND\nANTHROPIC_API_KEY=b",
         {{"ANTHROPIC_API_KEY", "b"}}},
        {"body to the end", "GOOGLE_API_KEY=g\ncat <<EOF\nOPENAI_API_KEY=a\n", {{"GOOGLE_API_KEY", "g"}}},
        {"redirection after the delimiter stops reading",
         "GOOGLE_API_KEY=g\ncat <<EOF > out\nOPENAI_API_KEY=a\nEOF\nANTHROPIC_API_KEY=b", {{"GOOGLE_API_KEY", "g"}}},
        {"unclosed quote", "export OPENAI_API_KEY=a\nexport ANTHROPIC_API_KEY=\"b", {{"OPENAI_API_KEY", "a"}}},
        {"unclosed back quote", "export OPENAI_API_KEY=a\nX=`date", {{"OPENAI_API_KEY", "a"}}},
        {"ends after a backslash", "export OPENAI_API_KEY=a\nexport ANTHROPIC_API_KEY=b\\", {{"OPENAI_API_KEY", "a"}}},
        {"no final line feed", "export OPENAI_API_KEY=a", {{"OPENAI_API_KEY", "a"}}},
        {"empty", "", {}},
    });
}

TEST(ShellAPIKeyReader, StartupFilesFollowAnAbsoluteZdotdir) {
    // These four stay in the home folder and come first whatever the zsh folder is.
    const std::vector<std::string> bash = {"/home/u/.profile", "/home/u/.bash_profile", "/home/u/.bash_login",
                                           "/home/u/.bashrc"};
    // Builds the full list in order. The vectors are compared position by position, so a change in
    // the order of the files fails the test too.
    auto expected = [&](const std::string& zsh) {
        std::vector<std::filesystem::path> files(bash.begin(), bash.end());
        for (const char* name : {".zshenv", ".zprofile", ".zshrc", ".zlogin"}) files.push_back(zsh + "/" + name);
        return files;
    };
    // The optional tells an unset variable from an empty one, and both fall back to the home
    // folder. "~/.config/zsh" and "$HOME/zsh" are taken literally, so they do not begin with a
    // slash and count as relative.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "/home/u"},
        {"", "/home/u"},
        {"/home/u/.config/zsh", "/home/u/.config/zsh"},
        {"~/.config/zsh", "/home/u"},
        {"relative/zsh", "/home/u"},
        {"$HOME/zsh", "/home/u"},
    };
    for (const auto& [zdotdir, folder] : cases) {
        EXPECT_EQ(ShellAPIKeyReader::startupFiles("/home/u", zdotdir), expected(folder)) << zdotdir.value_or("(unset)");
    }
}

// Each test gets its own folder, so the dotfiles written by one cannot be seen by another.
class ShellAPIKeyReaderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array, and home
        // can only be set after the call.
        char pattern[] = "/tmp/moxel-shellkeys-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
    }
    // remove_all deletes links themselves and does not follow them, so dangling ones are no
    // obstacle.
    void TearDown() override { std::filesystem::remove_all(home); }

    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before the path is returned. Folders in the name must exist already, as nothing here creates
    // them.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        auto path = home / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path home;
};

TEST_F(ShellAPIKeyReaderFiles, ReadsRegularFilesAndLinksToThem) {
    auto bashrc = write(".bashrc", "# keys\nexport OPENAI_API_KEY=sk-file\nalias ll='ls -l'\n");
    EXPECT_EQ(ShellAPIKeyReader::read(bashrc), (Keys{{"OPENAI_API_KEY", "sk-file"}}));

    std::filesystem::create_directories(home / "dotfiles");
    auto target = write("dotfiles/zshrc", "export ANTHROPIC_API_KEY=sk-linked\n");
    std::filesystem::create_symlink(target, home / ".zshrc");
    EXPECT_EQ(ShellAPIKeyReader::read(home / ".zshrc"), (Keys{{"ANTHROPIC_API_KEY", "sk-linked"}}));
}

TEST_F(ShellAPIKeyReaderFiles, UnusableFilesGiveNothing) {
    std::filesystem::create_directories(home / ".zshenv");
    std::filesystem::create_symlink(home / "missing", home / ".dangling");
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that did not check the file kind first could hang the test.
    ASSERT_EQ(::mkfifo((home / ".fifo").c_str(), 0600), 0);
    // The byte E9 followed by a line feed is not valid UTF-8, and that refuses the whole file
    // although the assignment itself is well formed.
    write(".latin1", "export OPENAI_API_KEY=caf\xe9\n");
    std::string big = "export OPENAI_API_KEY=sk-big\n";
    // Fills up with a comment to one byte over the limit: the first line has 29 bytes, the hash is
    // one more, and the rest is x. The key stands at the very start, so a reader that merely cut
    // the file short would still find it and fail the test.
    big += "#" + std::string(ShellAPIKeyReader::maximumBytes + 1 - big.size() - 1, 'x');
    write(".big", big);

    for (const char* name : {".zshenv", ".dangling", ".fifo", ".latin1", ".big", ".missing"}) {
        EXPECT_TRUE(ShellAPIKeyReader::read(home / name).empty()) << name;
    }
}

TEST_F(ShellAPIKeyReaderFiles, FileOfExactlyTheLimitIsRead) {
    std::string text = "export OPENAI_API_KEY=sk-edge\n#";
    // The text so far has 31 bytes, so 262113 x characters bring it to the limit exactly, the
    // largest size that is still read.
    text += std::string(ShellAPIKeyReader::maximumBytes - text.size(), 'x');
    ASSERT_EQ(text.size(), 262'144u);
    EXPECT_EQ(ShellAPIKeyReader::read(write(".profile", text)), (Keys{{"OPENAI_API_KEY", "sk-edge"}}));
}

}  // namespace
