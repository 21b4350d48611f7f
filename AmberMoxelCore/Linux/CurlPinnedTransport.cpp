/*
 * Performs one blocking HTTPS GET per call and sorts its end into answered, too large or the
 * default outcome. get() keeps the state of the call in a local Transfer, which curl hands back to
 * each callback as its user pointer. Before the transfer it ties the host and port to the allowed
 * addresses, and onOpenSocket compares each address with the same list before a socket is made.
 * The body, header and progress callbacks then fill the Transfer or stop it, and get() reads it
 * after curl_easy_perform returns. Calls share nothing but the options, which get() just reads.
 */
#include "Linux/CurlPinnedTransport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace moxel {

namespace {

using Bytes = NetworkAddresses::Bytes;

struct Transfer {
    const NetworkFetch::Request* request = nullptr;
    std::vector<Bytes> allowed;  // the only addresses a socket may be opened to
    std::string body;
    std::optional<std::string> location;
    bool tooLarge = false;
};

std::string text(const Bytes& bytes) {
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(bytes.size() == 4 ? AF_INET : AF_INET6, bytes.data(), out, sizeof out);
    return bytes.size() == 4 ? std::string(out) : "[" + std::string(out) + "]";
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t n = size * count;
    transfer->body.append(data, n);
    // The chunk is added first and cut afterwards. With a limit of 1000, 900 bytes held and 300
    // arriving, the body reaches 1200, is cut to 1001 and marked; exactly 1000 bytes pass.
    if (static_cast<int64_t>(transfer->body.size()) > transfer->request->limit) {
        transfer->body.resize(static_cast<size_t>(transfer->request->limit) + 1);
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // curl passes one header line per call without a terminating null, so the length has to be
    // given.
    std::string line(data, size * count);
    if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
        std::string value = line.substr(9);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
        transfer->location = value;
    } else if (line.rfind("HTTP/", 0) == 0) {
        // An interim response such as a 103 may come before the final one, and its Location must
        // not be taken for the final one's.
        transfer->location.reset();  // a new response begins
    }
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // A non-zero result makes curl abort the transfer, and get() then returns the default outcome.
    // `abandoned` may be unset, so it is tested before it is called.
    return transfer->request->abandoned && transfer->request->abandoned() ? 1 : 0;
}

// The socket opens only to an address of the pinned list.
curl_socket_t onOpenSocket(void* user, curlsocktype, struct curl_sockaddr* address) {
    auto* transfer = static_cast<Transfer*>(user);
    // Stays empty for any other address family and so equals no 4-byte or 16-byte entry.
    Bytes bytes;
    if (address->family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        const auto* raw = reinterpret_cast<const uint8_t*>(&in->sin_addr);
        bytes.assign(raw, raw + 4);
    } else if (address->family == AF_INET6) {
        auto* in = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        const auto* raw = reinterpret_cast<const uint8_t*>(&in->sin6_addr);
        bytes.assign(raw, raw + 16);
    }
    bool pinned = false;
    for (const Bytes& allowed : transfer->allowed) pinned = pinned || allowed == bytes;
    if (!pinned) return CURL_SOCKET_BAD;
    // curl owns the returned socket and closes it.
    return socket(address->family, address->socktype, address->protocol);
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string portOf(const std::string& url) {
    CURLU* parsed = curl_url();
    std::string port = "443";
    char* value = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &value, CURLU_DEFAULT_PORT) == CURLUE_OK && value) {
        port = value;
    }
    curl_free(value);
    curl_url_cleanup(parsed);
    return port;
}

}  // namespace

NetworkFetch::Response CurlPinnedTransport::get(const NetworkFetch::Request& request) {
    NetworkFetch::Response response;
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle || request.pinned.empty()) return response;
    CURL* curl = handle.get();

    Transfer transfer;
    transfer.request = &request;
    std::string port = portOf(request.address.url);
    std::string host = request.address.host.find(':') != std::string::npos ? "[" + request.address.host + "]"
                                                                           : request.address.host;
    std::unique_ptr<curl_slist, ListDeleter> resolve;
    std::unique_ptr<curl_slist, ListDeleter> connectTo;
    if (options_.loopbackPort) {
        // The allowed list must change along with the route, or onOpenSocket would refuse the
        // loopback address. The route leaves the URL alone, so the certificate is still checked
        // against the original host.
        transfer.allowed = {Bytes{127, 0, 0, 1}};
        std::string route = host + ":" + port + ":127.0.0.1:" + std::to_string(*options_.loopbackPort);
        connectTo.reset(curl_slist_append(nullptr, route.c_str()));
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
    } else {
        transfer.allowed = request.pinned;
        std::string entry = host + ":" + port + ":";
        for (std::size_t i = 0; i < request.pinned.size(); ++i) entry += (i ? "," : "") + text(request.pinned[i]);
        resolve.reset(curl_slist_append(nullptr, entry.c_str()));
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    }

    // curl takes 0 as "no limit of its own", so tiny values are raised: 0.5 seconds gives 500,
    // 0.0004 gives 0 and becomes 1.
    long milliseconds = std::max(1L, static_cast<long>(request.seconds * 1000));
    curl_easy_setopt(curl, CURLOPT_URL, request.address.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "AmberMoxel");
    // Keeps curl from using signals for time-outs, which would disturb other threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    // Refuses a body whose announced length is over the limit before reading it; onBody catches
    // those that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limit));
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    if (options_.certificateAuthorities) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.certificateAuthorities->c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Without this curl never calls onProgress.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &transfer);

    CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // Tested before the general failure check, because a stop in onBody reaches here as a write
    // error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.outcome = NetworkFetch::Response::Outcome::tooLarge;
        return response;
    }
    if (result != CURLE_OK) return response;
    response.outcome = NetworkFetch::Response::Outcome::answered;
    response.location = transfer.location;
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace moxel
