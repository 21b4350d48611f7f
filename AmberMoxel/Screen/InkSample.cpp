#include "Screen/InkSample.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace moxel {

std::optional<double> InkSample::baseline(const ScreenFrame& frame, const Rect& tailBounds, double caretX,
                                          const std::optional<Rect>& clip, double topMargin) {
    auto sample = make(frame, tailBounds, caretX, clip, topMargin);
    if (!sample) return std::nullopt;
    const double s = frame.scale > 0 ? frame.scale : 1;
    return frame.origin.y + (sample->y0 + sample->baselineRow) / s;
}

std::optional<InkSample> InkSample::make(const ScreenFrame& frame, const Rect& tail, double caretX,
                                         const std::optional<Rect>& clip, double topMargin) {
    const double s = frame.scale > 0 ? frame.scale : 1;
    const double ox = frame.origin.x, oy = frame.origin.y;
    const double h = tail.height;
    if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return std::nullopt;

    double top = tail.minY() - topMargin * h, bottom = tail.maxY() + 0.15 * h;
    if (clip && clip->minY() <= tail.minY() && clip->maxY() >= tail.maxY()) {
        top = std::max(top, clip->minY());
        bottom = std::min(bottom, clip->maxY());
    }
    auto whole = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0; };
    const int left = std::max(int(whole(std::floor(s * (tail.minX() - ox)))) - 2, 0);
    const int right = std::min(int(whole(std::ceil(s * (caretX - ox)))) + 2, frame.width);
    const int firstRow = std::max(int(whole(std::floor(s * (top - oy)))), 0);
    const int endRow = std::min(int(whole(std::ceil(s * (bottom - oy)))), frame.height);
    if (right - left < 8 || endRow - firstRow < 6) return std::nullopt;

    InkSample out;
    out.x0 = left;
    out.y0 = firstRow;
    out.width = right - left;
    out.height = endRow - firstRow;
    const int W = out.width, H = out.height;
    const size_t n = size_t(W) * size_t(H);

    // The background: the most frequent colour, to 5 bits a channel.
    std::unordered_map<int, int> counts;
    counts.reserve(256);
    int key = 0, best = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = frame.at(left + x, firstRow + y);
            int k = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
            int c = ++counts[k];
            if (c > best) best = c, key = k;
        }
    const double br = ((key >> 10) & 31) * 8 + 4, bg = ((key >> 5) & 31) * 8 + 4, bb = (key & 31) * 8 + 4;
    out.backgroundLuma = (0.299 * br + 0.587 * bg + 0.114 * bb) / 255.0;

    out.ink.resize(n);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = frame.at(left + x, firstRow + y);
            double dr = p[0] - br, dg = p[1] - bg, db = p[2] - bb;
            out.ink[size_t(y) * size_t(W) + size_t(x)] = float(std::sqrt(dr * dr + dg * dg + db * db) / 441.7);
        }

    // Contrast: the 99.5th percentile must stand out; the ink level is the upper median of the
    // values near it.
    std::vector<float> sorted = out.ink;
    std::sort(sorted.begin(), sorted.end());
    const float p = sorted[std::min(n - 1, size_t(std::floor(0.995 * double(n))))];
    if (p <= 0.12f) return std::nullopt;
    auto from = std::lower_bound(sorted.begin(), sorted.end(), 0.6f * p);
    const size_t strong = size_t(sorted.end() - from);
    const float m = *(from + std::ptrdiff_t(strong / 2));
    for (float& v : out.ink) v = std::min(v / m, 1.0f);

    // Rules: rows inked across more than four fifths.
    for (int y = 0; y < H; ++y) {
        float* row = &out.ink[size_t(y) * size_t(W)];
        int inked = int(std::count_if(row, row + W, [](float v) { return v > 0.5f; }));
        if (inked * 5 > W * 4) std::fill(row, row + W, 0.0f);
    }

    const int bandFrom = int(whole(std::floor(s * (caretX - 0.75 - ox)))) - left;
    const int bandTo = int(whole(std::ceil(s * (caretX + 2 - ox)))) - left;
    auto inBand = [&](int x) { return x >= bandFrom && x <= bandTo; };

    std::vector<int> lowest(size_t(H), 0);
    bool any = false;
    for (int x = 0; x < W; ++x) {
        if (inBand(x)) continue;
        for (int y = H - 1; y >= 0; --y)
            if (out.ink[size_t(y) * size_t(W) + size_t(x)] > 0.5f) {
                ++lowest[size_t(y)];
                any = true;
                break;
            }
    }
    if (!any) return std::nullopt;
    out.baselineRow = double(std::max_element(lowest.begin(), lowest.end()) - lowest.begin()) + 1;

    out.compared.reserve(n);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!inBand(x)) out.compared.push_back(y * W + x);
    out.blurred = blur(out.ink, W, H);
    return out;
}

std::vector<float> InkSample::blur(const std::vector<float>& grid, int width, int height) {
    if (width < 3 || height < 3) return grid;
    std::vector<float> across = grid;
    for (int y = 0; y < height; ++y) {
        const float* in = &grid[size_t(y) * size_t(width)];
        float* out = &across[size_t(y) * size_t(width)];
        for (int x = 1; x < width - 1; ++x) out[x] = (in[x - 1] + in[x] + in[x + 1]) / 3.0f;
    }
    std::vector<float> out = grid;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            out[i] = (across[i - size_t(width)] + across[i] + across[i + size_t(width)]) / 3.0f;
        }
    return out;
}

std::optional<std::pair<double, double>> InkSample::compare(const std::vector<float>& rendered) const {
    if (rendered.size() != ink.size()) return std::nullopt;
    const std::vector<float> B = blur(rendered, width, height);
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, inkSum = 0, drawnSum = 0;
    for (int i : compared) {
        double a = blurred[size_t(i)], b = B[size_t(i)];
        n += 1;
        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        inkSum += ink[size_t(i)];
        drawnSum += rendered[size_t(i)];
    }
    if (n <= 20 || inkSum <= 0) return std::nullopt;
    double varA = saa - sa * sa / n, varB = sbb - sb * sb / n;
    if (varA <= 0 || varB <= 0) return std::nullopt;
    return std::pair{(sab - sa * sb / n) / std::sqrt(varA * varB), drawnSum / inkSum};
}

}  // namespace moxel
