#include "MarkCanvas/ExternalMarks.h"

#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"

#include <algorithm>
#include <stdexcept>
#include <cmath>

#include <QBitmap>
#include <QTimer>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QQuickItem>
#include <QRegion>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "Design/Palette.h"
#include "Dialogs/Announcer.h"
#include "Keys/KeyCodes.h"
#include "MarkCanvas/MarkCanvasTypes.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/PencilStrokes.h"
#include "Overlay/CardPlacement.h"
#include "Marks/PencilMark.h"
#include "Overlay/SuggestionPanel.h"
#include "Typing/WordBeingTyped.h"

namespace moxel {

namespace {

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isLineBreak(char16_t unit) { return unit == 0x0A || unit == 0x0D || unit == 0x0B || unit == 0x0C || unit == 0x85 || unit == 0x2028 || unit == 0x2029; }

// The items of that name below `item` in the visual tree (a repeater's delegates are not its
// object children).
void itemsNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) found << child;
        itemsNamed(child, name, found);
    }
}

// The cut of a shaped window to its capsules: the items named `face` drawn as rounded pills.
QRegion capsuleMask(QQuickItem* root, const QString& face, QSize size) {
    QList<QQuickItem*> faces;
    itemsNamed(root, face, faces);
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (QQuickItem* item : faces)
            p.drawRoundedRect(QRectF(item->x(), item->y(), item->width(), item->height()), item->height() / 2,
                              item->height() / 2);
    }
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly)));
}

QColor colourOf(InlineFinding::Kind kind) {
    using K = InlineFinding::Kind;
    auto named = [](Palette::Name name) { return Palette::colour(name).resolve(Palette::lookFor(false, false)); };
    switch (kind) {
    case K::spelling:
    case K::grammar: {
        QColor c = named(Palette::Name::copper);
        c.setAlphaF(0.92f);
        return c;
    }
    case K::punctuation: return named(Palette::Name::markPunctuation);
    case K::repetition: return named(Palette::Name::markRepetition);
    case K::passiveVoice: return named(Palette::Name::markPassive);
    case K::cliche: return named(Palette::Name::markCliche);
    case K::inclusive: return named(Palette::Name::markInclusive);
    case K::custom: return named(Palette::Name::markCustom);
    }
    return named(Palette::Name::markCustom);
}

}  // namespace

ExternalMarks::ExternalMarks(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {
    if (!needs_.knowledge || !needs_.field)
        throw std::invalid_argument("The marks need what is known of spelling and the field's access.");
    if (!needs_.later) needs_.later = DelayedWork::qt();
}

ExternalMarks::~ExternalMarks() {
    *alive_ = false;
    if (markPanel_) markPanel_->onPointer = nullptr;
}

void ExternalMarks::setAnnouncer(Announcer* announcer) { announcer_ = announcer; }

bool ExternalMarks::usable(const Rect& box, const std::optional<Rect>& frame) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) || !std::isfinite(box.height))
        return false;
    if (box.width < 1 || box.height < 5 || box.height > 160) return false;
    if (!frame) return true;
    Rect grown{frame->minX() - 2, frame->minY() - 2, std::abs(frame->width) + 4, std::abs(frame->height) + 4};
    return box.minX() >= grown.minX() && box.maxX() <= grown.maxX() && box.minY() >= grown.minY() &&
           box.maxY() <= grown.maxY();
}

ExternalMarks::Layout ExternalMarks::layout(const std::vector<Rect>& boxes) {
    if (boxes.empty()) return {};
    Rect u = boxes.front();
    for (const auto& b : boxes) u = u.united(b);
    Layout out;
    out.frame = {u.minX() - 8, u.minY() - 4, u.width + 16, u.height + 4 + 12};
    for (const auto& b : boxes) out.boxes.push_back({b.minX() - u.minX() + 8, b.minY() - u.minY() + 4, b.width, b.height});
    return out;
}

std::optional<int64_t> ExternalMarks::lineEnd(std::u16string_view text, int64_t caret) {
    int64_t n = int64_t(text.size());
    int64_t c = std::clamp<int64_t>(caret, 0, n);
    int64_t start = c;
    while (start > 0 && !isLineBreak(text[std::size_t(start - 1)])) --start;
    int64_t end = c;
    while (end < n && !isLineBreak(text[std::size_t(end)])) ++end;
    if (end < n) {  // the line's terminator belongs to it (CR LF as one)
        end += (text[std::size_t(end)] == 0x0D && end + 1 < n && text[std::size_t(end + 1)] == 0x0A) ? 2 : 1;
    }
    for (int64_t i = end - 1; i >= start; --i) {
        char16_t unit = text[std::size_t(i)];
        if (isSurrogate(unit) || !PencilMark::isSpaceOrLineEnd(unit)) return i;
    }
    return std::nullopt;
}

std::string ExternalMarks::nothingText(Nothing reason, const std::optional<std::string>& app) {
    switch (reason) {
    case Nothing::none: return "Nothing fixed or noticed here";
    case Nothing::appChecks: return app.value_or("This app") + " checks its own spelling";
    case Nothing::codeApp: return "Moxel doesn\u2019t check spelling in " + app.value_or("code editors");
    }
    return {};
}

std::vector<InlineFinding> ExternalMarks::spellingFindings(const std::string& text) {
    return moxel::spellingFindings(text);
}

void ExternalMarks::update(const MarkSource& source, bool caretMoved) {
    uint64_t r = ++revision_;
    dropComingTip();
    tipAfter_ = caretMoved ? r : 0;
    std::weak_ptr<bool> alive = alive_;
    // The word the writer is still typing at the caret, as the field was read, waits unmarked.
    std::optional<int64_t> typing;
    if (auto before = textRange(source.text, UTF16Range{0, std::max<int64_t>(source.caret, 0)}))
        typing = WordBeingTyped::caretOf(before->of(source.text), source.caret, needs_.knowledge->typedSinceMove());
    // The findings come later for a long text: an answer for an older read or after a hide is dropped.
    needs_.knowledge->findings(source.text, [this, alive, source, r, typing](std::vector<InlineFinding> answer) {
        auto a = alive.lock();
        if (!a || !*a || r != revision_) return;
        found(source, r, WordBeingTyped::shown(std::move(answer), typing));
    });
}

