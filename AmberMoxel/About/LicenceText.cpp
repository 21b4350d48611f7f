#include "About/LicenceText.h"

#include <optional>

namespace moxel::LicenceText {

namespace {

// Horizontal whitespace: the tab and the space separators; line breaks are not in it.
bool blank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmed(const QString& line) {
    qsizetype start = 0, end = line.size();
    while (start < end && blank(line[start])) ++start;
    while (end > start && blank(line[end - 1])) --end;
    return line.mid(start, end - start);
}

int leadingSpaces(const QString& line) {
    int count = 0;
    while (count < line.size() && line[count] == u' ') ++count;
    return count;
}

const QString fence = QStringLiteral("```");

qsizetype runAt(const QString& text, qsizetype at) {
    qsizetype n = 0;
    while (at + n < text.size() && text[at + n] == u'`') ++n;
    return n;
}

// Code spans read as their words: a run of backticks and the next run of the same length are
// taken off (and one space inside each, when both sides have one); a run without its match stays,
// and so do the backticks of plain-text licences' `quotations'.
QString spans(const QString& text) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'`') {
            out += text[i++];
            continue;
        }
        const qsizetype open = runAt(text, i);
        // A span hugs its words on both sides, or has a space inside on both: a backtick that
        // opens a quotation closed by an apostrophe (`this') starts none.
        const bool spaced = i + open < text.size() && text[i + open] == u' ';
        qsizetype close = -1;
        for (qsizetype j = i + open; j < text.size();) {
            const qsizetype run = runAt(text, j);
            if (run == open && j > i + open && (text[j - 1] == u' ') == spaced) {
                close = j;
                break;
            }
            j += run > 0 ? run : 1;
        }
        if (close < 0) {
            out += text.mid(i, open);
            i += open;
            continue;
        }
        QString inside = text.mid(i + open, close - i - open);
        if (inside.size() >= 2 && inside.startsWith(u' ') && inside.endsWith(u' ') && !trimmed(inside).isEmpty())
            inside = inside.mid(1, inside.size() - 2);
        out += inside;
        i = close + open;
    }
    return out;
}

}  // namespace

bool endsInAddress(const QString& line) {
    const QStringList pieces = line.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return false;
    QString word = pieces.last();
    const QString edge = QStringLiteral("().,;:");
    qsizetype start = 0, end = word.size();
    while (start < end && edge.contains(word[start])) ++start;
    while (end > start && edge.contains(word[end - 1])) --end;
    word = word.mid(start, end - start);
    if (word.contains(QStringLiteral("://"))) return true;
    return word.contains(u'.') && word.contains(u'/') && !word.contains(QStringLiteral(".."));
}

std::vector<Block> blocks(const QString& text) {
    QString whole = text;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = whole.split(u'\n');

    std::vector<Block> out;
    QStringList paragraph;
    QString running;
    std::optional<Block> item;
    auto close = [&] {
        if (!running.isEmpty()) {
            paragraph << running;
            running.clear();
        }
        if (!paragraph.isEmpty()) {
            out.push_back(Block::paragraph(paragraph));
            paragraph.clear();
        }
        if (item) {
            out.push_back(*item);
            item.reset();
        }
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString trim = trimmed(line);
        if (trim.startsWith(fence)) {
            close();
            QStringList kept;
            qsizetype j = i + 1;
            while (j < lines.size() && !trimmed(lines[j]).startsWith(fence)) kept << lines[j++];
            out.push_back(Block::verbatim(kept.join(u'\n')));
            i = j;  // the closing fence, or past the end
            continue;
        }
        if (trim.isEmpty()) {
            close();
            continue;
        }
        if (trim.startsWith(u'#')) {
            close();
            qsizetype marks = 0;
            while (marks < trim.size() && trim[marks] == u'#') ++marks;
            out.push_back(Block::heading(trimmed(trim.mid(marks))));
            continue;
        }
        if (trim.startsWith(QStringLiteral("- "))) {
            close();
            item = Block::item(trim.mid(2), leadingSpaces(line) / 4);
            continue;
        }
        if (item) {
            if (leadingSpaces(line) >= 1) {
                item->text += u' ' + trim;
                continue;
            }
            out.push_back(*item);
            item.reset();
        }
        running = running.isEmpty() ? trim : running + u' ' + trim;
        if (endsInAddress(trim)) {
            paragraph << running;
            running.clear();
        }
    }
    close();
    for (Block& b : out) {
        if (b.kind == Block::Kind::verbatim) continue;
        b.text = spans(b.text);
        for (QString& line : b.lines) line = spans(line);
    }
    return out;
}

}  // namespace moxel::LicenceText
