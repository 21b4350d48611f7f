// The notices layout on the texts the program and the system ship: Debian's common licences and
// our acknowledgements lay out with every word kept, in order, once; and where the notices
// subset and CommonMark agree (headings and list items of the acknowledgements), cmark reads the
// same headings and items.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "About/LicenceText.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using Block = LicenceText::Block;

// An unreadable file and an empty one both give an empty string, so the tests assert that the text
// is not empty before they compare anything.
QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Splits at runs of white space and drops empty pieces, so line wrapping and indentation never
// affect a comparison.
QStringList wordsOf(const QString& text) { return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts); }

// The words of the source with the subset's marks taken off: a heading's hashes, an item's
// dash, a fence line.
QStringList sourceWords(const QString& text, bool markdown) {
    // The heading pattern takes just the hashes; the space after them disappears in wordsOf. The
    // item pattern needs a space after the dash, so a line such as "---" keeps its characters and
    // counts as a word.
    static const QRegularExpression heading("^#+"), item("^\\s*- "), fence("^```");
    QStringList words;
    bool verbatim = false;
    for (QString line : text.split('\n')) {
        // Matches by prefix, so an opening fence with a language name after it counts too. The
        // whole line is dropped and the state flips, which leaves hashes and dashes inside the
        // passage untouched.
        if (fence.match(line).hasMatch()) {
            verbatim = !verbatim;
            continue;
        }
        if (!verbatim) line.remove(heading).remove(item);
        // Outside verbatim passages, Markdown's code spans read without their backticks.
        if (!verbatim && markdown) line.remove('`');
        words << wordsOf(line);
    }
    return words;
}

QStringList blockWords(const std::vector<Block>& blocks) {
    QStringList words;
    // A paragraph carries its words in lines, the other kinds in text.
    for (const auto& b : blocks) words << wordsOf(b.kind == Block::Kind::paragraph ? b.lines.join(' ') : b.text);
    return words;
}

TEST(LicenceReadings, RealTextsKeepEveryWordInOrder) {
    QStringList paths{QString::fromStdString(test::sourceDir()) + "/resources/THIRD-PARTY-NOTICES.md",
                      QString::fromStdString(test::sourceDir()) + "/resources/Licenses/Apache-License-2.0.txt"};
    for (const char* name : {"Apache-2.0", "Artistic", "BSD", "CC0-1.0", "GPL-2", "GPL-3", "LGPL-2.1", "LGPL-3",
                             "MPL-1.1", "MPL-2.0", "GFDL-1.3"}) {
        const QString path = QString("/usr/share/common-licenses/") + name;
        // Texts this system does not have are skipped; the two from the source tree are always in
        // the list.
        if (QFile::exists(path)) paths << path;
    }
    ASSERT_GE(paths.size(), 2);
    for (const QString& path : paths) {
        const QString text = readAll(path);
        ASSERT_FALSE(text.isEmpty()) << path.toStdString();
        const auto blocks = LicenceText::blocks(text);
        EXPECT_FALSE(blocks.empty()) << path.toStdString();
        // Comparing whole word lists catches a lost, doubled or moved word while ignoring where
        // lines break. Backticks come off the expected words only for the Markdown file; in the
        // plain licences they must survive.
        EXPECT_EQ(blockWords(blocks), sourceWords(text, path.endsWith(".md"))) << path.toStdString();
        for (const auto& b : blocks)
            if (b.kind == Block::Kind::paragraph) EXPECT_FALSE(b.lines.isEmpty()) << path.toStdString();
    }
}

