/*
 * Edits a signature held in a QTextDocument and gives it out as markdown, with StyledText runs as
 * the form between the two. Loads, pastes and link changes write runs into the document, while
 * typing arrives through contentsChange and is given its format afterwards. Both paths end in
 * written(), which compares the new markdown with the last one sent and signals a difference.
 * While the code itself alters the document, applying_ is set so that typed() ignores the
 * resulting signals. The typing font and link state follow the caret through follow().
 */
#include "YourDetails/SignatureDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVariantMap>
#include <vector>

#include "YourDetails/PastedHtml.h"

namespace moxel {

namespace {

// Anything from DemiBold up counts as bold, so a heavier pasted weight is recognised and then
// written back as DemiBold by format().
bool isBold(const QTextCharFormat& format) { return format.fontWeight() >= QFont::DemiBold; }

// An anchor with no address, such as a named target in pasted HTML, counts as plain text.
std::optional<std::string> linkOf(const QTextCharFormat& format) {
    if (!format.isAnchor() || format.anchorHref().isEmpty()) return std::nullopt;
    return format.anchorHref().toStdString();
}

// Changes that are no edit of the writer's (a load, the lines' height, the links' colour) are kept
// off the undo stack, so an undo never takes them back, nor the loaded words with them; the stack
// starts again after one.
class OffTheUndoStack {
public:
    // Turning undo off empties the stack. The earlier state is remembered rather than assumed to
    // be on, so a guard inside another leaves undo off until the outer one ends.
    explicit OffTheUndoStack(QTextDocument* document) : document_(document), was_(document->isUndoRedoEnabled()) {
        document_->setUndoRedoEnabled(false);
    }
    ~OffTheUndoStack() { document_->setUndoRedoEnabled(was_); }
    OffTheUndoStack(const OffTheUndoStack&) = delete;
    OffTheUndoStack& operator=(const OffTheUndoStack&) = delete;

private:
    QTextDocument* document_;
    bool was_;
};

}  // namespace

// With no document given, one owned by this object stands in, so document_ is never null; attach()
// or setDocument() may replace it later.
SignatureDocument::SignatureDocument(QTextDocument* document, QObject* parent)
    : QObject(parent), document_(document ? document : new QTextDocument(this)) {}

void SignatureDocument::setDocument(QTextDocument* document) {
    if (document) document_ = document;
}

// Accepts web addresses with a host and mailto with something after the colon. A bare "mailto:"
// fails on its empty path, and a relative address fails because its scheme is empty.
bool SignatureDocument::allowedAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto") return !url.path().isEmpty();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// The markup goes through the sanitizer before Qt parses it, and into a document that loads no
// resources. Nothing is returned when the sanitizer refuses it, which paste() takes as the sign to
// use the plain text.
std::optional<StyledText> SignatureDocument::fromHtml(const QString& html) {
    const std::optional<QString> markup = PastedHtml::sanitized(html);
    if (!markup) return std::nullopt;
    PasteScratchDocument scratch;
    scratch.setHtml(*markup);
    std::vector<StyledText::Run> runs;
    bool firstBlock = true;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        // The break goes before each block but the first, so two paragraphs "a" and "b" give
        // "a\nb" with no trailing newline.
        if (!firstBlock) runs.emplace_back("\n", false);
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            auto link = linkOf(format);
            // A refused address costs the words their link only; the text and its bold stay.
            if (link && !allowedAddress(QString::fromStdString(*link))) link.reset();
            QString text = fragment.text();
            // Qt holds a line break inside a paragraph as a line separator. As a newline it
            // becomes a block of its own in insert(), which gives it the fixed line height too.
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar(0xFFFC), QString());  // images and other objects
            runs.emplace_back(text.toStdString(), isBold(format), link);
        }
    }
    return StyledText(runs);
}

// The one place where a run's look is decided. The address is checked here again, so a link from
// loaded markdown meets the same test as a pasted one. Words outside a link get no foreground at
// all, and setLinkColour() relies on that when it compares formats.
QTextCharFormat SignatureDocument::format(bool bold, const std::optional<std::string>& link) const {
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::DemiBold : QFont::Normal);
    if (link && allowedAddress(QString::fromStdString(*link))) {
        f.setAnchor(true);
        f.setAnchorHref(QString::fromStdString(*link));
        f.setFontUnderline(true);
        if (linkColour_.isValid()) f.setForeground(linkColour_);
    } else {
        f.setAnchor(false);
        f.setAnchorHref(QString());
        f.setFontUnderline(false);
    }
    return f;
}

