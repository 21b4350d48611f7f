// The signature's text: pasted HTML keeps only bold and links to http, https and mailto
// addresses (any other link becomes its plain words), bold toggles over a selection or the typing
// font, and links are found around the caret, set, changed and removed; Markdown round trips.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "YourDetails/SignatureDocument.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using TextRun = StyledText::Run;

TEST(SignatureDocument, PastedLinksKeepOnlyWebAndMailAddresses) {
    testing::qtApp();
    const QString html =
        "<p><b>Ned</b> <i>Quill</i> <span style='color:red;font-size:30px'>Fernhill</span><br>"
        "<a href='https://fernhill.example/'>site</a> <a href='http://old.example'>old</a> "
        "<a href='mailto:ned@fernhill.example'>mail</a> <a href='javascript:alert(1)'>click</a> "
        "<a href='file:///etc/passwd'>file</a> <a href='tel:+441234'>call</a> <a href='data:text/html,x'>data</a> "
        "<a href='HTTPS://UPPER.example'>upper</a> <a href='https:relative'>bare</a></p>";
    const StyledText text = SignatureDocument::fromHtml(html).value();
    std::vector<std::string> links;
    for (const TextRun& run : text.runs)
        if (run.link) links.push_back(*run.link);
    EXPECT_EQ(links, (std::vector<std::string>{"https://fernhill.example/", "http://old.example",
                                               "mailto:ned@fernhill.example", "HTTPS://UPPER.example"}));
    EXPECT_EQ(text.visible(), "Ned Quill Fernhill\nsite old mail click file call data upper bare");
    ASSERT_FALSE(text.runs.empty());
    EXPECT_EQ(text.runs[0], TextRun("Ned", true));
    EXPECT_EQ(text.runs[1], TextRun(" Quill Fernhill\n", false));

    // Into a document: what was refused is plain text there too.
    SignatureDocument doc;
    const int caret = doc.paste(0, 0, html, "ignored");
    EXPECT_EQ(caret, int(QString::fromStdString(text.visible()).size()));
    EXPECT_EQ(doc.styled(), text);
    EXPECT_EQ(doc.linkAddress(QString::fromStdString(text.visible()).indexOf("click")), "");
    EXPECT_EQ(doc.linkAddress(QString::fromStdString(text.visible()).indexOf("call")), "");
    // Plain text comes in plain, also into bold typing.
    doc.setMarkdown("");
    doc.toggleBold(0, 0);
    doc.paste(0, 0, "", "plain words");
    EXPECT_EQ(doc.markdown(), "plain words");
}

TEST(SignatureDocument, BoldTogglesOverTheSelectionOrTheTypingFont) {
    testing::qtApp();
    SignatureDocument doc;
    doc.setMarkdown("Ned **Quill** here");
    EXPECT_TRUE(doc.selectionIsBold(4, 9));
    EXPECT_FALSE(doc.selectionIsBold(2, 9));  // partly bold is not bold
    doc.toggleBold(2, 9);
    EXPECT_EQ(doc.markdown(), "Ne**d Quill** here");
    doc.toggleBold(2, 9);
    EXPECT_EQ(doc.markdown(), "Ned Quill here");
    // An empty selection changes only the typing font.
    EXPECT_FALSE(doc.typingBold());
    doc.toggleBold(3, 3);
    EXPECT_TRUE(doc.typingBold());
    EXPECT_EQ(doc.markdown(), "Ned Quill here");
}

TEST(SignatureDocument, LinksAreFoundAroundTheCaretSetAndRemoved) {
    testing::qtApp();
    SignatureDocument doc;
    doc.setMarkdown("See [**our site**](https://fernhill.example) today");
    // "See " is 4 characters; the link is "our site" (8).
    const QVariantMap whole{{"start", 4}, {"end", 12}};
    EXPECT_EQ(doc.linkRange(12, 12), whole);  // just after its last character
    EXPECT_EQ(doc.linkRange(4, 4), whole);    // just before its first
    EXPECT_EQ(doc.linkRange(2, 2), (QVariantMap{{"start", 2}, {"end", 2}}));
    EXPECT_EQ(doc.linkRange(1, 3), (QVariantMap{{"start", 1}, {"end", 3}}));
    EXPECT_EQ(doc.linkAddress(5), "https://fernhill.example");
    EXPECT_EQ(doc.linkAddress(99), "");

    // Removing keeps the words and their bold, the caret after them.
    EXPECT_EQ(doc.setLink(4, 12, "our site", ""), 12);
    EXPECT_EQ(doc.markdown(), "See **our site** today");
    // New words take the bold of the range's first character.
    EXPECT_EQ(doc.setLink(4, 12, "mail us", "mailto:ned@fernhill.example"), 11);
    EXPECT_EQ(doc.markdown(), "See [**mail us**](mailto:ned@fernhill.example) today");
    // An address of another scheme makes no link; a stale range changes nothing.
    doc.setLink(4, 11, "mail us", "javascript:alert(1)");
    EXPECT_EQ(doc.markdown(), "See **mail us** today");
    EXPECT_EQ(doc.setLink(4, 400, "x", "https://a.example"), -1);
    EXPECT_EQ(doc.setLink(4, 5, "", "https://a.example"), -1);
}

}  // namespace
}  // namespace moxel
