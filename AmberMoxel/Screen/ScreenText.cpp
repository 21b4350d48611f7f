#include "Screen/ScreenText.h"

#include <algorithm>
#include <cmath>

#include <unicode/unistr.h>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// Lower-cased, letters and numbers only.
std::string key(std::string_view text) {
    std::string kept;
    graphemes::forEach(text, [&](std::size_t a, std::size_t b) {
        std::string_view c = text.substr(a, b - a);
        if (graphemes::isLetter(c) || graphemes::isNumber(c)) kept.append(c);
        return true;
    });
    std::string out;
    icu::UnicodeString::fromUTF8(kept).toLower().toUTF8String(out);
    return out;
}

double roundAway(double v) { return std::round(v); }

}  // namespace

ScreenFrame ScreenText::blanked(ScreenFrame f, const Rect& caret) {
    const double s = f.scale, ox = f.origin.x, oy = f.origin.y;
    int c0 = int(roundAway(s * (caret.minX() - ox - 1))), c1 = int(roundAway(s * (caret.minX() - ox + 2)));
    int r0 = int(roundAway(s * (caret.minY() - oy))), r1 = int(roundAway(s * (caret.maxY() - oy)));
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, f.width - 1);
    r1 = std::min(r1, f.height - 1);
    const int source = c1 + 2;
    if (c0 <= c1 && r0 <= r1 && source < f.width && source >= 0)
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x)
                std::copy_n(f.at(source, y), 4, &f.pixels[(size_t(y) * size_t(f.width) + size_t(x)) * 4]);
    return f;
}

std::optional<ScreenText::Reading> ScreenText::read(TextRecognition& recognition, const ScreenFrame& frame,
                                                    const Rect& caret, std::optional<double> lineStart,
                                                    std::stop_token stop) {
    const double h = caret.height;
    double x0 = std::floor(std::max(lineStart.value_or(caret.minX()) - 3 * h, frame.origin.x));
    Rect area{x0, frame.origin.y, frame.origin.x + frame.width / frame.scale - x0, frame.height / frame.scale};
    std::optional<ScreenFrame> crop = area.width > 0 ? frame.cropped(area) : std::nullopt;
    const ScreenFrame& used = crop ? *crop : frame;
    auto found = recognition.recognise(blanked(used, caret), stop);
    if (!found) return std::nullopt;
    const double W = used.width / used.scale, H = used.height / used.scale;
    std::vector<TextRecognition::Line> lines;
    for (const auto& l : *found)
        lines.push_back({l.text, {used.origin.x + W * l.box.minX(), used.origin.y + H * l.box.minY(), W * l.box.width,
                                  H * l.box.height}});
    return arrange(lines, caret);
}

std::optional<ScreenText::Reading> ScreenText::arrange(const std::vector<TextRecognition::Line>& lines,
                                                       const Rect& caret) {
    const double h = caret.height;
    std::vector<const TextRecognition::Line*> pieces;
    for (const auto& l : lines) {
        const Rect& b = l.box;
        if (std::abs(b.midY() - caret.midY()) <= 0.35 * h && b.height <= 1.4 * h && b.minX() < caret.minX() &&
            b.maxX() <= caret.minX() + 0.6 * h)
            pieces.push_back(&l);
    }
    if (pieces.empty()) return std::nullopt;
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](auto* a, auto* b) { return a->box.minX() < b->box.minX(); });
    Reading reading;
    for (auto* p : pieces) reading.line += (reading.line.empty() ? "" : " ") + p->text;
    const double left = pieces.front()->box.minX();
    reading.lineBounds = {left, caret.minY(), caret.minX() - left, h};

    std::vector<const TextRecognition::Line*> higher;
    for (const auto& l : lines)
        if (l.box.maxY() <= caret.minY() + 0.2 * h) higher.push_back(&l);
    std::stable_sort(higher.begin(), higher.end(),
                     [](auto* a, auto* b) { return a->box.minY() > b->box.minY(); });
    double running = caret.minY();
    for (auto* l : higher) {
        if (reading.above.size() >= aboveLimit) break;
        const Rect& b = l->box;
        double spanLeft = reading.lineBounds.minX();
        double spanRight = std::max(reading.lineBounds.maxX(), b.minX() + h);
        bool overlaps = std::min(spanRight, b.maxX()) > std::max(spanLeft, b.minX());
        if (overlaps && running - b.maxY() <= 0.9 * h) {
            reading.above.insert(reading.above.begin(), l->text);
            running = b.minY();
        }
    }
    return reading;
}

std::string ScreenText::existing(const std::string& line, const std::string& typed) {
    auto part = [&]() -> std::string {
        if (typed.empty()) return line;
        const std::string T = key(typed);
        if (T.empty()) return line;
        std::optional<std::size_t> remembered;
        bool done = false;
        std::optional<std::size_t> exact;
        graphemes::forEachBackward(line, [&](std::size_t start, std::size_t) {
            std::string K = key(std::string_view(line).substr(start));
            if (K == T) {
                exact = start;
                return false;
            }
            if (graphemes::count(K) > graphemes::count(T)) {
                done = true;
                return false;
            }
            if (graphemes::count(K) >= 2 && T.compare(0, K.size(), K) == 0) remembered = start;
            return true;
        });
        (void)done;
        if (exact) return line.substr(0, *exact);
        if (remembered) return line.substr(0, *remembered);
        std::size_t n = std::min(graphemes::count(typed), graphemes::count(line));
        return line.substr(0, graphemes::offsetOfLast(line, n));
    }();
    if (graphemes::isWhiteSpaceScalar(graphemes::firstScalar(typed)))
        part = std::string(graphemes::trimEnd(part, [](char32_t c) { return graphemes::isWhiteSpaceScalar(c); }));
    return part;
}

}  // namespace moxel