void ExternalMarks::found(const MarkSource& source, uint64_t r, std::vector<InlineFinding> answer) {
    int64_t n = utf16Length(source.text);
    std::vector<InlineFinding> kept;
    for (auto& f : answer)
        if (f.upper > f.lower && f.lower >= 0 && f.upper <= n) kept.push_back(std::move(f));
    std::stable_sort(kept.begin(), kept.end(), [&](const InlineFinding& a, const InlineFinding& b) {
        return std::abs(a.lower - source.caret) < std::abs(b.lower - source.caret);
    });
    if (kept.size() > measuredAtMost) kept.resize(measuredAtMost);

    std::vector<FieldNotes::Located> fixes;
    for (auto& l : needs_.knowledge->locateNotes(source))
        if (l.range.location >= 0 && l.range.length >= 1 && l.range.end() <= n) fixes.push_back(std::move(l));

    bool leaves = needs_.knowledge->leaves(source.bundleID);
    if (kept.empty() && fixes.empty()) {
        clear(source);
        tellNothing(leaves ? Nothing::appChecks : Nothing::none, source);
        return;
    }
    std::vector<UTF16Range> asked;
    for (const auto& f : kept)
        if (f.kind == InlineFinding::Kind::spelling && asked.size() < askedOfHost) asked.push_back({f.lower, f.upper - f.lower});
    if (asked.empty()) {
        if (leaves) {
            clear(source);
            return tellNothing(Nothing::appChecks, source);
        }
        return measure(source, r, std::move(kept), std::move(fixes));
    }
    std::weak_ptr<bool> alive = alive_;
    needs_.field->misspelled(asked, source, [this, alive, source, r, kept = std::move(kept), fixes = std::move(fixes)](
                                                std::vector<std::optional<bool>> judged) mutable {
        auto a = alive.lock();
        if (!a || !*a || r != revision_) return;
        needs_.knowledge->seen(source.bundleID, judged);
        if (needs_.knowledge->leaves(source.bundleID)) {
            clear(source);
            return tellNothing(Nothing::appChecks, source);
        }
        measure(source, r, std::move(kept), std::move(fixes));
    });
}

void ExternalMarks::measure(const MarkSource& source, uint64_t r, std::vector<InlineFinding> findings,
                            std::vector<FieldNotes::Located> fixes) {
    std::vector<UTF16Range> ranges;
    for (const auto& f : findings) ranges.push_back({f.lower, f.upper - f.lower});
    for (const auto& l : fixes) ranges.push_back(l.range);
    auto end = lineEnd(marktext::toUTF16(source.text), source.caret);
    if (end) ranges.push_back({*end, 1});
    std::weak_ptr<bool> alive = alive_;
    bool askedEnd = end.has_value();
    needs_.field->boxes(ranges, source, [this, alive, source, r, findings = std::move(findings), fixes = std::move(fixes),
                                         askedEnd](std::vector<std::vector<Rect>> boxes) {
        auto a = alive.lock();
        if (!a || !*a || r != revision_) return;
        place(source, r, findings, fixes, askedEnd, boxes);
    });
}

void ExternalMarks::place(const MarkSource& source, uint64_t, const std::vector<InlineFinding>& findings,
                          const std::vector<FieldNotes::Located>& fixes, bool askedLineEnd,
                          const std::vector<std::vector<Rect>>& boxes) {
    auto placed = [&](const std::vector<Rect>& list) {
        return !list.empty() && std::all_of(list.begin(), list.end(), [&](const Rect& b) { return usable(b, source.frame); });
    };
    std::u16string units = marktext::toUTF16(source.text);
    std::vector<Mark> marks, unplacedMarks;
    std::vector<Fixed> fixed, unplacedFixed;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const auto& f = findings[i];
        std::string words = marktext::toUTF8(std::u16string_view(units).substr(std::size_t(f.lower), std::size_t(f.upper - f.lower)));
        const std::vector<Rect> none;
        const auto& list = i < boxes.size() ? boxes[i] : none;
        if (placed(list)) marks.push_back({f, words, list});
        else unplacedMarks.push_back({f, words, {}});
    }
    for (std::size_t j = 0; j < fixes.size() && findings.size() + j < boxes.size(); ++j) {
        const auto& list = boxes[findings.size() + j];
        if (placed(list)) fixed.push_back({fixes[j].note, fixes[j].range, list});
        else unplacedFixed.push_back({fixes[j].note, fixes[j].range, {}});
    }
    if (needs_.field->frontPID() != source.pid) {
        hide();
        return;
    }
    lineEnd_.reset();
    if (askedLineEnd && !boxes.empty() && !boxes.back().empty() && usable(boxes.back().back(), source.frame))
        lineEnd_ = boxes.back().back();
    unplacedMarks_ = std::move(unplacedMarks);
    unplacedFixed_ = std::move(unplacedFixed);
    source_ = source;
    marks_ = std::move(marks);
    fixed_ = std::move(fixed);
    // A card outlives no read that lost its mark or fix.
    if (markPanel_ && markPanel_->shown() &&
        std::none_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.finding == markPanel_->shown()->finding; }))
        closeCard();
    if (markPanel_ && markPanel_->shownFixed() &&
        std::none_of(fixed_.begin(), fixed_.end(), [&](const Fixed& f) { return f.note.id == markPanel_->shownFixed()->id; }))
        closeCard();
    hideNothing();
    if (lit_ || spotlight_) drawLights();
    // The pointer is watched while something can be hovered: a mark, or a fix while lit.
    if (lit_) watchPointer();
    if (marks_.empty()) {
        orderOut();
        if (!lit_) stopWatchingPointer();
    } else {
        draw();
    }
    if (lit_) {
        // Notes that none could be placed: the owner is told once while lit (it opens the list).
        bool nonePlaced = marks_.empty() && fixed_.empty();
        bool someUnplaced = !unplacedMarks_.empty() || !unplacedFixed_.empty();
        if (nonePlaced && someUnplaced && !noPositionsTold_) {
            noPositionsTold_ = true;
            if (onNoPositions) {
                onNoPositions();
                if (lit_) showPill();
                else hidePill();
            } else {
                showPill();
            }
        } else {
            showPill();
        }
    }
    if (tipAfter_ == revision_) tipIfInMark();
}

