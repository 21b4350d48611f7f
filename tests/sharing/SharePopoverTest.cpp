// Sharing one template: the popover's sentences, the text a copy puts on the clipboard, the size
// limit, the model over a real app model and store sending through the real team service client
// to an HTTPS stand-in on loopback (each refusal's sentence, "Try Again", a failure after the
// popover closed), the copy and the pack file through the chooser, and the view offscreen.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "Sharing/SharePopover.h"
#include "Sharing/SharePopoverModel.h"
#include "Sharing/ShareTeam.h"
#include "Team/CompanyTeamService.h"
#include "Team/SentTemplate.h"
#include "Team/TeamServiceClient.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"
#include "TemplatesWindow/TemplatesView.h"
#include "appmodel/AppModelFakes.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/QtTestApp.h"
#include "support/TlsStandIn.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using test::makeTemplate;
using nlohmann::json;

// The reply tables of the test server are keyed by this path, so a reply is found only if the real
// client asks for exactly this one. The base address in acmeOver ends in "/" and carries none of
// it.
const char* const sendPath = "/api/ambermoxel/licence/send-template";

// Waits, bounded, for a condition the main thread's events bring about.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    // processEvents returns once the queue is empty, so this loop polls and does not sleep. The
    // condition runs many times and must have no side effects; it also has to depend on events or
    // other threads, since nothing else advances here.
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the very last round before
    // the ten seconds ran out still counts.
    return done();
}

// A template whose JSON as sent is exactly `bytes` long.
Template ofSentSize(std::size_t bytes) {
    // Measure first with an empty text, then pad. Each 'a' takes one byte in JSON with no
    // escaping, so if the bare template takes 150 bytes, a request for 32,768 adds 32,618 letters.
    // The request must be no smaller than the bare size, because the subtraction is unsigned.
    Template t = makeTemplate("big", "", "00000000-0000-4000-8000-0000000000b1");
    const std::size_t bare = SentTemplate::json(t).size();
    t.text = std::string(bytes - bare, 'a');
    return t;
}

// A started app model over a temporary storage folder, shared by the popover tests. Members are
// destroyed in reverse order, so the model, declared last, goes before the folder, the fakes and
// the chooser it was given.
struct SharingRig {
    test::PinnedMoment pinned;
    testing::DesktopFakes fakes;
    test::TemporaryFolder folder;
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::unique_ptr<AppModel> model;

    explicit SharingRig(const std::vector<Template>& templates = {}) {
        testing::qtApp();
        Kit::registerTypes();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        // The templates reach the store through its file, as they would in a normal start. It has
        // to be written before start(), and into the folder that storageRoot names below.
        test::writeText(folder.path() / "MyTemplates.json", TemplatePack::mine(templates, std::nullopt).encoded());
        options.seams.storageRoot = folder.path();
        options.seams.fileChooser = chooser;
        options.seams.announcer = announcer;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->start();
        // Loading advances only as the fake queue is run by hand, one job per round. The bound
        // keeps a load that never finishes from hanging the whole test program.
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
        // Saved after loading has ended. The two fields serve different expectations: "first" is
        // the name the admins see with a sent template, and "name" becomes the author of an
        // exported pack.
        model->templates().saveMe(MeProfile(std::map<std::string, std::string>{{"first", "Ann"}, {"name", "Ann Lee"}}));
    }
    // A destructor's body runs before the members go, so the model is stopped while its folder and
    // fakes still exist.
    ~SharingRig() { model->stop(); }
};

// The company's service as the program makes it: the wire client to the stand-in, a token and a
// membership of "Acme".
std::shared_ptr<TeamService> acmeOver(test::TlsStandIn& server, std::optional<CompanyPolicy> policy = std::nullopt) {
    // The port is known only once the server runs, so the address is built here. The test
    // authority's certificate is handed over so that the client can verify the server's
    // certificate on a real TLS connection.
    auto client = TeamServiceClient::make("https://127.0.0.1:" + std::to_string(server.port()) + "/",
                                          std::make_shared<CurlHTTPStreaming>(),
                                          test::fileText(test::TestCertificates::shared().authority));
    // With no policy given, the membership counts as one that allows syncing, as syncAllowed is
    // shown to do further down.
    return std::make_shared<CompanyTeamService>(CompanyTeamService::Inputs{
        std::make_shared<TeamServiceClient>(*client), [] { return std::optional<std::string>("tok"); }, "device",
        std::nullopt, CompanyMembership{"lid-1", "Acme", policy}, {}});
}

