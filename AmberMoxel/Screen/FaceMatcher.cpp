/*
 * Fits candidate faces to the ink of a typed tail and picks the one that explains it best. A match
 * cuts a sample out of the frame, narrows the pool by the query's hints and fits the remaining
 * faces coarsely. It then refines up to twelve of them freely and, given a reported size, up to
 * twelve more around each zoom step of it. One of the two results decides, and the lightest close
 * member of the winning family is returned. The face pool and the shared matcher are process-wide
 * and have a lock each.
 */
#include "Screen/FaceMatcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>

#include "Screen/FaceFitting.h"
#include "Screen/InkSample.h"
#include "Typeface/Faces.h"

namespace moxel {

namespace FaceMatcher {

// Order settles ties: snap and the size ladder move to a later step only when it is strictly
// better.
const std::vector<double> zoomSteps = {1.0, 1.2, 1.25, 1.5, 1.1, 0.9, 0.8, 2.0};

const std::vector<std::string> stylised = {"Optima",       "Avenir Next", "Gill Sans", "Futura", "Lucida Grande",
                                           "Verdana",      "Tahoma",      "Trebuchet MS", "Palatino", "Baskerville",
                                           "PT Sans",      "Poppins",     "Montserrat", "Nunito"};

// The families applications commonly ship or name, then the ones Linux desktops install.
const std::vector<std::string> families = {
    "Helvetica Neue", "Helvetica", "Arial", "Avenir Next", "Verdana", "Tahoma", "Trebuchet MS", "Gill Sans", "Futura",
    "Optima", "Lucida Grande", "Times New Roman", "Georgia", "Palatino", "Charter", "Iowan Old Style", "Baskerville",
    "Menlo", "Monaco", "Courier New", "PT Sans", "PT Serif", "Inter", "Roboto", "Lato", "Open Sans", "Source Sans 3",
    "Source Sans Pro", "Noto Sans", "Poppins", "Montserrat", "Nunito", "IBM Plex Sans", "IBM Plex Mono",
    "JetBrains Mono", "Fira Sans", "Fira Code", "Ubuntu", "Merriweather", "Lora", "Segoe UI", "Calibri", "Cambria",
    "Aptos", "Aptos Display",
    "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif", "Liberation Mono",
    "Noto Serif", "Noto Sans Mono", "Cantarell", "Ubuntu Mono", "Hack", "Source Code Pro", "Nimbus Sans",
    "Nimbus Roman", "Nimbus Mono PS"};

namespace {

// Guards cachedFaces and is held for the whole of build(). It is not recursive, so nothing build()
// calls may call faces() or dropFaces().
std::mutex poolLock;
std::optional<std::vector<QFont>> cachedFaces;

bool ready() { return QGuiApplication::instance() != nullptr; }

// The unsigned char parameter keeps UTF-8 bytes above 127 from reaching tolower as negative
// values, which would be undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void append(std::vector<QFont>& list, std::set<std::string>& names, const QFont& face) {
    if (names.insert(Faces::name(face)).second) list.push_back(face);
}

// System faces go in first and append keeps the first face of a name, so a family member that
// shares its name with a system face adds nothing. The same holds for two weights that resolve to
// one face.
std::vector<QFont> build() {
    std::vector<QFont> list;
    std::set<std::string> names;
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (QFont::Weight w : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QFont f = general;
        f.setWeight(w);
        append(list, names, Faces::resolved(f, 100));
        f.setItalic(true);
        append(list, names, Faces::resolved(f, 100));
    }
    // Linux has no serif or rounded designs of the system face: those steps give nothing.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QFont::Weight w : {QFont::Normal, QFont::Bold}) {
        QFont f = fixed;
        f.setWeight(w);
        append(list, names, Faces::resolved(f, 100));
    }
    // The comparison is case-sensitive, so a listed family must be spelled as Qt reports it.
    const QStringList installed = QFontDatabase::families();
    for (const std::string& family : families)
        if (installed.contains(QString::fromStdString(family)))
            for (const QFont& f : members(family)) append(list, names, f);
    return list;
}

std::set<std::string> neutralNames() {
    static std::once_flag once;
    static std::set<std::string> names;
    std::call_once(once, [] {
        if (!ready()) return;
        names.insert(Faces::name(Faces::system(100)));
        names.insert(Faces::name(Faces::system(100, true)));
    });
    return names;
}

}  // namespace