void ExternalMarks::clear(const MarkSource& source) {
    if (lightsPanel_ && lightsPanel_->isVisible()) lightsPanel_->hide();
    hidePill();
    source_ = source;
    marks_.clear();
    fixed_.clear();
    unplacedMarks_.clear();
    unplacedFixed_.clear();
    lineEnd_.reset();
    orderOut();
    closeCard();
    stopWatchingPointer();
}

void ExternalMarks::hide() {
    ++revision_;
    dropComingTip();
    bool wasLit = lit_;
    lit_ = false;
    noPositionsTold_ = false;
    spotlight_.reset();
    stopWatchingPointer();
    if (lightsPanel_ && lightsPanel_->isVisible()) lightsPanel_->hide();
    hidePill();
    hideNothing();
    marks_.clear();
    fixed_.clear();
    unplacedMarks_.clear();
    unplacedFixed_.clear();
    source_.reset();
    lineEnd_.reset();
    orderOut();
    closeCard();
    hovered_.reset();
    if (wasLit && litChanged) litChanged();
}

bool ExternalMarks::isShown() const { return panel_ && panel_->isVisible(); }

bool ExternalMarks::lightsShown() const { return lightsPanel_ && lightsPanel_->isVisible(); }

void ExternalMarks::light(bool on) {
    if (on == lit_) return;
    lit_ = on;
    noPositionsTold_ = false;
    if (on) {
        watchPointer();
        drawLights();
        showPill();
    } else {
        // The spotlighted note stays lit.
        if (spotlight_) drawLights();
        else if (lightsPanel_ && lightsPanel_->isVisible()) lightsPanel_->hide();
        hidePill();
        hideNothing();
        // A card a lit note opened goes with the lit state; fixes are no longer hovered.
        closeCard();
        if (marks_.empty()) stopWatchingPointer();
    }
    if (litChanged) litChanged();
}

std::vector<ExternalMarks::Mark> ExternalMarks::fixable() const {
    std::vector<Mark> out;
    auto offered = [&](const Mark& m) {
        if (m.finding.fixes.empty()) return false;
        UTF16Range range{m.finding.lower, m.finding.upper - m.finding.lower};
        return !source_ || source_->fieldRange(range).has_value();
    };
    for (const auto* list : {&marks_, &unplacedMarks_})
        for (const auto& m : *list)
            if (m.finding.kind == InlineFinding::Kind::spelling && offered(m)) out.push_back(m);
    return out;
}

std::vector<ExternalMarks::NoteRow> ExternalMarks::noteRows() const {
    std::vector<std::pair<int64_t, NoteRow>> placed;
    for (const auto* list : {&fixed_, &unplacedFixed_})
        for (const auto& f : *list)
            placed.push_back({f.range.location, {"fix-" + std::to_string(f.note.id), NoteRow::Kind::fixed,
                                                 f.note.original + " \u2192 " + f.note.fixed, "Put back"}});
    for (const auto* list : {&marks_, &unplacedMarks_})
        for (const auto& m : *list) {
            UTF16Range range{m.finding.lower, m.finding.upper - m.finding.lower};
            bool offered = !m.finding.fixes.empty() && (!source_ || source_->fieldRange(range).has_value());
            NoteRow row{m.finding.id(),
                        m.finding.kind == InlineFinding::Kind::grammar ? NoteRow::Kind::grammar : NoteRow::Kind::spelling,
                        offered ? m.words + " \u2192 " + m.finding.fixes.front() : m.words, offered ? "Fix" : "Ignore"};
            placed.push_back({m.finding.lower, std::move(row)});
        }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NoteRow> rows;
    if (auto n = fixable().size(); n >= 2) rows.push_back({"all", NoteRow::Kind::all, "All " + std::to_string(n) + " typos", "Fix all"});
    for (auto& p : placed) rows.push_back(std::move(p.second));
    return rows;
}

std::optional<std::string> ExternalMarks::countText() const {
    std::size_t f = fixed_.size() + unplacedFixed_.size(), m = marks_.size() + unplacedMarks_.size();
    if (f > 0 && m == 0) return std::to_string(f) + " fixed";
    if (f > 0) return std::to_string(f) + " fixed \u00B7 " + std::to_string(m) + " to check";
    if (m > 0) return std::to_string(m) + " to check";
    return std::nullopt;
}

// Each step changes text before every change already made in the run, so the ranges still read
// true; a step is retried twice, 0.12 s apart, unless the writer typed meanwhile.
bool ExternalMarks::fixAll() {
    if (!source_) return false;
    if (auto front = needs_.field->frontPID(); !front || *front != source_->pid) return false;
    std::vector<Mark> marks = fixable();
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.finding.lower > b.finding.lower; });
    if (marks.empty()) return false;
    // No card stays up over words about to change.
    closeCard();
    fixingAll_ = true;
    fixNext(std::move(marks), *source_, 0, 0);
    return true;
}