TEST(ShareWords, WhoCanAddItAndWhereItReaches) {
    struct Case {
        std::vector<std::string> admins;
        std::string reach;
    };
    const std::string lead = "An admin adds it to a team pack, and it reaches every computer at Acme.";
    // Up to three admins are named in full. From four on, the first two are named and the rest
    // counted: four give "2 others", twelve give "10 others". The count therefore starts at 2, and
    // a singular "1 other" cannot come up.
    const Case cases[] = {
        {{}, lead},
        {{"ann@acme.test"}, lead + " ann@acme.test can."},
        {{"a@x.test", "b@x.test"}, lead + " a@x.test and b@x.test can."},
        {{"a@x.test", "b@x.test", "c@x.test"}, lead + " a@x.test, b@x.test and c@x.test can."},
        {{"a@x.test", "b@x.test", "c@x.test", "d@x.test"}, lead + " a@x.test, b@x.test and 2 others can."},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, lead + " a, b and 10 others can."},
    };
    for (const Case& c : cases) EXPECT_EQ(SharePopover::reach("Acme", c.admins), c.reach) << c.admins.size();
    // With no admins the sentence about who can add it is empty, which is why the first row above
    // ends after the lead with no trailing space.
    EXPECT_EQ(SharePopover::who({}), "");
}

TEST(ShareWords, TheLineUnderTheSendControlFollowsTheState) {
    using Sending = SharePopover::Sending;
    struct Case {
        Sending sending;
        std::optional<std::string> from;
        SharePopover::Said said;
    };
    // Ready and sending give the same words, so the line does not change while the request is out.
    // Once sent or failed, the sender's name no longer matters. Only a failure sets the second
    // field, which asks for the warning colour.
    const Case cases[] = {
        {{}, "Ann", {"They\u2019ll see it\u2019s from Ann, on this computer.", false}},
        {{Sending::Kind::sending}, "Ann", {"They\u2019ll see it\u2019s from Ann, on this computer.", false}},
        {{}, std::nullopt, {"They\u2019ll see which computer it came from.", false}},
        {{Sending::Kind::sent}, "Ann", {"They hear of it by email, and it waits for them on the admin page.", false}},
        {Sending::failed("No way.", false), "Ann", {"No way.", true}},
    };
    for (const Case& c : cases) EXPECT_EQ(SharePopover::said(c.sending, c.from), c.said) << c.said.words;
    // Both the reason and the retry flag take part in the comparison, so two failures that differ
    // in just one of them are still different states.
    EXPECT_NE(Sending::failed("a", true), Sending::failed("a", false));
    EXPECT_NE(Sending::failed("a", true), Sending::failed("b", true));
}

TEST(ShareWords, TheSyncedFolderRowFollowsTheStoreAndThePolicy) {
    struct Case {
        bool inFolder, allowed, available;
        std::optional<std::string> org;
        std::string line;
        bool switchable;
    };
    // Being in the folder outranks the policy: the first row stays switchable though syncing is
    // not allowed, so templates already there can be brought back. A folder not yet chosen does
    // not disable the switch either. An empty company name reads like none, which avoids a
    // sentence starting with a blank.
    const Case cases[] = {
        {true, false, false, "Acme", "Synced through your folder", true},
        {false, true, true, std::nullopt, "Only on this computer", true},
        {false, true, false, std::nullopt, "Only on this computer. Choose a synced folder to sync them.", true},
        {false, false, true, "Acme", "Acme keeps templates on each computer", false},
        {false, false, true, std::nullopt, "Only on this computer", false},
        {false, false, true, "", "Only on this computer", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SharePopover::syncLine(c.inFolder, c.allowed, c.available, c.org), c.line) << c.line;
        EXPECT_EQ(SharePopover::syncSwitchable(c.inFolder, c.allowed), c.switchable) << c.line;
    }
    // Starts from the open policy and turns off one field, so the refusal below can only come from
    // that field. No membership, and a membership without a policy, both allow syncing.
    CompanyPolicy closed = CompanyPolicy::open();
    closed.iCloudSync = false;
    EXPECT_TRUE(SharePopover::syncAllowed(std::nullopt));
    EXPECT_TRUE(SharePopover::syncAllowed(CompanyMembership{"lid", "Acme", std::nullopt}));
    EXPECT_FALSE(SharePopover::syncAllowed(CompanyMembership{"lid", "Acme", closed}));
}

