// The build facts and their lines, the support address, the notices layout and the reading of
// the shipped legal documents.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <filesystem>
#include <fstream>

#include "About/AboutInfo.h"
#include "About/LicenceText.h"
#include "About/LicencesWindow.h"

namespace moxel {
namespace {

using Block = LicenceText::Block;
// A std::string rather than a literal, so that the tables below can join it to literals with +.
const std::string dot = " \u00b7 ";

// Each row goes from the raw dictionary to all three texts. The build number shows only beside a
// version, as in "1.4 (212)", and the dirty mark only beside a commit. A value of the wrong type
// counts as absent: 14 for the version still gives "Development build", and the text "true" does
// not mark the build as modified. The channel is matched by case, so "Staging" adds nothing.
TEST(AboutInfo, LinesFromTheInformationDictionary) {
    struct Case {
        const char* name;
        nlohmann::json info;
        std::string versionLine;
        std::optional<std::string> buildLine;
        std::string summary;
    } cases[] = {
        {"nothing", nlohmann::json::object(), "Development build", std::nullopt, "Amber Moxel development build"},
        {"development build on staging", {{"MoxelChannel", "staging"}}, "Development build" + dot + "Staging",
         std::nullopt, "Amber Moxel development build, staging"},
        {"release with build on staging", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}, {"MoxelChannel", "staging"}},
         "Version 1.4 (212)" + dot + "Staging", std::nullopt, "Amber Moxel 1.4 (212), staging"},
        {"release without a build number", {{"CFBundleShortVersionString", "1.4"}}, "Version 1.4", std::nullopt,
         "Amber Moxel 1.4"},
        {"channel with a capital", {{"CFBundleShortVersionString", "1.4"}, {"MoxelChannel", "Staging"}}, "Version 1.4",
         std::nullopt, "Amber Moxel 1.4"},
        {"a commit alone", {{"MoxelBuildCommit", "3f2a9c1"}}, "Development build", "3f2a9c1",
         "Amber Moxel development build, commit 3f2a9c1"},
        {"commit with changes on staging", {{"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDirty", true}, {"MoxelChannel", "staging"}},
         "Development build" + dot + "Staging", "3f2a9c1" + dot + "modified",
         "Amber Moxel development build, staging, commit 3f2a9c1 with uncommitted changes"},
        {"dirty given as text", {{"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDirty", "true"}}, "Development build", "3f2a9c1",
         "Amber Moxel development build, commit 3f2a9c1"},
        {"values of other types", {{"CFBundleShortVersionString", 14}, {"CFBundleVersion", true}, {"MoxelBuildCommit", 7}},
         "Development build", std::nullopt, "Amber Moxel development build"},
        {"a date that does not parse", {{"MoxelBuildCommit", "abc"}, {"MoxelBuildDate", "last Tuesday"}}, "Development build",
         "abc", "Amber Moxel development build, commit abc"},
    };
    for (const auto& c : cases) {
        const AboutInfo info = AboutInfo::fromInfo(c.info);
        EXPECT_EQ(info.versionLine(), c.versionLine) << c.name;
        EXPECT_EQ(info.buildLine(), c.buildLine) << c.name;
        EXPECT_EQ(info.summary(), c.summary) << c.name;
    }
    // Input that is not an object at all gives the same value as a default-constructed AboutInfo.
    EXPECT_EQ(AboutInfo::fromInfo(nlohmann::json::array()), AboutInfo{});
}

TEST(AboutInfo, TheBuildDateDatesTheBuildLineAndTheCopyright) {
    const AboutInfo dated = AboutInfo::fromInfo(
        {{"MoxelBuildCommit", "3f2a9c1"}, {"MoxelBuildDirty", true}, {"MoxelBuildDate", "2024-03-05T10:20:30Z"}});
    ASSERT_TRUE(dated.builtAt);
    EXPECT_EQ(*dated.builtAt, QDate(2024, 3, 5));
    const auto line = dated.buildLine();
    ASSERT_TRUE(line);
    // Only the order of the parts and the year are checked, which leaves the written form of the
    // date open.
    EXPECT_EQ(line->rfind("3f2a9c1" + dot + "modified" + dot, 0), 0u) << *line;
    EXPECT_NE(line->find("2024"), std::string::npos) << *line;
    EXPECT_EQ(dated.copyright(), std::string("\u00a9 2024 ") + AboutInfo::maker);

    const AboutInfo undated = AboutInfo::fromInfo({{"MoxelBuildDate", "not a date"}});
    EXPECT_FALSE(undated.builtAt);
    EXPECT_EQ(undated.copyright(), "\u00a9 " + std::to_string(QDate::currentDate().year()) + " " + AboutInfo::maker);
}

