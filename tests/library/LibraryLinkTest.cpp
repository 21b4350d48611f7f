// Library links written back as addresses and launch arguments, and their hand-over from a
// second start to the running copy over the local socket.
#include <cstdlib>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <deque>
#include <fstream>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/MemoryPreferences.h"
#include "Shell/ApplicationDelegate.h"
#include "Shell/LibraryLinkReading.h"
#include "Shell/LinkHandOver.h"
#include "models/FeedKeys.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

using LinkShelf = LibraryLink::Shelf;

// Each link makes three trips: to its address, from that address back to a link, and through
// launch arguments back to a link. A writer and a reader that shared the same mistake would still
// pass the round trips, so the written text is also compared with a literal.
TEST(LibraryLinkWriting, AddressesAndArgumentsReadBackEqual) {
    struct Case {
        LibraryLink link;
        std::string url;
    };
    // The comma divides template names and stays plain, while characters with a meaning in an
    // address are percent-encoded inside a name: "a&b=c" becomes a%26b%3Dc. Letters outside ASCII
    // are encoded by their UTF-8 bytes, so é gives %C3%A9.
    const std::vector<Case> cases = {
        {LibraryLink{LinkShelf::extensions, "Word-Count", {}}, "ambermoxel://library/extensions/Word-Count"},
        {LibraryLink{LinkShelf::phrasebooks, "fr.basics_2", {}}, "ambermoxel://library/phrasebooks/fr.basics_2"},
        {LibraryLink{LinkShelf::templatePacks, "sales", std::vector<std::string>{"intro", "follow-up"}},
         "ambermoxel://library/template-packs/sales?templates=intro,follow-up"},
        {LibraryLink{LinkShelf::templatePacks, "sales", std::vector<std::string>{"a&b=c", "50%", "é #1"}},
         "ambermoxel://library/template-packs/sales?templates=a%26b%3Dc,50%25,%C3%A9%20%231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LibraryLinkReading::url(c.link), c.url);
        EXPECT_EQ(LibraryLinkReading::fromURL(LibraryLinkReading::url(c.link)), c.link);
        std::vector<std::string> arguments = LibraryLinkReading::arguments(c.link);
        EXPECT_EQ(arguments, (std::vector<std::string>{"--library-link", c.url}));
        // The reader takes a whole argument list with the program name first, while the writer
        // gives only the option and its value, so the name has to be put in front.
        arguments.insert(arguments.begin(), "ambermoxel");
        EXPECT_EQ(LibraryLinkReading::fromArguments(arguments), c.link);
    }
    // The writer keeps the template list of a pack only, as the reader does.
    LibraryLink made = LibraryLinkReading::make(LinkShelf::extensions, "x", {"a"});
    EXPECT_EQ(LibraryLinkReading::url(made), "ambermoxel://library/extensions/x");
}

TEST(LibraryLinkHandOver, StartsCarryHandedAndArgumentAddresses) {
    using Args = std::vector<std::string>;
    // Three rules show in one list: a bare address counts, the value after --relaunch-after is
    // passed over even though it looks like an address, and only the first --library-link is used,
    // so the one ending in c is missing.
    EXPECT_EQ(LinkHandOver::addresses({"ambermoxel", "ambermoxel://library/extensions/a", "--relaunch-after",
                                       "ambermoxel://not-handed", "--library-link", "ambermoxel://library/phrasebooks/b",
                                       "--library-link", "ambermoxel://library/phrasebooks/c"}),
              (Args{"ambermoxel://library/extensions/a", "ambermoxel://library/phrasebooks/b"}));
    // Only bare addresses count as handed; one that belongs to --library-link does not.
    EXPECT_EQ(LinkHandOver::handed({"ambermoxel", "--library-link", "ambermoxel://library/phrasebooks/b"}), Args{});
    EXPECT_EQ(LinkHandOver::addresses({"ambermoxel", "--background"}), Args{});
    char runtime[] = "/tmp/moxel-runtime-XXXXXX";  // a private folder of this user's, as a runtime folder is
    // mkdtemp writes the real name over the X characters, so the array must be writable and may be
    // used as a path only after this call.
    ASSERT_NE(::mkdtemp(runtime), nullptr);
    std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtime}};
    EXPECT_EQ(LinkHandOver::standardPath(environment, "app.ambermoxel.dev"),
              std::filesystem::path(runtime) / "app.ambermoxel.links");
    ::rmdir(runtime);
}

