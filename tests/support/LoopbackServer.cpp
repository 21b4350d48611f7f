#include "support/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <stdexcept>
#include <thread>

namespace moxel::test {
namespace {

bool sameText(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads as many characters of b as a has. The
    // casts keep bytes above 127 from reaching tolower as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> lookup(const HeaderList& list, std::string_view name) {
    for (const auto& [key, value] : list)
        if (sameText(key, name)) return value;
    return std::nullopt;
}

// Headers httplib adds to a request for its handlers; the client never sent them.
bool addedByServer(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const { return lookup(headers, name); }
std::optional<std::string> RecordedRequest::param(std::string_view name) const { return lookup(params, name); }

// ---- Gate

void Gate::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool Gate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool Gate::waitUntilReached(int n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return reached_ >= n; });
}

// Counts the arrival before waiting, so the test can see a reply that is still held. Once the gate
// is open, later replies go straight through.
void Gate::pass() {
    std::unique_lock lock(mutex_);
    ++reached_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
}

// ---- ReplyStream

void ReplyStream::write(std::string chunk) {
    if (chunk.empty()) return;
    std::lock_guard lock(mutex_);
    // Chunks written after the end are left out of written_ as well, so waitUntilSent() doesn't
    // wait for pieces that won't go out.
    if (finished_ || dropped_) return;
    pending_.push_back(std::move(chunk));
    ++written_;
    changed_.notify_all();
}

void ReplyStream::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void ReplyStream::drop() {
    std::lock_guard lock(mutex_);
    dropped_ = true;
    changed_.notify_all();
}

bool ReplyStream::waitUntilStarted(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return started_ || ended_; });
}

// Compares running totals: with 3 written and 2 sent it waits for one more, and chunks written
// meanwhile raise the target. An ended stream also gives true, even with pieces left unsent.
bool ReplyStream::waitUntilSent(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return sent_ >= written_ || ended_; });
}

bool ReplyStream::clientGone() const {
    std::lock_guard lock(mutex_);
    return clientGone_;
}

bool ReplyStream::waitUntilEnded(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ended_; });
}

// Hands out waiting pieces before it looks at the end flags, so text written before finish() or
// drop() can still go out. No data with `dropped` false is a clean end; with `dropped` true the
// connection is to be cut, which also wins when both finish() and drop() were called.
ReplyStream::Piece ReplyStream::take(const std::function<bool()>& stillWanted) {
    std::unique_lock lock(mutex_);
    // Wakes now and then to let the server give up on a stream when it stops.
    while (pending_.empty() && !finished_ && !dropped_) {
        // Setting the server's stopping flag doesn't signal changed_, hence the time limit on this
        // wait.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (stillWanted && !stillWanted()) return Piece{std::nullopt, true};
    }
    if (!pending_.empty()) {
        Piece piece{std::move(pending_.front()), false};
        pending_.pop_front();
        return piece;
    }
    return Piece{std::nullopt, dropped_};
}

void ReplyStream::markStarted() {
    std::lock_guard lock(mutex_);
    started_ = true;
    changed_.notify_all();
}

void ReplyStream::markSent() {
    std::lock_guard lock(mutex_);
    ++sent_;
    changed_.notify_all();
}

// The server lets go of the reply; unsent and not ended by us means the client went away
// (the server may find the socket closed before it asks for the next piece).
void ReplyStream::markReleased(bool sent) {
    std::lock_guard lock(mutex_);
    // A drop of our own arrives here as unsent too, but markEnded() has set ended_ by then, so it
    // isn't taken for a client that left.
    if (!ended_ && !sent) clientGone_ = true;
    ended_ = true;
    changed_.notify_all();
}

void ReplyStream::markEnded(bool writeFailed) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    if (writeFailed) clientGone_ = true;
    changed_.notify_all();
}

// ---- Reply

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

Reply Reply::json(int status, std::string body) { return text(status, std::move(body), "application/json"); }