// The reverse of insert(): blocks become newlines and fragments become runs with their bold and
// link.
StyledText SignatureDocument::styled() const {
    std::vector<StyledText::Run> runs;
    bool firstBlock = true;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        if (!firstBlock) runs.emplace_back("\n", false);
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.emplace_back(fragment.text().toStdString(), isBold(fragment.charFormat()), linkOf(fragment.charFormat()));
        }
    }
    return StyledText(runs);
}

QString SignatureDocument::markdown() const { return QString::fromStdString(styled().markdown()); }

void SignatureDocument::insert(QTextCursor& cursor, const StyledText& text) {
    for (const auto& run : text.runs) {
        const QString piece = QString::fromStdString(run.text);
        // Splitting a lone "\n" gives two empty strings, hence one new block and no text. "a\nb"
        // gives "a", a new block, then "b".
        const QStringList lines = piece.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock();
            if (!lines[i].isEmpty()) cursor.insertText(lines[i], format(run.bold, run.link));
        }
    }
}

void SignatureDocument::setMarkdown(const QString& markdown) {
    // A value that comes straight back from a binding stops here; going on would clear the
    // document, and the caret and undo steps with it. The document is compared as well as
    // written_, since the two can differ.
    if (markdown == written_ && markdown == this->markdown()) return;
    applying_ = true;
    {
        const OffTheUndoStack quiet(document_);
        document_->clear();
        QTextCursor cursor(document_);
        insert(cursor, StyledText::fromMarkdown(markdown.toStdString()));
        fixLines(0, document_->characterCount(), false);
    }
    applying_ = false;
    // Must come after applying_ is lowered and the document is complete, as it reads the whole
    // text and its listeners may call back in.
    written();
}

void SignatureDocument::setLineHeight(qreal height) {
    if (height <= 0 || height == lineHeight_) return;
    lineHeight_ = height;
    // The earlier value is put back rather than false, so a call made during another change does
    // not let typed() in too soon.
    const bool was = applying_;
    applying_ = true;
    {
        const OffTheUndoStack quiet(document_);
        fixLines(0, document_->characterCount(), false);
    }
    applying_ = was;
    emit lineHeightChanged();
}

void SignatureDocument::setLinkColour(const QColor& colour) {
    if (colour == linkColour_) return;
    linkColour_ = colour;
    // Every run takes its format again: links the new colour, other words none of their own.
    const bool was = applying_;
    applying_ = true;
    // Only the runs whose colour is not the one wanted change (none, where there is no link).
    std::vector<std::pair<int, int>> runs;
    // The runs are gathered first and changed afterwards, because a format change can split or
    // merge the fragments being walked. The positions stay good, as no text is added or removed.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat now = fragment.charFormat();
            const QTextCharFormat wanted = format(isBold(now), linkOf(now));
            // foreground() gives a default brush when none is set, so the property itself is
            // compared too.
            if (now.hasProperty(QTextFormat::ForegroundBrush) != wanted.hasProperty(QTextFormat::ForegroundBrush) ||
                now.foreground() != wanted.foreground())
                runs.emplace_back(fragment.position(), fragment.length());
        }
    // With nothing to recolour the guard is never made, and the writer's undo steps survive.
    if (!runs.empty()) {
        const OffTheUndoStack quiet(document_);
        for (const auto& [position, length] : runs) {
            QTextCursor cursor(document_);
            cursor.setPosition(position);
            cursor.setPosition(position + length, QTextCursor::KeepAnchor);
            const QTextCharFormat now = charAt(position);
            cursor.setCharFormat(format(isBold(now), linkOf(now)));
        }
    }
    applying_ = was;
    emit linkColourChanged();
}

// Gives the blocks from the one holding from to the one holding to, both included, the fixed
// height and no margins. Blocks already right are left alone. With joinEdit the change joins the
// edit just made, so one undo takes back both; callers with undo off pass false.
void SignatureDocument::fixLines(int from, int to, bool joinEdit) {
    QTextBlock block = document_->findBlock(std::max(0, from));
    const QTextBlock last = document_->findBlock(std::max(0, std::min(to, document_->characterCount() - 1)));
    bool joined = false;
    QTextCursor cursor(document_);
    for (; block.isValid(); block = block.next()) {
        const QTextBlockFormat now = block.blockFormat();
        if (now.lineHeightType() != QTextBlockFormat::FixedHeight || now.lineHeight() != lineHeight_ ||
            now.topMargin() != 0 || now.bottomMargin() != 0) {
            // Joined at the first block that needs it and ended once after the loop. If no block
            // needs fixing, no edit is opened.
            if (joinEdit && !joined) {
                cursor.joinPreviousEditBlock();
                joined = true;
            }
            QTextBlockFormat fixed;
            fixed.setLineHeight(lineHeight_, QTextBlockFormat::FixedHeight);
            fixed.setTopMargin(0);
            fixed.setBottomMargin(0);
            // A second cursor can do the work because edit blocks belong to the document, not to
            // the cursor that opened them.
            QTextCursor at(block);
            at.mergeBlockFormat(fixed);
        }
        if (block == last) break;
    }
    if (joined) cursor.endEditBlock();
}

