#include "Accessibility/RichPaste.h"

#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QUrl>

#include "Platform/Graphemes.h"

namespace moxel {

FontLookup FontLookup::installed() {
    return {[](const std::string& family) {
                return QGuiApplication::instance() && QFontDatabase::hasFamily(QString::fromStdString(family));
            },
            [] {
                if (!QGuiApplication::instance()) return std::string("Sans Serif");
                return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
            }};
}

namespace RichPaste {

namespace {

// An address the RTF link field can carry: an absolute URL without quotes, braces,
// backslashes or white space.
bool validLink(const std::string& address) {
    for (char c : address)
        if (c == '"' || c == '\\' || c == '{' || c == '}' || static_cast<unsigned char>(c) <= ' ') return false;
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

void rtfText(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\r') {
            if (i < text.size() && text[i] == '\n') ++i;
            out += "\\line ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // Each UTF-16 unit as a signed 16-bit number, with "?" for readers without Unicode.
            auto unit = [&](uint32_t u) { out += "\\u" + std::to_string(int16_t(uint16_t(u))) + "?"; };
            if (c > 0xFFFF) {
                uint32_t v = uint32_t(c) - 0x10000;
                unit(0xD800 + (v >> 10));
                unit(0xDC00 + (v & 0x3FF));
            } else {
                unit(uint32_t(c));
            }
        }
    }
}

// Line breaks and no-break spaces made plain, for comparing what a field shows.
std::string lines(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (c == '\r' && i < text.size() && text[i] == '\n') {
            ++i;
            c = '\n';
        }
        if (c == '\r' || c == 0x0B || c == 0x2028 || c == 0x2029) c = '\n';
        if (c == 0xA0) c = ' ';
        graphemes::appendScalar(out, c);
    }
    return graphemes::nfc(out);
}

bool endsWith(const std::string& text, const std::string& end) {
    return !end.empty() && text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string rtf(const StyledText& styled, const PasteFont& font) {
    std::string family;
    rtfText(font.family, family);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fnil " + family + ";}}\\f0\\fs" +
                      std::to_string(std::lround(font.size * 2)) + " ";
    for (const auto& run : styled.runs) {
        std::string text;
        rtfText(run.text, text);
        if (run.bold) text = "{\\b " + text + "}";
        if (run.link && validLink(*run.link))
            text = "{\\field{\\*\\fldinst{HYPERLINK \"" + *run.link + "\"}}{\\fldrslt{\\ul " + text + "}}}";
        out += text;
    }
    return out + "}";
}

PasteboardItem item(const StyledText& styled, const std::string& typed, const PasteFont& font,
                    const std::string& sourceID) {
    PasteboardItem item;
    item.set(PasteboardType::rtf, rtf(styled, font));
    item.set(PasteboardType::html, styled.html());
    item.set(PasteboardType::plain, typed);
    // The item is ours alone: clipboard histories are asked to leave it out.
    markOurs(item, sourceID, true);
    return item;
}

PasteFont font(const std::optional<HostTypeface>& typeface, const FontLookup& fonts) {
    auto has = [&](const std::string& family) { return fonts.hasFamily && fonts.hasFamily(family); };
    auto system = [&] { return fonts.systemFamily ? fonts.systemFamily() : std::string("Sans Serif"); };
    if (!typeface) return {has("Helvetica") ? "Helvetica" : system(), 12};
    double size = typeface->size > 0 ? typeface->size : 12;
    if (typeface->name && has(*typeface->name)) return {*typeface->name, size};
    if (typeface->family && has(*typeface->family)) return {*typeface->family, size};
    return {system(), size};
}

std::optional<Loan> lend(const PasteboardItem& item, Pasteboard& pasteboard) {
    return PasteboardLoan::lend(item, pasteboard);
}

bool giveBack(const Loan& loan, Pasteboard& pasteboard) { return loan.giveBack(pasteboard); }

Landing landing(const std::string& before, const std::string& rich, const std::string& typed) {
    std::string text = lines(before);
    if (endsWith(text, lines(rich))) return Landing::rich;
    if (endsWith(text, lines(typed))) return Landing::plain;
    return Landing::unseen;
}

}  // namespace RichPaste