Reply Reply::streamed(std::shared_ptr<ReplyStream> stream, std::string contentType, int status) {
    Reply reply;
    reply.status = status;
    reply.stream = std::move(stream);
    reply.contentType = std::move(contentType);
    return reply;
}

// ---- LoopbackServer

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::vector<RecordedRequest> requests;
    std::map<std::string, Handler> routes;
    std::map<std::string, std::deque<Reply>> queued;
    Handler fallback;
    // Weak, so the server doesn't keep a test's gates alive.
    std::vector<std::weak_ptr<Gate>> gates;

    static std::string key(const std::string& method, const std::string& path) { return method + " " + path; }

    // stop() sets `stopping` before it takes the list under the same mutex, so a gate either gets
    // into that list or is opened here. Otherwise a late gate could leave a worker waiting for
    // good.
    void remember(const std::shared_ptr<Gate>& gate) {
        if (!gate) return;
        bool open;
        {
            std::lock_guard lock(mutex);
            open = stopping;
            if (!open) gates.push_back(gate);
        }
        if (open) gate->open();
    }

    // Looks for a queued reply first, then a route, each time trying the exact method before "*",
    // then the fallback and last a 404. For a GET, a reply queued under "*" thus comes ahead of a
    // route set for GET.
    Reply choose(const RecordedRequest& request) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            for (const auto& k : {key(request.method, request.path), key("*", request.path)}) {
                auto q = queued.find(k);
                if (q != queued.end() && !q->second.empty()) {
                    Reply reply = std::move(q->second.front());
                    q->second.pop_front();
                    return reply;
                }
            }
            for (const auto& k : {key(request.method, request.path), key("*", request.path)}) {
                auto r = routes.find(k);
                if (r != routes.end()) {
                    handler = r->second;
                    break;
                }
            }
            if (!handler) handler = fallback;
        }
        // Called without the mutex, so a handler may use the server's own methods, such as
        // requests() or on(), without deadlock. Handlers can run on several threads at once.
        if (handler) return handler(request);
        return Reply::text(404, "no reply scripted for " + request.method + " " + request.path);
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest request;
        request.method = req.method;
        request.path = req.path;
        request.target = req.target;
        for (const auto& [name, value] : req.headers)
            if (!addedByServer(name)) request.headers.emplace_back(name, value);
        for (const auto& [name, value] : req.params) request.params.emplace_back(name, value);
        request.body = req.body;
        {
            // Logged before the reply is chosen or held at a gate, so waitForRequests() sees a
            // request that has no answer yet.
            std::lock_guard lock(mutex);
            requests.push_back(request);
        }
        recorded.notify_all();

        Reply reply = choose(request);
        if (reply.before) {
            // Needed for replies that a handler returns, whose gates on() and once() haven't seen.
            remember(reply.before);
            reply.before->pass();
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);

        if (reply.stream) {
            auto stream = reply.stream;
            auto wanted = [this] { return !stopping.load(); };
            // httplib calls this repeatedly for one piece at a time, and a return of false cuts
            // the connection. take() may block, which keeps this worker busy until the test writes
            // or ends the stream, or the server stops.
            auto provide = [stream, wanted](httplib::DataSink& sink, bool chunked) {
                stream->markStarted();
                auto piece = stream->take(wanted);
                if (!piece.data) {
                    if (piece.dropped) {
                        stream->markEnded(false);
                        return false;
                    }
                    stream->markEnded(false);
                    if (chunked) sink.done();
                    return chunked;  // a fixed length reply that ends short is a drop
                }
                if (!sink.write(piece.data->data(), piece.data->size())) {
                    stream->markEnded(true);
                    return false;
                }
                stream->markSent();
                return true;
            };
            // With a fixed length, httplib stops asking once that many bytes are out, so a fully
            // sent stream is marked ended by the release callback and not by `provide`.
            if (reply.contentLength) {
                res.set_content_provider(*reply.contentLength, reply.contentType,
                                         [provide](size_t, size_t, httplib::DataSink& sink) { return provide(sink, false); },
                                         [stream](bool sent) { stream->markReleased(sent); });
            } else {
                res.set_chunked_content_provider(reply.contentType,
                                                 [provide](size_t, httplib::DataSink& sink) { return provide(sink, true); },
                                                 [stream](bool sent) { stream->markReleased(sent); });
            }
            return;
        }

        std::vector<std::string> pieces = reply.chunks;
        if (pieces.empty() && !reply.body.empty()) pieces.push_back(reply.body);
        if (reply.chunks.empty() && !reply.dropAtEnd && !reply.contentLength) {
            res.set_content(reply.body, reply.contentType.c_str());
            return;
        }
        // The position has to last between calls and be shared by copies of the provider, so it is
        // kept on the heap beside the pieces.
        auto state = std::make_shared<std::pair<std::vector<std::string>, size_t>>(std::move(pieces), 0);
        bool dropAtEnd = reply.dropAtEnd;
        auto provide = [state, dropAtEnd](httplib::DataSink& sink, bool chunked) {
            auto& [list, next] = *state;
            if (next >= list.size()) {
                // A fixed length body is asked for more only while bytes are owed. With
                // contentLength 10 and pieces of 4 and 2 bytes, the third call returns false and
                // the client gets 6 of 10 bytes.
                if (dropAtEnd || !chunked) return false;
                sink.done();
                return true;
            }
            const std::string& piece = list[next++];
            return piece.empty() || sink.write(piece.data(), piece.size());
        };
        if (reply.contentLength) {
            res.set_content_provider(*reply.contentLength, reply.contentType,
                                     [provide](size_t, size_t, httplib::DataSink& sink) { return provide(sink, false); });
        } else {
            res.set_chunked_content_provider(reply.contentType,
                                             [provide](size_t, httplib::DataSink& sink) { return provide(sink, true); });
        }
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
    // A held or streamed reply occupies its worker until it ends, so the pool size limits how many
    // can be open at once.
    impl->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    impl->server.set_keep_alive_timeout(2);
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
    impl->server.Get(".*", handler);
    impl->server.Post(".*", handler);
    impl->server.Put(".*", handler);
    impl->server.Patch(".*", handler);
    impl->server.Delete(".*", handler);
    impl->server.Options(".*", handler);
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) throw std::runtime_error("The loopback server could not bind to a port.");
    // The wait below makes sure that a stop() right after construction finds the server running.
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    while (!impl->server.is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

// Each request gets a copy of the reply, but the copies share its gate and stream: once the gate
// is open, it holds back no later request.
void LoopbackServer::on(std::string method, std::string path, Reply reply) {
    impl_->remember(reply.before);
    on(std::move(method), std::move(path), Handler([reply](const RecordedRequest&) { return reply; }));
}

void LoopbackServer::on(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[Impl::key(method, path)] = std::move(handler);
}

void LoopbackServer::once(std::string method, std::string path, Reply reply) {
    // Done before the lock, because remember() takes the same mutex, which one thread can't lock
    // twice.
    impl_->remember(reply.before);
    std::lock_guard lock(impl_->mutex);
    impl_->queued[Impl::key(method, path)].push_back(std::move(reply));
}

void LoopbackServer::otherwise(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

// Counts from the last clearRequests(), and returns at once when enough are logged already.
bool LoopbackServer::waitForRequests(size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->recorded.wait_for(lock, limit, [&] { return impl_->requests.size() >= n; });
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

void LoopbackServer::stop() {
    // Only the first call does the work; the exchange makes later ones, such as the destructor's,
    // return here.
    if (!impl_ || impl_->stopping.exchange(true)) return;
    std::vector<std::weak_ptr<Gate>> gates;
    {
        std::lock_guard lock(impl_->mutex);
        gates.swap(impl_->gates);
    }
    // A worker left in pass() would keep the join below from returning, so the gates open first.
    // Open streams need no such step, as take() sees `stopping` and gives up.
    for (auto& weak : gates)
        if (auto gate = weak.lock()) gate->open();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace moxel::test