TEST(ShareText, TheTemplateAsItWouldBeTyped) {
    struct Case {
        std::string text;
        std::optional<std::map<std::string, Template::Blank>> blanks;
        std::string typed;
    };
    // The same text "On ${1:tomorrow}" is tried with and without this entry. With it, blank 1 is a
    // date and takes the sample moment in ISO form; without it, the default word "tomorrow" is
    // used.
    Template::Blank longDate;
    longDate.type = Template::Blank::Kind::date;
    longDate.format = "iso";
    const Case cases[] = {
        {"Plain words stay.", std::nullopt, "Plain words stay."},
        {"Dear ${1:Sir or\nMadam},", std::nullopt, "Dear Sir or Madam,"},
        {"A${1:\r\n\u2028x\u2029\u0085y\n}B", std::nullopt, "Ax yB"},
        {"Hi ${1}, see ${2:\n\n}.", std::nullopt, "Hi blank 1, see blank 2."},
        {"Thanks, ${me.first}. ${me.phone}", std::nullopt, "Thanks, Ann. your phone"},
        {"Copied: ${clipboard}", std::nullopt, "Copied: what you copied"},
        {"On ${1:tomorrow}", std::map<std::string, Template::Blank>{{"1", longDate}}, "On 2026-10-18"},
        {"On ${1:tomorrow}", std::nullopt, "On tomorrow"},
    };
    for (const Case& c : cases) {
        Template t = makeTemplate("t", c.text);
        t.blanks = c.blanks;
        // The profile here has only a first name, which is why ${me.phone} falls back to "your
        // phone". The fixed moment keeps the expected date independent of the day the test runs.
        EXPECT_EQ(SharePopover::text(t, MeProfile(std::map<std::string, std::string>{{"first", "Ann"}}), std::nullopt, test::sampleMoment()), c.typed)
            << c.text;
    }
}

TEST(ShareSize, OverTheLimitByOneByteIsTooLong) {
    // The limit itself still fits. Over it, the result is the actual size and not just a flag, so
    // the caller can say how big the template is.
    EXPECT_EQ(SharePopover::tooLong(ofSentSize(SentTemplate::limit)), std::nullopt);
    EXPECT_EQ(SharePopover::tooLong(ofSentSize(SentTemplate::limit + 1)), SentTemplate::limit + 1);
    EXPECT_EQ(SharePopover::tooLong(makeTemplate("s", "Short")), std::nullopt);
}

// Sent through the real client: the body the stand-in received, the badge state, the
// announcement; each refusal's sentence in the warning colour, and "Try Again" only where it helps.
TEST(SharePopoverModel, SendsToTheAdminsThroughTheTeamService) {
    SharingRig rig;
    test::TlsStandIn server;
    // Attaching the service is what gives the model a company; without it the popover has no
    // company and send() does nothing.
    ShareTeam::attach(*rig.model, acmeOver(server));
    const Template shared = makeTemplate("thanks", "Thank you, ${1:friend}!", "00000000-0000-4000-8000-0000000000a1");

    // The reply must be in place before send(), since the request may reach the server as soon as
    // the call returns.
    server.on(sendPath, {200, {}, R"({"sent":true,"id":"s1"})"});
    SharePopoverModel popover(*rig.model, shared);
    EXPECT_EQ(popover.company(), "Acme");
    EXPECT_EQ(popover.sending(), "ready");
    EXPECT_EQ(popover.status(), "They\u2019ll see it\u2019s from Ann, on this computer.");
    popover.send();
    // No events have run since send(), so this shows that the state changes within the call
    // itself, while the answer can only come later through the event loop.
    EXPECT_EQ(popover.sending(), "sending");
    // Stops the test on a timeout, because the lines below index into the received requests.
    ASSERT_TRUE(waitFor([&] { return popover.sending() == "sent"; }));
    ASSERT_EQ(server.seen().size(), 1u);
    const json body = json::parse(server.seen()[0].body);
    EXPECT_EQ(body["from"], "Ann");
    EXPECT_EQ(body["template"]["trigger"], "thanks");
    // The text travels with its blanks unfilled, unlike copyText, which fills them in: the admins
    // receive a usable template and not one typed result. The local id stays out of the body,
    // though the template has one.
    EXPECT_EQ(body["template"]["text"], "Thank you, ${1:friend}!");
    EXPECT_EQ(body["template"].count("id"), 0u);
    // The whole list is compared, so this also shows that starting the send announced nothing.
    EXPECT_EQ(rig.announcer->said(), QStringList{"Sent to Acme\u2019s admins"});
    EXPECT_FALSE(popover.statusWarning());

    struct Case {
        test::TlsStandIn::Reply reply;
        std::string sentence;
        bool retry;
    };
    // Only the refusal of the template itself has no retry, since sending the same content again
    // would be refused again. Its sentence ends with the server's own "problem" text. A 503 whose
    // body is not JSON is told as a connection problem.
    const Case cases[] = {
        {{429, {}, R"({"error":"rate_limited"})"},
         "That\u2019s 30 templates from this computer in an hour, as many as the team service takes. Try again later.", true},
        {{400, {}, R"({"error":"invalid_template","problem":"Its text is empty."})"},
         "The admin page can\u2019t take this template. Its text is empty.", false},
        {{409, {}, R"({"error":"inbox_full","limit":50})"},
         "Acme\u2019s admins already have 50 templates waiting. Try again once they\u2019ve added some to a pack or let them go.", true},
        {{503, {}, "busy"}, "Couldn\u2019t reach the team service. Check your internet connection, then try again.", true},
    };
    for (const Case& c : cases) {
        server.on(sendPath, c.reply);
        // A fresh model for each reply, so each case starts from "ready" and carries nothing over
        // from the one before. Setting a reply for the same path replaces the previous one.
        SharePopoverModel again(*rig.model, shared);
        again.send();
        ASSERT_TRUE(waitFor([&] { return again.sending() == "failed"; })) << c.sentence;
        EXPECT_EQ(again.status().toStdString(), c.sentence);
        EXPECT_TRUE(again.statusWarning());
        EXPECT_EQ(again.retry(), c.retry) << c.sentence;
        // The announcer keeps the announcements of all earlier cases, so only the last one belongs
        // to this reply.
        EXPECT_EQ(rig.announcer->said().last().toStdString(), c.sentence);
    }
    // These popovers were still open when they failed, so the failure was told in the popover
    // alone. The app's error message is kept for sends that outlive it.
    EXPECT_FALSE(rig.model->errorMessage().has_value());
}

