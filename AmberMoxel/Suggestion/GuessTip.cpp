/*
 * Shows a card beside a guess that tells which keys take it, for as long as the stored first-week
 * flag is on and no status has been stored. Closing the card or accepting a guess stores a status,
 * which hides the card and keeps it from showing again. The panel is built on the first show. The
 * bubble's geometry comes from one outline function, used both for the values handed to QML and
 * for the path the window is cut to, so the two agree.
 */
#include "Suggestion/GuessTip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QQmlContext>
#include <QQuickItem>

#include "Mascot/MoxelPictures.h"
#include "Platform/Graphemes.h"
#include "Settings/AppSettings.h"

namespace moxel {

// Names are matched without regard to case, the two glyphs against the key as given. Any other key
// comes back unchanged, so "ENTER" gives "return" while "A" stays "A".
std::string keyCapDisplay(const std::string& key) {
    std::string lower = graphemes::lowercased(key);
    if (lower == "tab" || key == "\u21E5") return "tab";
    if (lower == "escape" || lower == "esc") return "esc";
    if (lower == "return" || lower == "enter" || key == "\u21A9") return "return";
    if (lower == "space") return "space";
    return key;
}

// The body is the rectangle shrunk by the inset, and its corner radius shrinks by the same amount
// but not below zero. The arrow's middle is kept clear of the rounded corners, so near an edge of
// the card the tip no longer points exactly at arrowX.
TipBubble::Outline TipBubble::outline(const QRectF& rect) const {
    Outline o;
    o.body = rect.adjusted(inset, inset, -inset, -inset);
    o.cornerRadius = std::max(radius - inset, 0.0);
    const QRectF& r = o.body;
    double m = rect.left() + arrowX;
    m = std::max(m, r.left() + radius + arrow);
    m = std::min(m, r.right() - radius - arrow);  // the upper bound wins when they cross
    // The arrow's base lies one unit inside the body, so that the triangle overlaps it and the
    // union in path() forms a single shape.
    double base = pointsUp ? r.top() + 1 : r.bottom() - 1;
    double tipY = pointsUp ? r.top() - (arrow - inset) : r.bottom() + (arrow - inset);
    o.hasArrow = arrow - inset > 0;
    o.left = QPointF(m - arrow + inset, base);
    o.tip = QPointF(m, tipY);
    o.right = QPointF(m + arrow - inset, base);
    return o;
}

QPainterPath TipBubble::path(const QRectF& rect) const {
    Outline o = outline(rect);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(o.body, o.cornerRadius, o.cornerRadius);
    if (o.hasArrow) {
        QPainterPath triangle;
        triangle.moveTo(o.left);
        triangle.lineTo(o.tip);
        triangle.lineTo(o.right);
        triangle.closeSubpath();
        path = path.united(triangle);
    }
    return path;
}

namespace {
// One flag for the whole process, shared by every GuessTip, and atomic so that just one caller can
// be the first to set it.
std::atomic<bool>& takenFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}
}  // namespace

