#pragma once
// The extension store's questions shown as an alert: the question's title and explanation and
// its two buttons. Choosing the allow button answers true; the other button, or closing the
// alert, answers false. A question asked while another is on screen waits its turn. The alert
// belongs to the main window (modal to it) while that window is on screen; otherwise it is
// modal to the whole application, so a question never waits behind a window nobody sees.
// Main thread.
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

#include "ExtensionStore/Consent.h"

class QQmlApplicationEngine;
class QWindow;

namespace moxel {

class ConsentAlert final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY questionChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY questionChanged)
    Q_PROPERTY(QString allowLabel READ allowLabel NOTIFY questionChanged)
    Q_PROPERTY(QString refuseLabel READ refuseLabel NOTIFY questionChanged)
public:
    explicit ConsentAlert(QObject* parent = nullptr);
    ~ConsentAlert() override;

    void ask(const Consent& consent, std::function<void(bool)> answer);

    QString title() const;
    QString detail() const;
    QString allowLabel() const;
    QString refuseLabel() const;
    // The alert's window while a question is shown.
    QWindow* window() const { return window_; }
    // The main window, when there is one (it may be hidden).
    std::function<QWindow*()> mainWindow;

    // The user's choice for the question on screen.
    Q_INVOKABLE void answer(bool allowed);

signals:
    void questionChanged();

private:
    struct Question {
        Consent consent;
        std::function<void(bool)> answer;
    };
    void showFirst();

    std::deque<Question> questions_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QWindow* window_ = nullptr;
};

}  // namespace moxel