void ExternalMarks::fixNext(std::vector<Mark> marks, MarkSource source, int made, int tries) {
    if (!fixingAll_ || marks.empty() || marks.front().finding.fixes.empty()) return endFixAll(made, std::nullopt);
    auto inputs = [field = needs_.field] { return field->inputs(); };
    int64_t start = inputs();
    auto typedOn = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    auto quiet = [this, alive, start, typedOn, inputs] {
        auto a = alive.lock();
        if (a && *a && fixingAll_ && inputs() == start) return true;
        *typedOn = true;
        return false;
    };
    const Mark& first = marks.front();
    UTF16Range range{first.finding.lower, first.finding.upper - first.finding.lower};
    std::string text = first.finding.fixes.front();
    needs_.field->replace(range, source, text, quiet,
                   [this, alive, marks = std::move(marks), source, made, tries, start, typedOn, inputs](bool done) mutable {
                       auto a = alive.lock();
                       if (!a || !*a) return;
                       if (done) {
                           marks.erase(marks.begin());
                           return fixNext(std::move(marks), std::move(source), made + 1, 0);
                       }
                       if (*typedOn || tries + 1 >= triesPerMark || !fixingAll_ || inputs() != start)
                           return endFixAll(made, *typedOn ? Refusal::typedOn : Refusal::notTaken);
                       auto again = [this, alive, marks = std::move(marks), source = std::move(source), made, tries]() mutable {
                           auto still = alive.lock();
                           if (still && *still) fixNext(std::move(marks), std::move(source), made, tries + 1);
                       };
                       after(retryAfter, std::move(again));
                   });
}

// A run that fixed a word ends silently even when it stopped early.
void ExternalMarks::endFixAll(int made, std::optional<Refusal> refused) {
    fixingAll_ = false;
    if (made == 0 && refused && onRefused) onRefused(*refused);
    refreshAfterChange();
}

// The field changed: the marks of the old read are gone until it is read again.
void ExternalMarks::refreshAfterChange() {
    bool wasLit = lit_;
    hide();
    lit_ = wasLit;
    if (changed) changed();
}

void ExternalMarks::changeOne(UTF16Range range, const std::string& text, std::function<void(bool)> then) {
    if (!source_) return;
    auto inputs = [field = needs_.field] { return field->inputs(); };
    int64_t start = inputs();
    auto typedOn = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    auto quiet = [alive, start, typedOn, inputs] {
        auto a = alive.lock();
        if (a && *a && inputs() == start) return true;
        *typedOn = true;
        return false;
    };
    needs_.field->replace(range, *source_, text, quiet, [this, alive, typedOn, then = std::move(then)](bool made) {
        auto a = alive.lock();
        if (!a || !*a) return;
        if (then) then(made);
        // Made or not, the field is read again: the marks come back from its real state.
        if (!made && onRefused) onRefused(*typedOn ? Refusal::typedOn : Refusal::notTaken);
        refreshAfterChange();
    });
}

void ExternalMarks::run(const NoteRow& row) {
    if (row.kind == NoteRow::Kind::all) {
        fixAll();
        return;
    }
    for (const auto* list : {&fixed_, &unplacedFixed_})
        for (const auto& f : *list)
            if (fixID(f.note) == row.id) {
                // The word as typed over the fixed one; once it is back, its note is done with.
                Fixed fix = f;
                return putBack(fix);
            }
    for (auto* list : {&marks_, &unplacedMarks_})
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->finding.id() != row.id) continue;
            Mark m = *it;
            if (!offered(m.finding).fixes.empty()) return take(m, 0);
            // Nothing to offer: the writer lets the word stand and its mark goes.
            closeCard();
            if (needs_.choices) needs_.choices->ignore(m.finding, m.words);
            if (list == &marks_) {
                removeMark(m);
            } else {
                list->erase(it);
                if (changed) changed();
            }
            if (lit_) {
                drawLights();
                showPill();
            }
            return;
        }
}

void ExternalMarks::openNotes() {
    if (onOpenNotes) onOpenNotes();
}

bool ExternalMarks::pillShown() const { return pillPanel_ && pillPanel_->isVisible(); }

void ExternalMarks::hidePill() {
    if (pillPanel_ && pillPanel_->isVisible()) pillPanel_->hide();
}

// The count pill just right of the caret's line: its face starts 14 points after the line's last
// character, centred on it. Only the capsule takes the pointer.
void ExternalMarks::showPill() {
    auto text = countText();
    if (!lit_ || !text || !lineEnd_) return;
    if (!pillPanel_) {
        markcanvas::registerTypes();
        pillPanel_ = std::make_unique<SuggestionPanel>(false);
        pillPanel_->setTitle(QStringLiteral("Notes count"));
        pillPanel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/CountPill.qml")));
        if (QQuickItem* pill = pillPanel_->rootObject())
            connect(pill, SIGNAL(open()), this, SLOT(openNotes()));
    }
    QQuickItem* root = pillPanel_->rootObject();
    if (!root) return;
    bool shaped = !SuggestionPanel::composited();
    root->setProperty("text", QString::fromStdString(*text));
    root->setProperty("shaped", shaped);
    double w = std::ceil(root->implicitWidth()), h = std::ceil(root->implicitHeight());
    pillPanel_->setGeometry(int(std::floor(lineEnd_->maxX() + 14 - 30)), int(std::floor(lineEnd_->midY() - 12 - 12)),
                            std::max(1, int(w)), std::max(1, int(h)));
    const QRegion capsule = capsuleMask(root, QStringLiteral("pillFace"), QSize(int(w), int(h)));
    pillPanel_->setMask(shaped ? capsule : QRegion());
    // The shadow's margins stay drawn but take no pointer: clicks and motion there reach the
    // application beneath.
    pillPanel_->takePointerIn(capsule);
    pillPanel_->appear();
}

Rect ExternalMarks::lightBehind(const Rect& b) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(PencilMark::pointSizeFor(b)))));
    double cap = QFontMetricsF(font).capHeight();
    return Rect{b.minX() - 3, b.maxY() - 0.22 * b.height - cap - 4, b.width + 6, cap + 10};
}

std::optional<std::string> ExternalMarks::litMark() const {
    if (markPanel_ && markPanel_->shown()) return markPanel_->shown()->finding.id();
    return std::nullopt;
}