// 32,768 bytes as sent go out; one byte more is refused before any request, with the size said.
TEST(SharePopoverModel, TheSizeLimitRefusesBeforeAnyRequest) {
    SharingRig rig;
    test::TlsStandIn server;
    server.on(sendPath, {200, {}, R"({"sent":true,"id":"s1"})"});
    ShareTeam::attach(*rig.model, acmeOver(server));

    SharePopoverModel over(*rig.model, ofSentSize(SentTemplate::limit + 1));
    // The size is rounded up to whole KB: 32,769 bytes is just over 32 KB and is shown as 33.
    // Rounding to the nearest would give "up to 32 KB, and this one is 32 KB".
    EXPECT_EQ(over.tooLong(), "It\u2019s too long to send: the admin page takes a template of up to 32 KB, and this one is "
                              "33 KB. Shorten it, then send it.");
    // The state stays "ready" and not "failed": the refusal is shown through tooLong(), and no
    // send has been tried.
    over.send();
    EXPECT_EQ(over.sending(), "ready");

    SharePopoverModel fits(*rig.model, ofSentSize(SentTemplate::limit));
    EXPECT_EQ(fits.tooLong(), "");
    fits.send();
    ASSERT_TRUE(waitFor([&] { return fits.sending() == "sent"; }));
    // Both popovers share this server, so a single request in total proves that the too long one
    // sent nothing.
    ASSERT_EQ(server.seen().size(), 1u);
    // The limit covers the template object alone. The body around it, with the sender's name,
    // comes on top and is not counted.
    EXPECT_EQ(json::parse(server.seen()[0].body)["template"].dump().size(), SentTemplate::limit);
}

// A send that ends after the popover left the screen (closed, or its model gone) is told as the
// app's error message, not announced.
TEST(SharePopoverModel, AFailureAfterThePopoverClosedBecomesTheAppsError) {
    SharingRig rig;
    test::TlsStandIn server;
    server.on(sendPath, {429, {}, R"({"error":"rate_limited"})"});
    ShareTeam::attach(*rig.model, acmeOver(server));
    // The error is read away from the popover, so it names the template the way it is typed,
    // prefix included: ";" and "thanks" give ";thanks".
    rig.model->settings().setTemplatePrefix(";");
    const Template shared = makeTemplate("thanks", "Thank you!", "00000000-0000-4000-8000-0000000000a1");
    const std::string expected =
        ";thanks wasn\u2019t sent to Acme\u2019s admins. That\u2019s 30 templates from this computer in an hour, as many "
        "as the team service takes. Try again later.";

    for (bool destroyed : {false, true}) {
        // Without this, the second round would find the first round's message and its wait would
        // end at once, proving nothing.
        rig.model->setErrorMessage(std::nullopt);
        auto popover = std::make_unique<SharePopoverModel>(*rig.model, shared);
        popover->send();
        // No events run between send() and this step, so the outcome cannot have been delivered
        // yet and has to arrive after the popover is closed or destroyed.
        if (destroyed) popover.reset();
        else popover->closed();
        ASSERT_TRUE(waitFor([&] { return rig.model->errorMessage().has_value(); })) << destroyed;
        EXPECT_EQ(*rig.model->errorMessage(), expected);
        // A closed model that still exists also records the failure in its own state. In the other
        // round the pointer is empty and must not be used.
        if (!destroyed) EXPECT_EQ(popover->sending(), "failed");
    }
    // Checked after both rounds: neither way of leaving the screen leads to an announcement.
    EXPECT_TRUE(rig.announcer->said().isEmpty());
}

