/*
 * Shows one finding or one finished fix in a floating QML window and routes the view's signals
 * back to the owner's callbacks. show and showFixed clear the old state, store the new content and
 * actions, build a property map and pass it to present, which creates the window on first use,
 * measures it, places it and cuts it to shape. The slots then look up the stored actions by index,
 * so the order of chips and links in the map must match the order they are stored in.
 */
#include "MarkCanvas/MarkPanel.h"

#include <algorithm>
#include <cmath>

#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QWindow>

#include "MarkCanvas/MarkCanvasTypes.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QVariantMap chipOf(const std::string& text, bool first, const std::string& spoken) {
    return {{"text", q(text)}, {"first", first}, {"spoken", q(spoken)}};
}

QVariantMap hintOf(const char* key, const char* label) { return {{"key", key}, {"label", label}}; }

}  // namespace

MarkPanel::MarkPanel(QObject* parent) : QObject(parent) {}

MarkPanel::~MarkPanel() = default;

std::string MarkPanel::reason(const InlineFinding& finding) {
    std::string out = finding.message;
    // Only spelling findings get the question added: the message "Unknown word." with the first
    // fix "the" reads "Unknown word. Did you mean “the”?". An empty message leaves the question
    // alone, without a leading space.
    if (finding.kind == InlineFinding::Kind::spelling && !finding.fixes.empty())
        out += std::string(out.empty() ? "" : " ") + "Did you mean \u201C" + finding.fixes.front() + "\u201D?";
    return out;
}

std::string MarkPanel::tipTitle(const InlineFinding& finding) {
    if (finding.fixes.empty()) return InlineFinding::label(finding.kind);
    return "Did you mean \u201C" + finding.fixes.front() + "\u201D?";
}

std::string MarkPanel::tipKeys(const InlineFinding& finding) {
    return finding.fixes.empty() ? "Keep typing to leave it." : "Press Tab to fix it, or keep typing to leave it.";
}

// On Linux the checker's words are the desktop's dictionary, not a computer maker's.
std::string MarkPanel::fixedSentence(const FixNote& note) {
    return "You typed \u2018" + note.original + "\u2019, which isn\u2019t in your dictionary. Moxel made it \u2018" +
           note.fixed + "\u2019.";
}

double MarkPanel::arrowX(const Rect& anchor, double cardLeft) {
    // Aims at the word's middle, but no more than 24 points in from its start. A word at x 500,
    // 100 wide, with the card's left edge at 480 gives 500 + 24 - 480 = 44; a word 20 wide gives
    // 30. The clamp then holds the result within 28 and 312.
    return std::min(std::max(anchor.minX() + std::min(anchor.width / 2, 24.0) - cardLeft, 28.0), 312.0);
}

QVariantMap MarkPanel::cardView(const InlineFinding& finding, const std::string& words, bool clicked,
                                const MarkActions& actions) {
    QVariantList chips, links, hints;
    // chip() reads the index it receives as a position in finding.fixes, so the chips keep that
    // order and none may be skipped.
    for (std::size_t i = 0; i < finding.fixes.size(); ++i)
        chips.push_back(chipOf(finding.fixes[i], i == 0, "Change to " + finding.fixes[i]));
    links.push_back("Ignore");
    if (actions.add) links.push_back("Add to words");
    if (clicked) {
        if (!finding.fixes.empty()) hints.push_back(hintOf("return", "fix"));
        hints.push_back(hintOf("esc", "close"));
    }
    return {{"mode", "card"},
            {"kind", q(InlineFinding::rawValue(finding.kind))},
            {"kindLabel", q(InlineFinding::label(finding.kind))},
            {"body", q(reason(finding))},
            {"chips", chips},
            {"actionTitle", actions.action ? q(actions.action->title) : QString()},
            {"links", links},
            {"hints", hints},
            {"spoken", q(InlineFinding::label(finding.kind) + ": " + words)}};
}