// Hands out a copy, so a caller's list outlives dropFaces(). A second caller waits for a build in
// progress instead of starting another. Without an application object the empty result is not
// cached, and a later call can still build the pool.
std::vector<QFont> faces() {
    std::lock_guard guard(poolLock);
    if (!ready()) return {};
    if (!cachedFaces) cachedFaces = build();
    return *cachedFaces;
}

void dropFaces() {
    std::lock_guard guard(poolLock);
    cachedFaces.reset();
}

std::vector<QFont> members(const std::string& family) {
    if (!ready()) return {};
    static const char* const excluded[] = {"condensed", "narrow", "compressed", "extended", "wide", "outline", "shadow"};
    const QString fam = QString::fromStdString(family);
    std::vector<QFont> out;
    for (const QString& style : QFontDatabase::styles(fam)) {
        QFont f = QFontDatabase::font(fam, style, 100);
        f.setFamily(fam);
        // With a style name set, Qt selects the face by that name, not by weight and slant.
        f.setStyleName(style);
        f.setPointSizeF(100);
        const int weight = Faces::weightClass(f);
        // Class 5 is the regular weight, as inkKind uses it, so light faces drop out here.
        if (weight < 5 || weight > 10) continue;
        // Face name and style are joined so that a word in either one excludes the member: a style
        // "Condensed Bold" is caught by "condensed". The test is for substrings, not whole words.
        const std::string name = lower(Faces::name(f) + "-" + style.toStdString());
        if (std::any_of(std::begin(excluded), std::end(excluded), [&](const char* w) { return name.find(w) != std::string::npos; }))
            continue;
        out.push_back(f);
    }
    return out;
}

std::optional<QFont> face(const std::string& name) {
    for (const QFont& f : faces())
        if (Faces::name(f) == name) return f;
    // The name is checked again, so a lookup that comes back with another face counts as not
    // found.
    if (auto f = Faces::named(name, 100); f && Faces::name(*f) == name) return f;
    return std::nullopt;
}

bool draws(const std::string& text, const QFont& font) {
    QString letters;
    // Bytes of non-ASCII characters fall outside the three ranges and are skipped: of "é5a" just 5
    // and a are checked.
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) letters += QChar(c);
    if (letters.isEmpty()) return true;
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    for (QChar c : letters)
        if (!raw.supportsCharacter(c)) return false;
    return true;
}

bool same(const QFont& a, const QFont& b) { return Faces::same(a, b); }

bool isSystem(const QFont& font) {
    if (!ready()) return false;
    // Compares families, so a bold or italic of a system family counts too, whereas prior() goes
    // by the exact face name.
    const std::string family = Faces::familyName(font);
    return family == Faces::familyName(Faces::system(100)) || family == Faces::familyName(Faces::system(100, true));
}

double advance(const std::string& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
}

// This is subtracted from a score, so -0.04 is a bonus. Slant and weight share one 0.03: a bold
// italic costs 0.03, and 0.06 if its family is stylised as well.
double prior(const QFont& font) {
    if (neutralNames().count(Faces::name(font))) return -0.04;
    double p = 0;
    if (Faces::isItalic(font) || Faces::weightClass(font) >= 6) p += 0.03;
    if (std::find(stylised.begin(), stylised.end(), Faces::familyName(font)) != stylised.end()) p += 0.03;
    return p;
}

double snap(double size, double reported) {
    const double ratio = size / reported;
    double z = zoomSteps.front();
    for (double step : zoomSteps)
        if (std::abs(std::log(ratio / step)) < std::abs(std::log(ratio / z))) z = step;
    return std::abs(std::log(ratio / z)) <= 0.06 ? z * reported : size;
}

bool isSerif(const QFont& font) {
    const std::string family = lower(Faces::familyName(font));
    // Tested first because a name ending in "Sans Serif" would otherwise match "serif" below. A
    // family that matches no word at all counts as sans-serif.
    if (family.find("sans") != std::string::npos || family.find("mono") != std::string::npos) return false;
    static const char* const serifs[] = {"serif",   "roman",     "times",    "georgia",  "palatino", "charter",
                                         "iowan",   "baskerville", "cambria", "merriweather", "lora", "garamond",
                                         "bookman", "schoolbook", "century", "tinos",    "caladea",  "gelasio"};
    return std::any_of(std::begin(serifs), std::end(serifs),
                       [&](const char* w) { return family.find(w) != std::string::npos; });
}

