// The signature's text: pasted HTML keeps only bold and links to http, https and mailto
// addresses (any other link becomes its plain words), bold toggles over a selection or the typing
// font, and links are found around the caret, set, changed and removed; Markdown round trips.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <optional>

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


// The colour a character carries of its own: none for plain words, which draw in the editor's ink.
std::optional<QColor> ownColourAt(const SignatureDocument& doc, int index) {
    QTextCursor cursor(doc.document());
    cursor.setPosition(index + 1);
    const QTextCharFormat format = cursor.charFormat();
    if (!format.hasProperty(QTextFormat::ForegroundBrush)) return std::nullopt;
    return format.foreground().color();
}

// Linked words draw in the link colour and nothing else does, whichever way the text came: loaded,
// pasted (a pasted colour is dropped), linked or unlinked in the form; a new colour (another look)
// reaches the links already there.
TEST(SignatureDocument, OnlyLinkedWordsTakeTheLinkColour) {
    testing::qtApp();
    const QColor copper(0x8A, 0x3D, 0x1C);
    SignatureDocument doc;
    doc.setLinkColour(copper);
    auto expectColours = [&](const char* step, const QString& linked) {
        const QString text = doc.document()->toPlainText();
        const int from = text.indexOf(linked);
        ASSERT_GE(from, 0) << step;
        for (int i = 0; i < text.size(); ++i) {
            const bool inLink = !linked.isEmpty() && i >= from && i < from + linked.size();
            if (text[i] == QChar::ParagraphSeparator || text[i] == QLatin1Char('\n')) continue;
            EXPECT_EQ(ownColourAt(doc, i), inLink ? std::optional<QColor>(doc.linkColour()) : std::nullopt)
                << step << ": character " << i << " of " << text.toStdString();
        }
    };
    doc.setMarkdown("Ned at [**Fernhill**](https://fernhill.example) now");
    expectColours("loaded", "Fernhill");
    doc.setLink(7, 15, "Fernhill", "");
    expectColours("unlinked", "");
    doc.setLink(0, 3, "Ned", "mailto:ned@fernhill.example");
    expectColours("linked", "Ned");
    doc.paste(0, int(doc.document()->toPlainText().size()),
              "<span style='color:#00ff00'>Ann</span> <a href='https://lee.example' style='color:blue'>Lee</a>", "Ann Lee");
    expectColours("pasted", "Lee");
    doc.setLinkColour(QColor(0xF4, 0xA3, 0x7C));
    expectColours("another look", "Lee");
}

// The text is styled while it has a bold word or a link; the Markdown it writes says the same.
TEST(SignatureDocument, StyledWhileABoldWordOrALinkIsThere) {
    testing::qtApp();
    const struct {
        const char* markdown;
        bool styled;
    } rows[] = {
        {"", false},
        {"Ned Quill", false},
        {"Ned **Quill**", true},
        {"[Fernhill](https://fernhill.example)", true},
        {"Ned\nQuill", false},
    };
    for (const auto& row : rows) {
        SignatureDocument doc;
        doc.setMarkdown(row.markdown);
        EXPECT_EQ(doc.property("styled").toBool(), row.styled) << row.markdown;
    }
    // Edits turn it on and off, and say so.
    SignatureDocument doc;
    doc.setMarkdown("Ned Quill");
    int told = 0;
    QObject::connect(&doc, &SignatureDocument::styledChanged, [&] { ++told; });
    doc.toggleBold(4, 9);
    EXPECT_TRUE(doc.isStyled());
    doc.toggleBold(4, 9);
    EXPECT_FALSE(doc.isStyled());
    doc.setLink(0, 3, "Ned", "https://ned.example");
    EXPECT_TRUE(doc.isStyled());
    doc.setMarkdown("");
    EXPECT_FALSE(doc.isStyled());
    EXPECT_EQ(told, 4);
}

// Loading a signature, and giving its links another colour, are not edits: nothing is there to
// undo afterwards (an undo would take the loaded words away); the writer's own edits still undo.
TEST(SignatureDocument, LoadingAndRecolouringLeaveNothingToUndo) {
    testing::qtApp();
    SignatureDocument doc;
    doc.setMarkdown("Ned at [**Fernhill**](https://fernhill.example)");
    EXPECT_FALSE(doc.document()->isUndoAvailable()) << "loaded";
    doc.setLinkColour(QColor(0x8A, 0x3D, 0x1C));
    EXPECT_FALSE(doc.document()->isUndoAvailable()) << "recoloured";
    doc.toggleBold(0, 3);
    EXPECT_TRUE(doc.document()->isUndoAvailable()) << "an edit";
    doc.document()->undo();
    EXPECT_EQ(doc.markdown(), "Ned at [**Fernhill**](https://fernhill.example)");
}

}  // namespace
}  // namespace moxel
