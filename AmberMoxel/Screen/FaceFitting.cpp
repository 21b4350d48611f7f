#include "Screen/FaceFitting.h"
#include "Platform/ThreadName.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <QFontMetricsF>
#include <QImage>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

namespace moxel {

namespace {

// Qt sets text in whole pixel sizes; fractional sizes are drawn and measured from the face at a
// large reference size, scaled, without hinting so that widths scale in proportion.
constexpr double referencePixels = 200;

QFont reference(QFont face) {
    face.setPixelSize(int(referencePixels));
    face.setHintingPreference(QFont::PreferNoHinting);
    return face;
}

// Pixels of the reference size a point of font size, on a device of the screen's resolution.
double pointScale() {
    static const double dpi = QImage(1, 1, QImage::Format_Grayscale8).logicalDpiY();
    return (dpi > 0 ? dpi : 96) / 72.0 / referencePixels;
}

// The text's glyphs at the reference size, with the advance of each.
struct Glyphs {
    std::vector<QGlyphRun> runs;
    std::vector<std::vector<double>> advances;  // per run, reference pixels
    double advance = 0;                         // the whole text's
    double inkStart = 0;                        // the left edge of its ink, from the pen
};

Glyphs glyphs(const QFont& ref, const QString& text) {
    Glyphs g;
    QFontMetricsF m(ref);
    g.advance = m.horizontalAdvance(text);
    g.inkStart = m.tightBoundingRect(text).left();
    QTextLayout layout(text, ref);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return g;
    // Positions on the line's baseline, from the pen.
    for (QGlyphRun run : line.glyphRuns()) {
        QList<QPointF> pos = run.positions();
        for (QPointF& p : pos) p.ry() -= line.ascent();
        run.setPositions(pos);
        g.runs.push_back(run);
    }
    std::sort(g.runs.begin(), g.runs.end(), [](const QGlyphRun& a, const QGlyphRun& b) {
        return a.positions().value(0).x() < b.positions().value(0).x();
    });
    for (size_t r = 0; r < g.runs.size(); ++r) {
        const QList<QPointF> pos = g.runs[r].positions();
        const double end = r + 1 < g.runs.size() && !g.runs[r + 1].positions().isEmpty() ? g.runs[r + 1].positions().front().x() : g.advance;
        std::vector<double> adv(size_t(pos.size()));
        for (qsizetype i = 0; i < pos.size(); ++i) adv[size_t(i)] = (i + 1 < pos.size() ? pos[i + 1].x() : end) - pos[i].x();
        g.advances.push_back(std::move(adv));
    }
    return g;
}

// The width of the text with every advance rounded to whole device pixels (`pixels` device
// pixels a reference pixel).
double roundedWidth(const Glyphs& g, double pixels) {
    double w = 0;
    for (const auto& run : g.advances)
        for (double a : run) w += std::round(a * pixels);
    return w / pixels;
}

}  // namespace

void concurrentPerform(size_t n, const std::function<void(size_t)>& work) {
    if (n == 0) return;
    const size_t threads = std::min<size_t>(n, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i) work(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i = next++; i < n; i = next++) work(i);
    };
    std::vector<std::jthread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back([&] {
            nameThisThread("face fitting");
            run();
        });
    run();
}

FaceFit::FaceFit(const InkSample& sample, const std::string& tail, bool inkLeft, double scale, double width, double penX,
                 double penSearch)
    : sample_(sample), tail_(QString::fromStdString(tail)), inkLeft_(inkLeft), s_(scale > 0 ? scale : 1), width_(width),
      penX_(penX), offsets_(penOffsets(penSearch, s_)) {}

std::optional<double> FaceFit::size(const QFont& font, const QString& text, double width, bool inkLeft,
                                    bool wholePixels, double scale) {
    const Glyphs g = glyphs(reference(font), text);
    double size = 100;
    for (int round = 0; round < 3; ++round) {
        const double k = size * pointScale();
        const double advance = wholePixels ? roundedWidth(g, k * scale) : g.advance;
        double w = (advance - (inkLeft ? g.inkStart : 0)) * k;
        if (!(w > 0)) return std::nullopt;
        size = size * width / w;
        if (!std::isfinite(size) || size > 400 || size < 4) return std::nullopt;
    }
    return size;
}

