/*
 * Puts queued yes-or-no questions to the user in a QML window, one at a time. The front of the
 * queue is the question on screen, and the text properties read it, giving empty strings when none
 * is open. showFirst loads the window when first needed and shows or hides it; answer takes the
 * front off, moves on to the next and then calls back.
 */
#include "Extensions/ConsentAlert.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include "Platform/Log.h"

namespace moxel {

ConsentAlert::ConsentAlert(QObject* parent) : QObject(parent) {}

ConsentAlert::~ConsentAlert() {
    // Questions still open are refused.
    std::deque<Question> open = std::move(questions_);
    // Walks a local queue, so a callback cannot change the one being walked.
    for (auto& question : open) {
        if (question.answer) question.answer(false);
    }
}

void ConsentAlert::ask(const Consent& consent, std::function<void(bool)> answer) {
    questions_.push_back({consent, std::move(answer)});
    // Later questions are brought up by answer, once those ahead are settled.
    if (questions_.size() == 1) showFirst();
}

QString ConsentAlert::title() const {
    return questions_.empty() ? QString() : QString::fromStdString(questions_.front().consent.title);
}
QString ConsentAlert::detail() const {
    return questions_.empty() ? QString() : QString::fromStdString(questions_.front().consent.detail);
}
QString ConsentAlert::allowLabel() const {
    return questions_.empty() ? QString() : QString::fromStdString(questions_.front().consent.allow);
}
QString ConsentAlert::refuseLabel() const {
    return questions_.empty() ? QString() : QString::fromStdString(questions_.front().consent.refuse);
}

void ConsentAlert::showFirst() {
    emit questionChanged();
    if (questions_.empty()) {
        if (window_) window_->hide();
        return;
    }
    if (!engine_) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        // Must be set before load, as the QML refers to it while it is created.
        engine_->rootContext()->setContextProperty("consentAlert", this);
        engine_->load(QUrl("qrc:/ambermoxel/Extensions/qml/ConsentAlert.qml"));
        if (!engine_->rootObjects().isEmpty()) window_ = qobject_cast<QWindow*>(engine_->rootObjects().first());
    }
    if (!window_) {
        // Without its window the question cannot be put: it is refused.
        Log::warning("EXTENSIONS", "the consent alert could not be shown");
        // answer comes back to showFirst, so this goes on until the queue is empty. The load is
        // not tried again, since engine_ stays set.
        answer(false);
        return;
    }
    // On the main window while the user can see it; else before every window of the application.
    QWindow* main = mainWindow ? mainWindow() : nullptr;
    const bool onMain = main && main->isVisible() && main->isExposed();
    QWindow* parent = onMain ? main : nullptr;
    const Qt::WindowModality modality = onMain ? Qt::WindowModal : Qt::ApplicationModal;
    if (window_->transientParent() != parent || window_->modality() != modality) {
        // A window takes a new modality only when it is shown again.
        window_->hide();
        window_->setTransientParent(parent);
        window_->setModality(modality);
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void ConsentAlert::answer(bool allowed) {
    if (questions_.empty()) return;
    Question question = std::move(questions_.front());
    questions_.pop_front();
    showFirst();
    // Called last: the callback may ask a new question and must find the queue already moved on.
    if (question.answer) question.answer(allowed);
}

}  // namespace moxel