ExternalMarks::Lights ExternalMarks::lights(const std::vector<Fixed>& fixed, const std::vector<Mark>& marks,
                                            const std::optional<std::string>& hot) {
    std::vector<Rect> all;
    for (const auto& m : marks) all.insert(all.end(), m.boxes.begin(), m.boxes.end());
    for (const auto& f : fixed) all.insert(all.end(), f.boxes.begin(), f.boxes.end());
    if (all.empty()) return {};
    Rect u = all.front();
    for (const auto& b : all) u = u.united(b);
    Lights out;
    out.frame = {u.minX() - 14, u.minY() - 40, u.width + 28, u.height + 40 + 8};
    auto moved = [&](const Rect& b) { return Rect{b.minX() - u.minX() + 14, b.minY() - u.minY() + 40, b.width, b.height}; };
    for (const auto& m : marks) {
        const bool isHot = hot && *hot == m.finding.id();
        for (const auto& b : m.boxes) out.lights.push_back({lightBehind(moved(b)), false, isHot});
    }
    for (const auto& f : fixed) {
        const bool isHot = hot && *hot == fixID(f.note);
        for (const auto& b : f.boxes) out.lights.push_back({lightBehind(moved(b)), true, isHot});
        if (!f.boxes.empty()) {
            Rect first = moved(f.boxes.front());
            out.labels.push_back({f.note.original, {std::max(first.minX() - 6, 2.0), first.minY() - 28}});
        }
    }
    return out;
}

void ExternalMarks::spotlight(std::optional<std::string> id) {
    spotlight_ = std::move(id);
    if (lit_ || spotlight_) return drawLights();
    if (lightsPanel_ && lightsPanel_->isVisible()) lightsPanel_->hide();
}

void ExternalMarks::drawLights() {
    // Lit: every note; otherwise only the spotlighted one.
    std::vector<Mark> litMarks;
    std::vector<Fixed> litFixed;
    for (const auto& m : marks_)
        if (lit_ || (spotlight_ && *spotlight_ == m.finding.id())) litMarks.push_back(m);
    for (const auto& f : fixed_)
        if (lit_ || (spotlight_ && *spotlight_ == fixID(f.note))) litFixed.push_back(f);
    std::optional<std::string> hot = spotlight_;
    if (!hot && markPanel_ && markPanel_->shownFixed()) hot = fixID(*markPanel_->shownFixed());
    else if (!hot && markPanel_ && markPanel_->shown()) hot = markPanel_->shown()->finding.id();
    Lights laid = lights(litFixed, litMarks, hot);
    if (laid.lights.empty()) {
        if (lightsPanel_ && lightsPanel_->isVisible()) lightsPanel_->hide();
        return;
    }
    if (!lightsPanel_) {
        markcanvas::registerTypes();
        lightsPanel_ = std::make_unique<SuggestionPanel>(true);
        lightsPanel_->setTitle(QStringLiteral("Notes"));
        lightsPanel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/LitNotesView.qml")));
    }
    bool shaped = !SuggestionPanel::composited();
    QVariantList lightList, labelList;
    for (const auto& l : laid.lights) {
        QVariantMap entry;
        entry["x"] = l.rect.x, entry["y"] = l.rect.y, entry["width"] = l.rect.width, entry["height"] = l.rect.height;
        entry["fixed"] = l.fixed;
        entry["hot"] = l.hot;
        lightList.push_back(entry);
    }
    for (const auto& l : laid.labels) {
        QVariantMap entry;
        entry["text"] = QString::fromStdString(l.was);
        entry["x"] = l.at.x, entry["y"] = l.at.y;
        labelList.push_back(entry);
    }
    QQuickItem* root = lightsPanel_->rootObject();
    if (root) {
        root->setProperty("shaped", shaped);
        root->setProperty("lights", lightList);
        root->setProperty("labels", labelList);
    }
    Rect f = laid.frame.integral();
    lightsPanel_->setGeometry(int(f.x), int(f.y), std::max(1, int(f.width)), std::max(1, int(f.height)));
    if (shaped) {
        // Without a compositor no tint can be blended over the text: the lights are drawn as
        // outlines, and the window is cut to them and to the labels.
        QImage image(std::max(1, int(f.width)), std::max(1, int(f.height)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 2));
            for (const auto& l : laid.lights) {
                p.setPen(QPen(Qt::black, l.hot ? 3 : 2));
                p.drawRoundedRect(QRectF(l.rect.x, l.rect.y, l.rect.width, l.rect.height), 4, 4);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            QList<QQuickItem*> labels;
            if (root) itemsNamed(root, QStringLiteral("typed"), labels);
            for (QQuickItem* label : labels)
                p.drawRoundedRect(QRectF(label->x(), label->y(), label->width(), label->height()), 11, 11);
        }
        lightsPanel_->setMask(QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly))));
    } else {
        lightsPanel_->setMask(QRegion());
    }
    lightsPanel_->orderFront();
}

void ExternalMarks::orderOut() {
    drawn_ = {};
    if (panel_ && panel_->isVisible()) panel_->hide();
}

