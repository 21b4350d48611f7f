#include "Screen/WebFonts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Extensions/NetworkFetch.h"
#include "Kit/BrandFonts.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/Preferences.h"
#include "Screen/Asar.h"
#include "Screen/FaceMatcher.h"
#include "Screen/NameDigest.h"
#include "Settings/AppSettings.h"
#include "Text/FontNames.h"

namespace moxel::WebFonts {

namespace fs = std::filesystem;

namespace {

constexpr const char* serviceHost = "https://fonts.googleapis.com";

struct Download {
    std::shared_future<bool> answer;
    std::jthread thread;  // stopped and joined when the run's downloads are forgotten (or at exit)
};

std::mutex lock;
Service configured;
std::map<std::string, std::shared_ptr<Download>> downloads;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<fs::path> children(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.') out.push_back(it->path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return out;
}

// The style sheet's text, or nothing (a transport failure, another status, too large, not https).
std::optional<std::string> text(const std::optional<std::string>& address, std::size_t limit, std::stop_token stop) {
    if (!address || !fetchable(*address)) return std::nullopt;
    Service s = service();
    auto http = s.http ? s.http : Platform::http();
    if (!http) return std::nullopt;
    HTTPRequest request;
    request.url = *address;
    request.timeout = 60;
    request.setHeader("User-Agent", "AmberMoxel");
    HTTPSession session;
    session.followRedirects = false;  // a redirect could leave https
    session.resourceTimeout = 60;
    session.maxBodyBytes = limit;
    session.certificates = s.certificates;
    try {
        HTTPDataReply reply = http->data(request, session, stop);
        if (reply.response.status != 200 || reply.body.size() > limit) return std::nullopt;
        return std::move(reply.body);
    } catch (const HTTPError&) {
        return std::nullopt;
    }
}

std::optional<std::string> sheetAddress(const std::string& family, bool axes) {
    auto address = FontNames::googleCSSAddress(family, axes);
    if (!address) return std::nullopt;
    const std::string base = service().address;
    if (address->rfind(serviceHost, 0) == 0) address->replace(0, std::string_view(serviceHost).size(), base);
    return address;
}

std::map<std::string, double> missing() {
    std::map<std::string, double> out;
    auto prefs = Platform::preferences();
    if (!prefs) return out;
    auto table = AppSettings::webFontsMissing(*prefs);
    if (!table) return out;
    for (const auto& [family, at] : *table) {
        if (const double* r = at.real()) out[family] = *r;
        else if (const int64_t* i = at.integer()) out[family] = double(*i);
        else return {};  // not a table of numbers: counts as empty
    }
    return out;
}

void rememberMissing(const std::string& family) {
    auto prefs = Platform::preferences();
    if (!prefs) return;
    PreferenceTable table;
    for (const auto& [name, at] : missing()) table[name] = PreferenceValue(at);
    table[family] = PreferenceValue(nowSeconds());
    AppSettings::setWebFontsMissing(*prefs, table);
}

void registerFolder(const fs::path& folder) {
    ApplicationFonts::registerFonts({folder});
    FaceMatcher::dropFaces();
}

// "scheme://host:port/" of an address as the transport reads it, or nothing.
std::optional<std::string> origin(const std::string& address) { return NetworkFetch::resolveReference(address, "/"); }

// A font file's bytes, or nothing. A link on the service's own origin goes through the
// service's transport; any other goes only to a public host, and the connection is pinned to
// the very addresses found public (the guarded fetch's transport), so that a second lookup
// cannot lead it onto this computer or the local network.
std::optional<std::string> fetchFontFile(const std::string& link, std::stop_token stop) {
    auto own = origin(service().address);
    if (auto at = origin(link); own && at && *own == *at) return text(link, fileLimit, stop);
    NetworkFetch::Address screened;
    try {
        screened = NetworkFetch::screen(link);
    } catch (const NetworkFetch::Failure&) {
        return std::nullopt;
    }
    auto addresses = Platform::addresses();
    auto transport = NetworkFetch::transport();
    if (!addresses || !transport) return std::nullopt;
    auto pinned = NetworkFetch::vetted(screened.host, *addresses);
    if (!pinned) return std::nullopt;
    NetworkFetch::Request request{screened, std::move(*pinned), 60, int64_t(fileLimit),
                                  [stop] { return stop.stop_requested(); }};
    NetworkFetch::Response response = transport->get(request);
    if (response.outcome != NetworkFetch::Response::Outcome::answered || response.status != 200 ||
        response.body.size() > fileLimit)
        return std::nullopt;
    return std::move(response.body);
}

bool download(const std::string& family, std::stop_token stop) {
    const fs::path into = folder(family);
    if (!children(into).empty()) return true;
    const auto known = missing();
    if (auto it = known.find(family); it != known.end() && nowSeconds() - it->second < missingFor) return false;
    auto sheet = text(sheetAddress(family, true), sheetLimit, stop);
    if (!sheet && !stop.stop_requested()) sheet = text(sheetAddress(family, false), sheetLimit, stop);
    if (stop.stop_requested()) return false;
    if (!sheet) {
        rememberMissing(family);
        return false;
    }
    const std::vector<std::string> kept = links(*sheet);
    std::error_code error;
    fs::create_directories(into, error);
    for (const std::string& link : kept) {
        if (stop.stop_requested()) return false;  // the program is ending: register nothing
        auto bytes = fetchFontFile(link, stop);
        if (!bytes) continue;
        if (!Asar::writeWhole(into / fileName(link), *bytes)) Log::warning("FONTS", "a downloaded font could not be written");
    }
    if (stop.stop_requested()) return false;
    registerFolder(into);
    return !kept.empty();
}

}  // namespace

void setService(Service s) {
    std::lock_guard hold(lock);
    configured = std::move(s);
}

Service service() {
    std::lock_guard hold(lock);
    return configured;
}

fs::path directory() {
    if (auto d = service().directory) return *d;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base = cache && *cache == '/' ? fs::path(cache) : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / ".cache";
    return base / "ambermoxel" / "Fonts";
}

fs::path folder(const std::string& family) { return directory() / nameDigest(family); }

bool fetchable(const std::string& address) {
    return address.rfind("https://", 0) == 0 && address.size() > 8 && address.find_first_of(" \t\r\n") == std::string::npos;
}

bool linkAllowed(const std::string& link) {
    auto own = origin(service().address);
    if (auto at = origin(link); own && at && *own == *at) return true;
    try {
        const NetworkFetch::Address screened = NetworkFetch::screen(link);
        auto addresses = Platform::addresses();
        return addresses && NetworkFetch::hostIsPublic(screened.host, *addresses);
    } catch (const NetworkFetch::Failure&) {
        return false;
    }
}

std::vector<std::string> links(const std::string& sheet) {
    std::vector<std::string> out;
    for (size_t at = sheet.find("url("); at != std::string::npos && out.size() < linksLimit; at = sheet.find("url(", at)) {
        at += 4;
        size_t end = sheet.find(')', at);
        while (end == at) end = sheet.find(')', ++at);  // empty parts dropped
        if (end == std::string::npos) break;
        std::string link = sheet.substr(at, end - at);
        std::string path = link.substr(0, link.find_first_of("?#"));
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ttf") == 0 && fetchable(link)) out.push_back(link);
    }
    return out;
}

std::string fileName(const std::string& link) {
    std::string path = link.substr(0, link.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    const bool plain = name.size() > 4 && name.size() <= 120 && name[0] != '.' &&
                       std::all_of(name.begin(), name.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                       }) &&
                       name.compare(name.size() - 4, 4, ".ttf") == 0;
    return plain ? name : nameDigest(link) + ".ttf";
}

namespace {

std::shared_ptr<Download> start(const std::string& family, std::function<void()> available) {
    std::lock_guard hold(lock);
    // A download started in this run: `fetch` does nothing, `ensure` waits for it.
    if (auto it = downloads.find(family); it != downloads.end()) return available ? std::shared_ptr<Download>() : it->second;
    auto d = std::make_shared<Download>();
    if (!FontNames::googleFamilies().count(family)) {
        std::promise<bool> no;
        no.set_value(false);
        d->answer = no.get_future().share();
    } else {
        auto answer = std::make_shared<std::promise<bool>>();
        d->answer = answer->get_future().share();
        d->thread = std::jthread([family, answer, available = std::move(available)](std::stop_token stop) {
            const bool usable = download(family, stop);
            answer->set_value(usable);
            if (usable && available && !stop.stop_requested()) available();
        });
    }
    downloads[family] = d;
    return d;
}

}  // namespace

bool ensure(const std::string& family, std::stop_token stop) {
    auto d = start(family, {});
    if (!d) return false;
    while (d->answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (stop.stop_requested()) return false;
    return d->answer.get();
}

void fetch(const std::string& family, std::function<void()> available) { start(family, std::move(available)); }

void registerCached() {
    ApplicationFonts::registerFonts(children(directory()));
    FaceMatcher::dropFaces();
}

void reset() {
    std::map<std::string, std::shared_ptr<Download>> gone;
    {
        std::lock_guard hold(lock);
        gone.swap(downloads);
    }
    gone.clear();  // stops and joins
}

}  // namespace moxel::WebFonts