class HandOverSocket : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApp(); }

    // Sends on a worker thread while the main thread runs the event loop; the send's answer.
    bool sendWhileServing(const std::vector<std::string>& addresses) {
        // The send runs on its own thread because the listener answers from the main thread's
        // event loop; sending from here would block the loop it waits for. Capturing by reference
        // holds because get() below joins the work before the function returns.
        auto sent = std::async(std::launch::async, [&] { return LinkHandOver::send(path(), addresses, 5000); });
        QElapsedTimer waited;
        waited.start();
        // A wait of zero only polls, so events keep being handled between checks. After ten
        // seconds the loop gives up, and get() then blocks until the send returns.
        while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bool result = sent.get();
        // The sender may have its answer before the batch reaches the handler, so the loop gets
        // twenty more short turns before the caller looks at what was received.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result;
    }
    std::filesystem::path path() const { return folder.path() / "app.ambermoxel.links"; }

    test::TemporaryFolder folder;
    // One inner list for each call of the handler, so a test can tell two batches from one long
    // one.
    std::vector<std::vector<std::string>> received;
};

TEST_F(HandOverSocket, RunningCopyReceivesEachBatchAndOnlyItsUserMayConnect) {
    std::filesystem::create_directories(path().parent_path());
    { std::ofstream(path()) << "left behind"; }  // a copy that is gone left its socket file
    LinkHandOver running(path());
    // Listening has to succeed although an ordinary file already occupies the path; binding a Unix
    // socket to an existing name fails by itself.
    ASSERT_TRUE(running.listen([this](std::vector<std::string> batch) { received.push_back(std::move(batch)); }));
    struct stat info {};
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask 077 picks the group and other permission bits. All must be zero, because on Linux
    // connecting needs write permission on the socket file.
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

    EXPECT_TRUE(sendWhileServing({"ambermoxel://library/extensions/a", "ambermoxel://library/phrasebooks/b"}));
    // The entry with a line break is left out while its neighbour still arrives, and the send as a
    // whole reports success.
    EXPECT_TRUE(sendWhileServing({"ambermoxel://library/extensions/c", "line\nbreak"}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"ambermoxel://library/extensions/a", "ambermoxel://library/phrasebooks/b"}));
    EXPECT_EQ(received[1], (std::vector<std::string>{"ambermoxel://library/extensions/c"}));
}

