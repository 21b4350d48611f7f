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
    return out;
}

}  // namespace moxel::LicenceText