void SignatureDocument::written() {
    const bool hasStyle = styled().trimmed().isStyled();
    if (hasStyle != styled_) {
        styled_ = hasStyle;
        emit styledChanged();
    }
    const QString now = markdown();
    if (now == written_) return;
    // Stored before the signal, so a listener that hands the same markdown back to setMarkdown()
    // meets the early return.
    written_ = now;
    emit markdownChanged();
}

void SignatureDocument::attach(QObject* quickTextDocument) {
    auto* quick = qobject_cast<QQuickTextDocument*>(quickTextDocument);
    if (!quick || !quick->textDocument()) return;
    // Read before document_ changes, since markdown() reads whichever document is current.
    const QString keep = markdown();
    document_ = quick->textDocument();
    connect(document_, &QTextDocument::contentsChange, this, &SignatureDocument::typed);
    applying_ = true;
    {
        const OffTheUndoStack quiet(document_);
        fixLines(0, document_->characterCount(), false);
    }
    applying_ = false;
    if (!keep.isEmpty()) {
        // An empty written_ gets setMarkdown() past its early return and makes written() announce
        // the text again.
        written_.clear();
        setMarkdown(keep);
    }
}

void SignatureDocument::typed(int from, int, int added) {
    // The formatting below raises contentsChange itself; without this test the method would call
    // itself again.
    if (applying_) return;
    if (added > 0) {
        // What was typed takes the typing font; it is linked only inside a link.
        const int end = std::min(from + added, document_->characterCount() - 1);
        const QString before = from > 0 ? linkAddress(from - 1) : QString();
        const QString after = linkAddress(end);
        std::optional<std::string> link;
        // Both neighbours must carry the same address. With a link on characters 0 to 5, a letter
        // typed at 3 has linked neighbours at 2 and 4 and joins it; one typed at 6 has no link
        // after it and stays plain.
        if (!before.isEmpty() && before == after) link = before.toStdString();
        applying_ = true;
        QTextCursor cursor(document_);
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format(typingBold_, link));
        fixLines(from, end, true);
        applying_ = false;
    }
    // Reached for a pure deletion as well, which needs no formatting but may change the markdown.
    written();
}

void SignatureDocument::follow(int start, int end) {
    // A bare caret takes the weight of the character before it, or normal at the start of the
    // text. A selection leaves the typing font as it was.
    if (start == end) typingBold_ = start > 0 && boldAt(start - 1);
    const bool bold = selectionIsBold(start, end);
    const QVariantMap range = linkRange(start, end);
    const bool inLink = !linkAddress(range.value("start").toInt()).isEmpty();
    if (bold == bold_ && inLink == inLink_) return;
    bold_ = bold;
    inLink_ = inLink;
    emit stateChanged();
}

// Returns where the caret belongs afterwards; with no clipboard data that is end, and the text is
// untouched.
int SignatureDocument::pasteClipboard(int start, int end) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return end;
    const int caret = paste(start, end, data->hasHtml() ? data->html() : QString(), data->text());
    written();
    return caret;
}

QString SignatureDocument::address(const QString& typed) const {
    return QString::fromStdString(StyledText::address(typed.toStdString()).value_or(""));
}

QString SignatureDocument::shown(const QString& address) const {
    return QString::fromStdString(StyledText::shown(address.toStdString()));
}

QString SignatureDocument::textIn(int start, int end) const {
    QTextCursor cursor(document_);
    cursor.setPosition(std::clamp(start, 0, document_->characterCount() - 1));
    cursor.setPosition(std::clamp(end, 0, document_->characterCount() - 1), QTextCursor::KeepAnchor);
    // Qt separates the paragraphs of a selection with U+2029, which callers get as a newline.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QTextCharFormat SignatureDocument::charAt(int index) const {
    QTextCursor cursor(document_);
    // A cursor reports the format of the character before it, so the format of character 0 is read
    // from position 1. The caller keeps index inside the text.
    cursor.setPosition(index + 1);
    return cursor.charFormat();
}

bool SignatureDocument::boldAt(int index) const { return isBold(charAt(index)); }