QVariantMap MarkPanel::tipView(const InlineFinding& finding, double arrow, bool pointsUp) {
    QString keys = finding.fixes.empty()
                       ? QStringLiteral("Keep typing to leave it.")
                       : QStringLiteral("Press <b>Tab</b> to fix it, or keep typing to leave it.");
    // The sentence carries <b> markup, so the message is escaped first; otherwise a "<" in it
    // could be read as the start of a tag.
    QString message = q(finding.message).toHtmlEscaped();
    return {{"mode", "tip"},
            {"title", q(tipTitle(finding))},
            {"sentence", message.isEmpty() ? keys : message + " " + keys},
            {"arrowX", arrow},
            {"pointsUp", pointsUp},
            {"spoken", q("Tip: " + tipTitle(finding))}};
}

QVariantMap MarkPanel::fixedView(const FixNote& note, const FixedActions& actions) {
    QVariantList links{QStringLiteral("Keep it")};
    if (actions.add) links.push_back("Add to words");
    return {{"mode", "card"},
            {"kind", "spelling"},
            {"kindLabel", "Fixed"},
            {"body", q(fixedSentence(note))},
            {"chips", QVariantList{chipOf("Put back \u2018" + note.original + "\u2019", true, "Put back " + note.original)}},
            {"actionTitle", QString()},
            {"links", links},
            {"hints", QVariantList{}},
            {"spoken", q("Fixed: " + note.original + " to " + note.fixed)}};
}

void MarkPanel::show(const InlineFinding& finding, const std::string& words, Kind kind, const Rect& anchor,
                     MarkActions actions, QWindow* window) {
    // Must come before the new content is stored, because hide() resets shown_ and shownFixed_. It
    // also guarantees that only one of the two is set at a time, which chip() relies on to tell
    // the cards apart.
    hide();
    shown_ = Shown{finding, kind};
    markActions_ = std::move(actions);
    // Same order and same condition as the "links" list in cardView: 0 is "Ignore", 1 is "Add to
    // words" when given. A link added in one place must be added in the other.
    links_ = {markActions_.ignore};
    if (markActions_.add) links_.push_back(markActions_.add);
    // The arrow values 44 and true are provisional: the side the tip stands on is known only after
    // placement, when present() sets them anew.
    QVariantMap view = kind.isTip() ? tipView(finding, 44, true) : cardView(finding, words, kind.clicked, markActions_);
    present(view, anchor, kind.isTip() && !window, kind.isTip(), window);
}

void MarkPanel::showFixed(const FixNote& note, const Rect& anchor, FixedActions actions) {
    hide();
    shownFixed_ = note;
    fixedActions_ = std::move(actions);
    // Mirrors the links of fixedView: 0 is "Keep it", 1 is "Add to words" when given.
    links_ = {fixedActions_.keep};
    if (fixedActions_.add) links_.push_back(fixedActions_.add);
    present(fixedView(note, fixedActions_), anchor, false, false, nullptr);
}

void MarkPanel::wearIcon(QObject* choice) {
    // Remembered even when there is no window yet, since present() hands it to the view on each
    // show. The QPointer turns null if the choice is destroyed first.
    iconChoice_ = choice;
    if (panel_ && panel_->rootObject())
        panel_->rootObject()->setProperty("iconChoice", QVariant::fromValue<QObject*>(choice));
}