TEST_F(HandOverSocket, OversizedBatchesAreDroppedAndNobodyListeningIsRefused) {
    // With no socket at the path the send answers false, so it can run on the main thread without
    // the event loop.
    EXPECT_FALSE(LinkHandOver::send(path(), {"ambermoxel://library/extensions/a"}, 500));

    LinkHandOver running(path());
    ASSERT_TRUE(running.listen([this](std::vector<std::string> batch) { received.push_back(std::move(batch)); }));
    // A client that writes one endless line is cut off; nothing is delivered.
    auto flood = std::async(std::launch::async, [this] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the array holds keeps the last zero from the initialisation,
        // so the path stays terminated.
        std::strncpy(address.sun_path, path().c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        std::string chunk(1024, 'x');
        bool cut = false;
        // At most 64 chunks of 1024 bytes, 65536 in all, go out without a line break. MSG_NOSIGNAL
        // turns a write to a closed socket into an error; otherwise SIGPIPE would end the test
        // process.
        for (int i = 0; i < 64 && !cut; ++i) cut = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0;
        char answer[8];
        ssize_t n = ::recv(fd, answer, sizeof answer, 0);
        ::close(fd);
        // Zero means the listener closed the connection and a negative value that it was reset; a
        // positive count would mean that the flood got an answer.
        return n <= 0;
    });
    QElapsedTimer waited;
    waited.start();
    while (flood.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(flood.get());
    std::vector<std::string> many(LinkHandOver::maximumAddresses + 1, "ambermoxel://library/extensions/a");
    EXPECT_TRUE(sendWhileServing(many));  // the sender keeps to the limit itself
    // One batch in total also proves that the flood before it delivered nothing.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), size_t(LinkHandOver::maximumAddresses));
}

// The launch of a second copy: its links go to the running copy, tried again on each wait
// while the running copy does not take them, and the second copy still quits.
TEST(LibraryLinkHandOver, SecondStartHandsItsLinksOverWhileItWaits) {
    // Waits are stored here and run by hand, so the test goes through the retries without real
    // time passing.
    std::deque<std::function<void()>> timers;
    std::vector<std::vector<std::string>> offered;
    int refusals = 2;
    bool terminated = false;
    bool listening = false;
    // Another copy runs and refuses the links twice.
    struct Machine final : ApplicationDelegate::Machine {
        std::deque<std::function<void()>>& timers;
        std::vector<std::vector<std::string>>& offered;
        int& refusals;
        bool& terminated;
        Machine(std::deque<std::function<void()>>& t, std::vector<std::vector<std::string>>& o, int& r, bool& d)
            : timers(t), offered(o), refusals(r), terminated(d) {}
        void after(double, std::function<void()> work) override { timers.push_back(std::move(work)); }
        bool otherCopy() override { return true; }
        std::optional<bool> handOver(const std::vector<std::string>& addresses) override {
            offered.push_back(addresses);
            // The count is compared before it is lowered: 2 and 1 refuse, 0 accepts, which makes
            // the third offer the first one taken.
            return refusals-- <= 0;
        }
        void terminate() override { terminated = true; }
    };
    struct Steps final : ApplicationDelegate::Steps {
        explicit Steps(bool& listening) : listening(listening) {}
        bool& listening;
        void listenForLinks() override { listening = true; }
    };
    ApplicationDelegate delegate({"ambermoxel", "ambermoxel://library/extensions/a", "--library-link",
                                  "ambermoxel://library/phrasebooks/b"},
                                 "app.ambermoxel", nullptr,
                                 std::make_shared<Machine>(timers, offered, refusals, terminated),
                                 std::make_shared<Steps>(listening));
    delegate.applicationDidFinishLaunching();
    // The work is moved out and its slot removed before it runs, since it may schedule the next
    // wait in the same queue. The loop ends only when nothing more is scheduled, so endless
    // retries would hang here.
    while (!timers.empty()) {
        auto work = std::move(timers.front());
        timers.pop_front();
        work();
    }
    ASSERT_EQ(offered.size(), 3u);  // refused twice, taken the third time, never offered again
    EXPECT_EQ(offered[2], (std::vector<std::string>{"ambermoxel://library/extensions/a", "ambermoxel://library/phrasebooks/b"}));
    EXPECT_TRUE(terminated);
    // A copy that is about to quit must not listen, as the links belong to the copy already
    // running.
    EXPECT_FALSE(listening);
    EXPECT_FALSE(delegate.started());
}

TEST(LibraryLinkHandOver, TheCopyThatRunsListensBeforeItStarts) {
    std::vector<std::string> order;
    // No other copy runs; a hand-over would be taken.
    struct Machine final : ApplicationDelegate::Machine {
        explicit Machine(std::vector<std::string>& order) : order(order) {}
        std::vector<std::string>& order;
        void after(double, std::function<void()>) override {}
        std::optional<bool> handOver(const std::vector<std::string>&) override {
            order.push_back("hand over");
            return true;
        }
    };
    struct Steps final : ApplicationDelegate::Steps {
        explicit Steps(std::vector<std::string>& order) : order(order) {}
        std::vector<std::string>& order;
        void listenForLinks() override { order.push_back("listen"); }
        void startModel() override { order.push_back("start model"); }
    };
    ApplicationDelegate delegate({"ambermoxel"}, "app.ambermoxel", std::make_shared<MemoryPreferences>(),
                                 std::make_shared<Machine>(order), std::make_shared<Steps>(order));
    delegate.applicationDidFinishLaunching();
    // Comparing the whole list checks the order, that each step happens once, and that no
    // hand-over was tried.
    EXPECT_EQ(order, (std::vector<std::string>{"listen", "start model"}));
}

}  // namespace
}  // namespace moxel