std::vector<double> FaceFit::penOffsets(double penSearch, double scale) {
    const double p = penSearch * scale;
    if (!(p > 1)) return {-1, -0.5, 0.5, 1};
    const double r = std::round(std::min(p, 1000.0));
    std::vector<double> out;
    for (double v = -r; v <= r; v += 0.5)
        if (v != 0) out.push_back(v);
    return out;
}

double FaceFit::score(double correlation, double coverage) {
    return correlation - 0.35 * std::abs(std::log(std::max(coverage, 0.05)));
}

std::optional<double> FaceFit::trial(const QFont& face, double size, double dx, double dy, bool wholePixels) const {
    if (!(size > 0) || !std::isfinite(size)) return std::nullopt;
    Glyphs g = glyphs(reference(face), tail_);
    const double k = size * pointScale();
    double pen = penX_ + dx;
    if (inkLeft_) pen -= s_ * k * g.inkStart;
    if (wholePixels) {
        const double pixels = k * s_;
        double x = 0;
        for (size_t r = 0; r < g.runs.size(); ++r) {
            QList<QPointF> pos = g.runs[r].positions();
            for (qsizetype i = 0; i < pos.size(); ++i) {
                pos[i].setX(x / pixels);
                x += std::round(g.advances[r][size_t(i)] * pixels);
            }
            g.runs[r].setPositions(pos);
        }
    }
    const int W = sample_.width, H = sample_.height;
    QImage image(W, H, QImage::Format_Grayscale8);
    if (image.isNull()) return std::nullopt;
    image.fill(0);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(s_, s_);
        p.translate(pen / s_, (sample_.baselineRow + dy) / s_);
        p.scale(k, k);
        p.setPen(Qt::white);
        for (const QGlyphRun& run : g.runs) p.drawGlyphRun(QPointF(0, 0), run);
    }
    std::vector<float> grid(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y) {
        const uchar* row = image.constScanLine(y);
        float* out = &grid[size_t(y) * size_t(W)];
        for (int x = 0; x < W; ++x) out[x] = float(row[x]) / 255.0f;
    }
    auto compared = sample_.compare(grid);
    if (!compared) return std::nullopt;
    return score(compared->first, compared->second);
}

std::optional<Scored> FaceFit::coarse(const QFont& face) const {
    std::optional<Scored> best;
    for (bool whole : {false, true}) {
        auto fitted = size(face, tail_, width_, inkLeft_, whole, s_);
        if (!fitted) continue;
        for (double dy : {-1.0, 0.0, 1.0}) {
            auto s = trial(face, *fitted, 0, dy, whole);
            if (s && (!best || *s > best->score)) best = Scored{face, *fitted, 0, dy, *s, whole};
        }
    }
    return best;
}

std::vector<std::optional<Scored>> FaceFit::coarseAll(const std::vector<QFont>& faces) const {
    std::vector<std::optional<Scored>> out(faces.size());
    concurrentPerform(faces.size(), [&](size_t i) { out[i] = coarse(faces[i]); });
    return out;
}

Scored FaceFit::refineOne(const Scored& entry, bool pinned) const {
    Scored best = entry;
    for (double dy : {-2.0, -1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.0}) {
        auto s = trial(entry.face, best.size, 0, dy, entry.wholePixels);
        if (s && *s > best.score) best.score = *s, best.dx = 0, best.dy = dy;
    }
    for (double dx : offsets_) {
        auto s = trial(entry.face, best.size, dx, best.dy, entry.wholePixels);
        if (s && *s > best.score) best.score = *s, best.dx = dx;
    }
    if (!pinned) {
        for (double factor : {0.97, 0.985, 1.015, 1.03}) {
            double size = best.size * factor;
            auto s = trial(entry.face, size, best.dx, best.dy, entry.wholePixels);
            if (s && *s > best.score) best.score = *s, best.size = size;
        }
    }
    return best;
}

std::vector<Scored> FaceFit::refine(const std::vector<Scored>& entries, bool pinned) const {
    std::vector<Scored> out(entries.size());
    concurrentPerform(entries.size(), [&](size_t i) { out[i] = refineOne(entries[i], pinned); });
    return out;
}

}  // namespace moxel