void ExternalMarks::draw() {
    watchPointer();
    std::vector<Rect> all;
    for (const auto& m : marks_) all.insert(all.end(), m.boxes.begin(), m.boxes.end());
    drawn_ = layout(all);
    if (!panel_) {
        markcanvas::registerTypes();
        panel_ = std::make_unique<SuggestionPanel>(true);
        panel_->setTitle(QStringLiteral("Marks"));
        panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/ExternalMarksView.qml")));
    }
    // The finding whose card or tip is open gets a soft light behind its words.
    const std::optional<std::string> lit = litMark();
    QVariantList drawnMarks;
    std::vector<Rect> litBoxes;
    std::vector<bool> dashedBoxes;  // per drawn box: a grammar finding's
    std::size_t next = 0;
    for (const auto& m : marks_) {
        const bool isLit = lit && *lit == m.finding.id();
        const bool dashed = m.finding.kind == InlineFinding::Kind::grammar;
        QVariantList boxes, lights;
        for (std::size_t k = 0; k < m.boxes.size(); ++k, ++next) {
            const Rect& b = drawn_.boxes[next];
            boxes.push_back(QRectF(b.x, b.y, b.width, b.height));
            const Rect l = lightBehind(b);
            lights.push_back(QRectF(l.x, l.y, l.width, l.height));
            if (isLit) litBoxes.push_back(l);
            dashedBoxes.push_back(dashed);
        }
        QVariantMap entry;
        entry["id"] = QString::fromStdString(m.finding.id());
        entry["boxes"] = boxes;
        entry["lights"] = lights;
        entry["color"] = colourOf(m.finding.kind);
        entry["dashed"] = dashed;
        drawnMarks.push_back(entry);
    }
    if (QQuickItem* root = panel_->rootObject()) {
        root->setProperty("marks", drawnMarks);
        root->setProperty("lit", lit ? QString::fromStdString(*lit) : QString());
        root->setProperty("shaped", !SuggestionPanel::composited());
    }
    Rect f = drawn_.frame.integral();
    panel_->setGeometry(int(f.x), int(f.y), std::max(1, int(f.width)), std::max(1, int(f.height)));
    if (!SuggestionPanel::composited()) {
        // Without a compositor translucent pixels are not blended: the window is cut to its
        // strokes, drawn here in whole pixels.
        QImage image(std::max(1, int(f.width)), std::max(1, int(f.height)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::black);
            for (std::size_t i = 0; i < drawn_.boxes.size(); ++i) {
                const Rect& b = drawn_.boxes[i];
                PencilStrokes::stroke(p, QRectF(b.x, b.y, b.width, b.height), 1.3, true, true,
                                      i < dashedBoxes.size() && dashedBoxes[i]);
            }
            // The lit mark's light, an outline here as on the lit notes (no tint over the text).
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 2));
            for (const auto& l : litBoxes) p.drawRoundedRect(QRectF(l.x, l.y, l.width, l.height), 4, 4);
        }
        panel_->setMask(QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly))));
    } else {
        panel_->setMask(QRegion());
    }
    panel_->orderFront();
}

void ExternalMarks::hideNothing() {
    nothingShown_.reset();
    if (nothingPanel_ && nothingPanel_->isVisible()) nothingPanel_->hide();
}

void ExternalMarks::tellNothing(Nothing reason, const std::optional<MarkSource>& source) {
    if (!lit_) return;
    auto tell = [this](Nothing why, const std::optional<std::string>& bundle, const std::optional<Rect>& caret) {
        // The application as the desktop names it ("This app" when it has no name there).
        std::optional<std::string> name;
        if (auto apps = Platform::apps(); apps && bundle && !bundle->empty()) name = apps->name(*bundle);
        // Beside the caret, or at the pointer when it is not known.
        QPoint pointer = QCursor::pos();
        showNothing(nothingText(why, name), caret.value_or(Rect{double(pointer.x()), double(pointer.y()), 1, 18}));
    };
    if (!source) return tell(reason, std::nullopt, std::nullopt);
    if (knownCaret)
        if (std::optional<Rect> caret = knownCaret(*source); caret && caret->height > 0)
            return tell(reason, source->bundleID, caret);
    // Else the caret measured: the edge of the visible character nearest it on its line.
    std::u16string text = marktext::toUTF16(source->text);
    int64_t n = int64_t(text.size());
    int64_t c = std::clamp<int64_t>(source->caret, 0, n);
    int64_t start = c, end = c;
    while (start > 0 && !isLineBreak(text[std::size_t(start - 1)])) --start;
    while (end < n && !isLineBreak(text[std::size_t(end)])) ++end;
    auto visible = [&](int64_t i) { return isSurrogate(text[std::size_t(i)]) || !PencilMark::isSpaceOrLineEnd(text[std::size_t(i)]); };
    std::optional<int64_t> anchor;
    bool rightEdge = true;
    for (int64_t i = c - 1; i >= start && !anchor; --i)
        if (visible(i)) anchor = i;
    if (!anchor) {
        rightEdge = false;
        for (int64_t i = c; i < end && !anchor; ++i)
            if (visible(i)) anchor = i;
    }
    if (!anchor) return tell(reason, source->bundleID, std::nullopt);
    // The whole character at the anchor (a surrogate pair counts two units).
    int64_t first = *anchor, length = 1;
    if (isSurrogate(text[std::size_t(first)])) {
        if (text[std::size_t(first)] >= 0xDC00 && first > 0) --first;
        length = first + 1 < n ? 2 : 1;
    }
    std::weak_ptr<bool> alive = alive_;
    uint64_t r = revision_;
    needs_.field->boxes({{first, length}}, *source, [this, alive, r, reason, source, rightEdge, tell](std::vector<std::vector<Rect>> boxes) {
        auto a = alive.lock();
        if (!a || !*a || r != revision_ || !lit_) return;
        std::optional<Rect> caret;
        if (!boxes.empty() && !boxes.front().empty() && usable(boxes.front().back(), source->frame)) {
            const Rect& box = boxes.front().back();
            caret = Rect{rightEdge ? box.maxX() : box.minX(), box.minY(), 1, box.height};
        }
        tell(reason, source->bundleID, caret);
    });
}

// The note stands just under the caret, its face 30 points in from the window's left edge and 12
// down from its top (room for its shadow).
void ExternalMarks::showNothing(const std::string& text, const Rect& caret) {
    if (!lit_) return;
    if (!nothingPanel_) {
        markcanvas::registerTypes();
        nothingPanel_ = std::make_unique<SuggestionPanel>(true);
        nothingPanel_->setTitle(QStringLiteral("Nothing to show"));
        nothingPanel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/NothingNote.qml")));
    }
    if (!announcer_) {
        ownAnnouncer_ = std::make_unique<Announcer>();
        announcer_ = ownAnnouncer_.get();
    }
    QQuickItem* root = nothingPanel_->rootObject();
    if (!root) return;
    bool shaped = !SuggestionPanel::composited();
    root->setProperty("text", QString::fromStdString(text));
    root->setProperty("shaped", shaped);
    root->setProperty("announcer", QVariant::fromValue<QObject*>(announcer_));
    double w = std::ceil(root->implicitWidth()), h = std::ceil(root->implicitHeight());
    // Under the caret, or above it where the screen ends below; kept inside the screen's sides.
    CardPlacement placement;
    const Size note{w - 60, h - 52};
    if (!placement.place(caret, note, 0, false)) return;
    const Rect face = placement.frame(note);
    nothingPanel_->setGeometry(int(std::floor(face.minX() - 30)), int(std::floor(face.minY() - 12)),
                               std::max(1, int(w)), std::max(1, int(h)));
    if (shaped) {
        nothingPanel_->setMask(capsuleMask(root, QStringLiteral("noteFace"), QSize(int(w), int(h))));
    } else {
        nothingPanel_->setMask(QRegion());
    }
    nothingPanel_->appear();
    if (nothingShown_ != text) announcer_->announce(QString::fromStdString(text));
    nothingShown_ = text;
}

