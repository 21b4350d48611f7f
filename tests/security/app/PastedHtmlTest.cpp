// Hostile HTML pasted into the signature: style sheets, pipes and devices the markup names are
// never opened, markup too large or too deep to read comes in as the clipboard's plain text, and
// what is read is written again in a plain form whose structure the document cannot read
// otherwise.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "YourDetails/PastedHtml.h"
#include "YourDetails/SignatureDocument.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// "Ned" in bold when a style sheet at `sheet` (a file making spans bold) was read.
struct PastedHtmlSheetCase {
    const char* what;
    QString html;
};

QString pastedHtmlRepeat(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(PastedHtml, StyleSheetsTheMarkupNamesAreNotRead) {
    testing::qtApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sheet = dir.filePath("bold.css");
    {
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("span { font-weight: bold }\n");
    }
    const QString url = QUrl::fromLocalFile(sheet).toString();
    const PastedHtmlSheetCase cases[] = {
        {"link", "<link rel=stylesheet href='" + url + "'><span>Ned</span>"},
        {"link by path", "<link rel='stylesheet' type='text/css' href=\"" + sheet + "\"><span>Ned</span>"},
        {"import", "<style>@import url(" + url + ");</style><span>Ned</span>"},
        {"import by path", "<style>@import \"" + sheet + "\";</style><span>Ned</span>"},
        {"import in a style attribute", "<span style='@import url(" + url + ");'>Ned</span>"},
    };
    for (const auto& c : cases) {
        const auto text = SignatureDocument::fromHtml(c.html);
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_EQ(text->markdown(), "Ned") << c.what;
    }
}

// Today's reader would hang on the pipe for good and read the device until memory runs out.
TEST(PastedHtml, PipesAndDevicesTheMarkupNamesAreNotOpened) {
    testing::qtApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe.css");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const QString url = QUrl::fromLocalFile(path).toString();
        const QString html = "<link rel=stylesheet href='" + url + "'><style>@import url(" + url +
                             ");</style><b>Ned</b><img src='" + url + "'><table background='" + url +
                             "'><tr><td>Quill</td></tr></table>";
        // Through the paste...
        SignatureDocument doc;
        doc.paste(0, 0, html, "plain");
        EXPECT_EQ(doc.markdown(), "**Ned**\nQuill\n") << path.toStdString();
        // ...and straight into the document, style sheet links and all: every ask answers nothing.
        PasteScratchDocument scratch;
        scratch.setHtml(html);
        EXPECT_GT(scratch.resourceAsks(), 0) << path.toStdString();
    }
}

TEST(PastedHtml, MarkupTooLargeOrTooDeepComesInAsItsPlainText) {
    testing::qtApp();
    struct Case {
        const char* what;
        QString html;
        std::string markdown;
    } cases[] = {
        {"nested bold", pastedHtmlRepeat("<b>", 3000) + "x", "plain words"},
        {"nested tables", pastedHtmlRepeat("<table><tr><td>", 1000) + "x", "plain words"},
        {"end tags hidden in attribute values", pastedHtmlRepeat("<b title=\"a></b>\">", 3000) + "x", "plain words"},
        {"a quote inside an unquoted value", "<i class=it's>" + pastedHtmlRepeat("<b>", 3000) + "x'>", "plain words"},
        {"end tags of nothing open", pastedHtmlRepeat("<b></i>", 3000) + "x", "plain words"},
        {"one byte over the limit", "<b>" + QString(PastedHtml::byteLimit - 6, 'x') + "</b>", "plain words"},
        {"over the limit in UTF-8 bytes only", "<b>" + QString(PastedHtml::byteLimit / 3 + 1, QChar(0x4E2D)) + "</b>",
         "plain words"},
        // Within the limits the markup is read.
        {"nested as deep as allowed", pastedHtmlRepeat("<b>", PastedHtml::nestingLimit) + "x", "**x**"},
        {"closed elements do not add up", pastedHtmlRepeat("<b>x</b>", 3000), "**" + std::string(3000, 'x') + "**"},
        {"void elements do not nest", pastedHtmlRepeat("<br>", 3000) + "<b>x</b>",
         std::string(2999, '\n') + "\n**x**"},
    };
    for (const auto& c : cases) {
        SignatureDocument doc;
        doc.paste(0, 0, c.html, "plain words");
        const std::string markdown = doc.markdown().toStdString();
        EXPECT_EQ(markdown, c.markdown) << c.what;
    }
}

TEST(PastedHtml, MarkupIsWrittenAgainInAPlainForm) {
    struct Case {
        const char* what;
        QString html;
        QString plain;
    } cases[] = {
        {"quotes and brackets in values", "<a href='https://x.example/?q=\"<b>\"' title=t>go</a>",
         "<a href=\"https://x.example/?q=&quot;&lt;b&gt;&quot;\">go</a>"},
        {"unquoted values and names in capitals", "<A HREF=https://x.example/ CLASS=c>go</A>",
         "<a href=\"https://x.example/\">go</a>"},
        {"style kept without imports", "<span style=\"font-weight:600;@IMPORT url(x)\">b</span>",
         "<span style=\"font-weight:600; url(x)\">b</span>"},
        {"unknown elements lose their tags, not their text", "<o:p>a</o:p><img src=x.png>b<input value=c>",
         "ab"},
        {"style, script and comments go whole", "<style>b{}</style>a<script>x<b></script>b<!-- <b> -->c",
         "abc"},
        {"a stray bracket is text", "1 < 2 <3", "1 &lt; 2 &lt;3"},
        {"an end tag closes what is inside", "<b><i>x</b>y", "<b><i>x</i></b>y"},
        {"open elements are closed at the end", "<p><b>x", "<p><b>x</b></p>"},
        {"self-closing elements", "<b/>x<br/>", "<b></b>x<br>"},
        {"an unfinished tag", "a<b href='x", "a<b></b>"},
    };
    for (const auto& c : cases) EXPECT_EQ(PastedHtml::sanitized(c.html), c.plain) << c.what;
}

}  // namespace
}  // namespace moxel