TEST(AboutLinks, SupportCarriesTheSummaryAndTheSystem) {
    // The version holds + and & on purpose: a raw & would split the query into another pair, and
    // many servers read a raw + as a space.
    const AboutInfo info = AboutInfo::fromInfo({{"CFBundleShortVersionString", "1.4+beta&x"}, {"CFBundleVersion", "212"}});
    const QUrl url = AboutLinks::support(info, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/support/");
    EXPECT_EQ(url.host(), AboutLinks::website().host());
    const QString query = url.query(QUrl::FullyEncoded);
    // The encoded form is checked as well as the decoded pairs below, since QUrlQuery leaves a raw
    // + as it is and decoding alone would not show whether it had been escaped.
    EXPECT_TRUE(query.startsWith("app=Amber%20Moxel%201.4%2Bbeta%26x%20")) << query.toStdString();
    QUrlQuery items(url);
    const auto pairs = items.queryItems(QUrl::FullyDecoded);
    // An assertion rather than an expectation, because the lines below index both pairs.
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].first, "app");
    EXPECT_EQ(pairs[0].second, "Amber Moxel 1.4+beta&x (212)");
    EXPECT_EQ(pairs[1].first, "linux");
    EXPECT_EQ(pairs[1].second, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(AboutLinks::terms().path(), "/terms/");
    EXPECT_FALSE(AboutLinks::systemName().isEmpty());
}

// Each string in a paragraph is one display line. Source lines are joined with a space, except
// after a line that ends in an address, which keeps its break. Item levels follow the leading
// spaces in steps of four, rounded down: 4 and 6 give level 1, 8 gives level 2, and a tab counts
// for nothing. Inside a fence nothing is interpreted, and a fence left open runs to the end of the
// text.
TEST(LicenceText, BlocksOfTheNoticesSubset) {
    struct Case {
        const char* name;
        QString text;
        std::vector<Block> blocks;
    } cases[] = {
        {"empty", "", {}},
        {"blank lines", "\n  \n\t\n", {}},
        {"reflowed paragraphs", "one\ntwo\n\nthree", {Block::paragraph({"one two"}), Block::paragraph({"three"})}},
        {"an address ends a display line", "See (https://example.org/x).\nnext line",
         {Block::paragraph({"See (https://example.org/x).", "next line"})}},
        {"a bare host and path", "at example.org/licence\nmore", {Block::paragraph({"at example.org/licence", "more"})}},
        {"a fraction is not an address", "half 1/2\nmore", {Block::paragraph({"half 1/2 more"})}},
        {"a way up is not an address", "see docs/../x.txt\nmore", {Block::paragraph({"see docs/../x.txt more"})}},
        {"item continued by an indented line", "- one\n  two", {Block::item("one two", 0)}},
        {"item ended by a plain line", "- one\ntwo", {Block::item("one", 0), Block::paragraph({"two"})}},
        {"item levels", "    - a\n      - b\n        - c\n\t- d",
         {Block::item("a", 1), Block::item("b", 1), Block::item("c", 2), Block::item("d", 0)}},
        {"a tab does not continue an item", "- one\n\ttwo", {Block::item("one", 0), Block::paragraph({"two"})}},
        {"not list items", "-word\n* star", {Block::paragraph({"-word * star"})}},
        {"headings", "## Title\n#Word\n#", {Block::heading("Title"), Block::heading("Word"), Block::heading("")}},
        {"open fence keeps the rest", "```\n  kept\n\n# not a heading\n- not an item",
         {Block::verbatim("  kept\n\n# not a heading\n- not an item")}},
        {"two fences in a row", "```\n```", {Block::verbatim("")}},
        {"fence between paragraphs", "a\n```c++\nx\n``` ignored\nb",
         {Block::paragraph({"a"}), Block::verbatim("x"), Block::paragraph({"b"})}},
        {"carriage returns and line feeds", "one\r\ntwo\r\n\r\nthree", {Block::paragraph({"one two"}), Block::paragraph({"three"})}},
        {"heading after an item", "- one\n# Head", {Block::item("one", 0), Block::heading("Head")}},
        {"fence after an item", "- one\n```\nx\n```", {Block::item("one", 0), Block::verbatim("x")}},
        {"four spaces and no item", "    indented text", {Block::paragraph({"indented text"})}},
    };
    for (const auto& c : cases) EXPECT_EQ(LicenceText::blocks(c.text), c.blocks) << c.name;
}