// Outside a company there is no company section and nothing is sent.
TEST(SharePopoverModel, WithoutACompanyNothingIsSent) {
    SharingRig rig;
    SharePopoverModel popover(*rig.model, makeTemplate("sig", "Best"));
    EXPECT_EQ(popover.company(), "");
    EXPECT_EQ(popover.reach(), "");
    // With no service attached this must return quietly and leave the state at "ready", since
    // there is nobody to send to.
    popover.send();
    EXPECT_EQ(popover.sending(), "ready");
    EXPECT_EQ(popover.syncLine(), "Only on this computer. Choose a synced folder to sync them.");
    EXPECT_TRUE(popover.syncSwitchable()) << "without a folder the switch asks for one";
}

// The switch of the popover the Templates tab opens: without a folder it asks for one; a cancel,
// a path that is no folder, or the program's own storage folder (or one in it, which coming back
// would prune) changes nothing; a chosen folder receives the templates, each file whole, and is
// kept, so turning it off and on again asks nothing.
TEST(SharePopoverModel, TheSwitchAsksForAFolderAndKeepsTheTemplatesThere) {
    SharingRig rig({makeTemplate("sig", "Best wishes", "00000000-0000-4000-8000-0000000000c1")});
    TemplatesView view(*rig.model);
    // The view finds the template by the id given to the rig, so the two must match. The result is
    // cast because the view hands it out as a more general type.
    auto* popover = qobject_cast<SharePopoverModel*>(view.openShare("00000000-0000-4000-8000-0000000000c1"));
    ASSERT_NE(popover, nullptr);
    TemplateStore& store = rig.model->templates();
    test::TemporaryFolder elsewhere;
    const auto synced = elsewhere.path() / "Sync folder";
    std::filesystem::create_directories(synced);
    std::filesystem::create_directories(rig.folder.path() / "Templates");
    // A link that leads back to the storage folder. Its path text looks unrelated, so it is
    // refused only if the check resolves links before comparing.
    std::filesystem::create_directory_symlink(rig.folder.path(), elsewhere.path() / "link to storage");
    test::writeText(elsewhere.path() / "notes.txt", "not a folder");
    // Kept to show, after each turn that must change nothing, that the stored file is still the
    // same byte for byte.
    const std::string before = test::fileText(rig.folder.path() / "MyTemplates.json");
    const std::string refused = SharePopover::ownFolderRefused;

    struct Turn {
        std::optional<std::filesystem::path> answer;
        bool synced;
        std::string error;
    };
    // The accepted folder has to come last. Once one is chosen it is kept, and the switch would
    // stop asking, which would break the count of one more question in each turn.
    const Turn turns[] = {
        {std::nullopt, false, ""},
        {elsewhere.path() / "notes.txt", false, ""},
        {elsewhere.path() / "missing", false, ""},
        {rig.folder.path(), false, refused},
        {rig.folder.path() / "Templates", false, refused},
        {elsewhere.path() / "link to storage", false, refused},
        {synced, true, ""},
    };
    int changed = 0;
    QObject::connect(popover, &SharePopoverModel::liveChanged, [&] { ++changed; });
    for (const Turn& turn : turns) {
        const std::size_t asked = rig.chooser->asked().size();
        rig.chooser->willAnswer(turn.answer ? std::optional<QString>(QString::fromStdString(turn.answer->string()))
                                            : std::nullopt);
        const int changedBefore = changed;
        // Cleared before each turn, so that a refusal cannot be mistaken for the result of the
        // next one.
        rig.model->setErrorMessage(std::nullopt);
        // The chooser answers within this call, so the checks can follow at once without running
        // events.
        popover->setSynced(true);
        EXPECT_EQ(rig.model->errorMessage().value_or(""), turn.error);
        ASSERT_EQ(rig.chooser->asked().size(), asked + 1);
        EXPECT_EQ(rig.chooser->asked().back().mode, FileChoice::Mode::folder);
        EXPECT_EQ(rig.chooser->asked().back().title, "Choose a Synced Folder");
        EXPECT_EQ(store.inICloud(), turn.synced);
        EXPECT_EQ(popover->synced(), turn.synced);
        // The signal has to come even when the store did not change. The switch on screen has
        // already been flipped by then, and only this makes it read the store again and fall back.
        EXPECT_GT(changed, changedBefore) << "the switch is told to show the store again";
        if (!turn.synced) {
            EXPECT_EQ(test::fileText(rig.folder.path() / "MyTemplates.json"), before);
            // A chosen path that does not exist must not be created as a side effect, and a
            // refused folder inside the storage must stay empty of templates.
            EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "missing"));
            EXPECT_FALSE(std::filesystem::exists(rig.folder.path() / "Templates" / "MyTemplates.json"));
        }
    }
    EXPECT_EQ(popover->syncLine(), "Synced through your folder");
    EXPECT_EQ(store.cloudFolder(), synced.string());
    const TemplatePack there = TemplatePack::decode(test::fileText(synced / "MyTemplates.json"));
    ASSERT_EQ(there.templates.size(), 1u);
    EXPECT_EQ(there.templates[0].trigger, "sig");
    // Anything besides the store's own file names fails here, such as a temporary file left over
    // from writing.
    for (const auto& entry : std::filesystem::directory_iterator(synced)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "MyTemplates.json" || name == "Templates" || name == "TemplateState.json" ||
                    name == "Me.json" || name == ".ambermoxel.lock")
            << "left behind: " << name;
    }

    // Off and on again: the kept folder is used without asking.
    const std::size_t asked = rig.chooser->asked().size();
    popover->setSynced(false);
    EXPECT_FALSE(store.inICloud());
    // Shorter than the line before a folder was chosen: the part that asks for one is gone,
    // because the folder is still remembered while syncing is off.
    EXPECT_EQ(popover->syncLine(), "Only on this computer");
    popover->setSynced(true);
    EXPECT_TRUE(store.inICloud());
    EXPECT_EQ(rig.chooser->asked().size(), asked);
}

