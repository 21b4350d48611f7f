#include "Screen/FaceMatcher.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "Screen/Faces.h"

namespace moxel {

namespace {

// A binary picture of ink: which pixels differ from the background.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> on;
    int left = 0, right = -1, top = 0, bottom = -1;  // the ink's box, inclusive
    bool empty() const { return right < left || bottom < top; }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y * width + x)]; }
    void box() {
        left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (on[size_t(y * width + x)]) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // The row most glyphs stand on: the lowest row still holding a quarter of the fullest row's ink.
    int baselineRow() const {
        std::vector<int> counts(size_t(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) counts[size_t(y)] += on[size_t(y * width + x)];
        int most = *std::max_element(counts.begin(), counts.end());
        for (int y = bottom; y >= top; --y)
            if (counts[size_t(y)] * 4 >= most) return y + 1;
        return bottom + 1;
    }
};

double luma(const uint8_t* p) { return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0; }

// Renders text in a font, `pixels` logical pixels a point of font size, into an ink picture;
// answers the baseline row too.
std::pair<Ink, int> render(const QFont& font, const QString& text, double scale) {
    QFontMetricsF m(font);
    int w = int(std::ceil((m.horizontalAdvance(text) + m.height()) * scale)) + 4;
    int h = int(std::ceil(m.height() * 1.5 * scale)) + 4;
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_Grayscale8);
    image.fill(255);
    int baseline = int(std::round((m.ascent() + m.height() * 0.25) * scale));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(m.height() * 0.5, double(baseline) / scale), text);
    }
    Ink ink{image.width(), image.height(), std::vector<uint8_t>(size_t(image.width() * image.height()))};
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) ink.on[size_t(y * ink.width + x)] = row[x] < 160;
    }
    ink.box();
    return {ink, baseline};
}

// Overlap of two ink boxes laid on each other at their left and baseline: shared over all.
double overlap(const Ink& a, int baseA, const Ink& b, int baseB) {
    int shared = 0, total = 0;
    int dx = b.left - a.left, dy = baseB - baseA;
    int x0 = std::min(a.left, b.left - dx), x1 = std::max(a.right, b.right - dx);
    int y0 = std::min(a.top, b.top - dy), y1 = std::max(a.bottom, b.bottom - dy);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            bool p = a.at(x, y), q = b.at(x + dx, y + dy);
            shared += p && q;
            total += p || q;
        }
    return total ? double(shared) / double(total) : 0;
}

