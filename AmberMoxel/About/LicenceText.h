#pragma once
// The layout of the notices and licence texts the program ships: a small, forgiving subset of
// Markdown turned into display blocks (headings, paragraphs of display lines, list items with a
// level, verbatim passages; code spans read as their words, without backticks). Everything else
// reads as ordinary text, so it never fails. Pure
// functions; any thread.
#include <QString>
#include <QStringList>
#include <vector>

namespace moxel {

namespace LicenceText {

struct Block {
    enum class Kind { heading, paragraph, item, verbatim };
    Kind kind = Kind::paragraph;
    QString text;       // heading, item and verbatim
    QStringList lines;  // paragraph: its display lines, never empty
    int level = 0;      // item: 0 for the outermost list

    static Block heading(QString text) { return {Kind::heading, std::move(text), {}, 0}; }
    static Block paragraph(QStringList lines) { return {Kind::paragraph, {}, std::move(lines), 0}; }
    static Block item(QString text, int level) { return {Kind::item, std::move(text), {}, level}; }
    static Block verbatim(QString text) { return {Kind::verbatim, std::move(text), {}, 0}; }
    bool operator==(const Block&) const = default;
};

// The blocks of a whole text, in source order.
std::vector<Block> blocks(const QString& text);
// Whether the last word of a trimmed line is a web address.
bool endsInAddress(const QString& line);

}  // namespace LicenceText

}  // namespace moxel