// Code spans read as their words, wherever the subset puts text; verbatim passages keep theirs.
TEST(LicenceReadings, CodeSpansReadWithoutTheirBackticks) {
    struct Case {
        const char* markdown;
        Block block;
    };
    // A span closes at a run of backticks as long as the one that opened it: in "``span with `
    // inside``" the single backtick is text. One space of padding inside each end goes, so "``
    // `fenced` ``" reads as `fenced`. A run without its match stays as written.
    const Case cases[] = {
        {"Run in llama.cpp's `llama-server`, built here.", Block::paragraph({"Run in llama.cpp's llama-server, built here."})},
        {"- the `moxel-model-host` program", Block::item("the moxel-model-host program", 0)},
        {"# The `ggml` library", Block::heading("The ggml library")},
        {"A ``span with ` inside`` ends.", Block::paragraph({"A span with ` inside ends."})},
        {"`` `fenced` ``", Block::paragraph({"`fenced`"})},
        {"An unmatched ` stays.", Block::paragraph({"An unmatched ` stays."})},
        {"The `Program' and the `Library' keep their quotes.",
         Block::paragraph({"The `Program' and the `Library' keep their quotes."})},
        {"A ``run` of two without its match.", Block::paragraph({"A ``run` of two without its match."})},
        {"```\nkeep `this`\n```", Block::verbatim("keep `this`")},
    };
    for (const Case& c : cases) {
        const auto blocks = LicenceText::blocks(QString::fromUtf8(c.markdown));
        // Must stop the test on a mismatch, because blocks[0] is read next.
        ASSERT_EQ(blocks.size(), 1u) << c.markdown;
        EXPECT_EQ(blocks[0], c.block) << c.markdown << " -> " << blocks[0].text.toStdString()
                                      << blocks[0].lines.join('|').toStdString();
    }
}

// cmark's XML: the text of every heading and of every list item's paragraphs, in order.
struct CmarkReading {
    QStringList headings, items;
};

// Both readings pass through here, so different wrapping or leftover backticks do not count as a
// difference.
QString flat(QString text) { return wordsOf(text.remove('`')).join(' '); }

CmarkReading readWithCmark(const QString& markdown) {
    QProcess process;
    process.start("cmark", {"--to", "xml"});
    // A failed start gives an empty reading, which the caller reports through its check on the
    // headings.
    if (!process.waitForStarted(10000)) return {};
    process.write(markdown.toUtf8());
    // cmark reads its standard input to the end, so without this it would keep waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    CmarkReading reading;
    QXmlStreamReader xml(process.readAllStandardOutput());
    // Null outside headings and items, which is how the text of ordinary paragraphs is passed
    // over.
    QString* into = nullptr;
    QString current;
    int itemDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isStartElement()) {
            // The depth goes up at each item, but current is cleared only at an outermost one, so
            // the text of a nested item is added to that of the item around it.
            if (name == "heading" || (name == "item" && itemDepth++ == 0)) current.clear();
            if (name == "heading") into = &current;
            if (name == "item" && itemDepth == 1) into = &current;
            // cmark gives a wrapped line as separate text nodes with a break between them; without
            // this space the words on either side would run together.
            if (name == "softbreak" || name == "linebreak") current += ' ';
            // Appends, since one heading or item can hold several text and code nodes.
            // readElementText also consumes the closing tag, so the end branch below does not see
            // these elements.
            if ((name == "text" || name == "code") && into) current += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (name == "heading") {
                reading.headings << flat(current);
                into = nullptr;
            }
            // Stored only when the depth is back at 0, so an outermost item yields one entry
            // however many items it holds.
            if (name == "item" && --itemDepth == 0) {
                reading.items << flat(current);
                into = nullptr;
            }
        }
    }
    return reading;
}

TEST(LicenceReadings, CmarkReadsTheSameHeadingsAndItemsOfTheAcknowledgements) {
    if (!QFile::exists("/usr/bin/cmark")) GTEST_SKIP() << "cmark is not installed (scripts/deps.sh test)";
    const QString text = readAll(QString::fromStdString(test::sourceDir()) + "/resources/THIRD-PARTY-NOTICES.md");
    ASSERT_FALSE(text.isEmpty());
    CmarkReading ours;
    for (const auto& b : LicenceText::blocks(text)) {
        if (b.kind == Block::Kind::heading) ours.headings << flat(b.text);
        // Only outermost items are taken, to match the entries readWithCmark makes.
        if (b.kind == Block::Kind::item && b.level == 0) ours.items << flat(b.text);
    }
    const CmarkReading theirs = readWithCmark(text);
    // Separates a failed cmark run from a real disagreement, which the two comparisons below would
    // otherwise report alike.
    ASSERT_FALSE(theirs.headings.isEmpty()) << "cmark read nothing";
    EXPECT_EQ(ours.headings, theirs.headings);
    EXPECT_EQ(ours.items, theirs.items);
}

}  // namespace
}  // namespace moxel
