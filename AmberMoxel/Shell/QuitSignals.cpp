/*
 * Carries signals from the handler to the event loop through one process-wide pipe, so emitting
 * and quitting happen in ordinary code and not inside the handler.
 */
#include "Shell/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>


namespace moxel {

namespace {

int pipeEnds[2] = {-1, -1};

void handle(int signal) {
    // The handler may interrupt code about to read errno, so write must not leave its own value
    // there.
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool QuitSignals::installHandlers() {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal : {SIGTERM, SIGINT}) ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] < 0) installHandlers();
    if (pipeEnds[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::drain() {
    unsigned char bytes[16];
    ssize_t n;
    // Zero means nothing was read. Several waiting signals lead to one quit, and the newest is
    // reported: bytes 15 then 2 give 2.
    int last = 0;
    while ((n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) last = bytes[n - 1];
    if (last == 0) return;
    emit received(last);
    QCoreApplication::quit();
}

}  // namespace moxel