GuessTip::GuessTip(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {}

GuessTip::~GuessTip() = default;

std::string GuessTip::message(const std::string& wordKey, const std::string& allKey) {
    return "Press " + KeyCombo::inWords(wordKey) + " for the next word or " +
           KeyCombo::inWords(allKey) + " for all of it. Keep typing to ignore it.";
}

void GuessTip::setKeys(std::string word, std::string all) {
    if (word == wordKey && all == allKey) return;
    wordKey = std::move(word);
    allKey = std::move(all);
    emit keysChanged();
}

bool GuessTip::inFirstWeek() const { return preferences_ && AppSettings::guessTipInFirstWeek(*preferences_); }

void GuessTip::setInFirstWeek(bool on) {
    if (!preferences_ || inFirstWeek() == on) return;
    AppSettings::setGuessTipInFirstWeek(*preferences_, on);
    emit statusChanged();
    if (!shouldDisplay()) hide();
}

// Without a setup time the flag is turned off. An age of exactly firstWeek is already outside,
// since the comparison is strict.
void GuessTip::startUp(std::optional<double> setupFinished, double now) {
    setInFirstWeek(setupFinished && now - *setupFinished < firstWeek);
}

// A status that was never stored and an empty one both count as not yet dealt with; any other text
// ends the tip.
bool GuessTip::shouldDisplay() const {
    if (!inFirstWeek() || !preferences_) return false;
    auto status = AppSettings::guessTipStatus(*preferences_);
    return !status || status->empty();
}

void GuessTip::setStatus(const std::string& status) {
    if (!preferences_) return;
    AppSettings::setGuessTipStatus(*preferences_, status);
    emit statusChanged();
    hide();
}

void GuessTip::close() { setStatus("closed"); }

// The exchange sets the flag and reads its old value in one step, so only the first acceptance in
// the process stores "done" and returns true. Later calls change nothing.
bool GuessTip::accepted() {
    if (takenFlag().exchange(true)) return false;
    setStatus("done");
    return true;
}

bool GuessTip::taken() { return takenFlag().load(); }
void GuessTip::resetTakenForTests() { takenFlag().store(false); }

// The context properties are set before the source is loaded, so the card's bindings find them at
// once. iconChoice is read only here, so it has to be set on this object before the first show.
void GuessTip::ensurePanel() {
    if (panel_) return;
    panel_ = std::make_unique<SuggestionPanel>(false);
    panel_->rootContext()->setContextProperty("tip", this);
    // The user's icon choice, for the mascot's look: the app model hands it over as a property.
    panel_->rootContext()->setContextProperty("iconChoice", property("iconChoice").value<QObject*>());
    Mascot::registerTypes();  // the card shows the mascot
    panel_->setSource(QUrl("qrc:/ambermoxel/Suggestion/qml/GuessTipCard.qml"));
}

bool GuessTip::show(const Rect& guess, const Screens& screens) {
    if (!shouldDisplay()) return false;
    ensurePanel();
    // 80 is the least height; a card whose content asks for more, such as 96, gets that.
    double height = 80;
    if (auto* root = panel_->rootObject()) {
        if (auto* content = root->findChild<QQuickItem*>("tipContent"))
            height = std::max(height, content->implicitHeight());
    }
    Size size{width, height};
    placement_ = {};
    TipBubble bubble;
    if (!placement_.place(guess, size, bubble.arrow, false, screens)) return false;
    Rect card = placement_.frame(size);
    // A card below the guess has its arrow on top, pointing up; a card above has it at the bottom.
    // arrowX is the guess's left edge measured from the card's left edge, so a guess at 300 with
    // the card at 260 gives 40.
    pointsUp_ = !placement_.above;
    arrowX_ = guess.minX() - card.x;
    // Leave room for the arrow between the caret and the card.
    card = card.offsetBy(0, pointsUp_ ? bubble.arrow : -bubble.arrow);
    // The window is larger than the card by the margin on each side, so the card's own coordinates
    // do not start at the window's corner.
    Rect window = card.insetBy(-margin, -margin);
    panel_->setGeometry(int(std::floor(window.x)), int(std::floor(window.y)), int(std::ceil(window.width)),
                        int(std::ceil(window.height)));
    emit placed();
    // Without a compositor the window is cut to the bubble the view paints, its arrow included:
    // the shadow's room would stand as a black box around it.
    if (auto* root = panel_->rootObject()) {
        if (auto* content = root->findChild<QQuickItem*>("tipContent")) {
            TipBubble face;
            face.arrowX = arrowX_;
            face.pointsUp = pointsUp_;
            // The content's rectangle is mapped into the root item because the cut is made in
            // window coordinates, margin included.
            const QRectF body = content->mapRectToItem(root, QRectF(0, 0, content->width(), content->height()));
            panel_->cutToFace(panel_->size(), face.path(body));
        }
    }
    panel_->appear();
    // Showing again while the card is up moves it without a second showingChanged.
    if (!showing_) {
        showing_ = true;
        emit showingChanged();
    }
    return true;
}

void GuessTip::hide() {
    if (panel_) panel_->hide();
    if (showing_) {
        showing_ = false;
        emit showingChanged();
    }
}

QVariantMap GuessTip::bubble(double width, double height, double arrowX, bool pointsUp) const {
    TipBubble shape;
    shape.arrowX = arrowX;
    shape.pointsUp = pointsUp;
    auto o = shape.outline(QRectF(0, 0, width, height));
    return {{"x", o.body.x()},       {"y", o.body.y()},         {"width", o.body.width()},
            {"height", o.body.height()}, {"radius", o.cornerRadius}, {"hasArrow", o.hasArrow},
            {"leftX", o.left.x()},   {"leftY", o.left.y()},     {"tipX", o.tip.x()},
            {"tipY", o.tip.y()},     {"rightX", o.right.x()},   {"rightY", o.right.y()}};
}

}  // namespace moxel
