#include "PhraseCard/PhrasebookCard.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>

#include "Dialogs/Announcer.h"
#include "Kit/KitText.h"
#include "Overlay/SuggestionPanel.h"
#include "Screen/Screens.h"

namespace moxel {

namespace {

double seconds(const std::shared_ptr<Clock>& clock) {
    return clock ? std::chrono::duration<double>(clock->now()).count() : 0;
}

}  // namespace

PhrasebookCard::PhrasebookCard(Dependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)), panel_(std::make_unique<SuggestionPanel>(true)) {
    if (!d_.later) d_.later = DelayedWork::qt();
    if (!d_.screens) d_.screens = Screens::qt();
    panel_->rootContext()->setContextProperty("card", this);
    panel_->setSource(QUrl(QStringLiteral("qrc:/ambermoxel/PhraseCard/qml/PhrasebookCardView.qml")));
}

PhrasebookCard::~PhrasebookCard() {
    if (timeout_) timeout_->cancel();
}

PhrasebookCard::Content PhrasebookCard::content(const ExtensionPackage& book, bool on) {
    const QFontMetricsF metrics(KitText().systemFont(12));
    return PhrasebookCardContent::content(
        book, on, [&metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
}

bool PhrasebookCard::show(const Content& content, const Rect& caret) {
    if (!PhrasebookCardContent::usable(caret)) return false;
    const int generation = ++generation_;
    if (timeout_) timeout_->cancel();
    content_ = content;
    emit changed();

    double height = 120;
    if (auto* root = panel_->rootObject()) {
        root->setWidth(PhrasebookCardContent::width);
        height = std::max(1.0, root->implicitHeight());
    }
    Rect visible{0, 0, 800, 600};
    if (auto screen = d_.screens->at({caret.midX(), caret.midY()})) visible = screen->visible;
    const Rect frame = PhrasebookCardContent::frame({PhrasebookCardContent::width, height}, caret, visible);
    panel_->setGeometry(int(std::round(frame.x)), int(std::round(frame.y)), int(std::ceil(frame.width)),
                        int(std::ceil(frame.height)));
    if (!SuggestionPanel::isTestRun()) panel_->appear();
    shownAt_ = seconds(d_.clock);

    QPointer<PhrasebookCard> self(this);
    timeout_ = d_.later->after(content.on ? 4.5 : 2.5, [self, generation] {
        if (self && self->generation_ == generation) self->hide();
    });
    if (d_.announcer) d_.announcer->announce(title());
    return true;
}

void PhrasebookCard::hide() {
    if (!content_) return;
    content_.reset();
    if (timeout_) timeout_->cancel();
    timeout_.reset();
    panel_->hide();
    emit changed();
}

bool PhrasebookCard::isShowing() const { return content_.has_value(); }

QString PhrasebookCard::title() const {
    return content_ ? QString::fromStdString(PhrasebookCardContent::title(content_->name, content_->on)) : QString();
}

QString PhrasebookCard::summary() const {
    return content_ ? QString::fromStdString(PhrasebookCardContent::summary(*content_)) : QString();
}

QStringList PhrasebookCard::terms() const {
    QStringList out;
    if (content_)
        for (const auto& term : content_->terms) out << QString::fromStdString(term);
    return out;
}

QString PhrasebookCard::more() const {
    return content_ && content_->more > 0 ? QString::fromStdString(PhrasebookCardContent::moreText(content_->more))
                                          : QString();
}

}  // namespace moxel