// The interactive half: the pointer over the marks, their cards and tips, and what they do.

MarkPanel& ExternalMarks::markPanel() {
    if (!markPanel_) markPanel_ = std::make_unique<MarkPanel>();
    return *markPanel_;
}

Rect ExternalMarks::anchor(const std::vector<Rect>& boxes) {
    Rect last = boxes.empty() ? Rect{} : boxes.back();
    return {last.minX() - 2, last.minY() - 2, last.width + 4, last.height + 8};
}

InlineFinding ExternalMarks::offered(const InlineFinding& finding) const {
    if (!source_ || source_->fieldRange({finding.lower, finding.upper - finding.lower})) return finding;
    InlineFinding copy = finding;
    copy.fixes.clear();
    copy.apply = false;
    return copy;
}

bool ExternalMarks::sourceInFront() const {
    std::optional<pid_t> front = needs_.field->frontPID();
    std::optional<pid_t> mine = source_ ? std::optional<pid_t>(source_->pid) : std::nullopt;
    return front == mine;
}

void ExternalMarks::after(double seconds, std::function<void()> work) {
    needs_.later->after(seconds, std::move(work));
}

void ExternalMarks::watchPointer() {
    if (pointerTimer_) return;
    pointerTimer_ = std::make_unique<QTimer>();
    pointerTimer_->setInterval(int(pointerEvery * 1000));
    connect(pointerTimer_.get(), &QTimer::timeout, this, [this] {
        QPoint at = QCursor::pos();
        Point p{double(at.x()), double(at.y())};
        if (lastPointer_ == p) return;
        lastPointer_ = p;
        pointer(p);
    });
    pointerTimer_->start();
}

void ExternalMarks::stopWatchingPointer() {
    pointerTimer_.reset();
    lastPointer_.reset();
}

namespace {

bool under(const std::vector<Rect>& boxes, const Point& at) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Rect& r) {
        return at.x >= r.minX() - 2 && at.x < r.maxX() + 2 && at.y >= r.minY() - 2 && at.y < r.maxY() + 6;
    });
}

}  // namespace

std::optional<ExternalMarks::Mark> ExternalMarks::mark(const Point& at) const {
    for (const auto& m : marks_)
        if (under(m.boxes, at)) return m;
    return std::nullopt;
}

void ExternalMarks::pointer(const std::optional<Point>& at) {
    std::optional<Mark> onMark = at ? mark(*at) : std::nullopt;
    std::optional<Fixed> onFix;
    if (at && !onMark && lit_)
        for (const auto& f : fixed_)
            if (under(f.boxes, *at)) {
                onFix = f;
                break;
            }
    std::optional<std::string> identity;
    if (onMark) identity = onMark->finding.id();
    else if (onFix) identity = "fix-" + std::to_string(onFix->note.id);
    if (identity == hovered_) return;
    hovered_ = identity;
    ++hoverWork_;
    if (!identity) {
        if (isCardOpen()) closeAfterLeaving();
        return;
    }
    ++leaveWork_;
    MarkPanel& panel = markPanel();
    if (onFix && panel.shownFixed() && panel.shownFixed()->id == onFix->note.id) return;
    if (onMark && panel.shown() && panel.shown()->finding == onMark->finding) return;
    std::weak_ptr<bool> alive = alive_;
    uint64_t work = hoverWork_;
    after(lit_ ? 0 : openAfter, [this, alive, work, onMark, onFix] {
        auto a = alive.lock();
        if (!a || !*a || work != hoverWork_) return;
        if (onFix) openFixedCard(*onFix);
        else if (onMark) openCard(*onMark);
    });
}

bool ExternalMarks::isCardOpen() const {
    if (!markPanel_) return false;
    if (markPanel_->shown()) return !markPanel_->shown()->kind.isTip();
    return markPanel_->shownFixed().has_value();
}

void ExternalMarks::closeAfterLeaving() {
    uint64_t work = ++leaveWork_;
    std::weak_ptr<bool> alive = alive_;
    after(closeAfter, [this, alive, work] {
        auto a = alive.lock();
        if (!a || !*a || work != leaveWork_) return;
        if (!markPanel().pointerOn() && !hovered_ && isCardOpen()) closeCard();
    });
}

namespace {

// The card stays while the pointer is on it and goes a while after it left.
std::function<void(bool)> onCard(ExternalMarks* marks, std::weak_ptr<bool> alive, uint64_t& leaveWork,
                                 std::function<void()> leave) {
    return [marks, alive, &leaveWork, leave = std::move(leave)](bool on) {
        auto a = alive.lock();
        if (!a || !*a || !marks) return;
        if (on) ++leaveWork;
        else leave();
    };
}

}  // namespace

void ExternalMarks::openCard(const Mark& m) {
    if (std::find(marks_.begin(), marks_.end(), m) == marks_.end() || !sourceInFront()) return;
    MarkPanel& panel = markPanel();
    panel.onPointer = onCard(this, alive_, leaveWork_, [this] { closeAfterLeaving(); });
    MarkPanel::MarkActions actions;
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    actions.fix = [this, live, m](int i) {
        if (live()) take(m, i);
    };
    actions.ignore = [this, live, m] {
        if (!live()) return;
        closeCard();
        if (needs_.choices) needs_.choices->ignore(m.finding, m.words);
        removeMark(m);
    };
    if (m.finding.kind == InlineFinding::Kind::spelling && accept)
        actions.add = [this, live, m] {
            if (!live()) return;
            closeCard();
            if (accept) accept(m.finding, m.words);
            removeMark(m);
        };
    actions.close = [this, live] {
        if (live()) closeCard();
    };
    bool wasTip = tipShown();
    panel.show(offered(m.finding), m.words, MarkPanel::Kind::card(false), anchor(m.boxes), std::move(actions));
    draw();
    if (wasTip && tipChanged) tipChanged();
}

