#pragma once
// The signature's text with its two styles, bold and links, over a QTextDocument: bold is the
// semibold weight, a link the anchor of a character. Toggles bold, finds, sets and removes links,
// pastes HTML keeping only bold and links (a link only to an http, https or mailto address; any
// other becomes plain words; HTML too large or too deep to read safely, see PastedHtml, pastes as
// the plain text beside it), and reads and writes the stored Markdown through StyledText.
// Positions are the document's (UTF-16 units of its plain text). Main thread.
#include <QColor>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QVariantMap>
#include <optional>

#include "Templates/StyledText.h"

namespace moxel {

class SignatureDocument final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool typingBold READ typingBold NOTIFY stateChanged)
    // The toolbar's state: the selection (or the typing font) is bold; the caret touches a link.
    Q_PROPERTY(bool bold READ bold NOTIFY stateChanged)
    Q_PROPERTY(bool inLink READ inLink NOTIFY stateChanged)
    // The stored form; setting another value reloads the text, the writer's edits write it.
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    // Every line of the text is this tall, whatever a paste or a new paragraph brought.
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    // The text colour of linked words (the view gives the look's copper text); other words carry
    // none of their own, so they draw in the editor's ink.
    Q_PROPERTY(QColor linkColour READ linkColour WRITE setLinkColour NOTIFY linkColourChanged)
    // The text has a bold word or a link, as the stored signature that is pasted styled does.
    Q_PROPERTY(bool styled READ isStyled NOTIFY styledChanged)

public:
    // Works on `document` (one of its own when null; a QML TextEdit's when given).
    explicit SignatureDocument(QTextDocument* document = nullptr, QObject* parent = nullptr);

    QTextDocument* document() const { return document_; }
    void setDocument(QTextDocument* document);

    // A link may go only to these schemes: http, https, mailto.
    static bool allowedAddress(const QString& address);
    // The styled text of an HTML fragment: bold and allowed links kept, everything else plain;
    // nothing when the fragment is too large or nests too deep to read (PastedHtml).
    static std::optional<StyledText> fromHtml(const QString& html);

    StyledText styled() const;
    QString markdown() const;
    void setMarkdown(const QString& markdown);
    bool bold() const { return bold_; }
    bool inLink() const { return inLink_; }
    qreal lineHeight() const { return lineHeight_; }
    void setLineHeight(qreal height);
    QColor linkColour() const { return linkColour_; }
    void setLinkColour(const QColor& colour);
    bool isStyled() const { return styled_; }

    // A QML TextEdit's document: typed text takes the typing font, and no link after a link.
    Q_INVOKABLE void attach(QObject* quickTextDocument);
    // The caret or the selection moved.
    Q_INVOKABLE void follow(int start, int end);
    // Pastes what the clipboard holds (HTML when it has some); answers the caret after it.
    Q_INVOKABLE int pasteClipboard(int start, int end);
    // The address made of what was typed ("" when it is none), and as it is shown.
    Q_INVOKABLE QString address(const QString& typed) const;
    Q_INVOKABLE QString shown(const QString& address) const;
    Q_INVOKABLE QString textIn(int start, int end) const;

    // The selection is all bold; with an empty selection, the typing font is.
    Q_INVOKABLE bool selectionIsBold(int start, int end) const;
    // Bold over the selection, or plain when it is all bold; the typing font when it is empty.
    Q_INVOKABLE void toggleBold(int start, int end);
    bool typingBold() const { return typingBold_; }

    // The range the link form works on: a selection, else the link at or just before the caret,
    // else the caret: {start, end}.
    Q_INVOKABLE QVariantMap linkRange(int start, int end) const;
    // The link address at a character, "" for none or outside the text.
    Q_INVOKABLE QString linkAddress(int index) const;
    // Puts `words` over the range as a link to `address`, or without a link when the address is
    // empty or not allowed; answers the caret after the words, or -1 when nothing changed.
    Q_INVOKABLE int setLink(int start, int end, const QString& words, const QString& address);
    // Pastes HTML (or plain text when `html` is empty or cannot be read) over the selection;
    // answers the caret after it.
    Q_INVOKABLE int paste(int start, int end, const QString& html, const QString& plain);

signals:
    void stateChanged();
    void markdownChanged();
    void lineHeightChanged();
    void linkColourChanged();
    void styledChanged();

private:
    QTextCharFormat format(bool bold, const std::optional<std::string>& link) const;
    bool boldAt(int index) const;
    QTextCharFormat charAt(int index) const;
    void insert(QTextCursor& cursor, const StyledText& text);

    void typed(int from, int removed, int added);
    void written();
    // Gives the blocks from `from` to `to` the fixed line height, as part of the last edit.
    void fixLines(int from, int to, bool joinEdit);

    QTextDocument* document_ = nullptr;
    bool typingBold_ = false;
    bool bold_ = false;
    bool inLink_ = false;
    bool applying_ = false;
    qreal lineHeight_ = 20;
    QColor linkColour_;
    bool styled_ = false;
    QString written_;
};

}  // namespace moxel
