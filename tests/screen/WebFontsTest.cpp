// Web font families: fetched only when known, over https, within size limits, into a folder
// named by a digest; the service's missing families remembered for 7 days. Against an HTTPS
// stand-in on loopback through the real libcurl transport, and a scripted transport where the
// stand-in cannot tell two requests apart.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>

#include <QFontDatabase>

#include "Extensions/NetworkFetch.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Screen/FaceMatcher.h"
#include "Screen/HostFonts.h"
#include "Screen/WebFonts.h"
#include "Settings/AppSettings.h"
#include "Text/FontNames.h"
#include "Typeface/Faces.h"
#include "screen/ScreenTestFonts.h"
#include "support/QtTestApp.h"
#include "support/TlsStandIn.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

using test::TestCertificates;
using test::TlsStandIn;

// Reads a file whole. One that cannot be opened gives an empty string, so comparing with known
// content also checks that the file is there.
std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The known families, the service, the settings and the run's downloads, for one test; all put
// back after.
class FontService {
public:
    explicit FontService(const std::string& name) : scratch(name) {
        testing::qtApp();
        // The made-up names have 11 characters each, the length renamedFont needs to swap them for
        // "DejaVu Sans" in place.
        FontNames::setGoogleFamilies({"Moxel Testa", "Moxel Testb", "Moxel Testc", "Moxel Testd", "Roboto"});
        // The present service and preferences must be read before they are replaced, or the
        // destructor would put the test's own back.
        saved_ = WebFonts::service();
        savedPrefs_ = Platform::preferences();
        Platform::setPreferences(prefs);
        WebFonts::reset();
    }
    // The reset comes first because it waits for a running download, which still uses this service
    // and these preferences. The scratch folder is a member, so it is removed after this body has
    // run.
    ~FontService() {
        WebFonts::reset();
        WebFonts::setService(saved_);
        Platform::setPreferences(savedPrefs_);
        FontNames::useShippedGoogleFamilies();
    }
    void use(const std::string& address, std::shared_ptr<HTTPStreaming> http) {
        WebFonts::Service s;
        s.address = address;
        s.certificates = fileBytes(TestCertificates::shared().authority);
        s.http = std::move(http);
        s.directory = scratch.dir / "Fonts";
        WebFonts::setService(s);
    }
    // A moment in seconds since the epoch, the form in which missing families are remembered: 3
    // days ago is now less 259200.
    double daysAgo(double days) const {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
               days * 86400;
    }

    testing::ScratchFolder scratch;
    // Set before the constructor's body runs, which hands it to Platform. Being in memory, it
    // keeps the tests out of the user's settings.
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();

private:
    WebFonts::Service saved_;
    std::shared_ptr<Preferences> savedPrefs_;
};

