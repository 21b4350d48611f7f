#pragma once
// The badges of the template editor inside a QTextDocument: each badge is one object
// character (U+FFFC) whose character format names this handler and carries what the badge
// shows; the handler measures and paints the copper pill. Qt Quick's text renderer paints
// registered text objects inline, so a TextEdit over the document draws them in the text.
#include <QImage>
#include <QObject>
#include <QTextCharFormat>
#include <QTextObjectInterface>
#include <optional>

#include "TemplateEditing/BadgeChip.h"

class QPainter;
class QTextDocument;

namespace moxel {

class BadgeTextObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int objectType = QTextFormat::UserObject + 31;
    enum Property {
        words = QTextFormat::UserProperty + 310,
        symbol,
        style,
        aside,
        left,
        right,
        dark,
        spoken,
    };

    explicit BadgeTextObject(QObject* parent = nullptr) : QObject(parent) {}

    // Registers the handler with the document's layout (once per document).
    static void install(QTextDocument* document);
    // The character format of one badge.
    static QTextCharFormat format(const BadgeChip& chip, BadgeChip::Margins margins, bool dark, const QString& spoken);
    // 22 points high; the pill's width plus the margins.
    static QSizeF size(const QTextFormat& format);
    // A selected badge is a pill filled with the accent, its words in the colour drawn on it.
    static void paint(QPainter* painter, const QRectF& rect, const QTextFormat& format, bool selected = false);
    // The text selected in the editor over `document`: badges inside it draw selected; an empty
    // selection (the bare caret) selects none.
    static void setSelection(QTextDocument* document, int start, int end);
    static bool selectedAt(const QTextDocument* document, int position);
    // The picture of a symbol of the shipped set as badges draw it, in the symbol's shape (to be
    // tinted), `points` square at `weight` (QFont's scale) for a device of pixel ratio `scale`;
    // made once per name, size, weight and ratio and kept for the process (any thread). Nothing
    // for a name the set lacks.
    static std::optional<QImage> symbolImage(const QString& name, double points, int weight, double scale = 1);
    // How many such pictures have been made so far.
    static int symbolImagesMade();

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

}  // namespace moxel