// The same test decides where a paragraph keeps its line break. Closing punctuation such as ")."
// or ";" does not hide an address. Without a scheme, the part before the first slash needs a dot:
// "example.org/path;" passes, while "and/or" and "docs/../file.txt" do not. By that rule
// "../up/file.txt" passes too.
TEST(LicenceText, EndsInAddress) {
    struct Case {
        const char* line;
        bool address;
    } cases[] = {
        {"", false}, {"   ", false}, {"plain words", false}, {"https://example.org", true},
        {"(see https://example.org).", true}, {"example.org/path;", true}, {"and/or", false},
        {"docs/../file.txt", false}, {"../up/file.txt", true}, {"ftp://host", true}, {"version 1.2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LicenceText::endsInAddress(c.line), c.address) << c.line;
}

// A resource folder on disk that goes away with the object, so every test starts from an empty
// one.
struct Resources {
    QTemporaryDir dir;
    std::filesystem::path root() const { return dir.path().toStdString(); }
    void write(const std::string& name, const std::string& bytes) const {
        // An ofstream does not create folders, so names such as "Licenses/..." need their parent
        // made first.
        std::filesystem::create_directories((root() / name).parent_path());
        // Binary mode keeps carriage returns and invalid bytes exactly as given. The temporary
        // stream closes at the end of the statement, so the file is complete before anything reads
        // it. Writing a name again replaces its contents.
        std::ofstream(root() / name, std::ios::binary) << bytes;
    }
};

// A first line is dropped only on an exact match. A colon, a trailing space or a carriage return
// is enough to keep it, and it then shows as an ordinary heading with the space or carriage return
// trimmed.
TEST(LicenceDocuments, TheTitleLineIsNotShownTwice) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Block> blocks;
    } cases[] = {
        {"the notices' own heading", "# Third-party components\nbody", {Block::paragraph({"body"})}},
        {"the title after one number sign", "# Acknowledgements\nbody", {Block::paragraph({"body"})}},
        {"the title between runs of marks", "## Acknowledgements ##\nbody", {Block::paragraph({"body"})}},
        {"the title with a colon stays", "# Acknowledgements:\nbody", {Block::heading("Acknowledgements:"), Block::paragraph({"body"})}},
        {"the heading with a space after stays", "# Third-party components \nbody",
         {Block::heading("Third-party components"), Block::paragraph({"body"})}},
        {"a first line ending in a carriage return stays", "# Acknowledgements\r\nbody",
         {Block::heading("Acknowledgements"), Block::paragraph({"body"})}},
    };
    for (const auto& c : cases) {
        Resources resources;
        resources.write("THIRD-PARTY-NOTICES.md", c.text);
        auto blocks = LicenceDocuments::blocks(LicenceDocument::notices, resources.root());
        // Stops before the dereference below, which an absent result would make undefined.
        ASSERT_TRUE(blocks) << c.name;
        EXPECT_EQ(*blocks, c.blocks) << c.name;
    }
}

// The first blank line after the opening text divides the two blocks. The head keeps its
// indentation and its line break as one string instead of being reflowed, and the box keeps its
// inner blank lines but loses the final newline.
TEST(LicenceDocuments, TheApacheTextIsAHeadAndOneBox) {
    Resources resources;
    resources.write("Licenses/Apache-License-2.0.txt", "\n  Apache License\n  Version 2.0\n\n1. Terms\n\n2. More\n");
    auto blocks = LicenceDocuments::blocks(LicenceDocument::apache, resources.root());
    ASSERT_TRUE(blocks);
    EXPECT_EQ(*blocks, (std::vector<Block>{Block::paragraph({"  Apache License\n  Version 2.0"}), Block::verbatim("1. Terms\n\n2. More")}));

    // With no blank line there is no head to split off, so the whole text goes into the box, final
    // newline included. The same file is overwritten here, so the second call has to read it
    // afresh.
    resources.write("Licenses/Apache-License-2.0.txt", "one paragraph\nonly\n");
    blocks = LicenceDocuments::blocks(LicenceDocument::apache, resources.root());
    ASSERT_TRUE(blocks);
    EXPECT_EQ(*blocks, (std::vector<Block>{Block::verbatim("one paragraph\nonly\n")}));
}

// No root, no file and undecodable bytes all give an empty optional, so a caller has one case to
// handle.
TEST(LicenceDocuments, MissingOrBrokenFilesReadAsAbsent) {
    Resources resources;
    EXPECT_FALSE(LicenceDocuments::blocks(LicenceDocument::notices, std::nullopt));
    EXPECT_FALSE(LicenceDocuments::blocks(LicenceDocument::gemmaTerms, resources.root()));
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The space after \xfe matters: a hex
    // escape takes in every hex digit that follows it, and the "b" of "bytes" is one.
    resources.write("Licenses/Gemma-Prohibited-Use-Policy.txt", std::string("bad \xff\xfe bytes"));
    EXPECT_FALSE(LicenceDocuments::blocks(LicenceDocument::gemmaPolicy, resources.root()));
    resources.write("Licenses/Gemma-Terms-of-Use.txt", "fine");
    // The same document was absent a few lines up, so the earlier result came from the missing
    // file and not from the document's name.
    EXPECT_TRUE(LicenceDocuments::blocks(LicenceDocument::gemmaTerms, resources.root()));
    EXPECT_EQ(LicenceDocuments::named("apache"), LicenceDocument::apache);
    // Names are matched by case.
    EXPECT_FALSE(LicenceDocuments::named("Apache"));
}

}  // namespace
}  // namespace moxel