// Follows one family from the first request to a usable face through the real transport. The sheet
// offers four links: a plain file, one whose encoded name would climb out of the folder, one over
// http and a woff2. Two files must be kept.
TEST(WebFonts, AKnownFamilyIsFetchedOnceRegisteredAndKeptUnderADigest) {
    auto font = testing::renamedFont("Moxel Testa");
    if (!font) GTEST_SKIP() << "DejaVu Sans missing";
    // Before the service: its end joins the download, which may still be calling back.
    std::atomic<int> called{0};
    // Lets the test wait for the callback, which comes from the download's thread.
    std::promise<void> announced;
    FontService service("webfonts-fetch");
    TlsStandIn server;
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    server.on("/css2", {200, {}, "@font-face { src: url(" + base + "/s/testa/v1/Testa-Regular.ttf) format('truetype'); }\n"
                                 "@font-face { src: url(" + base + "/s/testa/v1/%2e%2e%2fClimb.ttf); }\n"
                                 "@font-face { src: url(http://127.0.0.1:1/plain.ttf); }\n"
                                 "@font-face { src: url(" + base + "/s/testa/v1/Testa.woff2); }\n"});
    server.on("/s/testa/v1/Testa-Regular.ttf", {200, {}, *font});
    server.on("/s/testa/v1/%2e%2e%2fClimb.ttf", {200, {}, *font});
    service.use(base, std::make_shared<CurlHTTPStreaming>());
    // Besides showing the family is absent, this makes the matcher look before the download, so
    // the last lookup also proves that a stale answer is not reused.
    EXPECT_TRUE(FaceMatcher::members("Moxel Testa").empty()) << "not on this computer yet";

    // Only the first call sets the promise, since setting it twice throws; a repeated call shows
    // in the count instead.
    WebFonts::fetch("Moxel Testa", [&] { if (++called == 1) announced.set_value(); });
    EXPECT_TRUE(WebFonts::ensure("Moxel Testa"));
    // Adds 100 rather than 1, so a callback from this second request could not be mistaken for one
    // from the first.
    WebFonts::fetch("Moxel Testa", [&] { called += 100; });  // a family fetched in this run: nothing
    EXPECT_TRUE(WebFonts::ensure("Moxel Testa"));

    const fs::path folder = WebFonts::folder("Moxel Testa");
    EXPECT_EQ(folder.parent_path(), service.scratch.dir / "Fonts");
    // Sixteen lowercase hex digits and nothing else, so no character of a family's name can shape
    // the path.
    EXPECT_EQ(folder.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(folder.filename().string().size(), 16u) << "a digest, not the family's name";
    EXPECT_EQ(fileBytes(folder / "Testa-Regular.ttf"), *font);
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
    EXPECT_EQ(kept.size(), 2u) << "the plain http link is never fetched";
    // The encoded link was fetched as written, but its file is kept under a name with no percent
    // sign in it.
    for (const std::string& name : kept) EXPECT_EQ(name.find('%'), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(service.scratch.dir / "Climb.ttf"));

    std::vector<std::string> paths;
    for (const auto& [target, agent] : server.requests()) {
        // Cuts the query, so the style sheet request compares as "/css2"; a target without a
        // question mark is kept whole.
        paths.push_back(target.substr(0, target.find('?')));
        EXPECT_EQ(agent, "AmberMoxel");
    }
    // Order counts as well: the sheet first, then its links as they stand in it. A single "/css2"
    // shows that the plain sheet was not asked for once the first one answered, and that the later
    // calls fetched nothing.
    EXPECT_EQ(paths, (std::vector<std::string>{"/css2", "/s/testa/v1/Testa-Regular.ttf", "/s/testa/v1/%2e%2e%2fClimb.ttf"}))
        << "one download a run; woff2 links are not kept";
    EXPECT_FALSE(FaceMatcher::members("Moxel Testa").empty()) << "registered, and the pool rebuilt";
    // The answer reaches `ensure` just before the download's thread calls back.
    EXPECT_EQ(announced.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Read after the wait above, so the first callback is counted; 1 means that the second request
    // made no call.
    EXPECT_EQ(called.load(), 1);
}

// Answers style sheet requests from a table by whole address; anything else 404.
class ScriptedSheets final : public HTTPStreaming {
public:
    // Status and body by full address, query included. That lets a test answer the sheet with axes
    // and the plain one differently, though they share a path.
    std::map<std::string, std::pair<int, std::string>> replies;
    std::vector<std::string> asked;
    // Requests can come from the download's thread, so the list is written under this lock. The
    // tests read it once ensure has answered.
    std::mutex lock;
    HTTPLinesReply lines(const HTTPRequest&, const HTTPSession&, std::stop_token) override {
        throw HTTPError(HTTPError::Kind::other, "lines are not used");
    }
    HTTPDataReply data(const HTTPRequest& request, const HTTPSession& session, std::stop_token) override {
        std::lock_guard hold(lock);
        asked.push_back(request.url);
        // Checked on every request, sheets and files alike: a redirect could lead to a host that
        // was never checked, and an unbounded body could fill memory.
        EXPECT_FALSE(session.followRedirects);
        EXPECT_TRUE(session.maxBodyBytes.has_value());
        auto it = replies.find(request.url);
        // An address not in the table is a failed request, so a case without replies stands for a
        // service that does not know the family.
        if (it == replies.end()) return {"", {404, request.url, {}}};
        return {it->second.second, {it->second.first, request.url, {}}};
    }
};

TEST(WebFonts, StyleSheetsMissingFamiliesAndLimits) {
    FontService service("webfonts-cases");
    const std::string base = "https://fonts.test";
    const std::string withAxes = base + "/css2?family=Moxel+Testb:ital,wght@0,400;0,700;1,400;1,700";
    const std::string plainB = base + "/css2?family=Moxel+Testb";
    // What is in place before the call (replies, a remembered miss, a cached file) and what must
    // come of it (the answer, the number of requests, a new miss in the settings).
    struct Case {
        const char* name;
        std::string family;
        std::map<std::string, std::pair<int, std::string>> replies;
        std::optional<double> missingDaysAgo;
        bool cachedFile;
        bool answer;
        size_t requests;
        bool rememberedMissing;  // found missing just now
    };
    const std::string woffOnly = "src: url(" + base + "/a.woff2)";
    // With an 8-day-old miss the axes sheet gets 404 and the plain one holds just woff2 links: 2
    // requests and no font. With a .ttf link there, the file is the third request; the table has
    // no reply for it, yet the answer is true, since a sheet with a usable link decides it. A
    // sheet that answers, even with woff2 alone, is not a miss; two failed sheets are.
    const Case cases[] = {
        {"files from an earlier run", "Moxel Testb", {}, std::nullopt, true, true, 0, false},
        {"missing 3 days ago", "Moxel Testb", {}, 3, false, false, 0, false},
        {"missing 8 days ago: asked again", "Moxel Testb", {{plainB, {200, woffOnly}}}, 8, false, false, 2, false},
        {"the plain sheet when the one with axes fails", "Moxel Testb", {{plainB, {200, "src: url(" + base + "/b.ttf)"}}},
         std::nullopt, false, true, 3, false},
        {"only woff2 links", "Moxel Testb", {{withAxes, {200, woffOnly}}}, std::nullopt, false, false, 1, false},
        {"both sheets fail", "Moxel Testb", {}, std::nullopt, false, false, 2, true},
        {"not a known family", "Comic Moxel", {}, std::nullopt, false, false, 0, false},
    };
    for (const Case& c : cases) {
        // Most cases use the same family, and a family is fetched once a run, so without this the
        // later cases would make no requests.
        WebFonts::reset();
        // A new transport for each case, so that the request count starts at zero.
        auto http = std::make_shared<ScriptedSheets>();
        http->replies = c.replies;
        service.use(base, http);
        // A miss recorded by one case would otherwise keep the next from asking at all.
        service.prefs->removeObject(AppSettings::webFontsMissingKey);
        fs::remove_all(service.scratch.dir / "Fonts");
        if (c.missingDaysAgo)
            service.prefs->set(PreferenceValue(PreferenceTable{{c.family, PreferenceValue(service.daysAgo(*c.missingDaysAgo))}}),
                               AppSettings::webFontsMissingKey);
        // Must follow use(), since the folder's path depends on the service's directory. The
        // content is no font: finding a .ttf file there is enough for ensure to answer true
        // without a request.
        if (c.cachedFile) {
            fs::create_directories(WebFonts::folder(c.family));
            std::ofstream(WebFonts::folder(c.family) / "Old.ttf") << "kept";
        }
        EXPECT_EQ(WebFonts::ensure(c.family), c.answer) << c.name;
        EXPECT_EQ(http->asked.size(), c.requests) << c.name;
        auto missing = service.prefs->dictionary(AppSettings::webFontsMissingKey);
        // Counts just an entry less than a day old. The ones a case puts in itself are 3 or 8 days
        // old, so they do not pass for a new miss.
        const bool remembered = missing && missing->count(c.family) && missing->at(c.family).real() &&
                                *missing->at(c.family).real() > service.daysAgo(1);
        EXPECT_EQ(remembered, c.rememberedMissing) << c.name;
    }
}

// Names resolve from a table; addresses are read with inet_pton.
class TableAddresses final : public NetworkAddresses {
public:
    std::map<std::string, std::string> names;
    std::optional<Bytes> parse(const std::string& text) const override {
        Bytes bytes(16);
        if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return Bytes(bytes.begin(), bytes.begin() + 4);
        if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return bytes;
        return std::nullopt;
    }
    std::optional<std::vector<Bytes>> resolve(const std::string& host) const override {
        auto found = names.find(host);
        if (found == names.end()) return std::nullopt;
        // The parsed value is used unchecked, so each entry in the table must be a literal address
        // and not another name.
        return std::vector<Bytes>{*parse(found->second)};
    }
};

// Records what the guarded fetch's transport was asked: the address and the addresses the
// connection was pinned to.
class PinnedFontFiles final : public NetworkFetch::PinnedTransport {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;
    std::mutex lock;
    // Grants every request, so a link that should have been stopped earlier shows up in the list
    // rather than failing unseen.
    NetworkFetch::Response get(const NetworkFetch::Request& request) override {
        std::vector<std::string> pinned;
        for (const auto& bytes : request.pinned) {
            // Zeroed, so that bytes which cannot be turned into text are recorded as an empty
            // string.
            char text[INET6_ADDRSTRLEN] = {};
            inet_ntop(bytes.size() == 4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text);
            pinned.push_back(text);
        }
        std::lock_guard hold(lock);
        asked.emplace_back(request.address.url, pinned);
        // The guarded path must keep to the same size limit for a font file as the service's own.
        EXPECT_LE(request.limit, int64_t(WebFonts::fileLimit));
        NetworkFetch::Response response;
        response.outcome = NetworkFetch::Response::Outcome::answered;
        response.status = 200;
        response.body = "font bytes";
        return response;
    }
};

// The links a style sheet names: the service's own go through the service; a public host's go
// through the guarded fetch's transport, pinned to the addresses that were found public (a
// second lookup cannot turn them to this computer); the rest are never asked for.
TEST(WebFonts, FontLinksGoOnlyToTheServiceOrPinnedPublicHosts) {
    FontService service("webfonts-hosts");
    auto addresses = std::make_shared<TableAddresses>();
    addresses->names = {{"static.test", "93.184.216.34"}, {"inside.test", "192.168.1.5"}};
    // Kept to be put back below, since the address lookup and the transport are shared by the
    // whole process.
    const auto savedAddresses = Platform::addresses();
    Platform::setAddresses(addresses);
    auto pinned = std::make_shared<PinnedFontFiles>();
    const auto savedTransport = NetworkFetch::transport();
    NetworkFetch::setTransport(pinned);
    const std::string base = "https://fonts.test";
    const std::string withAxes = base + "/css2?family=Moxel+Testb:ital,wght@0,400;0,700;1,400;1,700";
    const std::vector<std::string> links = {
        base + "/own.ttf",
        "https://127.0.0.1/loopback.ttf",
        "https://127.0.0.2:8443/loopback-port.ttf",
        "https://localhost/name.ttf",
        "https://[::1]/six.ttf",
        "https://10.0.0.7/private.ttf",
        "https://printer.local/local-name.ttf",
        "https://inside.test/resolves-inside.ttf",
        "https://fonts.test@127.0.0.1/user-part.ttf",
        "https://static.test/public-name.ttf",
        "https://93.184.216.34/public-literal.ttf",
    };
    std::string sheet;
    for (const std::string& link : links) sheet += "@font-face { src: url(" + link + "); }\n";
    auto http = std::make_shared<ScriptedSheets>();
    http->replies = {{withAxes, {200, sheet}}};
    service.use(base, http);

    EXPECT_TRUE(WebFonts::ensure("Moxel Testb"));
    // Put back before the checks; ensure has waited for the download's answer, so the fetches of
    // the links are over.
    Platform::setAddresses(savedAddresses);
    NetworkFetch::setTransport(savedTransport);
    // The service's transport sees the sheet and the service's own file and no foreign host, not
    // even a public one.
    EXPECT_EQ(http->asked, (std::vector<std::string>{withAxes, base + "/own.ttf"}));
    using Pinned = std::pair<std::string, std::vector<std::string>>;
    // The name is pinned to what the table gave for it, and the literal address to itself.
    EXPECT_EQ(pinned->asked, (std::vector<Pinned>{{"https://static.test/public-name.ttf", {"93.184.216.34"}},
                                                  {"https://93.184.216.34/public-literal.ttf", {"93.184.216.34"}}}));
    // A file from a public host ends up in the family's folder like one from the service.
    EXPECT_EQ(fileBytes(WebFonts::folder("Moxel Testb") / "public-name.ttf"), "font bytes");
}

// Sheets and links are text from outside, so each step is tried alone here: which links are
// picked, how many, what file name comes of them and where the folder lies.
TEST(WebFonts, LinksAndFileNamesFromOutsideTextAreChecked) {
    const std::string sheet =
        "a { src: url(https://h.test/x/One.ttf) } b { src: url(https://h.test/x/two.TTF) }"
        " c { src: url(ftp://h.test/three.ttf) } d { src: url()) url(https://h.test/four.ttf?v=1) }"
        " e { src: url(https://h.test/five.otf) }";
    // Left out are the upper-case ending, the ftp address and the otf file. The empty url() yields
    // nothing and does not hide the link after it, and a query after ".ttf" is allowed.
    EXPECT_EQ(WebFonts::links(sheet), (std::vector<std::string>{"https://h.test/x/One.ttf", "https://h.test/four.ttf?v=1"}));
    std::string many;
    for (int i = 0; i < 40; ++i) many += "url(https://h.test/" + std::to_string(i) + ".ttf) ";
    // Forty links are offered, so this holds only while the limit is no more than 40.
    EXPECT_EQ(WebFonts::links(many).size(), WebFonts::linksLimit);

    struct Case {
        const char* link;
        // Whether the file keeps a name found in the link. Where this is false a different name
        // must be made up, because the link's own has an encoded slash, a leading dot or a space.
        bool own;
    };
    const Case cases[] = {
        {"https://h.test/s/roboto/v30/KFOmCnqEu92Fr1Me5Q.ttf", true},
        {"https://h.test/s/x/..%2f..%2fevil.ttf", false},
        {"https://h.test/s/x/.hidden.ttf", false},
        {"https://h.test/s/x/sp ace.ttf", false},
        {"https://h.test/s/x/four.ttf?v=1", true},
    };
    for (const Case& c : cases) {
        const std::string name = WebFonts::fileName(c.link);
        EXPECT_EQ(name.find('/'), std::string::npos) << c.link;
        // Holds for made-up names too: something must stand before the ending, so a bare ".ttf" is
        // refused.
        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".ttf") << c.link;
        // A kept name is a piece of its link, as "four.ttf" is of "four.ttf?v=1"; a replaced one
        // must not occur in it.
        EXPECT_EQ(std::string(c.link).find(name) != std::string::npos, c.own) << c.link << " → " << name;
    }
    EXPECT_TRUE(WebFonts::fetchable("https://h.test/a.ttf"));
    EXPECT_FALSE(WebFonts::fetchable("http://h.test/a.ttf"));
    EXPECT_FALSE(WebFonts::fetchable("file:///etc/passwd"));
    // The family goes into the path as a digest, so even a name full of dots and slashes gives a
    // direct child of the fonts directory.
    EXPECT_EQ(WebFonts::folder("../../x").parent_path(), WebFonts::directory()) << "never a name as written";
}

// The oversized file comes first in the sheet, so the test also shows that one failed link does
// not stop those after it.
TEST(WebFonts, AFontFileOverTheLimitIsNotKept) {
    FontService service("webfonts-limit");
    TlsStandIn server;
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    server.on("/css2", {200, {}, "src: url(" + base + "/big.ttf) src: url(" + base + "/small.ttf)"});
    // One byte over, the smallest body that must be refused; a limit that is off by one would let
    // it through.
    server.on("/big.ttf", {200, {}, std::string(WebFonts::fileLimit + 1, 'x')});
    server.on("/small.ttf", {200, {}, "small"});
    service.use(base, std::make_shared<CurlHTTPStreaming>());
    // One kept file is enough for a true answer, though the other link failed.
    EXPECT_TRUE(WebFonts::ensure("Moxel Testc")) << "a link was kept";
    EXPECT_FALSE(fs::exists(WebFonts::folder("Moxel Testc") / "big.ttf"));
    EXPECT_EQ(fileBytes(WebFonts::folder("Moxel Testc") / "small.ttf"), "small");
}

// Goes from file names a host ships to a usable face. Both spellings, "MoxelTestd-Regular" and
// "Moxel Testd", lead to the same family, which is listed once, and a name that matches no known
// family is dropped.
TEST(WebFonts, HostEvidenceFetchesAKnownFamilyTheComputerLacks) {
    auto font = testing::renamedFont("Moxel Testd");
    if (!font) GTEST_SKIP() << "DejaVu Sans missing";
    FontService service("webfonts-evidence");
    TlsStandIn server;
    const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    server.on("/css2", {200, {}, "src: url(" + base + "/d/Testd.ttf)"});
    server.on("/d/Testd.ttf", {200, {}, *font});
    service.use(base, std::make_shared<CurlHTTPStreaming>());
    // Web font files named after known families, as a host ships them.
    EXPECT_EQ(HostFonts::namedFamilies({"MoxelTestd-Regular.woff2", "Moxel Testd.woff", "unknown.woff2"}),
              (std::vector<std::string>{"Moxel Testd"}));
    EXPECT_TRUE(HostFonts::namedFamilies({}).empty());
    // No other evidence is given, so the faces can come only from the named family, which has to
    // be downloaded first.
    auto faces = HostFonts::evidence({}, {}, {"Moxel Testd"});
    // The loop below would pass on an empty list, so the list has to be checked before it.
    ASSERT_FALSE(faces.empty()) << "fetched, registered and used";
    for (const QFont& f : faces) EXPECT_EQ(Faces::familyName(f), "Moxel Testd");
}

}  // namespace
}  // namespace moxel