// A folder the templates cannot be moved into is reported, and nothing moves.
TEST(SharePopoverModel, AFolderThatCannotTakeTheTemplatesIsReported) {
    SharingRig rig({makeTemplate("sig", "Best wishes")});
    SharePopoverModel popover(*rig.model, makeTemplate("sig", "Best wishes"));
    test::TemporaryFolder elsewhere;
    const auto blocked = elsewhere.path() / "Blocked";
    std::filesystem::create_directories(blocked);
    // A plain file under this name makes creating the folder fail whatever rights the test runs
    // with, which would not hold for a folder made read-only.
    test::writeText(blocked / "Templates", "a file where the folder would go");
    rig.chooser->willAnswer(QString::fromStdString(blocked.string()));
    popover.setSynced(true);
    EXPECT_FALSE(rig.model->templates().inICloud());
    EXPECT_FALSE(popover.synced());
    EXPECT_EQ(rig.model->errorMessage().value_or(""), "Could not open the synced folder.");
    // The template file must not be there either, so a move that fails leaves no half of the
    // templates behind.
    EXPECT_FALSE(std::filesystem::exists(blocked / "MyTemplates.json"));
    // The line still asks for a folder, which shows that one that failed is not remembered.
    EXPECT_EQ(popover.syncLine(), "Only on this computer. Choose a synced folder to sync them.");
}

