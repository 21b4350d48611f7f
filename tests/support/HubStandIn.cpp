#include "support/HubStandIn.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace moxel::test {

// ---- HubFile

struct HubFile::State {
    std::string literal;
    bool generated = false;
    int64_t size = 0;
    uint64_t seed = 0;
    std::once_flag digestOnce;
    std::string digest;
};

namespace {

uint64_t splitmix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string hexDigest(const unsigned char* digest, unsigned int length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

}  // namespace

HubFile HubFile::literal(std::string bytes) {
    HubFile file;
    file.state_ = std::make_shared<State>();
    file.state_->size = static_cast<int64_t>(bytes.size());
    file.state_->literal = std::move(bytes);
    return file;
}

HubFile HubFile::generated(int64_t size, uint64_t seed) {
    HubFile file;
    file.state_ = std::make_shared<State>();
    file.state_->generated = true;
    file.state_->size = size;
    file.state_->seed = seed;
    return file;
}

int64_t HubFile::size() const { return state_->size; }

void HubFile::read(int64_t offset, char* out, size_t count) const {
    if (!state_->generated) {
        std::memcpy(out, state_->literal.data() + offset, count);
        return;
    }
    // Byte i is byte (i % 8) of splitmix(seed + i / 8).
    size_t done = 0;
    while (done < count) {
        int64_t at = offset + static_cast<int64_t>(done);
        uint64_t word = splitmix(state_->seed + static_cast<uint64_t>(at / 8));
        size_t within = static_cast<size_t>(at % 8);
        size_t take = std::min<size_t>(8 - within, count - done);
        std::memcpy(out + done, reinterpret_cast<const char*>(&word) + within, take);
        done += take;
    }
}

std::string HubFile::bytes(int64_t offset, std::optional<int64_t> count) const {
    int64_t length = count.value_or(size() - offset);
    std::string text(static_cast<size_t>(length), '\0');
    read(offset, text.data(), text.size());
    return text;
}

const std::string& HubFile::sha256() const {
    std::call_once(state_->digestOnce, [this] {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        std::string buffer(1 << 20, '\0');
        for (int64_t at = 0; at < size();) {
            size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), size() - at));
            read(at, buffer.data(), take);
            EVP_DigestUpdate(context, buffer.data(), take);
            at += static_cast<int64_t>(take);
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        state_->digest = hexDigest(digest, length);
    });
    return state_->digest;
}

std::string sha256Hex(const std::string& bytes) { return HubFile::literal(bytes).sha256(); }

// ---- The test certificate

