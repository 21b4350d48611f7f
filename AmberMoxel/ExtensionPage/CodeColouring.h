#pragma once
// JavaScript colouring of a code editor's document: five patterns (numbers, keywords, the two
// names scripts are given, string literals, comments) applied in that order over the whole
// text, a later one winning where they overlap. No parsing. The patterns are compiled once.
// Main thread (a highlighter of a document).
#include <QSyntaxHighlighter>
#include <vector>

namespace moxel {

class CodeColouring final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class Rule { number, keyword, name, string, comment };
    struct Span {
        int start = 0;
        int length = 0;
        Rule rule = Rule::number;
        bool operator==(const Span&) const = default;
    };

    explicit CodeColouring(QTextDocument* document);

    // The coloured stretches of a text in UTF-16 offsets, in the order the rules apply.
    static std::vector<Span> spans(const QString& text);
    // Each character's winning rule, or nothing.
    static std::vector<int> ruleAt(const QString& text);

protected:
    void highlightBlock(const QString& text) override;

private:
    QString seen_;
    std::vector<int> rules_;
};

}  // namespace moxel
