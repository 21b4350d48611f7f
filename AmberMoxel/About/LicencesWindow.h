#pragma once
// The legal notices viewer: a window titled "Licences" with the four documents the program
// ships (the acknowledgements, the Gemma Terms of Use, the Gemma Prohibited Use Policy and the
// Apache License 2.0) in a sidebar, and the chosen one laid out beside it. The document is read
// from the resources folder each time it is shown. Made on the first open and kept (closing
// hides it). Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "About/LicenceText.h"

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

enum class LicenceDocument { notices, gemmaTerms, gemmaPolicy, apache };

struct LicenceDocumentFacts {
    LicenceDocument document;
    const char* raw;
    const char* title;
    const char* symbol;
    const char* resourcePath;
    const char* summary;
};

namespace LicenceDocuments {
// The four documents in sidebar order.
const std::vector<LicenceDocumentFacts>& all();
const LicenceDocumentFacts& facts(LicenceDocument document);
std::optional<LicenceDocument> named(const QString& raw);
// The document's blocks, or none when there is no resources folder or its file is missing,
// unreadable or not UTF-8.
std::optional<std::vector<LicenceText::Block>> blocks(LicenceDocument document,
                                                      const std::optional<std::filesystem::path>& resources);
}  // namespace LicenceDocuments

class LicencesWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString document READ documentName NOTIFY documentChanged)
    Q_PROPERTY(QVariantList documents READ documents CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY documentChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY documentChanged)
    Q_PROPERTY(QVariantList blocks READ blockList NOTIFY documentChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY documentChanged)
    Q_PROPERTY(QString termsAddress READ termsAddress CONSTANT)

public:
    explicit LicencesWindow(std::optional<std::filesystem::path> resources, QObject* parent = nullptr);
    ~LicencesWindow() override;

    // Shows the window (made on first use) at `document`, in front.
    void open(LicenceDocument document);
    LicenceDocument document() const { return document_; }
    void setDocument(LicenceDocument document);
    QWindow* window() const { return window_; }

    QString documentName() const;
    static QVariantList documents();
    QString title() const;
    QString summary() const;
    // [{kind: "heading"|"paragraph"|"item"|"verbatim", text, lines, level}], read afresh.
    QVariantList blockList() const;
    bool missing() const;
    QString termsAddress() const;

    // A sidebar row: that document (nothing when it is already shown).
    Q_INVOKABLE void choose(const QString& raw);
    // Body text keeps `spacing` points between its wrapped lines: set on a QML TextEdit's
    // document (its textDocument) each time its text is set.
    Q_INVOKABLE void spaceLines(QObject* quickTextDocument, double spacing) const;

signals:
    void documentChanged();

private:
    std::optional<std::filesystem::path> resources_;
    LicenceDocument document_ = LicenceDocument::notices;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
};

}  // namespace moxel
