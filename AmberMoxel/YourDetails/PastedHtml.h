#pragma once
// HTML from the clipboard, made safe to hand to a QTextDocument. The markup is read once by a
// small forgiving reader and written again in a plain form the document cannot read otherwise:
// only elements that carry text, blocks, bold or links are kept (their tags; the text of every
// element stays), each with only its `href` and `style`, attribute values quoted, every element
// closed. Style sheets (`<link>`, `<style>`, `@import`), scripts and comments are left out.
// Markup larger than `byteLimit` UTF-8 bytes or nesting kept elements deeper than `nestingLimit`
// is not read at all (the paste falls back to the clipboard's plain text): QTextDocument reads
// deep markup in time that grows with the square of its depth. The document it is read into
// loads no resource of any kind: no file, pipe or address is opened, whatever the markup names.
// Main thread (QTextDocument).
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <optional>

namespace moxel {

struct PastedHtml {
    static constexpr qsizetype byteLimit = 1'000'000;
    static constexpr int nestingLimit = 64;

    // The markup in its plain form; nothing when it is larger than byteLimit or nests deeper
    // than nestingLimit. One pass over the text.
    static std::optional<QString> sanitized(const QString& html);
};

// A document for outside HTML: every resource it asks for (style sheets, images, backgrounds)
// answers nothing, and the asks are counted.
class PasteScratchDocument final : public QTextDocument {
public:
    PasteScratchDocument();
    int resourceAsks() const { return asks_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int asks_ = 0;
};

}  // namespace moxel