class RenderingMatcher final : public FaceMatching {
public:
    std::optional<FaceMatch> match(const FaceQuery& q) override {
        if (!q.frame || !QGuiApplication::instance() || q.tail.empty()) return std::nullopt;
        const ScreenFrame& f = *q.frame;
        const double s = f.scale > 0 ? f.scale : 1;
        // The sample: the tail's rectangle, up to the caret, grown by a fifth of its height.
        double grow = q.tailBounds.height * 0.2;
        int x0 = std::max(0, int(std::floor((q.tailBounds.minX() - f.origin.x) * s)));
        int x1 = std::min(f.width, int(std::ceil((std::max(q.caretX, q.tailBounds.maxX()) + q.penSearch - f.origin.x) * s)));
        int y0 = std::max(0, int(std::floor((q.tailBounds.minY() - grow - f.origin.y) * s)));
        int y1 = std::min(f.height, int(std::ceil((q.tailBounds.maxY() + grow - f.origin.y) * s)));
        // Inside the field: its border and what lies outside it are no ink of the tail.
        if (q.clip && q.clip->minY() <= q.tailBounds.minY() && q.clip->maxY() >= q.tailBounds.maxY()) {
            y0 = std::max(y0, int(std::ceil((q.clip->minY() + 1.5 - f.origin.y) * s)));
            y1 = std::min(y1, int(std::floor((q.clip->maxY() - 1.5 - f.origin.y) * s)));
            x0 = std::max(x0, int(std::ceil((q.clip->minX() + 1.5 - f.origin.x) * s)));
            x1 = std::min(x1, int(std::floor((q.clip->maxX() - 1.5 - f.origin.x) * s)));
        }
        if (x1 - x0 < 2 || y1 - y0 < 2 || f.pixels.size() < size_t(f.width * f.height * 4)) return std::nullopt;

        // The background: the brightness most pixels of the sample share.
        std::vector<int> histogram(33, 0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ++histogram[size_t(std::lround(luma(&f.pixels[size_t((y * f.width + x) * 4)]) * 32))];
        double background = double(std::max_element(histogram.begin(), histogram.end()) - histogram.begin()) / 32.0;
        Ink ink{x1 - x0, y1 - y0, std::vector<uint8_t>(size_t((x1 - x0) * (y1 - y0)))};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink.on[size_t((y - y0) * ink.width + (x - x0))] = std::abs(luma(&f.pixels[size_t((y * f.width + x) * 4)]) - background) > 0.25;
        // Rows inked almost from end to end are rules and borders, not letters.
        for (int y = 0; y < ink.height; ++y) {
            int inked = 0;
            for (int x = 0; x < ink.width; ++x) inked += ink.on[size_t(y * ink.width + x)];
            if (inked * 10 >= ink.width * 9)
                std::fill(ink.on.begin() + y * ink.width, ink.on.begin() + (y + 1) * ink.width, 0);
        }
        // Columns inked from top to bottom are edges and carets.
        for (int x = 0; x < ink.width; ++x) {
            int inked = 0;
            for (int y = 0; y < ink.height; ++y) inked += ink.on[size_t(y * ink.width + x)];
            if (inked * 10 >= ink.height * 9)
                for (int y = 0; y < ink.height; ++y) ink.on[size_t(y * ink.width + x)] = 0;
        }
        ink.box();
        if (ink.empty()) return std::nullopt;
        int inkBase = ink.baselineRow();

        std::vector<QFont> candidates;
        if (q.only) {
            candidates.push_back(*q.only);
        } else {
            candidates = q.evidence;
            candidates.push_back(Faces::system(12, q.fixedPitch.value_or(false)));
            for (const QFont& face : Faces::all()) {
                if (candidates.size() >= 16) break;
                if (face.bold() || face.italic()) continue;
                if (q.fixedPitch && Faces::isFixedPitch(face) != *q.fixedPitch) continue;
                candidates.push_back(face);
            }
        }
        const QString text = QString::fromStdString(q.tail).trimmed();
        std::optional<FaceMatch> best;
        for (QFont face : candidates) {
            // Size the candidate so its ink is as wide as the sample's.
            face.setPointSizeF(100);
            auto [wide, wideBase] = render(face, text, 1);
            if (wide.empty()) continue;
            double size = 100.0 * double(ink.right - ink.left + 1) / s / double(wide.right - wide.left + 1);
            if (!std::isfinite(size) || size < 3 || size > 400) continue;
            face.setPointSizeF(size);
            auto [drawn, drawnBase] = render(face, text, s);
            if (drawn.empty()) continue;
            double score = overlap(ink, inkBase, drawn, drawnBase);
            if (best && score <= best->score) continue;
            // Candidates are laid on the ink at its baseline, so the two baselines agree.
            double baseRow = double(inkBase);
            FaceMatch m;
            m.font = face;
            m.baseline = f.origin.y + (double(y0) + baseRow) / s;
            m.inkBaseline = f.origin.y + (double(y0) + double(inkBase)) / s;
            m.score = score;
            m.backgroundLuma = background;
            m.penShift = (double(x0 + ink.left) / s + f.origin.x) - q.tailBounds.minX();
            if (!q.penSearch) m.penShift = 0;
            best = m;
        }
        return best;
    }
};

std::mutex sharedLock;
std::shared_ptr<FaceMatching> sharedMatcher;

}  // namespace

namespace FaceMatcher {

std::shared_ptr<FaceMatching> makeRendering() { return std::make_shared<RenderingMatcher>(); }

std::shared_ptr<FaceMatching> shared() {
    std::lock_guard guard(sharedLock);
    if (!sharedMatcher) sharedMatcher = makeRendering();
    return sharedMatcher;
}

void setShared(std::shared_ptr<FaceMatching> matcher) {
    std::lock_guard guard(sharedLock);
    sharedMatcher = std::move(matcher);
}

}  // namespace FaceMatcher

}  // namespace moxel