// Copy puts only the typed text on the clipboard and says "Copied" for a while; Export closes
// the popover, asks where, and writes a pack of the one template that reads back.
TEST(SharePopoverModel, CopiesTheTextAndExportsAPackFile) {
    SharingRig rig;
    Template shared = makeTemplate("thanks", "Thanks, ${1:friend}! ${me.first}", "00000000-0000-4000-8000-0000000000a1");
    shared.title = "Warm thanks";
    SharePopoverModel popover(*rig.model, shared);

    popover.copyText();
    // Blank 1 gives its default "friend" and ${me.first} the first name from the rig's profile, so
    // nothing of the template's notation is left in the copy.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Thanks, friend! Ann");
    EXPECT_TRUE(popover.copied());
    // The state goes back by itself through the event loop, and has to do so within the ten
    // seconds waitFor allows.
    EXPECT_TRUE(waitFor([&] { return !popover.copied(); }));

    int done = 0;
    // The check inside the handler proves the order: at the moment the popover is told to close,
    // the chooser has not been asked yet.
    QObject::connect(&popover, &SharePopoverModel::doneRequested, [&] {
        ++done;
        EXPECT_TRUE(rig.chooser->asked().empty());
    });
    const auto path = rig.folder.path() / "Shared.json";
    // The answer has to be queued before exportFile(), which asks and writes the file before it
    // returns.
    rig.chooser->willAnswer(QString::fromStdString(path.string()));
    popover.exportFile();
    EXPECT_EQ(done, 1);
    ASSERT_EQ(rig.chooser->asked().size(), 1u);
    EXPECT_EQ(rig.chooser->asked()[0].mode, FileChoice::Mode::save);
    // The title, not the trigger, names both the suggested file and the pack inside it. The author
    // is the full name, where a send to the admins gives only the first name.
    EXPECT_EQ(rig.chooser->asked()[0].suggestedName, "Warm thanks.json");
    const TemplatePack pack = TemplatePack::decode(test::fileText(path));
    ASSERT_EQ(pack.templates.size(), 1u);
    EXPECT_EQ(pack.templates[0].trigger, "thanks");
    EXPECT_EQ(pack.name, "Warm thanks");
    EXPECT_EQ(pack.author, "Ann Lee");
}

// A send the view waits on: it answers only when the test lets it.
class GatedTeamService final : public TeamService {
public:
    // A company without a policy is enough for the popover to show its send section. The lookups
    // below return nothing, as these pictures depend on the membership and the send alone.
    std::optional<CompanyMembership> membership() const override { return CompanyMembership{"lid", "Acme", std::nullopt}; }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
    std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
    // Blocks its caller until release(). It must therefore run on a thread other than the test's,
    // because the test's thread is the one that opens the gate.
    std::string sendToAdmins(const Template&, const std::optional<std::string>&) override {
        std::unique_lock lock(mutex_);
        // Waiting on a condition covers a release() that came before the send got here, as well as
        // a wake-up without cause.
        gate_.wait(lock, [this] { return open_; });
        if (refuse_) throw TeamServiceError::refused(*refuse_);
        return "s";
    }
    // The outcome and the open flag are set under one lock, so the waiting send sees both. The
    // gate does not shut again, so each picture gets a service of its own.
    void release(std::optional<std::string> refuse = std::nullopt) {
        std::lock_guard lock(mutex_);
        refuse_ = std::move(refuse);
        open_ = true;
        gate_.notify_all();
    }

private:
    // Guards open_ and refuse_, which the test's thread writes and the sending thread reads.
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
    std::optional<std::string> refuse_;
};

