// What an extension's page shares with its options editor: the help text keeps exactly the links
// that cmark reads as "https:" links; the warnings under the slash-name field; the signature of
// the option values, whose JSON is what `jq -S -c` makes of it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextBlock>

#include "ExtensionPage/ExtensionOptions.h"
#include "library/StoreFixtures.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Returns only what the program writes to standard output; its exit code and error output are not
// looked at. A program that does not start yields a marker text naming it, so a comparison fails
// with the cause in view and not with an empty string.
std::string run(const QString& program, const QStringList& args, const std::string& input) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) return "<" + program.toStdString() + " did not start>";
    process.write(input.data(), qint64(input.size()));
    // Both cmark and jq read standard input to its end, so without this close they would keep
    // waiting and the wait below would run its full 30 seconds.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput().toStdString();
}

// The links cmark reads in the text that are "https:" links.
std::vector<std::string> secureLinksByCmark(const std::string& markdown) {
    // With no arguments cmark reads standard input and writes HTML. The address is captured as it
    // stands there, still HTML-escaped, so it matches a plain address only if that needs no
    // escaping, as in the cases below.
    const QString html = QString::fromStdString(run("cmark", {}, markdown));
    std::vector<std::string> out;
    auto matches = QRegularExpression(R"re(<a href="([^"]*)")re").globalMatch(html);
    while (matches.hasNext()) {
        const std::string href = matches.next().captured(1).toStdString();
        if (href.rfind("https:", 0) == 0) out.push_back(href);
    }
    return out;
}

TEST(ExtensionOptions, HelpTextKeepsOnlySecureLinks) {
    testing::qtApp();
    // Skipping returns from the test at once, so the fixed expectations after the loop are not
    // checked either on a machine without cmark.
    if (!QFile::exists("/usr/bin/cmark")) GTEST_SKIP() << "cmark is not installed";
    const std::vector<std::string> cases{
        "See [the guide](https://example.org/guide) for more.",
        "Plain [web](http://example.org) and [mail](mailto:someone@example.org).",
        "A [bare](example.org/page) link and an [upper](HTTPS://example.org) one.",
        "An autolink <https://example.org/auto> and <http://example.org/plain>.",
        "**[Bold link](https://example.org/bold)** then [two](https://example.org/2).",
        "Nothing to link here.",
        "[unfinished](https://example.org",
    };
    for (const auto& help : cases) {
        QTextDocument document;
        ExtensionOptions::link(document, QString::fromStdString(help));
        EXPECT_EQ(ExtensionOptions::links(document), secureLinksByCmark(help)) << help;
        EXPECT_FALSE(document.toPlainText().isEmpty()) << "the words stay: " << help;
    }
    // A removed link keeps its words.
    QTextDocument plain;
    ExtensionOptions::link(plain, "Plain [web](http://example.org) words.");
    EXPECT_EQ(plain.toPlainText(), "Plain web words.");
    EXPECT_TRUE(ExtensionOptions::linked("[x](http://example.org)").contains("x"));
    EXPECT_FALSE(ExtensionOptions::linked("[x](http://example.org)").contains("href"));
}

// Help is written as its author laid it out: runs of spaces and line breaks stay, in the text and
// in what the row draws.
TEST(ExtensionOptions, HelpTextKeepsItsSpacesAndLineBreaks) {
    testing::qtApp();
    struct Case {
        const char* help;
        const char* shown;
    };
    for (const Case& c : {Case{"Two  spaces here.", "Two  spaces here."},
                          Case{"First line\nsecond line", "First line\nsecond line"},
                          Case{"A [link](https://example.org)  then\nmore", "A link  then\nmore"}}) {
        SCOPED_TRACE(c.help);
        QTextDocument document;
        ExtensionOptions::link(document, QString::fromUtf8(c.help));
        // A line break may be held as U+2028 inside one block or as a new block; both read as a
        // newline here, so the test does not fix which is used.
        EXPECT_EQ(document.toPlainText().replace(QChar::LineSeparator, u'\n').toStdString(), c.shown);
        // The markup goes through Qt's HTML reader, which by default folds runs of spaces and line
        // breaks into one space. The text survives only if the markup itself protects them.
        QTextDocument drawn;
        drawn.setHtml(ExtensionOptions::linked(QString::fromUtf8(c.help)));
        EXPECT_EQ(drawn.toPlainText().replace(QChar::LineSeparator, u'\n').toStdString(), c.shown);
    }
}

// Help is read for its inline forms only: a line that Markdown would make a list item, heading,
// quotation, rule, code block or link definition is shown as the author wrote it, while emphasis,
// code spans and links inside a line still work.
TEST(ExtensionOptions, HelpTextReadsOnlyInlineMarkdown) {
    testing::qtApp();
    struct Case {
        const char* help;
        const char* shown;
    };
    // Several of these would lose characters if read as blocks: a link definition disappears, a
    // fence drops its backticks and an indented block its four spaces. The last case is no block
    // in Markdown either, and must come through without any added escape characters.
    const Case cases[] = {
        {"- first\n- second", "- first\n- second"},
        {"* starred\n+ plus", "* starred\n+ plus"},
        {"1. one\n2) two", "1. one\n2) two"},
        {"# Dates", "# Dates"},
        {"###### Small", "###### Small"},
        {"> quoted", "> quoted"},
        {"Title\n===", "Title\n==="},
        {"Title\n---", "Title\n---"},
        {"***", "***"},
        {"```\ncode\n```", "```\ncode\n```"},
        {"    four spaces in", "    four spaces in"},
        {"Keys:\n  indented", "Keys:\n  indented"},
        {"[home]: https://example.org", "[home]: https://example.org"},
        {"See **this** and `that` at [the site](https://example.org)", "See this and that at the site"},
        {"#hashtag and -5 degrees", "#hashtag and -5 degrees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        QTextDocument document;
        ExtensionOptions::link(document, QString::fromUtf8(c.help));
        // Spaces may be held as no-break spaces to keep an indent, so those count as ordinary
        // spaces here.
        EXPECT_EQ(document.toPlainText().replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ').toStdString(),
                  c.shown);
        // The text alone does not prove enough, since Qt keeps list membership, heading level and
        // quotation in the block's format. Each block is therefore checked as well.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            EXPECT_EQ(block.textList(), nullptr) << "no list";
            EXPECT_EQ(format.headingLevel(), 0) << "no heading";
            EXPECT_FALSE(format.hasProperty(QTextFormat::BlockQuoteLevel)) << "no quotation";
            EXPECT_FALSE(format.hasProperty(QTextFormat::BlockCodeFence)) << "no fenced code";
            EXPECT_FALSE(format.hasProperty(QTextFormat::BlockCodeLanguage)) << "no code block";
            EXPECT_FALSE(format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) << "no rule";
        }
    }
    // The inline forms inside a line are still read.
    QTextDocument document;
    // The leading hyphen must stay plain text without hiding the link that follows it on the same
    // line.
    ExtensionOptions::link(document, QStringLiteral("- See [the site](https://example.org)"));
    EXPECT_EQ(ExtensionOptions::links(document), std::vector<std::string>{"https://example.org"});
}

TEST(ExtensionOptions, SignatureIsSortedCompactJsonAndTheGeneration) {
    EXPECT_EQ(ExtensionOptions::signature({}, 0), "{}#0");
    std::map<std::string, SettingValue> values;
    values.emplace("zone", SettingValue::text("Europe/Paris \u00E9"));
    values.emplace("count", SettingValue::number(12));
    values.emplace("on", SettingValue::flag(true));
    values.emplace("units", SettingValue::choices({"km", "mi"}));
    // The keys are given with "to" before "from"; jq -S sorts objects at every depth, so "from"
    // must come first inside the row too.
    values.emplace("rows", SettingValue::rows({{{"to", "b"}, {"from", "a"}}}));
    std::map<std::string, SettingValue> again;
    for (auto it = values.rbegin(); it != values.rend(); ++it) again.emplace(it->first, it->second);
    const std::string signature = ExtensionOptions::signature(values, 3);
    EXPECT_EQ(signature, ExtensionOptions::signature(again, 3)) << "whatever order the map was filled in";
    const std::string raised = ExtensionOptions::signature(values, 4);
    // The generation follows the last '#', hence rfind: a '#' inside an option's text would not
    // cut the JSON short. Raising the generation from 3 to 4 must change nothing before that mark.
    EXPECT_EQ(signature.substr(0, signature.rfind('#')), raised.substr(0, raised.rfind('#')));
    EXPECT_EQ(signature.substr(signature.rfind('#')), "#3");

    if (!QFile::exists("/usr/bin/jq")) GTEST_SKIP() << "jq is not installed";
    const std::string json = signature.substr(0, signature.rfind('#'));
    // jq ends its output with a newline that the signature does not have, so it is trimmed before
    // comparing.
    std::string sorted = run("jq", {"-S", "-c", "."}, json);
    while (!sorted.empty() && sorted.back() == '\n') sorted.pop_back();
    EXPECT_EQ(json, sorted);
}

TEST(ExtensionOptions, NotesUnderTheSlashNameField) {
    test::StoreBench bench;
    ExtensionPackage package;
    package.id = "test.dates";
    package.name = "Dates";
    using Notes = std::vector<std::string>;
    const std::string defaultNote = "Using the default, /date, until there is a name.";
    const auto cannot = [](const std::string& name) {
        return "\u201C" + name + "\u201D can\u2019t be used. Names are letters, digits and hyphens, or =, up to 40.";
    };
    // The default note appears when no usable name is left: "day, we!rd, wh?" still has "day", so
    // it gets only a complaint, and that for the first bad name alone. Forty characters pass and
    // 41 do not. Capitals and a leading slash are accepted, "é" does not count as a letter, and
    // "//" is a name in its own right.
    const std::vector<std::pair<std::string, Notes>> cases{
        {"", {defaultNote}},
        {"Day, /today", {}},
        {"day, we!rd, wh?", {cannot("we!rd")}},
        {"my_name", {cannot("my_name"), defaultNote}},
        {std::string(40, 'a'), {}},
        {std::string(41, 'a'), {cannot(std::string(41, 'a')), defaultNote}},
        {"caf\u00E9", {cannot("caf\u00E9"), defaultNote}},
        {"//", {}},
    };
    for (const auto& [entered, notes] : cases)
        EXPECT_EQ(ExtensionOptions::nameNotes(*bench.store, package, entered, "date"), notes) << entered;
    // The default "date" is shown with a slash before it, as /date, while this special default
    // must read exactly "//" in the note.
    EXPECT_EQ(ExtensionOptions::nameNotes(*bench.store, package, "", ExtensionPackage::doubleSlash),
              Notes{"Using the default, //, until there is a name."});
}

}  // namespace
}  // namespace moxel