RichPasteWriter::RichPasteWriter(PasteDesk desk, Snapshot snapshot, FontLookup fonts)
    : desk_(std::move(desk)), snapshot_(std::move(snapshot)), fonts_(std::move(fonts)) {}

PutResult RichPasteWriter::put(const std::string& text, const std::optional<StyledText::Placement>& styled,
                               int deleting, const FieldSnapshot& expected, bool inputMethod,
                               const std::function<bool()>& typePlain) {
    auto typed = [&] { return PutResult{typePlain && typePlain(), false}; };
    if (!styled) return typed();
    PasteFont face = RichPaste::font(expected.typeface, fonts_);
    PasteboardItem item = RichPaste::item(styled->text, text, face, desk_.sourceID);
    PasteResult result = paste(item, styled->text.visible(), text, deleting, expected, inputMethod);
    switch (result.kind) {
    case PasteResult::Kind::declined: return typed();
    case PasteResult::Kind::refused: return {};
    case PasteResult::Kind::pasted:
        switch (result.landing) {
        case RichPaste::Landing::rich: return {true, true};
        case RichPaste::Landing::plain: return {true, false};
        case RichPaste::Landing::unseen: return {false, false, true};
        }
    }
    return {};
}

PasteResult RichPasteWriter::paste(const PasteboardItem& item, const std::string& rich, const std::string& typed,
                                   int deleting, const FieldSnapshot& expected, bool inputMethod) {
    desk_.modifierWait();
    FieldRead read = snapshot_ ? snapshot_(inputMethod) : FieldRead::blocked("");
    const FieldSnapshot* fresh = read.snapshot();
    if (!fresh || fresh->difference(expected)) return PasteResult::refused();
    if (desk_.secureInput() || inputMethod || expected.canvas) return PasteResult::refused();
    if (deleting < 0 || deleting > deletionLimit) return PasteResult::refused();
    auto inFront = [&] {
        auto front = desk_.frontPID();
        return front && *front == expected.pid;
    };
    if (!inFront()) return PasteResult::refused();
    Pasteboard& pasteboard = *desk_.pasteboard;
    if (holdsSecret(pasteboard.types())) return PasteResult::declined();

    // The clipboard is lent and the checks made again before anything is deleted, so that a
    // refusal never leaves the field with text deleted and nothing pasted.
    auto loan = RichPaste::lend(item, pasteboard);
    if (!loan) return PasteResult::refused();
    if (desk_.secureInput() || !inFront()) {
        RichPaste::giveBack(*loan, pasteboard);
        return PasteResult::refused();
    }
    if (deleting > 0) {
        if (!desk_.post(expected.pid, chordFor(WriterKey::backspace, expected.bundleID), deleting)) {
            RichPaste::giveBack(*loan, pasteboard);
            return PasteResult::refused();
        }
        desk_.pause(0.03 + 0.005 * deleting);
    }
    if (!desk_.post(expected.pid, chordFor(WriterKey::paste, expected.bundleID), 1)) {
        RichPaste::giveBack(*loan, pasteboard);
        return PasteResult::refused();
    }

    int64_t base = expected.selection.location - deleting;
    int64_t richCaret = base + graphemes::utf16Units(rich);
    int64_t typedCaret = base + graphemes::utf16Units(typed);
    RichPaste::Landing landing = RichPaste::Landing::unseen;
    double start = desk_.now();
    desk_.pause(settle);
    while (desk_.now() - start < watchSpan) {
        FieldRead now = snapshot_(false);
        const FieldSnapshot* field = now.snapshot();
        if (field && field->pid == expected.pid && field->selection.length == 0) {
            auto seen = RichPaste::landing(field->context.prefix, rich, typed);
            int64_t caret = field->selection.location;
            if ((seen == RichPaste::Landing::rich && caret == richCaret) ||
                (seen == RichPaste::Landing::plain && caret == typedCaret)) {
                landing = seen;
                break;
            }
        }
        desk_.pause(pollPause);
    }
    RichPaste::giveBack(*loan, pasteboard);
    return PasteResult::pasted(landing);
}

}  // namespace moxel