void ExternalMarks::openFixedCard(const Fixed& f) {
    if (std::find(fixed_.begin(), fixed_.end(), f) == fixed_.end() || !sourceInFront()) return;
    MarkPanel& panel = markPanel();
    panel.onPointer = onCard(this, alive_, leaveWork_, [this] { closeAfterLeaving(); });
    MarkPanel::FixedActions actions;
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    actions.putBack = [this, live, f] {
        if (live()) putBack(f);
    };
    actions.keep = [this, live, f] {
        if (live()) keep(f);
    };
    if (acceptTyped)
        actions.add = [this, live, f] {
            if (!live()) return;
            if (acceptTyped) acceptTyped(f.note.original);
            putBack(f);
        };
    actions.close = [this, live] {
        if (live()) closeCard();
    };
    bool wasTip = tipShown();
    panel.showFixed(f.note, anchor(f.boxes), std::move(actions));
    if (wasTip && tipChanged) tipChanged();
    if (lit_) drawLights();
}

void ExternalMarks::dropComingTip() {
    ++tipWork_;
    if (!tipComing_) return;
    tipComing_ = false;
    if (tipChanged) tipChanged();
}

bool ExternalMarks::tipShown() const {
    return markPanel_ && markPanel_->isShowing() && markPanel_->shown() && markPanel_->shown()->kind.isTip();
}

void ExternalMarks::closeCard() {
    ++hoverWork_;
    ++leaveWork_;
    if (!markPanel_ || (!markPanel_->shown() && !markPanel_->shownFixed())) return;
    bool tip = tipShown();
    markPanel_->hide();
    if (tip && tipChanged) tipChanged();
    if (!marks_.empty()) draw();
    if (lit_) drawLights();
}

void ExternalMarks::removeMark(const Mark& m) {
    std::erase(marks_, m);
    if (!marks_.empty()) {
        draw();
    } else {
        orderOut();
        stopWatchingPointer();
    }
    if (changed) changed();
}

void ExternalMarks::take(const Mark& m, int fix) {
    if (!source_ || fix < 0 || fix >= int(m.finding.fixes.size())) return;
    closeCard();
    changeOne({m.finding.lower, m.finding.upper - m.finding.lower}, m.finding.fixes[std::size_t(fix)]);
}

void ExternalMarks::putBack(const Fixed& f) {
    if (!source_) return;
    closeCard();
    std::weak_ptr<bool> alive = alive_;
    changeOne(f.range, f.note.original, [this, alive, note = f.note](bool made) {
        auto a = alive.lock();
        if (a && *a && made && needs_.choices) needs_.choices->forget(note);
    });
}

void ExternalMarks::keep(const Fixed& f) {
    closeCard();
    if (needs_.choices) needs_.choices->forget(f.note);
    std::erase_if(fixed_, [&](const Fixed& x) { return x.note.id == f.note.id; });
    if (lit_) drawLights();
    if (changed) changed();
}

void ExternalMarks::tipIfInMark() {
    if (!source_) return;
    for (const auto& m : marks_) {
        if (!(m.finding.lower < source_->caret && source_->caret <= m.finding.upper)) continue;
        if (!whenClaimed) return showTip(m);
        // The tip names Tab and Escape: it comes on screen once the key tap holds them, so that
        // neither reaches the field before the tip can take it.
        uint64_t work = ++tipWork_;
        tipComing_ = true;
        std::weak_ptr<bool> alive = alive_;
        whenClaimed([this, alive, work, m] {
            auto a = alive.lock();
            if (!a || !*a || work != tipWork_) return;
            tipComing_ = false;
            if (std::find(marks_.begin(), marks_.end(), m) != marks_.end()) showTip(m);
        });
        return;
    }
}

void ExternalMarks::showTip(const Mark& m) {
    MarkPanel& panel = markPanel();
    panel.onPointer = nullptr;
    MarkPanel::MarkActions actions;
    std::weak_ptr<bool> alive = alive_;
    actions.fix = [this, alive, m](int i) {
        if (auto a = alive.lock(); a && *a) take(m, i);
    };
    actions.ignore = [this, alive, m] {
        auto a = alive.lock();
        if (!a || !*a) return;
        closeCard();
        if (needs_.choices) needs_.choices->ignore(m.finding, m.words);
        removeMark(m);
    };
    actions.close = [this, alive] {
        if (auto a = alive.lock(); a && *a) closeCard();
    };
    bool wasTip = tipShown();
    panel.show(offered(m.finding), m.words, MarkPanel::Kind::tip(), anchor(m.boxes), std::move(actions));
    draw();
    if ((wasTip || tipShown()) && tipChanged) tipChanged();
}

bool ExternalMarks::tipKey(uint16_t code, KeyFlags flags) {
    if (!markPanel_ || !markPanel_->isShowing() || !markPanel_->shown() || !markPanel_->shown()->kind.isTip() ||
        (flags & KeyFlag::modifierMask) != 0)
        return false;
    if (!sourceInFront()) return false;
    if (code == KeyCode::tab) {
        InlineFinding shown = markPanel_->shown()->finding;
        if (shown.fixes.empty()) return false;
        auto it = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.finding.id() == shown.id(); });
        if (it == marks_.end() || offered(it->finding).fixes.empty()) {
            closeCard();
            if (onRefused) onRefused(Refusal::notTaken);
            return true;
        }
        Mark m = *it;
        if (source_) take(m, 0);
        return true;
    }
    if (code == KeyCode::escape) {
        closeCard();
        return true;
    }
    return false;
}

}  // namespace moxel