bool SignatureDocument::selectionIsBold(int start, int end) const {
    const int length = document_->characterCount() - 1;
    if (start < end && end <= length) {
        // One character that is not bold makes the answer false. Paragraph separators are passed
        // over, because charAt() on one reads from the start of the next block.
        for (int i = start; i < end; ++i)
            if (document_->characterAt(i) != QChar::ParagraphSeparator && !boldAt(i)) return false;
        return true;
    }
    return typingBold_;
}

// A partly bold selection becomes bold throughout, and a second call makes it normal. Without a
// selection only the typing font flips and the document stays as it is.
void SignatureDocument::toggleBold(int start, int end) {
    const bool wasBold = selectionIsBold(start, end);
    if (start < end && end <= document_->characterCount() - 1) {
        QTextCursor cursor(document_);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFontWeight(wasBold ? QFont::Normal : QFont::DemiBold);
        applying_ = true;
        // Merged rather than set, so links, underline and colour in the selection are kept.
        cursor.mergeCharFormat(f);
        applying_ = false;
        written();
    } else {
        typingBold_ = !wasBold;
    }
    bold_ = !wasBold;
    emit stateChanged();
}

QString SignatureDocument::linkAddress(int index) const {
    // The last position holds the document's closing separator and has no link. Out-of-range
    // indexes give "", so callers may ask about the neighbours of either end of the text.
    if (index < 0 || index >= document_->characterCount() - 1) return {};
    return QString::fromStdString(linkOf(charAt(index)).value_or(""));
}

// A selection is returned as it is. A caret takes the whole link it touches, the character after
// it tried before the one in front. With a link on characters 4 to 8, a caret at 9 finds nothing
// at 9, then grows from 8 to the range 4 to 9.
QVariantMap SignatureDocument::linkRange(int start, int end) const {
    if (start < end) return {{"start", start}, {"end", end}};
    const int length = document_->characterCount() - 1;
    auto around = [&](int index) -> std::optional<QVariantMap> {
        const QString link = linkAddress(index);
        if (link.isEmpty()) return std::nullopt;
        // Grows only over the same address, so two different links side by side stay apart.
        int from = index, to = index + 1;
        while (from > 0 && linkAddress(from - 1) == link) --from;
        while (to < length && linkAddress(to) == link) ++to;
        return QVariantMap{{"start", from}, {"end", to}};
    };
    if (length > 0) {
        if (auto at = around(start)) return *at;
        if (start > 0)
            if (auto before = around(start - 1)) return *before;
    }
    return {{"start", start}, {"end", start}};
}

// Puts words in place of the range and links them, and returns the caret position after them. A
// range outside the text or empty words give -1 with nothing changed. An empty or refused address
// takes the link away and keeps the words.
int SignatureDocument::setLink(int start, int end, const QString& words, const QString& address) {
    const int length = document_->characterCount() - 1;
    if (start < 0 || end < start || end > length || words.isEmpty()) return -1;
    const bool bold = start < end ? boldAt(start) : typingBold_;
    std::optional<std::string> link;
    if (!address.isEmpty() && allowedAddress(address)) link = address.toStdString();
    QTextCursor cursor(document_);
    applying_ = true;
    // Everything up to endEditBlock() is one undo step, even when the characters are changed one
    // by one.
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QString current = cursor.selectedText();
    if (current != words) {
        // New words take the weight of the first character replaced, or the typing font when
        // nothing was selected.
        cursor.insertText(words, format(bold, link));
    } else {
        // The same words: only the link changes; their bold stays.
        for (int i = start; i < end; ++i) {
            QTextCursor one(document_);
            one.setPosition(i);
            one.setPosition(i + 1, QTextCursor::KeepAnchor);
            one.setCharFormat(format(boldAt(i), link));
        }
    }
    cursor.endEditBlock();
    applying_ = false;
    written();
    emit stateChanged();
    return start + int(words.size());
}

int SignatureDocument::paste(int start, int end, const QString& html, const QString& plain) {
    const int length = document_->characterCount() - 1;
    // start is clamped first because it is the lower bound for end; a reversed range becomes an
    // empty one at start.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    // Plain text comes in plain, whatever the typing font; so does HTML too large or too deep to read.
    std::optional<StyledText> text;
    if (!html.isEmpty()) text = fromHtml(html);
    if (!text) text = StyledText({StyledText::Run(plain.toStdString(), false)});
    QTextCursor cursor(document_);
    // Without this typed() would give the pasted words the typing font and lose their own bold and
    // links.
    applying_ = true;
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    insert(cursor, *text);
    cursor.endEditBlock();
    // Comes after endEditBlock(), since it joins the edit just closed; one undo then removes the
    // paste and its line heights together.
    fixLines(start, cursor.position(), true);
    applying_ = false;
    written();
    return cursor.position();
}

}  // namespace moxel
