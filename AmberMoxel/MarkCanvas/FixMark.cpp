/*
 * Shows a short-lived mark over words that were just corrected: strokes at the words and a capsule
 * naming the change. show() turns screen boxes into window coordinates, fills the QML view, sizes
 * the window, cuts its mask and starts the timer that ends in hide(). The panel is created on the
 * first show and kept for later ones. words_ must be filled and the window sized before
 * applyMask() runs, because the mask is drawn from both.
 */
#include "MarkCanvas/FixMark.h"

#include <algorithm>
#include <cmath>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QQuickItem>
#include <QRegion>
#include <QUrl>
#include <QVariantList>

#include "MarkCanvas/MarkCanvasTypes.h"
#include "MarkCanvas/PencilStrokes.h"
#include "Overlay/SuggestionPanel.h"

namespace moxel {

FixMark::FixMark(std::shared_ptr<DelayedWork> timers, QObject* parent)
    : QObject(parent), timers_(timers ? std::move(timers) : DelayedWork::qt()) {}

FixMark::~FixMark() {
    *alive_ = false;
    if (hideWork_) hideWork_->cancel();
}

std::string FixMark::label(const TypoFix& fix, bool putBack, const std::optional<std::string>& hint) {
    // Two changes with putBack and no hint give "teh → the, adn → and · Backspace puts it back";
    // empty parts are left out, so no separator stands alone.
    std::string words;
    for (const auto& change : fix.changes) {
        if (!words.empty()) words += ", ";
        words += change.from + " \u2192 " + change.to;
    }
    std::vector<std::string> parts;
    if (!words.empty()) parts.push_back(words);
    if (putBack) parts.emplace_back("Backspace puts it back");
    if (hint && !hint->empty()) parts.push_back(*hint);
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

void FixMark::ensurePanel() {
    if (panel_) return;
    markcanvas::registerTypes();
    panel_ = std::make_unique<SuggestionPanel>(true);
    panel_->setTitle(QStringLiteral("Typo fix"));
    panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/MarkCanvas/qml/FixMarkView.qml")));
}

void FixMark::show(const std::vector<Rect>& boxes, const TypoFix& fix, bool putBack,
                   const std::optional<std::string>& hint) {
    // With no boxes, a mark already on screen stays and its timer keeps running.
    if (boxes.empty()) return;
    // The previous timer goes first, or it would take the new mark away early.
    if (hideWork_) hideWork_->cancel();
    hideWork_.reset();

    Rect u = boxes.front();
    for (const auto& b : boxes) u = u.united(b);
    words_.clear();
    // Boxes become relative to the window, whose origin lies `around` left of and above their
    // union: a word 30 right of the union's left edge gets x = 30 + around.
    for (const auto& b : boxes) words_.push_back({b.minX() - u.minX() + around, b.minY() - u.minY() + around, b.width, b.height});
    label_ = label(fix, putBack, hint);
    labelTop_ = u.height + around + labelGap;
    frame_ = {u.minX() - around, u.minY() - around, std::max(u.width + 2 * around, narrowest), u.height + around + below};

    ensurePanel();
    if (QQuickItem* root = panel_->rootObject()) {
        QVariantList list;
        for (const auto& w : words_) list.push_back(QRectF(w.x, w.y, w.width, w.height));
        root->setProperty("words", list);
        root->setProperty("label", QString::fromStdString(label_));
        root->setProperty("labelTop", labelTop_);
        root->setProperty("shaped", !SuggestionPanel::composited());
        // A long capsule (a hint) widens the window rather than being cut off.
        if (auto* capsule = root->findChild<QQuickItem*>(QStringLiteral("capsule")); capsule && capsule->isVisible())
            frame_.width = std::max(frame_.width, capsule->x() + capsule->width() + around);
    }
    Rect f = frame_.integral();
    panel_->setGeometry(int(f.x), int(f.y), int(f.width), int(f.height));
    // After setGeometry(), since the mask image takes the panel's size, and before appear(), so
    // the window is not seen uncut.
    applyMask();
    panel_->appear();

    std::weak_ptr<bool> alive = alive_;
    hideWork_ = timers_->after(shownFor, [this, alive] {
        auto a = alive.lock();
        if (a && *a) hide();
    });
}

void FixMark::hide() {
    if (hideWork_) hideWork_->cancel();
    hideWork_.reset();
    if (panel_ && panel_->isVisible()) panel_->hide();
}

bool FixMark::isShown() const { return panel_ && panel_->isVisible(); }

// Without a compositor translucent pixels are not blended: the window is cut to what it draws,
// the strokes and the capsule, drawn here in whole pixels.
void FixMark::applyMask() {
    if (SuggestionPanel::composited()) {
        // An empty region removes a mask left from a show without a compositor.
        panel_->setMask(QRegion());
        return;
    }
    QImage image(panel_->width(), panel_->height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        for (const auto& w : words_) PencilStrokes::stroke(p, QRectF(w.x, w.y, w.width, w.height), 1, false, true);
        // No smoothing for the capsule: the mask has one bit a pixel and cannot hold half-covered
        // edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        QQuickItem* root = panel_->rootObject();
        QQuickItem* capsule = root ? root->findChild<QQuickItem*>(QStringLiteral("capsule")) : nullptr;
        if (capsule && capsule->isVisible()) {
            QRectF r(capsule->x(), capsule->y(), capsule->width(), capsule->height());
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
    }
    panel_->setMask(QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::MonoOnly))));
}

}  // namespace moxel