// Uses the same sample and pen set-up as match(), but compares plain scores without prior() and
// ignores the query's hints about size, pitch and known faces.
std::optional<InkKind> inkKind(const FaceQuery& q) {
    if (!q.frame || !ready() || q.tail.empty()) return std::nullopt;
    const ScreenFrame& frame = *q.frame;
    const double s = frame.scale > 0 ? frame.scale : 1;
    auto sample = InkSample::make(frame, q.tailBounds, q.caretX + q.penSearch, q.clip, q.inkLeft ? 0 : 0.15);
    if (!sample) return std::nullopt;
    // From screen points to pixels of the sample: with the tail at 110, the frame's origin at 100,
    // scale 2 and x0 12, the pen is at (110 - 100) * 2 - 12 = 8.
    const double penX = (q.tailBounds.minX() - frame.origin.x) * s - sample->x0;
    const FaceFit fit(*sample, q.tail, q.inkLeft, s, q.tailBounds.width, penX, q.penSearch);
    // Text faces only: upright, regular, of varying widths, and not of a distinctive style.
    std::vector<QFont> plain;
    for (const QFont& f : faces())
        if (!Faces::isFixedPitch(f) && !Faces::isItalic(f) && Faces::weightClass(f) == 5 && draws(q.tail, f) &&
            std::find(stylised.begin(), stylised.end(), Faces::familyName(f)) == stylised.end())
            plain.push_back(f);
    std::vector<Scored> fitted;
    for (auto& c : fit.coarseAll(plain))
        if (c) fitted.push_back(std::move(*c));
    fitted = fit.refine(fitted, false);
    // These point into fitted, which must not change from here on.
    const Scored* best[2] = {nullptr, nullptr};  // sans-serif, serif
    for (const Scored& e : fitted) {
        // A reference to the slot, so the assignment below updates best itself.
        const Scored*& kind = best[isSerif(e.face) ? 1 : 0];
        if (!kind || e.score > kind->score) kind = &e;
    }
    if (!best[0] || !best[1]) return std::nullopt;
    // Serifs are a few pixels a letter: a small lead tells.
    constexpr double lead = 0.02;
    // Serif 0.91 against sans-serif 0.90 gives no answer; 0.93 against 0.90 gives serif.
    if (std::abs(best[1]->score - best[0]->score) < lead) return std::nullopt;
    const bool serif = best[1]->score > best[0]->score;
    return InkKind{serif, best[serif ? 1 : 0]->face};
}

}  // namespace FaceMatcher