namespace {

struct Certificate {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    std::string pem;
};

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

const Certificate& testCertificate() {
    static const Certificate certificate = [] {
        Certificate made;
        made.key = EVP_EC_gen("P-256");
        made.cert = X509_new();
        if (!made.key || !made.cert) throw std::runtime_error("cannot make the test certificate");
        X509_set_version(made.cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(made.cert), static_cast<long>(std::random_device{}() & 0x7fffffff));
        X509_gmtime_adj(X509_getm_notBefore(made.cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(made.cert), 30L * 24 * 3600);
        X509_set_pubkey(made.cert, made.key);
        X509_NAME* name = X509_get_subject_name(made.cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        X509_set_issuer_name(made.cert, name);
        addExtension(made.cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(made.cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        if (X509_sign(made.cert, made.key, EVP_sha256()) <= 0) throw std::runtime_error("cannot sign the test certificate");
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, made.cert);
        char* data = nullptr;
        long length = BIO_get_mem_data(out, &data);
        made.pem.assign(data, static_cast<size_t>(length));
        BIO_free(out);
        return made;
    }();
    return certificate;
}

// "bytes=N-" or "bytes=N-M" → N (only the start matters to the stand-in).
std::optional<int64_t> rangeStart(const std::string& value) {
    if (value.rfind("bytes=", 0) != 0) return std::nullopt;
    std::string rest = value.substr(6);
    auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0) return std::nullopt;
    try {
        return std::stoll(rest.substr(0, dash));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

const std::string& HubStandIn::certificates() { return testCertificate().pem; }

// ---- HubStandIn

struct HubStandIn::Impl {
    struct Entry {
        HubFile file;
        Behaviour usual;
        std::deque<Behaviour> queued;
    };

    Security security;
    std::string host;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::optional<std::string> token;
    std::vector<RecordedRequest> recorded;
    std::vector<std::shared_ptr<Gate>> gates;
    bool stopped = false;

    void record(const httplib::Request& req) {
        RecordedRequest request;
        request.method = req.method;
        request.path = req.path;
        request.target = req.target;
        for (const auto& [name, value] : req.headers) {
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            request.headers.emplace_back(name, value);
        }
        std::lock_guard lock(mutex);
        recorded.push_back(std::move(request));
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        record(req);
        // The stand-in answers ranges itself, so it can also answer them wrongly.
        const_cast<httplib::Request&>(req).ranges.clear();

        std::optional<HubFile> file;
        Behaviour behaviour;
        std::optional<std::string> wanted;
        {
            std::lock_guard lock(mutex);
            auto found = entries.find(req.path);
            if (found != entries.end()) {
                file = found->second.file;
                if (!found->second.queued.empty()) {
                    behaviour = found->second.queued.front();
                    found->second.queued.pop_front();
                } else {
                    behaviour = found->second.usual;
                }
                if (behaviour.gate) gates.push_back(behaviour.gate);
            }
            wanted = token;
        }
        if (!file) {
            res.status = 404;
            res.set_content("Entry not found", "text/plain");
            return;
        }
        if (wanted && req.get_header_value("Authorization") != "Bearer " + *wanted) {
            res.status = 401;
            res.set_content("Invalid credentials", "text/plain");
            return;
        }
        for (const auto& [name, value] : behaviour.headers) res.set_header(name, value);
        if (behaviour.redirect) {
            res.status = 302;
            res.set_header("Location", *behaviour.redirect);
            res.set_content("Found", "text/plain");
            return;
        }
        if (behaviour.status != 0) {
            res.status = behaviour.status;
            res.set_content("status " + std::to_string(behaviour.status), "text/plain");
            return;
        }

        const int64_t size = file->size();
        int64_t start = 0;
        bool ranged = false;
        if (!behaviour.ignoreRange && req.has_header("Range")) {
            if (auto asked = rangeStart(req.get_header_value("Range"))) {
                if (*asked >= size) {
                    res.status = 416;
                    res.set_header("Content-Range", "bytes */" + std::to_string(size));
                    res.set_content("Range not satisfiable", "text/plain");
                    return;
                }
                start = *asked;
                ranged = true;
            }
        }
        res.status = ranged ? 206 : 200;
        res.set_header("ETag", "\"" + file->sha256() + "\"");
        res.set_header("Accept-Ranges", "bytes");
        if (ranged) {
            std::string range = behaviour.contentRange.value_or("bytes " + std::to_string(start) + "-" +
                                                                 std::to_string(size - 1) + "/" + std::to_string(size));
            if (!range.empty()) res.set_header("Content-Range", range);
        }
        auto held = std::make_shared<std::atomic<bool>>(false);
        HubFile content = *file;
        if (behaviour.endless) {
            res.set_chunked_content_provider(
                "application/octet-stream", [content, start, size, behaviour](size_t offset, httplib::DataSink& sink) {
                    if (behaviour.dropAfter && static_cast<int64_t>(offset) >= *behaviour.dropAfter) return false;
                    thread_local std::string buffer;
                    buffer.assign(256 * 1024, 'z');
                    int64_t at = start + static_cast<int64_t>(offset);
                    if (at < size) {
                        size_t take = static_cast<size_t>(std::min<int64_t>(size - at, 256 * 1024));
                        buffer.resize(take);
                        content.read(at, buffer.data(), take);
                    }
                    return sink.write(buffer.data(), buffer.size());
                });
            return;
        }
        const int64_t extra = behaviour.extraBytes.value_or(0);
        res.set_content_provider(
            static_cast<size_t>(size - start + extra), "application/octet-stream",
            [content, start, size, behaviour, held](size_t offset, size_t length, httplib::DataSink& sink) {
                int64_t sent = static_cast<int64_t>(offset);
                if (behaviour.dropAfter && sent >= *behaviour.dropAfter) return false;
                size_t take = std::min<size_t>(length, 256 * 1024);
                if (behaviour.dropAfter) take = std::min<size_t>(take, static_cast<size_t>(*behaviour.dropAfter - sent));
                if (behaviour.holdAfter && behaviour.gate) {
                    if (sent >= *behaviour.holdAfter && !held->exchange(true)) behaviour.gate->pass();
                    if (sent < *behaviour.holdAfter)
                        take = std::min<size_t>(take, static_cast<size_t>(*behaviour.holdAfter - sent));
                }
                thread_local std::string buffer;
                buffer.assign(take, 'z');
                if (start + sent < size)
                    content.read(start + sent, buffer.data(),
                                 static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(take), size - start - sent)));
                if (behaviour.corruptAt) {
                    int64_t at = *behaviour.corruptAt - (start + sent);
                    if (at >= 0 && at < static_cast<int64_t>(take)) buffer[static_cast<size_t>(at)] ^= 0x5a;
                }
                return sink.write(buffer.data(), take);
            });
    }
};

HubStandIn::HubStandIn(Security security, std::string host) : impl_(std::make_unique<Impl>()) {
    impl_->security = security;
    impl_->host = std::move(host);
    if (security == Security::tls) {
        const Certificate& certificate = testCertificate();
        impl_->server = std::make_unique<httplib::SSLServer>(certificate.cert, certificate.key);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    impl_->server->set_keep_alive_max_count(1000);
    Impl* impl = impl_.get();
    impl_->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); });
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("the hub stand-in cannot bind a loopback port");
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HubStandIn::~HubStandIn() { stop(); }

int HubStandIn::port() const { return impl_->port; }

std::string HubStandIn::url(const std::string& path) const {
    std::string scheme = impl_->security == Security::tls ? "https" : "http";
    return scheme + "://" + impl_->host + ":" + std::to_string(impl_->port) + path;
}

void HubStandIn::serve(const std::string& path, HubFile file, Behaviour usual) {
    std::lock_guard lock(impl_->mutex);
    auto& entry = impl_->entries[path];
    entry.file = std::move(file);
    entry.usual = std::move(usual);
}

void HubStandIn::serve(const std::string& path, HubFile file) { serve(path, std::move(file), Behaviour{}); }

void HubStandIn::once(const std::string& path, Behaviour behaviour) {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->entries.find(path);
    if (found == impl_->entries.end()) throw std::logic_error("serve the path before queueing behaviours for it");
    found->second.queued.push_back(std::move(behaviour));
}

void HubStandIn::requireToken(std::optional<std::string> token) {
    std::lock_guard lock(impl_->mutex);
    impl_->token = std::move(token);
}

std::vector<RecordedRequest> HubStandIn::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

size_t HubStandIn::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded.size();
}

void HubStandIn::stop() {
    std::vector<std::shared_ptr<Gate>> gates;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopped) return;
        impl_->stopped = true;
        gates = impl_->gates;
    }
    for (auto& gate : gates) gate->open();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace moxel::test
