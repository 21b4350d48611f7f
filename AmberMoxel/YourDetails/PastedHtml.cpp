#include "YourDetails/PastedHtml.h"

#include <QStringView>
#include <algorithm>
#include <iterator>
#include <vector>

namespace moxel {

namespace {

bool asciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool nameChar(QChar c) {
    return asciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':' || c == u'_';
}
bool space(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Elements whose tags are kept: they hold text, make blocks, make bold or make links.
const QStringView keptElements[] = {
    u"a",     u"abbr",  u"b",      u"big",   u"blockquote", u"body",  u"center", u"cite",  u"code",  u"dd",
    u"div",   u"dl",    u"dt",     u"em",    u"font",       u"h1",    u"h2",     u"h3",    u"h4",    u"h5",
    u"h6",    u"head",  u"html",   u"i",     u"li",         u"ol",    u"p",      u"pre",   u"s",     u"small",
    u"span",  u"strong", u"table", u"tbody", u"td",         u"tfoot", u"th",     u"thead", u"title", u"tr",
    u"u",     u"ul",
};
// Kept and never holding anything.
const QStringView voidElements[] = {u"br", u"hr"};
// Left out with everything inside them.
const QStringView droppedWhole[] = {u"style", u"script"};

template <std::size_t N>
bool among(const QStringView (&names)[N], const QString& name) {
    return std::find(std::begin(names), std::end(names), QStringView(name)) != std::end(names);
}

// UTF-8 bytes of a UTF-16 unit (a surrogate pair's two units make its four bytes).
int utf8Bytes(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return 1;
    if (u < 0x800 || QChar::isSurrogate(u)) return 2;
    return 3;
}

// An attribute value written back in double quotes, with nothing in it a reader could take for
// the end of the value or of the tag; a style loses its `@import`s.
QString quoted(QString value, bool style) {
    if (style) {
        qsizetype at = 0;
        while ((at = value.indexOf(QStringLiteral("@import"), at, Qt::CaseInsensitive)) >= 0) value.remove(at, 7);
    }
    value.replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

class Reader {
public:
    explicit Reader(const QString& html) : in_(html) { out_.reserve(html.size()); }

    std::optional<QString> run() {
        while (at_ < in_.size()) {
            const QChar c = in_[at_];
            if (c != u'<') {
                out_ += c;
                ++at_;
            } else if (!markup()) {
                return std::nullopt;
            }
        }
        closeDownTo(0);
        return std::move(out_);
    }

private:
    bool startsWith(QStringView what) const {
        return QStringView(in_).mid(at_).startsWith(what, Qt::CaseInsensitive);
    }
    // Moves past the next `what` (or to the end).
    void skipPast(QStringView what) {
        const qsizetype found = in_.indexOf(what, at_, Qt::CaseInsensitive);
        at_ = found < 0 ? in_.size() : found + what.size();
    }

    // At a "<": a tag, a comment or a declaration, or a plain "<" of the text. False when the
    // markup nests too deep.
    bool markup() {
        if (startsWith(u"<!--")) {
            at_ += 4;
            skipPast(u"-->");
            return true;
        }
        const qsizetype next = at_ + 1;
        if (next < in_.size() && (in_[next] == u'!' || in_[next] == u'?')) {
            skipPast(u">");
            return true;
        }
        const bool closing = next < in_.size() && in_[next] == u'/';
        qsizetype i = closing ? next + 1 : next;
        if (i >= in_.size() || !asciiLetter(in_[i])) {
            out_ += QStringLiteral("&lt;");
            ++at_;
            return true;
        }
        const qsizetype nameStart = i;
        while (i < in_.size() && nameChar(in_[i])) ++i;
        const QString name = in_.mid(nameStart, i - nameStart).toLower();
        at_ = i;
        std::optional<QString> href, style;
        bool selfClosing = false;
        attributes(href, style, selfClosing);
        if (closing) {
            close(name);
            return true;
        }
        if (among(droppedWhole, name)) {
            if (!selfClosing) skipPast(QString(QStringLiteral("</") + name));
            skipPast(u">");
            return true;
        }
        if (among(voidElements, name)) {
            out_ += QLatin1Char('<') + name + QLatin1Char('>');
            return true;
        }
        if (!among(keptElements, name)) return true;
        if (int(open_.size()) >= PastedHtml::nestingLimit) return false;
        out_ += QLatin1Char('<') + name;
        if (name == u"a" && href) out_ += QStringLiteral(" href=") + quoted(*href, false);
        if (style) out_ += QStringLiteral(" style=") + quoted(*style, true);
        out_ += u'>';
        if (selfClosing) {
            out_ += QStringLiteral("</") + name + QLatin1Char('>');
        } else {
            open_.push_back(name);
        }
        return true;
    }

    // Reads the attributes up to the end of the tag, keeping `href` and `style`. A quoted value
    // runs to its closing quote, an unquoted one to white space or ">".
    void attributes(std::optional<QString>& href, std::optional<QString>& style, bool& selfClosing) {
        while (at_ < in_.size()) {
            const QChar c = in_[at_];
            if (c == u'>') {
                ++at_;
                return;
            }
            if (space(c)) {
                ++at_;
                continue;
            }
            if (c == u'/') {
                selfClosing = true;
                ++at_;
                continue;
            }
            selfClosing = false;
            const qsizetype nameStart = at_;
            while (at_ < in_.size() && !space(in_[at_]) && in_[at_] != u'=' && in_[at_] != u'>' && in_[at_] != u'/')
                ++at_;
            if (at_ == nameStart) ++at_;  // a stray "=": not a name
            const QString name = in_.mid(nameStart, at_ - nameStart).toLower();
            qsizetype look = at_;
            while (look < in_.size() && space(in_[look])) ++look;
            if (look >= in_.size() || in_[look] != u'=') continue;
            at_ = look + 1;
            while (at_ < in_.size() && space(in_[at_])) ++at_;
            QString value;
            if (at_ < in_.size() && (in_[at_] == u'"' || in_[at_] == u'\'')) {
                const QChar quote = in_[at_];
                const qsizetype end = in_.indexOf(quote, at_ + 1);
                const qsizetype stop = end < 0 ? in_.size() : end;
                value = in_.mid(at_ + 1, stop - at_ - 1);
                at_ = end < 0 ? in_.size() : end + 1;
            } else {
                const qsizetype valueStart = at_;
                while (at_ < in_.size() && !space(in_[at_]) && in_[at_] != u'>') ++at_;
                value = in_.mid(valueStart, at_ - valueStart);
            }
            if (name == u"href") href = value;
            else if (name == u"style") style = value;
        }
    }

    // An end tag closes the innermost open element of its name and those inside it; an end tag
    // of nothing open is left out.
    void close(const QString& name) {
        for (std::size_t i = open_.size(); i > 0; --i) {
            if (open_[i - 1] == name) {
                closeDownTo(i - 1);
                return;
            }
        }
    }
    void closeDownTo(std::size_t size) {
        while (open_.size() > size) {
            out_ += QStringLiteral("</") + open_.back() + QLatin1Char('>');
            open_.pop_back();
        }
    }

    const QString& in_;
    qsizetype at_ = 0;
    QString out_;
    std::vector<QString> open_;
};

}  // namespace

std::optional<QString> PastedHtml::sanitized(const QString& html) {
    if (html.size() > byteLimit) return std::nullopt;
    qsizetype bytes = 0;
    for (QChar c : html) bytes += utf8Bytes(c);
    if (bytes > byteLimit) return std::nullopt;
    return Reader(html).run();
}

PasteScratchDocument::PasteScratchDocument() {
    // A provider of its own, so that no application-wide one is asked either.
    setResourceProvider([](const QUrl&) { return QVariant(); });
}

QVariant PasteScratchDocument::loadResource(int, const QUrl&) {
    ++asks_;
    return {};
}

}  // namespace moxel
