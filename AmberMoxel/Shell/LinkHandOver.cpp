/*
 * Passes the addresses of a second start to the running copy over a local socket. handed and
 * addresses pick them out of the launch arguments, standardPath names the socket both sides must
 * agree on, send writes one batch and waits for the answer, and listen gives each incoming
 * connection to serve. A batch is a run of lines closed by an empty one, so no address can carry a
 * line break. The listening side needs a running Qt event loop, while send blocks its caller.
 */
#include "Shell/LinkHandOver.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "Shell/CommandLine.h"
#include "Shell/SingleCopy.h"

namespace moxel {

namespace {

constexpr int stalledClientMilliseconds = 2000;

// One connection of a second start: lines up to an empty one, then "ok".
void serve(QLocalSocket* socket, const std::function<void(std::vector<std::string>)>& received) {
    // Shared with the lambdas, which outlive this call: one readyRead may bring half a line, and
    // the rest comes with a later one.
    auto buffer = std::make_shared<QByteArray>();
    auto addresses = std::make_shared<std::vector<std::string>>();
    QPointer<QLocalSocket> guard(socket);
    // Counted from the connection, not from the last byte, so a client that trickles data is cut
    // off too. Once the socket is deleted, the timer's call is dropped.
    QTimer::singleShot(stalledClientMilliseconds, socket, [guard] {
        if (guard) guard->abort();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, addresses, received] {
        buffer->append(socket->readAll());
        for (;;) {
            qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (buffer->size() > LinkHandOver::maximumLine) socket->abort();
                return;
            }
            QByteArray line = buffer->left(end);
            buffer->remove(0, end + 1);
            if (line.endsWith('\r')) line.chop(1);
            if (!line.isEmpty()) {
                if (line.size() > LinkHandOver::maximumLine ||
                    addresses->size() >= size_t(LinkHandOver::maximumAddresses)) {
                    socket->abort();
                    return;
                }
                addresses->push_back(line.toStdString());
                continue;
            }
            // The answer goes out before received runs, so slow work there does not use up the
            // sender's time. It means the batch was read, not yet acted on.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            std::vector<std::string> batch = std::move(*addresses);
            addresses->clear();
            if (received) received(std::move(batch));  // an empty batch: a bare start
            return;
        }
    });
}

}  // namespace

std::optional<std::filesystem::path> LinkHandOver::standardPath(const std::map<std::string, std::string>& environment,
                                                                const std::string& bundleIdentifier) {
    auto lock = SingleCopyLock::standardPath(environment, bundleIdentifier);
    if (!lock) return std::nullopt;
    return lock->parent_path() / (SingleCopy::baseIdentifier(bundleIdentifier) + ".links");
}

std::vector<std::string> LinkHandOver::handed(const std::vector<std::string>& arguments) {
    std::vector<std::string> urls;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == CommandLine::libraryLink || arguments[i] == CommandLine::relaunchAfter ||
            arguments[i] == CommandLine::eject) {
            ++i;  // the flag's value is not a handed address
            continue;
        }
        if (arguments[i].rfind("ambermoxel:", 0) == 0) urls.push_back(arguments[i]);
    }
    return urls;
}

std::vector<std::string> LinkHandOver::addresses(const std::vector<std::string>& arguments) {
    std::vector<std::string> found = handed(arguments);
    auto flag = std::find(arguments.begin(), arguments.end(), CommandLine::libraryLink);
    if (flag != arguments.end() && flag + 1 != arguments.end()) found.push_back(*(flag + 1));
    return found;
}

LinkHandOver::LinkHandOver(std::filesystem::path path) : path_(std::move(path)) {}

LinkHandOver::~LinkHandOver() {
    if (server_) server_->close();
}

bool LinkHandOver::listen(std::function<void(std::vector<std::string>)> received) {
    // A repeated call keeps the first callback; the new one is discarded.
    if (server_ && server_->isListening()) return true;
    std::error_code ignored;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
    const QString name = QString::fromStdString(path_.string());
    // A socket file left on disk would make listen fail. The removal does not ask whether a live
    // copy owns it, hence the need to hold the lock.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, received] {
        while (QLocalSocket* socket = server->nextPendingConnection()) serve(socket, received);
    });
    return true;
}

bool LinkHandOver::listening() const { return server_ && server_->isListening(); }

bool LinkHandOver::send(const std::filesystem::path& path, const std::vector<std::string>& addresses,
                        int limitMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMilliseconds);
    // The waits below share one deadline. The floor of 0 matters because Qt reads a negative time
    // as no limit.
    auto left = [&] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return int(std::max<int64_t>(ms, 0));
    };
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path.string()));
    if (!socket.waitForConnected(left())) return false;
    QByteArray message;
    int sent = 0;
    for (const std::string& address : addresses) {
        // Unfit addresses are skipped and the rest still go, since one line too long or too many
        // makes serve abort the whole batch.
        if (address.empty() || address.size() > size_t(maximumLine) || sent == maximumAddresses) continue;
        // A line break would split the address in two, and a double one would end the batch early.
        if (address.find_first_of("\r\n") != std::string::npos) continue;
        message.append(address.data(), qsizetype(address.size()));
        message.append('\n');
        ++sent;
    }
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(left())) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (left() == 0 || !socket.waitForReadyRead(left())) break;
        answer.append(socket.readAll());
    }
    return answer.startsWith("ok\n");
}

}  // namespace moxel
