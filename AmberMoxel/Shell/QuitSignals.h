#pragma once
// SIGTERM and SIGINT end the application in order: the handler only writes a byte to a
// pipe, and the event loop, reading it, quits the application.
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace moxel {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; signals that arrive before a QuitSignals exists wait in the pipe.
    static bool installHandlers();

    // Quits the application when a signal came (needs the application object).
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signal);

private:
    void drain();
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace moxel