// The popover outside a company, in a company through each sending state, and too long, against
// the reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at first).
TEST(SharePopoverView, LooksAsReviewed) {
    SharingRig rig;
    const Template shared = makeTemplate("thanks", "Thank you, ${1:friend}!", "00000000-0000-4000-8000-0000000000a1");
    struct Shot {
        QString name;
        bool company;
        std::optional<std::string> ends;  // "sent", or the refusal's code
        bool big;
        bool dark;
    };
    // "sending" is also a value here: the gate stays shut while the picture is taken. An entry
    // without an ending is never sent, and the too long one is one byte over the limit.
    const Shot shots[] = {
        {"share-alone-light", false, std::nullopt, false, false},
        {"share-company-light", true, std::nullopt, false, false},
        {"share-company-dark", true, std::nullopt, false, true},
        {"share-sending-light", true, std::string("sending"), false, false},
        {"share-sent-light", true, std::string("sent"), false, false},
        {"share-retry-light", true, std::string("rate_limited"), false, false},
        {"share-refused-light", true, std::string("no_admins"), false, false},
        {"share-too-long-light", true, std::nullopt, true, false},
    };
    for (const Shot& shot : shots) {
        DesktopLook look;
        look.dark = shot.dark;
        // With motion reduced, the picture does not depend on how far an animation has got when it
        // is taken.
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        auto gated = std::make_shared<GatedTeamService>();
        // The rig is shared by all the pictures, so the service is replaced each time; a null one
        // takes the company away again.
        ShareTeam::attach(*rig.model, shot.company ? gated : nullptr);
        SharePopoverModel popover(*rig.model, shot.big ? ofSentSize(SentTemplate::limit + 1) : shared);
        if (shot.ends) {
            popover.send();
            if (*shot.ends != "sending") {
                gated->release(*shot.ends == "sent" ? std::nullopt : shot.ends);
                // The outcome has to be in the model before the view is built, or the picture
                // would still show the sending state.
                ASSERT_TRUE(waitFor([&] { return popover.sending() != "sending"; }));
            }
        }
        // Declared after the popover and before the window and the item. Destruction runs the
        // other way, so the item goes first, while the window, the engine and the model its
        // bindings read are still there.
        QQmlEngine engine;
        QStringList warnings;
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
            for (const auto& w : list) warnings << w.toString();
        });
        QQuickWindow window;
        window.setColor(shot.dark ? QColor(0x24, 0x21, 0x26) : QColor(Qt::white));
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Sharing/qml/SharePopover.qml"));
        // Created in two steps so that "share" is set before the bindings are evaluated. A plain
        // create() would evaluate them without a model, and the resulting warnings would fail the
        // check below.
        std::unique_ptr<QObject> made(component.beginCreate(engine.rootContext()));
        ASSERT_TRUE(made) << component.errorString().toStdString();
        made->setProperty("share", QVariant::fromValue<QObject*>(&popover));
        component.completeCreate();
        auto* item = qobject_cast<QQuickItem*>(made.get());
        item->setParentItem(window.contentItem());
        // The window takes the item's own size, so the picture holds the popover and no margin.
        // The size is known only after completeCreate().
        window.resize(int(item->width()), int(item->height()));
        window.show();
        QImage picture = window.grabWindow();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        EXPECT_TRUE(testing::looksAsReviewed(picture, QString(MOXEL_SHARING_REFERENCES) + "/" + shot.name + ".png"))
            << shot.name.toStdString();
        // The send is still blocked at the gate. It is let go and waited for while the popover
        // exists, so that no thread stays stuck and no late outcome reaches the next picture.
        if (shot.ends && *shot.ends == "sending") {
            gated->release();
            ASSERT_TRUE(waitFor([&] { return popover.sending() == "sent"; }));
        }
    }
    // The appearance is shared by the whole process, so the default look is put back for the tests
    // that follow.
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// The switch follows the store after each turn: a cancelled folder choice leaves it off, a
// chosen folder turns it on, turning it off brings it back.
TEST(SharePopoverView, TheSwitchShowsTheStoreAfterEachTurn) {
    SharingRig rig;
    SharePopoverModel popover(*rig.model, makeTemplate("thanks", "Thank you!"));
    QQmlEngine engine;
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const auto& w : list) warnings << w.toString();
    });
    QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Sharing/qml/SharePopover.qml"));
    std::unique_ptr<QObject> made(component.beginCreate(engine.rootContext()));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    made->setProperty("share", QVariant::fromValue<QObject*>(&popover));
    component.completeCreate();
    // Found by its object name in the QML, so renaming it there breaks this lookup only when the
    // test runs.
    QObject* toggle = made->findChild<QObject*>("shareSync");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property("enabled").toBool());

    test::TemporaryFolder elsewhere;
    const auto synced = elsewhere.path() / "Sync";
    std::filesystem::create_directories(synced);
    struct Turn {
        std::optional<QString> answer;
        bool checked;
    };
    const Turn turns[] = {
        {std::nullopt, false},
        {QString::fromStdString(synced.string()), true},
        {std::nullopt, false},  // turning it off asks nothing
        {std::nullopt, true},   // the kept folder is used again
    };
    for (const Turn& turn : turns) {
        // On the last two turns no question is expected. If one came, it would be answered with a
        // cancel, and the final turn would then end with the switch off.
        rig.chooser->willAnswer(turn.answer);
        // Called by name on the QML object, so the flip goes through the switch itself and not
        // straight to the model. That is what lets the next check catch a switch that shows
        // something other than the store.
        QMetaObject::invokeMethod(toggle, "flip");
        EXPECT_EQ(toggle->property("checked").toBool(), turn.checked);
        EXPECT_EQ(rig.model->templates().inICloud(), turn.checked);
    }
    // Two questions for four turns: the cancelled one and the one that chose the folder.
    EXPECT_EQ(rig.chooser->asked().size(), 2u);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST(SharePopoverView, ViewsPassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    // The lint reads the QML from the source tree, whereas the pictures load the copy built into
    // the program's resources.
    const QString folder = QString::fromStdString(test::sourceDir()) + "/AmberMoxel/Sharing/qml";
    EXPECT_EQ(test::qmlLintFindings({folder + "/SharePopover.qml", folder + "/SharePopup.qml"}), "");
}

}  // namespace
}  // namespace moxel