bool MarkPanel::present(const QVariantMap& view, const Rect& anchor, bool preferAbove, bool tip, QWindow* window) {
    // The window is built once and reused. The signals are connected only here, because connecting
    // on each show would run a slot several times for one click.
    if (!panel_) {
        markcanvas::registerTypes();
        panel_ = std::make_unique<SuggestionPanel>(false);
        panel_->setTitle(QStringLiteral("Mark"));
        panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/MarkPanelView.qml")));
        if (QQuickItem* root = panel_->rootObject()) {
            connect(root, SIGNAL(chip(int)), this, SLOT(chip(int)));
            connect(root, SIGNAL(link(int)), this, SLOT(link(int)));
            connect(root, SIGNAL(extra()), this, SLOT(extra()));
            connect(root, SIGNAL(closeTip()), this, SLOT(closeTip()));
            connect(root, SIGNAL(pointer(bool)), this, SLOT(pointer(bool)));
        }
    }
    QQuickItem* root = panel_->rootObject();
    if (!root) return false;
    root->setProperty("shaped", !SuggestionPanel::composited());
    root->setProperty("iconChoice", QVariant::fromValue<QObject*>(iconChoice_.data()));
    // Set before the size is read, so that the measurement can follow the new content.
    root->setProperty("view", view);
    placement_.placed = false;
    double w = std::ceil(root->implicitWidth()), h = std::ceil(root->implicitHeight());
    // The root's size includes the shadow's room, and placement works with the bare card: a root
    // of 400 by 200 leaves a card of 340 by 148.
    Size card{w - 2 * sideRoom, h - topRoom - bottomRoom};
    if (!placement_.place(anchor, card, 0, preferAbove)) return false;
    if (tip) {
        // The arrow points at the word from the side the tip stands on.
        QVariantMap placed = view;
        placed["arrowX"] = arrowX(anchor, placement_.anchor.minX());
        placed["pointsUp"] = !placement_.above;
        root->setProperty("view", placed);
    }
    Rect face = placement_.frame(card);
    panel_->setTransientParent(window);
    // Grows the placed card back to the window around it: a face at 500.5, 300 puts the window at
    // 470, 288.
    panel_->setGeometry(int(std::floor(face.minX() - sideRoom)), int(std::floor(face.minY() - topRoom)),
                        std::max(1, int(w)), std::max(1, int(h)));
    // Without a compositor the shadow's margins would stand black around the card: the window
    // is cut to the card's rounded face (a tip's with its arrow).
    const QSize size(std::max(1, int(w)), std::max(1, int(h)));
    // The window is reused, so the mask is set on each show; the empty region takes away one left
    // from an earlier show.
    if (SuggestionPanel::composited())
        panel_->setMask(QRegion());
    else if (tip)
        panel_->setMask(markcanvas::cardShape(root, size, QStringLiteral("tipBubble"), cardRadius, QStringLiteral("arrow")));
    else
        panel_->setMask(markcanvas::cardShape(root, size, QStringLiteral("cardFace"), cardRadius));
    panel_->appear();
    return true;
}

void MarkPanel::hide() {
    shown_.reset();
    shownFixed_.reset();
    // Cleared without calling onPointer; the next time the pointer comes onto a card then counts
    // as a change in pointer().
    pointerOn_ = false;
    if (panel_ && panel_->isVisible()) {
        panel_->setTransientParent(nullptr);
        panel_->hide();
    }
}

// The stored content is not enough: present() can fail to place the card after show() has already
// stored the finding.
bool MarkPanel::isShowing() const { return panel_ && panel_->isVisible() && (shown_ || shownFixed_); }

void MarkPanel::chip(int index) {
    if (shownFixed_) {
        // Copied before the call, as in the other slots, because the callback may show another
        // card and so replace the stored actions while it is still running.
        auto putBack = fixedActions_.putBack;
        if (index == 0 && putBack) putBack();
        return;
    }
    if (!shown_ || index < 0 || index >= int(shown_->finding.fixes.size())) return;
    auto fix = markActions_.fix;
    if (fix) fix(index);
}

void MarkPanel::link(int index) {
    if (index < 0 || index >= int(links_.size())) return;
    auto run = links_[std::size_t(index)];  // the link may show something else
    if (run) run();
}

void MarkPanel::extra() {
    if (!shown_ || !markActions_.action) return;
    auto run = markActions_.action->run;
    if (run) run();
}

void MarkPanel::closeTip() {
    auto close = markActions_.close;
    // closeTip acts for tips alone; with a card shown the signal is ignored.
    if (shown_ && shown_->kind.isTip() && close) close();
}

void MarkPanel::pointer(bool on) {
    // Repeated reports of the same state are dropped, so the owner hears of changes only.
    if (on == pointerOn_) return;
    pointerOn_ = on;
    auto told = onPointer;
    if (told) told(on);
}

}  // namespace moxel
