/*
 * Works out the font, colour and baseline for grey suggestion text and turns them into a render
 * plan. Measuring matches faces against the typed ink in a captured frame; estimating needs no
 * frame and goes by the caret and the reported typeface. The two meet in per-application memories:
 * measure stores the face found on a canvas that names none, and estimate takes it up for the next
 * line, along with the last cell width seen. Those maps and the text recognition are process-wide,
 * each behind its own lock. The plan then places a finished style at the snapshot's caret.
 */
#include "Overlay/SuggestionStyle.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <QFontMetricsF>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Log.h"
#include "Screen/AppFaces.h"
#include "Screen/FaceMatcher.h"
#include "Screen/ScreenText.h"
#include "Screen/TextRecognition.h"
#include "Text/TemplateText.h"
#include "Typeface/Faces.h"

namespace moxel {

QColor SuggestionStyle::measuredGrey(double backgroundLuma) {
    // Darker backgrounds get the lighter grey: luma 0.2 gives 0.62 (158 of 255), luma 0.9 gives
    // 0.55 (140). A luma of exactly 0.48 counts as light.
    double g = backgroundLuma < 0.48 ? 0.62 : 0.55;
    return QColor::fromRgbF(float(g), float(g), float(g), 1.0f);
}

// The grey measuredGrey gives on light backgrounds, used where no background was measured.
QColor SuggestionStyle::estimatedGrey() { return QColor::fromRgbF(0.55f, 0.55f, 0.55f, 1.0f); }

namespace {

// Reads s.line without a test, so callers must have checked that the snapshot has a line.
FaceQuery faceQueryFor(const FieldSnapshot& s, std::shared_ptr<const ScreenFrame> frame, const HostHints& hints,
                std::optional<double> reportedSize) {
    FaceQuery q;
    q.frame = std::move(frame);
    q.tail = s.line->tail;
    q.tailBounds = s.line->bounds;
    q.caretX = s.caret.minX();
    q.clip = s.frame;
    q.inkLeft = s.line->inkLeft;
    q.reportedSize = reportedSize;
    q.evidence = hints.faces;
    return q;
}

SuggestionStyle measuredStyle(const FaceMatch& m, double baseline, double caretTop, double xShift) {
    SuggestionStyle style;
    style.font = m.font;
    // Kept relative to the caret's top, because plan adds it to a caret's top again: a baseline at
    // 114 under a caret top of 100 is stored as 14.
    style.baselineOffset = baseline - caretTop;
    style.color = SuggestionStyle::measuredGrey(m.backgroundLuma);
    style.measured = true;
    style.xShift = xShift;
    style.backgroundLuma = m.backgroundLuma;
    return style;
}

// A canvas whose face no one names, given a face without serifs (or none) for ink that has
// them (a book face on a word processor's page): the best serif face, matched alone. It must
// also fit the ink clearly better than the fixed-pitch face, whose i, l and r have feet too (a
// terminal's or an editor's face, whether or not the reader took the caret to stand on cells).
std::optional<SuggestionStyle> serifForSerifInk(const FieldSnapshot& s, const std::shared_ptr<const ScreenFrame>& frame,
                                                const std::optional<SuggestionStyle>& matched) {
    // A face named by the host is never overruled here.
    if (!s.canvas || !s.line || !frame || (s.typeface && s.typeface->namedFont())) return std::nullopt;
    if (matched && FaceMatcher::isSerif(matched->font)) return std::nullopt;
    // Asked without hints, so faces remembered for the application do not sway the kind of ink.
    FaceQuery q = faceQueryFor(s, frame, HostHints::none(), std::nullopt);
    auto kind = FaceMatcher::inkKind(q);
    if (!kind || !kind->serif) return std::nullopt;
    auto matcher = FaceMatcher::shared();
    q.only = kind->face;
    auto m = matcher->match(q);
    if (!m || m->score < 0.5) return std::nullopt;
    q.only = Faces::system(100, true);
    // The fixed-pitch face wins near ties: with the serif face at 0.80, a fixed-pitch score of
    // 0.76 already rejects the serif one, while 0.74 does not.
    if (auto fixed = matcher->match(q); fixed && fixed->score > m->score - 0.05) return std::nullopt;
    return measuredStyle(*m, m->baseline, s.caret.minY(), 0);
}

// The face last measured on each application's canvas whose face no one names: a new line's
// grey text is drawn in it until that line's ink is measured.
std::mutex canvasFacesLock;
// To be used with canvasFacesLock held. Keys come from AppFaces::identity.
std::map<std::string, QFont>& canvasFaces() {
    static std::map<std::string, QFont> faces;
    return faces;
}

bool namesNoFace(const FieldSnapshot& s) { return s.canvas && !(s.typeface && s.typeface->namedFont()); }

// The cells each application's canvas was last seen to stand on (see `canvasCells`).
struct SeenCells {
    double cell = 0;
    double caretHeight = 0;
};
std::mutex seenCellsLock;
// To be used with seenCellsLock held; the keys are those of canvasFaces.
std::map<std::string, SeenCells>& seenCells() {
    static std::map<std::string, SeenCells> seen;
    return seen;
}

}  // namespace

void SuggestionStyle::forgetCanvasFaces() {
    {
        // The first lock is released before the second is taken, so the two are never held
        // together.
        std::lock_guard guard(canvasFacesLock);
        canvasFaces().clear();
    }
    std::lock_guard guard(seenCellsLock);
    seenCells().clear();
}

std::optional<SuggestionStyle> SuggestionStyle::measure(const FieldSnapshot& snapshot,
                                                        std::shared_ptr<const ScreenFrame> frame, const HostHints& hints) {
    // Measures the ink, then corrects the face in one of two ways: serif ink replaces the style
    // outright, and otherwise a face without serifs on a canvas with cells is spaced to them.
    auto style = measureInk(snapshot, frame, hints);
    // Serif ink is a page's, whatever the caret was taken for: no terminal's cells.
    if (auto serif = serifForSerifInk(snapshot, frame, style))
        style = serif;
    else if (style && snapshot.canvas && snapshot.cell && !FaceMatcher::isSerif(style->font))
        style->font = onCells(style->font, *snapshot.cell);
    if (style && namesNoFace(snapshot)) {
        std::lock_guard guard(canvasFacesLock);
        QFont face = style->font;
        // The spacing fits this snapshot's cell width. It is dropped before the face is stored,
        // since estimate spaces the face again for the cells it finds itself.
        face.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        canvasFaces()[AppFaces::identity(snapshot.bundleID, snapshot.pid)] = face;
    }
    if (snapshot.canvas) {
        std::string told = style ? Faces::name(style->font) + " at " + std::to_string(style->font.pointSizeF()) + " pt" : "none";
        if (snapshot.cell) told += ", cells " + std::to_string(*snapshot.cell) + " wide";
        Log::debug("SCREEN", "style of the typed ink: " + told);
    }
    return style;
}

std::optional<SuggestionStyle> SuggestionStyle::measureInk(const FieldSnapshot& snapshot,
                                                           std::shared_ptr<const ScreenFrame> frame, const HostHints& hints) {
    // Goes from the most specific evidence to the least: a settled face, the typed tail, the text
    // read off the screen, then the tail with a capital. The first style found is returned.
    HostHints use = hints;
    if (hints.settled && hints.known) {
        auto style = measureTail(snapshot, frame, hints);
        // A settled face stands as long as matching still arrives at it.
        if (style && Faces::same(style->font, *hints.known)) return style;
        {
            // The ink no longer agrees with the settled face, so the application's entry is
            // removed and the search goes on without hints. The lock spans reading, erasing and
            // saving, so that no change made under it by others is lost in between.
            std::lock_guard guard(AppFaces::lock());
            auto all = AppFaces::all();
            all.erase(AppFaces::identity(snapshot.bundleID, snapshot.pid));
            AppFaces::save(all);
        }
        use = HostHints::none();
    }
    if (auto style = measureTail(snapshot, frame, use)) return style;
    if (auto style = recognizedStyle(snapshot, frame)) return style;
    // One last try on a canvas, where the ink may show a capital the tail lacks: "hello" is
    // matched again as "Hello".
    if (snapshot.canvas && snapshot.line && !snapshot.line->tail.empty()) {
        icu::UnicodeString tail = icu::UnicodeString::fromUTF8(snapshot.line->tail);
        UChar32 first = tail.char32At(0);
        if (u_islower(first)) {
            FieldSnapshot copy = snapshot;
            icu::UnicodeString upper(u_toupper(first));
            // The replacement goes by the code point's UTF-16 length, so a letter outside the
            // basic plane is replaced whole.
            tail.replace(0, U16_LENGTH(first), upper);
            // toUTF8String appends, so the old tail has to be cleared first.
            copy.line->tail.clear();
            tail.toUTF8String(copy.line->tail);
            return measureTail(copy, frame, use);
        }
    }
    return std::nullopt;
}

// Finds one candidate match and the score it needs, lets later steps exchange either, and tests
// them at the end. A needs of -1 means the candidate is accepted at any score.
std::optional<SuggestionStyle> SuggestionStyle::measureTail(const FieldSnapshot& s,
                                                            std::shared_ptr<const ScreenFrame> frame, const HostHints& hints) {
    if (!s.line) return std::nullopt;
    auto matcher = FaceMatcher::shared();
    const auto& T = s.typeface;
    std::optional<QFont> named = T ? T->namedFont() : std::nullopt;
    std::optional<QFont> substitute = T ? T->familySubstitute() : std::nullopt;
    std::optional<QFont> known = hints.known;
    // A face known for the application goes ahead of the one the host names.
    std::optional<QFont> pinned = known ? known : named;
    // The host told a size but neither a name nor a family, so the face itself still has to be
    // found.
    const bool sizeOnly = T && !T->name && !T->family;
    const bool unknown = (!T || sizeOnly) && !known;
    std::optional<double> reportedSize = sizeOnly ? std::optional(T->size) : std::nullopt;
    const bool estimatedText = s.estimatedGeometry && !s.canvas;
    // Where the geometry is only estimated, the matcher may also search for the pen position: 8
    // points for a caret 20 high, and never less than 4.
    const double penSearch = estimatedText ? std::max(0.4 * s.caret.height, 4.0) : 0;
    // Recognized text and canvases have to match better than text reported by the host.
    const double base = (s.line->recognized || s.canvas) ? 0.9 : 0.8;

    FaceQuery first = faceQueryFor(s, frame, hints, reportedSize);
    first.only = pinned ? pinned : substitute;
    first.unknown = unknown;
    // The pitch narrows the search only when no single face has been set.
    first.fixedPitch = first.only ? std::nullopt : s.monospaced;
    first.penSearch = penSearch;
    std::optional<FaceMatch> m = matcher->match(first);

    double needs = base;
    if (!pinned && substitute && m) {
        // A substitute for the reported family is taken at any score, as is, below, a match made
        // for a host that names its face outside a canvas.
        needs = -1;
    } else if (!s.canvas && named && m) {
        needs = -1;
    } else if (pinned || substitute) {
        if (m && m->score >= 0.85) {
            // Reached for a named face on a canvas, or a known face the host does not name. At
            // 0.85 or more it stands; at 0.80 all faces are searched again and the best must reach
            // base.
            needs = 0.85;
        } else {
            FaceQuery retry = faceQueryFor(s, frame, hints, reportedSize);
            retry.unknown = true;
            m = matcher->match(retry);
            needs = base;
        }
    } else {
        // A reported family that has no substitute still lowers the bar a little.
        needs = (T && T->family) ? 0.75 : base;
    }

    if (!pinned && !substitute && sizeOnly && m) {
        // Votes are kept per application and whole point size: sizes 13.0 and 13.7 share the entry
        // ending in "|13".
        std::string app = s.bundleID + "|" + std::to_string(int64_t(std::trunc(T->size)));
        std::string mine = Faces::name(m->font);
        std::string winner = FaceMemory::vote(app, mine);
        // Earlier votes favour another face than this line did. It is tried in the rest of the
        // block but replaces the match only if it holds up on this ink too.
        if (winner != mine) {
            std::optional<QFont> face;
            for (const QFont& f : hints.faces)
                if (Faces::name(f) == winner) {
                    face = f;
                    break;
                }
            if (!face) face = Faces::named(winner, T->size);
            // A remembered face must have glyphs for this tail and agree with the reported pitch,
            // when there is one.
            bool usable = face && Faces::draws(*face, s.line->tail) &&
                          !(s.monospaced && *s.monospaced != Faces::isFixedPitch(*face));
            if (usable) {
                FaceQuery remembered = faceQueryFor(s, frame, hints, reportedSize);
                remembered.only = face;
                auto r = matcher->match(remembered);
                // The remembered face may score slightly lower, which keeps the face steady
                // between lines: against 0.90 a score of 0.86 is enough, 0.84 is not.
                if (r && r->score >= m->score - 0.05) m = r;
            }
        }
    }

    if (!s.line->recognized && unknown && !s.canvas) {
        // The system face is tried when nothing matched, or when the match is below 0.93 and is
        // not a face from the hints that reaches its needed score. So 0.90 is probed for a face
        // new to the application but not for one among the hints.
        bool probe = !m;
        if (m) {
            bool amongFaces = false;
            for (const QFont& f : hints.faces) amongFaces = amongFaces || Faces::same(f, m->font);
            probe = m->score < 0.93 && !(amongFaces && m->score >= needs);
        }
        if (probe) {
            FaceQuery system = faceQueryFor(s, frame, HostHints::none(), reportedSize);
            system.only = Faces::system(100, s.monospaced.value_or(false));
            system.unknown = true;
            if (auto p = matcher->match(system)) {
                if (p->score >= 0.5) {
                    // Has to come before m is replaced, as it judges the old match. Either value
                    // lets the system face through, since it has at least 0.5 here.
                    needs = (!m || m->score < needs) ? 0.5 : -1;
                    m = p;
                } else if (m && m->score >= needs) {
                    m = p;
                    needs = -1;
                }
            }
        }
    }

    // The single gate for all the cases above: a match of 0.78 that needs 0.8 gives no style.
    if (!m || m->score < needs) return std::nullopt;
    // Only faces found without a name are recorded. Those on canvases are left to measure, which
    // keeps them in canvasFaces.
    if (unknown && !s.canvas)
        AppFaces::record(AppFaces::identity(s.bundleID, s.pid), Faces::name(m->font), s.webContent);
    return measuredStyle(*m, m->baseline, s.caret.minY(), estimatedText ? m->penShift : 0);
}

namespace {

std::mutex& recognitionLock() {
    static std::mutex lock;
    return lock;
}

// To be used with recognitionLock held.
std::shared_ptr<TextRecognition>& recognitionInUse() {
    static std::shared_ptr<TextRecognition> recognition;
    return recognition;
}

}  // namespace

void SuggestionStyle::setTextRecognition(std::shared_ptr<TextRecognition> recognition) {
    std::lock_guard guard(recognitionLock());
    recognitionInUse() = std::move(recognition);
}

std::shared_ptr<TextRecognition> SuggestionStyle::textRecognition() {
    std::lock_guard guard(recognitionLock());
    // Returns a shared pointer, so a caller's recognition stays alive if another is set while it
    // reads.
    return recognitionInUse();
}

// Matches the named face against the line read off the screen near the caret, so it works even
// when the snapshot has no line of its own.
std::optional<SuggestionStyle> SuggestionStyle::recognizedStyle(const FieldSnapshot& snapshot,
                                                                std::shared_ptr<const ScreenFrame> frame) {
    if (!snapshot.canvas || !snapshot.typeface || !frame) return std::nullopt;
    std::optional<QFont> named = snapshot.typeface->namedFont();
    if (!named) return std::nullopt;
    auto recognition = textRecognition();
    if (!recognition) return std::nullopt;
    auto reading = ScreenText::read(*recognition, *frame, snapshot.caret, frame->origin.x);
    // A reading shorter than four characters is too little ink to go by.
    if (!reading || templatetext::count(reading->line) < 4) return std::nullopt;
    FaceQuery q;
    q.frame = frame;
    q.tail = reading->line;
    q.tailBounds = reading->lineBounds;
    q.caretX = snapshot.caret.minX();
    q.only = named;
    q.inkLeft = true;
    auto m = FaceMatcher::shared()->match(q);
    if (!m || m->score < 0.5) return std::nullopt;
    // Takes the match's inkBaseline, where the other measured styles take its baseline.
    return measuredStyle(*m, m->inkBaseline, snapshot.caret.minY(), 0);
}

namespace {

double defaultLineHeight(const QFont& f) { return QFontMetricsF(f).lineSpacing(); }
double defaultBaselineOffset(const QFont& f) { return QFontMetricsF(f).ascent(); }

double typographicWidth(const QFont& f, const std::string& text) {
    return QFontMetricsF(f).horizontalAdvance(QString::fromStdString(text));
}

}  // namespace

namespace {

// The cells of the grid each application's canvas was last seen to stand on, with its caret's
// height then. A read there that tells no cells (its line misread, or captured while being
// drawn) keeps the grey text on them, unless it tells widths that vary or a line of another
// size: the host's face does not change between two reads of its field.
std::optional<double> canvasCells(const FieldSnapshot& s) {
    // Outside a canvas the snapshot's own cell is used, and the memory is neither read nor
    // changed.
    if (!s.canvas) return s.cell;
    std::lock_guard guard(seenCellsLock);
    auto& seen = seenCells();
    const std::string app = AppFaces::identity(s.bundleID, s.pid);
    if (s.cell) {
        seen[app] = SeenCells{*s.cell, s.caret.height};
        return s.cell;
    }
    auto it = seen.find(app);
    if (it == seen.end()) return std::nullopt;
    // Only a pitch reported as varying forgets the cells; an unknown pitch leaves them in force.
    if (s.monospaced == std::optional<bool>(false)) {
        seen.erase(it);
        return std::nullopt;
    }
    const double h = it->second.caretHeight;
    // Allows a tenth of the remembered height, but at least one point: after a caret 20 high, 22
    // still uses the cells and 23 does not. The entry stays for the next read.
    if (std::abs(s.caret.height - h) > std::max(1.0, 0.1 * h)) return std::nullopt;
    return it->second.cell;
}

}  // namespace

std::optional<SuggestionStyle> SuggestionStyle::estimate(const FieldSnapshot& s) {
    const Rect& C = s.caret;
    // Written as a negation so that a height that is not a number is refused as well.
    if (!(C.height >= 5)) return std::nullopt;
    // Called before the cases part, so a canvas snapshot with cells refreshes the memory whichever
    // way the estimate goes.
    const std::optional<double> cell = canvasCells(s);
    double size = 0;
    if (!s.typeface) {
        // Scales the system face until its line height equals the caret's: if 100 points give a
        // line of 120, a caret 18 high gives 15 points.
        size = C.height * 100 / defaultLineHeight(Faces::system(100));
    } else if (auto named = s.typeface->namedFont()) {
        size = named->pointSizeF();
        if (s.line) {
            double g = 100;
            bool ranOff = false;
            // Text width need not grow exactly in step with size, so the size is refined three
            // times. A tail 90 wide on screen that measures 600 at 100 points gives 15, which is
            // then measured again.
            for (int round = 0; round < 3; ++round) {
                QFont f = *named;
                f.setPointSizeF(g);
                double w = typographicWidth(f, s.line->tail);
                if (!(w > 0)) { ranOff = true; break; }
                double next = g * (s.line->bounds.width / w);
                if (!std::isfinite(next) || next < 4 || next > 400) { ranOff = true; break; }
                g = next;
            }
            // If any round fails, through an empty tail or a size outside 4 to 400, the reported
            // size is kept and not a half-refined one.
            if (!ranOff) size = g;
        }
        QFont font = *named;
        font.setPointSizeF(size);
        SuggestionStyle style;
        style.font = (s.canvas && cell) ? onCells(font, *cell) : font;
        // Lines the text up with the caret's bottom: with a caret of 20, a line height of 18 and
        // an ascent of 14, the 4 below the baseline are kept and the offset is 16.
        style.baselineOffset = C.height - (defaultLineHeight(font) - defaultBaselineOffset(font));
        style.color = estimatedGrey();
        return style;
    } else {
        size = s.typeface->size;
    }
    // Covers sizes from both the host and the caret calculation before a font is made of them.
    if (!std::isfinite(size) || !(size > 0) || size > 1024) return std::nullopt;
    QFont font = Faces::system(size, s.monospaced.value_or(false));
    // A face measured there without cells (a page's, not a terminal's) is kept as it is.
    bool onTheCells = s.canvas && cell;
    if (namesNoFace(s)) {
        std::lock_guard guard(canvasFacesLock);
        auto& faces = canvasFaces();
        if (auto it = faces.find(AppFaces::identity(s.bundleID, s.pid)); it != faces.end()) {
            // The remembered face brings its own size, which replaces the one worked out above.
            font = it->second;
            onTheCells = onTheCells && Faces::isFixedPitch(font);
        }
    }
    if (onTheCells) font = onCells(font, *cell);
    QFontMetricsF m(font);
    SuggestionStyle style;
    style.font = font;
    // Centres ascent and descent on the caret: a caret of 20 with ascent 12 and descent 4 leaves 4
    // over, so the offset is 14.
    style.baselineOffset = m.ascent() + (C.height - m.ascent() - m.descent()) * 0.5;
    style.color = estimatedGrey();
    return style;
}

// An estimate that can be relied on without measuring, because the caret is as high as a line of
// the host's named face. Canvases are excluded.
std::optional<SuggestionStyle> SuggestionStyle::confirmedEstimate(const FieldSnapshot& s) {
    if (s.canvas || !s.typeface || !s.typeface->namedFont()) return std::nullopt;
    auto style = estimate(s);
    if (!style) return std::nullopt;
    // For a line height of 18, a caret of 18.4 confirms the face and one of 19 does not.
    if (std::abs(s.caret.height - defaultLineHeight(style->font)) > 0.5) return std::nullopt;
    return style;
}

QFont SuggestionStyle::onCells(const QFont& font, double cell) {
    if (!std::isfinite(cell) || !(cell > 0)) return font;
    // "M" stands for every character of a fixed-pitch face.
    auto advance = [](const QFont& f) { return QFontMetricsF(f).horizontalAdvance(QStringLiteral("M")); };
    QFont out = font;
    // Old spacing would count in the advance measured below, so it is cleared first.
    out.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    if (!Faces::isFixedPitch(out)) {
        QFont fixed = Faces::system(100, true);
        const double wide = advance(fixed);
        if (!(wide > 0)) return font;
        // A face of varying width is exchanged for the system's fixed-pitch one, sized to the
        // cell: if M is 60 wide at 100 points, cells of 9 give 15 points.
        out = Faces::system(std::clamp(100 * cell / wide, 1.0, 1024.0), true);
    }
    // Makes up the rest with spacing, which may be negative: an advance of 8.4 on cells of 9 adds
    // 0.6 per character. A face already fixed in pitch keeps its size.
    out.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance(out));
    return out;
}