namespace {

// Sorted by score less cost, highest first, equal ones keeping their order.
template <class Cost>
void rankByCost(std::vector<Scored>& list, const Cost& cost) {
    std::stable_sort(list.begin(), list.end(),
                     [&](const Scored& a, const Scored& b) { return a.score - cost(a) > b.score - cost(b); });
}

// Returns a pointer into the list, null when it is empty. Ties go to the earlier entry.
template <class Cost>
const Scored* bestOf(const std::vector<Scored>& list, const Cost& cost) {
    const Scored* best = nullptr;
    for (const Scored& e : list)
        if (!best || e.score - cost(e) > best->score - cost(*best)) best = &e;
    return best;
}

// Has no fields: the state of a match is local to the call, apart from the face pool behind its
// lock.
class RenderingMatcher final : public FaceMatching {
public:
    std::optional<FaceMatch> match(const FaceQuery& q) override {
        using namespace FaceMatcher;
        if (!q.frame || !QGuiApplication::instance() || q.tail.empty()) return std::nullopt;
        const ScreenFrame& frame = *q.frame;
        // A scale that is not positive counts as one pixel a point; the results below are divided
        // by s, so it must not be zero.
        const double s = frame.scale > 0 ? frame.scale : 1;
        auto sample = InkSample::make(frame, q.tailBounds, q.caretX + q.penSearch, q.clip, q.inkLeft ? 0 : 0.15);
        if (!sample) return std::nullopt;
        const double penX = (q.tailBounds.minX() - frame.origin.x) * s - sample->x0;
        const FaceFit fit(*sample, q.tail, q.inkLeft, s, q.tailBounds.width, penX, q.penSearch);

        // Candidates.
        std::vector<QFont> candidates;
        std::set<std::string> evidenceNames;
        for (const QFont& f : q.evidence) evidenceNames.insert(Faces::name(f));
        // A single requested face bypasses the pool, the pitch filter and the glyph check.
        if (q.only) {
            candidates.push_back(Faces::resolved(*q.only, 100));
        } else {
            for (const QFont& f : faces())
                if (!evidenceNames.count(Faces::name(f))) candidates.push_back(f);
            // Evidence faces were left out of the pool loop above, so they enter once from that
            // side, resolved at 100 points.
            for (const QFont& f : q.evidence) candidates.push_back(Faces::resolved(f, 100));
            if (q.fixedPitch)
                std::erase_if(candidates, [&](const QFont& f) { return Faces::isFixedPitch(f) != *q.fixedPitch; });
            std::vector<QFont> drawing;
            for (const QFont& f : candidates)
                if (draws(q.tail, f)) drawing.push_back(f);
            // If no candidate has all the letters, the unfiltered list stays. The pitch filter has
            // no such fallback and can leave nothing, in which case the match returns nothing.
            if (!drawing.empty()) candidates = std::move(drawing);
        }

        std::vector<Scored> coarse;
        for (auto& c : fit.coarseAll(candidates))
            if (c) coarse.push_back(std::move(*c));

        // With no knowledge of the host, system and evidence faces stay whatever they score, while
        // others must be unstylised and reach T. With a best exempt score of 0.88, T is 0.93; with
        // 0.80, or with no exempt face, it is 0.9.
        if (q.unknown && !q.only) {
            auto trusted = [&](const Scored& e) { return isSystem(e.face) || evidenceNames.count(Faces::name(e.face)); };
            std::optional<double> B;
            for (const Scored& e : coarse)
                if (trusted(e) && (!B || e.score > *B)) B = e.score;
            const double T = B ? std::max(0.9, *B + 0.05) : 0.9;
            std::erase_if(coarse, [&](const Scored& e) {
                if (trusted(e)) return false;
                const std::string family = Faces::familyName(e.face);
                bool plain = std::find(stylised.begin(), stylised.end(), family) == stylised.end();
                return !(plain && e.score >= T);
            });
        }

        // The general list: the best dozen, refined.
        std::vector<Scored> general = coarse;
        // Sorts a copy, since the ladder below filters the full coarse list again by size. The
        // stable sort leaves equal scores in candidate order.
        std::stable_sort(general.begin(), general.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
        if (general.size() > 12) general.resize(12);
        general = fit.refine(general, false);

        // The size ladder around a reported size.
        struct Step {
            std::vector<Scored> list;
            // Relative distance from the step's target size by face name, the smallest one where a
            // name occurs more than once.
            std::map<std::string, double> deviation;
            // Ranks the steps against each other with costs taken off, while bestScore is the
            // plain score that is compared with the general list.
            double value = 0;
            double bestScore = 0;
        };
        std::optional<Step> kept;
        const bool ladder = q.reportedSize && *q.reportedSize >= 6;
        // The returned function refers to the step, which must outlive it and stay in place. A
        // size miss is free up to 2% and then costs four times the excess: 5% off costs 4 * 0.03 =
        // 0.12. A single requested face pays no miss.
        auto stepCost = [&](const Step& step) {
            return [&step, only = bool(q.only)](const Scored& e) {
                double miss = 0;
                if (!only) {
                    auto it = step.deviation.find(Faces::name(e.face));
                    miss = it == step.deviation.end() ? 0 : 4 * std::max(it->second - 0.02, 0.0);
                }
                return prior(e.face) + miss;
            };
        };
        if (ladder) {
            for (double zoom : zoomSteps) {
                const double target = zoom * *q.reportedSize;
                Step step;
                std::vector<Scored> pool;
                // With 12 reported and zoom 1.25 the target is 15, and faces fitted at 14.1 to
                // 15.9 points join. A single requested face joins at any size, as it is pinned to
                // the target below.
                for (const Scored& e : coarse)
                    if (q.only || std::abs(e.size / target - 1) <= 0.06) pool.push_back(e);
                if (pool.empty()) continue;
                for (const Scored& e : pool) {
                    double d = std::abs(e.size / target - 1);
                    auto [it, fresh] = step.deviation.emplace(Faces::name(e.face), d);
                    if (!fresh) it->second = std::min(it->second, d);
                }
                auto cost = stepCost(step);
                // The cost reads step.deviation, so the loop above has to fill it before the
                // ranking.
                rankByCost(pool, cost);
                if (pool.size() > 12) pool.resize(12);
                if (q.only) {
                    std::vector<Scored> pinned;
                    // Rendered at exactly the target size from the coarse baseline, with the pen
                    // offset back at 0. The pinned refinement then leaves the size alone.
                    for (const Scored& e : pool)
                        if (auto sc = fit.trial(e.face, target, 0, e.dy, e.wholePixels))
                            pinned.push_back(Scored{e.face, target, 0, e.dy, *sc, e.wholePixels});
                    step.list = fit.refine(pinned, true);
                } else {
                    step.list = fit.refine(pool, false);
                }
                const Scored* best = bestOf(step.list, cost);
                if (!best) continue;
                // A zoomed step starts 0.02 behind: 0.93 at 1.25 becomes 0.91 and loses to 0.92 at
                // 1.0.
                step.value = best->score - cost(*best) - (zoom == 1.0 ? 0 : 0.02);
                step.bestScore = best->score;
                // best and cost refer to the step that is moved away here and must not be used
                // afterwards.
                if (!kept || step.value > kept->value) kept = std::move(step);
            }
        }

        // Which list decides.
        const std::vector<Scored>* deciding = &general;
        bool stepCosts = false;
        if (kept) {
            double F = 0;
            for (const Scored& e : general) F = std::max(F, e.score);
            if (general.empty()) F = 0;
            // With a general best of 0.95, a ladder best of 0.92 decides and one of 0.90 does not.
            // Below 0.8 the general list is too weak to overrule the ladder.
            if (q.only || kept->bestScore >= F - 0.04 || F < 0.8) deciding = &kept->list, stepCosts = true;
        }
        auto zero = [](const Scored&) { return 0.0; };
        std::function<double(const Scored&)> cost = zero;
        // Made anew from the kept step, because the function used in the loop referred to a local
        // one.
        if (stepCosts) cost = stepCost(*kept);

        const Scored* best = bestOf(*deciding, cost);
        if (!best) return std::nullopt;
        // The lightest upright member of the best family that scores about as well.
        const std::string family = Faces::familyName(best->face);
        // If the best nets 0.93, a regular of its family at 0.92 is preferred to a bold at 0.93.
        const double floor = best->score - cost(*best) - 0.015;
        const Scored* member = nullptr;
        int memberKey = 0;
        for (const Scored& e : *deciding) {
            if (Faces::familyName(e.face) != family || e.score - cost(e) < floor) continue;
            // The 20 puts uprights first: an upright of class 9 has key 9, an italic of class 5
            // has key 25.
            int key = Faces::weightClass(e.face) + (Faces::isItalic(e.face) ? 20 : 0);
            if (!member || key < memberKey) member = &e, memberKey = key;
        }
        if (!member) member = best;

        double size = member->size;
        // Applies to the general list too, so a freely fitted size near a zoom step still lands on
        // it.
        if (ladder) size = snap(size, *q.reportedSize);
        QFont font = member->face;
        font.setPointSizeF(size);

        FaceMatch m;
        m.font = font;
        // Pixel rows to points: with origin 0, y0 40, baseline row 22, dy 1 and scale 2 this is
        // 31.5, and the ink baseline below is 31.
        m.baseline = frame.origin.y + (sample->y0 + sample->baselineRow + member->dy) / s;
        m.inkBaseline = frame.origin.y + (sample->y0 + sample->baselineRow) / s;
        m.score = member->score;
        m.backgroundLuma = sample->backgroundLuma;
        m.penShift = member->dx / s;
        return m;
    }
};

std::mutex sharedLock;
std::shared_ptr<FaceMatching> sharedMatcher;

}  // namespace

namespace FaceMatcher {

std::shared_ptr<FaceMatching> makeRendering() { return std::make_shared<RenderingMatcher>(); }

// Creates the matcher on first use, and again after setShared was given null. Callers hold their
// own reference, so a replacement does not end a match in progress.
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
