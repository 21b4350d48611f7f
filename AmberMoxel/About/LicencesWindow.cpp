/*
 * Finds, reads and lays out the legal texts among the resources, and shows them in a QML window
 * with a choice of document. A fixed table ties each document to its name, title and file;
 * blocks() turns the file into display blocks or reports that it can't be read. The window object
 * holds only the current document: open() and choose() both go through setDocument(), whose signal
 * tells the QML to read the title, summary and blocks again. Texts aren't cached, so each read
 * goes to the file.
 */
#include "About/LicencesWindow.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickTextDocument>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include "About/AboutInfo.h"
#include "Kit/WindowPlacement.h"

namespace moxel {

namespace LicenceDocuments {

// The entries must stand in the order of the enum's values, because facts() uses the value as an
// index. A new document needs its entry at the matching place.
const std::vector<LicenceDocumentFacts>& all() {
    static const std::vector<LicenceDocumentFacts> documents{
        {LicenceDocument::notices, "notices", "Acknowledgements", "doc.text", "THIRD-PARTY-NOTICES.md",
         "The software, fonts, models and data Amber Moxel is built on, each with its licence"},
        {LicenceDocument::gemmaTerms, "gemmaTerms", "Gemma Terms of Use", "text.book.closed", "Licenses/Gemma-Terms-of-Use.txt",
         "Quenta and Tork are built on Google\u2019s Gemma, and come under these terms"},
        {LicenceDocument::gemmaPolicy, "gemmaPolicy", "Gemma Prohibited Use Policy", "hand.raised",
         "Licenses/Gemma-Prohibited-Use-Policy.txt",
         "Part of the Gemma Terms of Use: what Quenta and Tork must not be used for"},
        {LicenceDocument::apache, "apache", "Apache License 2.0", "doc.plaintext", "Licenses/Apache-License-2.0.txt",
         "Quenta Pro, Derure and Quenta Pro\u2019s drafter come under this licence, and so does some of the "
         "software the app is built on"},
    };
    return documents;
}

const LicenceDocumentFacts& facts(LicenceDocument document) { return all()[size_t(document)]; }

// Goes from the name used in QML back to the document; the match is exact and case-sensitive, and
// an unknown name gives none.
std::optional<LicenceDocument> named(const QString& raw) {
    for (const auto& facts : all())
        if (raw == QLatin1String(facts.raw)) return facts.document;
    return std::nullopt;
}

namespace {

// Treats the second argument as a set of characters, not as a prefix: "# " takes any mix of hashes
// and spaces off both ends and leaves those inside alone.
QString withoutEnds(QString text, const QString& characters) {
    qsizetype start = 0, end = text.size();
    while (start < end && characters.contains(text[start])) ++start;
    while (end > start && characters.contains(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace

std::optional<std::vector<LicenceText::Block>> blocks(LicenceDocument document,
                                                      const std::optional<std::filesystem::path>& resources) {
    if (!resources) return std::nullopt;
    const auto& about = facts(document);
    QFile file(QString::fromStdString((*resources / about.resourcePath).string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, even after a failure, so the error is checked separately
    // to keep a cut-off licence from passing as whole.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // One invalid UTF-8 sequence makes the whole document count as unreadable, rather than showing
    // a legal text with replacement characters.
    if (decode.hasError()) return std::nullopt;

    // A file that opens with its own title does not show it twice.
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString first = lineEnd < 0 ? text : text.left(lineEnd);
    // "# Acknowledgements" loses its mark and equals the title. Only that line's characters are
    // removed; the line break after it stays and reads as an empty line.
    if (withoutEnds(first, QStringLiteral("# ")) == QLatin1String(about.title) ||
        first == QLatin1String("# Third-party components"))
        text.remove(0, first.size());

    // This one document skips the Markdown layout and keeps its own line breaks and indents, apart
    // from its opening passage.
    if (document != LicenceDocument::apache) return LicenceText::blocks(text);
    const QString breaks = QStringLiteral("\n\v\f\r\u0085\u2028\u2029");
    // "H\n\nA\n\nB" gives the parts H, A and B: H becomes a paragraph, and the rest is joined
    // again as "A\n\nB". Split and join use the same separator and empty parts are kept, so longer
    // runs of empty lines survive.
    QStringList parts = withoutEnds(text, breaks).split(QStringLiteral("\n\n"));
    // With no empty line there is no opening passage to set apart, so everything is shown
    // verbatim.
    if (parts.size() < 2) return std::vector<LicenceText::Block>{LicenceText::Block::verbatim(text)};
    const QString head = parts.takeFirst();
    return std::vector<LicenceText::Block>{LicenceText::Block::paragraph({head}),
                                           LicenceText::Block::verbatim(parts.join(QStringLiteral("\n\n")))};
}

}  // namespace LicenceDocuments

LicencesWindow::LicencesWindow(std::optional<std::filesystem::path> resources, QObject* parent)
    : QObject(parent), resources_(std::move(resources)) {}

// Ends the QML while the object it knows as "licences" is still whole.
LicencesWindow::~LicencesWindow() { engine_.reset(); }

void LicencesWindow::setDocument(LicenceDocument document) {
    // Choosing the current document again sends no signal, so the page isn't read and laid out
    // anew.
    if (document == document_) return;
    document_ = document;
    emit documentChanged();
}

void LicencesWindow::open(LicenceDocument document) {
    // Set before the engine is made, so a new window loads with the right document at once; a
    // window that exists already follows the signal.
    setDocument(document);
    if (!engine_) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->rootContext()->setContextProperty("licences", this);
        engine_->load(QUrl(QStringLiteral("qrc:/ambermoxel/About/qml/LicencesWindow.qml")));
        const auto roots = engine_->rootObjects();
        window_ = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
        placeCentred(window_, QSize(860, 620));
    }
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->requestActivate();
}

QString LicencesWindow::documentName() const { return QLatin1String(LicenceDocuments::facts(document_).raw); }

QVariantList LicencesWindow::documents() {
    QVariantList list;
    for (const auto& facts : LicenceDocuments::all())
        list << QVariantMap{{"id", QLatin1String(facts.raw)}, {"title", QString::fromUtf8(facts.title)},
                            {"symbol", QLatin1String(facts.symbol)}};
    return list;
}

QString LicencesWindow::title() const { return QString::fromUtf8(LicenceDocuments::facts(document_).title); }

QString LicencesWindow::summary() const { return QString::fromUtf8(LicenceDocuments::facts(document_).summary); }

QVariantList LicencesWindow::blockList() const {
    QVariantList list;
    auto read = LicenceDocuments::blocks(document_, resources_);
    // An unreadable file gives an empty list, as an empty one would; missing() tells the two
    // apart.
    if (!read) return list;
    for (const auto& block : *read) {
        // Indexed by Block::Kind, so the names must keep the order of that enum: heading,
        // paragraph, item, verbatim.
        static const char* kinds[] = {"heading", "paragraph", "item", "verbatim"};
        list << QVariantMap{{"kind", QLatin1String(kinds[int(block.kind)])},
                            {"text", block.text},
                            {"lines", block.lines},
                            {"level", block.level}};
    }
    return list;
}

bool LicencesWindow::missing() const { return !LicenceDocuments::blocks(document_, resources_).has_value(); }

QString LicencesWindow::termsAddress() const { return AboutLinks::terms().toString(); }

void LicencesWindow::spaceLines(QObject* quickTextDocument, double spacing) const {
    auto* quick = qobject_cast<QQuickTextDocument*>(quickTextDocument);
    // An object of another type, or null, fails the cast and nothing happens.
    if (!quick || !quick->textDocument()) return;
    // Only blocks not spaced yet change, as a change of the document is a change of its text.
    for (QTextBlock block = quick->textDocument()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat now = block.blockFormat();
        // This check also lets a repeated call end quietly: when a change of the text leads to
        // another call, blocks already at this spacing are passed over and cause no further
        // change.
        if (now.lineHeightType() == QTextBlockFormat::LineDistanceHeight && now.lineHeight() == spacing) continue;
        QTextBlockFormat spaced;
        spaced.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
        // Merging sets only the line height and leaves the block's other format properties, such
        // as margins and alignment, as they were.
        QTextCursor(block).mergeBlockFormat(spaced);
    }
}

void LicencesWindow::choose(const QString& raw) {
    // An unknown name leaves the current document in place.
    if (auto document = LicenceDocuments::named(raw)) setDocument(*document);
}

}  // namespace moxel