SuggestionRenderPlan SuggestionStyle::plan(const FieldSnapshot& s, const Screens& screens) const {
    const Rect& C = s.caret;
    SuggestionRenderPlan plan;
    if (s.frame) {
        const Rect& F = *s.frame;
        // A caret exactly on the frame's right edge counts as outside.
        bool inside = F.minX() <= C.minX() && C.minX() < F.maxX();
        // On a canvas the frame must leave more than a caret's height to the right and be nearly
        // two lines high: a caret 20 high needs over 20 points of room and a frame of at least 36.
        // If this fails, clipMaxX keeps its default.
        bool roomy = s.canvas ? (F.maxX() - C.minX() > C.height && F.height >= 1.8 * C.height) : F.width > 40;
        if (inside && roomy) plan.clipMaxX = F.maxX();
    }
    double k = scale({C.minX(), C.midY()}, screens);
    plan.baseline = onPixelGrid(C.minY() + baselineOffset, k);
    // The shift is applied under the same condition measureTail uses to measure it; in all other
    // cases the caret's own position stands.
    plan.x = (!s.canvas && s.estimatedGeometry) ? C.minX() + xShift : C.minX();
    plan.font = font;
    plan.color = color;
    plan.backgroundLuma = backgroundLuma;
    return plan;
}

// The first screen containing the point decides. A point off all screens takes the main screen's
// scale, and 2 if there is none.
double SuggestionStyle::scale(Point at, const Screens& screens) {
    for (const auto& screen : screens.all())
        if (screen.frame.contains(at)) return screen.scale;
    if (auto main = screens.main()) return main->scale;
    return 2;
}

}  // namespace moxel
