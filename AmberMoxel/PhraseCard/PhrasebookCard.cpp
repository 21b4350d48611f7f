#include "PhraseCard/PhrasebookCard.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQuickItem>

#include "Dialogs/Announcer.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "Kit/KitText.h"
#include "Overlay/SuggestionPanel.h"
#include "Screen/Screens.h"

namespace moxel {

namespace {

double seconds(const std::shared_ptr<Clock>& clock) {
    return clock ? std::chrono::duration<double>(clock->now()).count() : 0;
}

// Stops the panel's fades in and out (each deletes itself when stopped, without finishing).
void stopFades(SuggestionPanel& panel) {
    for (auto* fade : panel.findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) fade->stop();
}

// Lays out what `item` holds, innermost first, as the coming frame would: a column's and a
// flow's heights are known before the window is sized, so its first frame cuts nothing.
void layOut(QQuickItem* item) {
    for (auto* child : item->childItems()) layOut(child);
    item->ensurePolished();
}

}  // namespace

PhrasebookCard::PhrasebookCard(Dependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)), panel_(std::make_unique<SuggestionPanel>(true)) {
    if (!d_.later) d_.later = DelayedWork::qt();
    if (!d_.screens) d_.screens = Screens::qt();
    panel_->rootContext()->setContextProperty("card", this);
    panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/PhraseCard/qml/PhrasebookCardView.qml")));
    // The view lays its sentence and chips out after the content changes (the sentence wraps,
    // the chips flow): the window follows the height it comes to, so no line is cut.
    if (auto* root = panel_->rootObject()) {
        root->setWidth(PhrasebookCardContent::width);
        connect(root, &QQuickItem::implicitHeightChanged, this, [this] {
            if (placedAt_ && !placing_) place();
        });
    }
}

PhrasebookCard::~PhrasebookCard() {
    if (timeout_) timeout_->cancel();
}

PhrasebookCard::Content PhrasebookCard::content(const ExtensionPackage& book, bool on) {
    const QFontMetricsF metrics(KitText().systemFont(12));
    return PhrasebookCardContent::content(
        book, on, [&metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
}

bool PhrasebookCard::show(const Content& content, const Rect& caret, Settle settle) {
    if (!PhrasebookCardContent::usable(caret)) return false;
    const int generation = ++generation_;
    if (timeout_) timeout_->cancel();
    timeout_.reset();
    content_ = content;
    // Until it comes up, keys and moves that hide a card seen for a moment count from here.
    shownAt_ = seconds(d_.clock);
    if (!settle) {
        present(content, caret, generation);
        return true;
    }
    QPointer<PhrasebookCard> self(this);
    settle([self, content, caret, generation](std::optional<Rect> settled) {
        if (!self || self->generation_ != generation || !self->content_) return;
        self->present(content, settled && PhrasebookCardContent::usable(*settled) ? *settled : caret, generation);
    });
    return true;
}

void PhrasebookCard::present(const Content& content, const Rect& caret, int generation) {
    drawn_ = content;
    emit changed();

    placedAt_ = caret;
    place();
    // A fade out under way stops here: the panel stays and fades in again.
    stopFades(*panel_);
    if (!SuggestionPanel::isTestRun()) panel_->appear();
    shownAt_ = seconds(d_.clock);

    QPointer<PhrasebookCard> self(this);
    timeout_ = d_.later->after(content.on ? 4.5 : 2.5, [self, generation] {
        if (self && self->generation_ == generation) self->hide();
    });
    if (d_.announcer) d_.announcer->announce(title());
}

void PhrasebookCard::place() {
    placing_ = true;
    double height = 120;
    if (auto* root = panel_->rootObject()) {
        root->setWidth(PhrasebookCardContent::width);
        layOut(root);
        height = std::max(1.0, root->implicitHeight());
    }
    placing_ = false;
    const Rect caret = *placedAt_;
    Rect visible{0, 0, 800, 600};
    if (auto screen = d_.screens->at({caret.midX(), caret.midY()})) visible = screen->visible;
    const Rect frame = PhrasebookCardContent::frame({PhrasebookCardContent::width, height}, caret, visible);
    panel_->setGeometry(int(std::round(frame.x)), int(std::round(frame.y)), int(std::ceil(frame.width)),
                        int(std::ceil(frame.height)));
    // Without a compositor the window is cut to the card's rounded face (its corners would show
    // black), of the radius its view draws.
    panel_->cutToCard(panel_->size(), QRectF(0, 0, panel_->width(), panel_->height()), 10);
}

void PhrasebookCard::hide() {
    if (!content_) return;
    content_.reset();
    if (timeout_) timeout_->cancel();
    timeout_.reset();
    emit changed();
    // Fades out with the panel motion, drawing what it showed, then leaves the screen unless a
    // show came meanwhile; at once under Reduce Motion.
    stopFades(*panel_);
    const double fadeSeconds = KitAppearance::shared().reduceMotion() ? 0 : KitMotion().seconds(KitMotion::Panel);
    if (fadeSeconds <= 0 || !panel_->isVisible()) {
        panel_->hide();
        return;
    }
    auto* fade = new QPropertyAnimation(panel_.get(), "opacity", panel_.get());
    fade->setDuration(int(fadeSeconds * 1000));
    fade->setEndValue(0.0);
    fade->setEasingCurve(KitMotion().easing(KitMotion::Panel));  // the panel motion, as it came in
    const int generation = generation_;
    QPointer<PhrasebookCard> self(this);
    connect(fade, &QAbstractAnimation::finished, this, [self, generation] {
        if (self && self->generation_ == generation) self->panel_->hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PhrasebookCard::isShowing() const { return content_.has_value(); }

QString PhrasebookCard::title() const {
    return drawn_ ? QString::fromStdString(PhrasebookCardContent::title(drawn_->name, drawn_->on)) : QString();
}

QString PhrasebookCard::summary() const {
    return drawn_ ? QString::fromStdString(PhrasebookCardContent::summary(*drawn_)) : QString();
}

QStringList PhrasebookCard::terms() const {
    QStringList out;
    if (drawn_)
        for (const auto& term : drawn_->terms) out << QString::fromStdString(term);
    return out;
}

QString PhrasebookCard::more() const {
    return drawn_ && drawn_->more > 0 ? QString::fromStdString(PhrasebookCardContent::moreText(drawn_->more))
                                      : QString();
}

}  // namespace moxel
