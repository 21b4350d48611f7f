#include "ExtensionPage/ExtensionOptions.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "ExtensionStore/ExtensionStore.h"
#include "Platform/JSONText.h"

namespace moxel {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : lower(text)) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!piece.empty()) out.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::string normalised(const std::string& token) {
    if (token == "/" || token == "//") return ExtensionPackage::doubleSlash;
    return token.rfind('/', 0) == 0 ? token.substr(1) : token;
}

std::string slashed(const std::string& name) { return name == ExtensionPackage::doubleSlash ? "//" : "/" + name; }

// Help is read for its inline forms only (emphasis, code spans, links): a line the author began
// with "- ", "# ", "> ", "1. ", a fence, a rule or an indent stays a line of text as written.
// Leading spaces become no-break spaces (so an indent is kept, not read as code), and the mark
// that would open a block is escaped.
QString inlineOnly(const QString& line) {
    qsizetype lead = 0;
    while (lead < line.size() && (line[lead] == u' ' || line[lead] == u'\t')) ++lead;
    QString out(lead, QChar::Nbsp);
    const QString rest = line.mid(lead);
    static const QRegularExpression opensBlock(QStringLiteral(
        "^(?:#{1,6}(?:[ \\t]|$)"                 // a heading
        "|>"                                     // a quotation
        "|[-+*](?:[ \\t]|$)"                     // a list item
        "|[0-9]{1,9}[.)](?:[ \\t]|$)"            // a numbered item
        "|([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$"      // a rule
        "|=+[ \\t]*$"                            // an underline that makes a heading
        "|```|~~~"                               // a fence
        "|\\[[^\\]]*\\]:)"));                   // a link definition
    if (opensBlock.match(rest).hasMatch()) {
        // A numbered item's mark is its dot or bracket; every other mark is its first character.
        qsizetype at = 0;
        while (at < rest.size() && rest[at].isDigit()) ++at;
        if (at == rest.size() || (rest[at] != u'.' && rest[at] != u')')) at = 0;
        out += rest.left(at) + u'\\' + rest.mid(at);
    } else {
        out += rest;
    }
    return out;
}

}  // namespace

void ExtensionOptions::link(QTextDocument& document, const QString& help) {
    // A line break the author wrote stays a line break: Markdown would join the lines, so each
    // single break is made a hard one (two spaces before it). A blank line still parts paragraphs.
    QString written;
    written.reserve(help.size() + 8);
    const QStringList lines = help.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            if (!lines[i - 1].isEmpty() && !lines[i].isEmpty()) written += QStringLiteral("  ");
            written += u'\n';
        }
        written += inlineOnly(lines[i]);
    }
    // Markdown without its raw HTML; what it cannot read stays plain text.
    document.setMarkdown(written, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownNoHTML));
    if (document.isEmpty() && !help.isEmpty()) document.setPlainText(help);
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor()) continue;
            // Exactly "https:": an upper-case scheme or none is no secure link.
            if (format.anchorHref().startsWith(QLatin1String("https:"))) continue;
            format.setAnchor(false);
            format.setAnchorHref(QString());
            format.setFontUnderline(false);
            format.clearForeground();
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

std::vector<std::string> ExtensionOptions::links(const QTextDocument& document) {
    std::vector<std::string> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) continue;
            const std::string href = format.anchorHref().toStdString();
            // A link split over several runs (a bold word inside it) counts once.
            if (out.empty() || out.back() != href || it == block.begin()) out.push_back(href);
        }
    return out;
}

QString ExtensionOptions::linked(const QString& help) {
    QTextDocument document;
    link(document, help);
    // The links take the view's colour (its style sheet), not the reader's fixed blue.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || !format.hasProperty(QTextFormat::ForegroundBrush)) continue;
            format.clearForeground();
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    return document.toHtml();
}

std::vector<std::string> ExtensionOptions::nameNotes(const ExtensionStore& store, const ExtensionPackage& package,
                                                     const std::string& entered, const std::string& fallback) {
    std::vector<std::string> notes;
    const auto usableList = ExtensionPackage::slashNames(entered);
    const auto usable = [&](const std::string& name) {
        return std::find(usableList.begin(), usableList.end(), name) != usableList.end();
    };
    for (const auto& token : tokens(entered)) {
        if (usableList.empty() || !usable(normalised(token))) {
            notes.push_back("\u201C" + token + "\u201D can\u2019t be used. Names are letters, digits and hyphens, or =, up to 40.");
            break;
        }
    }
    if (usableList.empty()) notes.push_back("Using the default, " + slashed(fallback) + ", until there is a name.");
    for (const auto& conflict : store.slashConflicts(package))
        notes.push_back(slashed(conflict.name) + " is also used by " + conflict.other +
                        ". Only one of them runs, so give one of them another name.");
    return notes;
}

std::string ExtensionOptions::signature(const std::map<std::string, SettingValue>& values, long long generation) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values) object[key] = value.toJSON();
    // nlohmann's objects keep their keys sorted; dump is compact; invalid UTF-8 is replaced.
    return JSONText::print(object, -1, JSONText::BadUTF8::replace) + "#" + std::to_string(generation);
}

}  // namespace moxel
