// The Phrasebooks page in the main window over a real app model offscreen, with phrasebooks
// installed on disk: the sections with their counts, quiet lines and note; the use switch; a
// phrasebook's page opened from its card and left when it is removed; adding from a file through
// the chooser; the phrasebooks in use in every prompt. Its views load without a warning and pass
// qmllint.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>
#include <chrono>
#include <thread>

#include "AddOns/AddOnsModel.h"
#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "AppState/ExtensionPages.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Inference/InferenceCenter.h"
#include "Phrasebooks/PhrasebooksPageModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Kit/KitAppearance.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"
#include "Kit/KitMotion.h"
#include "Kit/Optical.h"
#include <QPointer>
#include "support/ImageDifference.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"
#include "support/LibraryStandIn.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"
#include "support/QmlLint.h"
#include "Write/PracticeTextView.h"
#include "support/SourceTree.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

// Runs the real app model and main window offscreen over phrasebook files in a temporary folder.
// BooksRig writes the files and preferences, builds the model and then the window, and hands out
// the page model, the view items by name and the store, so that a test can act on one side and
// read the other. Disk, network and model answers arrive through the event loop, so tests wait
// with booksEventually for a condition and settle the scene before reading views. Tests that
// change the shared look or the platform's HTTP put them back, because later tests run in the same
// process.
bool booksEventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The check runs before the clock is looked at, so a condition that already holds returns true
    // without handling an event, even with a limit of zero.
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Work posted to this thread runs only while events are processed here. With the sleep
        // alone, a condition that depends on such work would stay false until the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Author and version are the same for each book made here, which is why a detail page reads "Law ·
// Version 1.0.0 · by Ana". The result is the file's bytes; the caller picks the file name
// separately from the id.
std::string bookFile(const std::string& id, const std::string& name, const std::string& domain,
                 std::vector<std::string> terms) {
    return nlohmann::json{{"schemaVersion", 3}, {"id", id}, {"name", name}, {"version", "1.0.0"},
                          {"author", "Ana"}, {"description", "Words of " + name + "."}, {"domain", domain},
                          {"terms", terms}}
        .dump();
}

// One app with its own storage, preferences and window. The constructor returns with the
// Phrasebooks page on screen and the given files loaded. Callbacks given to the model hold a
// pointer to the rig, so the model must go before the rig's members do, which the destructor sees
// to.
struct BooksRig {
    test::TemporaryFolder storage;
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    // The titles of the consent questions in the order they were put, so a test can tell that a
    // question came, and how often.
    std::vector<std::string> asked;
    bool allow = false;  // the answer to a question about others' add-ons
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    // `books`: file name → bytes under Phrases/; `off`: ids switched off.
    std::unique_ptr<test::OllamaStandIn> ollama;

    // `pieces`: what a loopback Ollama answers (none: no model source).
    explicit BooksRig(std::map<std::string, std::string> books = {}, std::vector<std::string> off = {},
                 std::vector<std::string> pieces = {}, const std::function<void(AppModelSeams&)>& seams = {}) {
        kittest::kitApp();
        // The library at a loopback address nobody answers: it cannot be reached.
        ExtensionRegistry::setBase("https://127.0.0.1:9/");
        // Files and preferences have to be in place before the model is built and its extensions
        // start, because the wait below expects the first load to find them all.
        std::filesystem::create_directories(storage.path() / "Phrases");
        for (const auto& [name, bytes] : books) test::writeWhole(storage.path() / "Phrases" / name, bytes);
        store->set(PreferenceValue(true), "onboardingComplete");
        if (!off.empty()) store->set(PreferenceValue(off), ExtensionStore::disabledKey);
        // Without pieces no server is started and no model source is chosen, so tests that only
        // look at pages do without one.
        if (!pieces.empty()) {
            ollama = test::writingOllama(pieces);
            test::chooseOllama(*store, *ollama);
        }
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        options.seams.fileChooser = chooser;
        // The answer is given inside the call, so a test can look at the outcome of a question
        // right after the call that raised it, without waiting.
        options.seams.askConsent = [this](const Consent& consent, std::function<void(bool)> answer) {
            asked.push_back(consent.title);
            answer(allow);
        };
        // A test's own seams come after the rig's, so they can replace any of them, and before the
        // options are moved into the model, after which changes would be lost.
        if (seams) seams(options.seams);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        if (ollama) model->inference().configure();
        model->extensions().start();
        // Expectations stand here instead of assertions, since a fatal assertion returns from its
        // function and cannot be used in a constructor. The number must match exactly: a file the
        // store turns down leaves it one short, and the wait fails after 20 s.
        EXPECT_TRUE(booksEventually([&] {
            const ExtensionStore& store = model->extensions().store();
            return store.loadedFromDisk() && store.phrasebooks().size() == books.size();
        }));
        // The destination is chosen before the window exists, so the window opens on the
        // Phrasebooks page. Without it the wait for page() below would run out.
        model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        quick->resize(1100, 800);
        EXPECT_TRUE(booksEventually([&] { return page() != nullptr; }));
        kittest::settle(5);
    }
    ~BooksRig() {
        model->inference().stop();
        window.reset();
        model.reset();
    }
    // Null when no item of that name is in the window. Views can be rebuilt when the model
    // changes, so tests look an item up again instead of keeping the pointer.
    QQuickItem* item(const QString& name) const { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    // The page model is reached through the view's own property, so it is the one the views on
    // screen are bound to. It is null until that view has been created, which the constructor
    // waits for.
    PhrasebooksPageModel* page() const {
        QQuickItem* root = item("phrasebooks-page");
        return root ? qobject_cast<PhrasebooksPageModel*>(root->property("page").value<QObject*>()) : nullptr;
    }
    // A missing item reads as an empty string, so comparing with "" does not prove that the item
    // is there; use shown() for that.
    QString text(const QString& name) const {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // Qt reports an item as visible only if its parents are too, so an item inside a hidden page
    // counts as not shown.
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    ExtensionStore& extensions() const { return model->extensions().store(); }
    // This asks only whether the id is switched off, so an id that was never installed also counts
    // as in use.
    bool inUse(const std::string& id) const { return !extensions().disabled().count(id); }
};

// No word is in both books, so a word found in a request tells which book it came from: GDPR and
// tort mean Law, stent means Medicine.
const std::map<std::string, std::string> twoBooks = {
    {"test.law.json", bookFile("test.law", "Law", "Law", {"tort", "GDPR", "clause"})},
    {"test.med.json", bookFile("test.med", "Medicine", "Medicine", {"stent"})},
};

TEST(PhrasebooksPage, SectionsCountTheWholeShelfWhileTheSearchNarrowsTheCards) {
    BooksRig rig(twoBooks, {"test.med"});
    PhrasebooksPageModel* page = rig.page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inUseCount(), "1 phrasebook");
    EXPECT_EQ(page->notInUseCount(), "1 phrasebook");
    EXPECT_EQ(page->inUse().size(), 1);
    EXPECT_TRUE(rig.item("phrase-card-test.law"));
    EXPECT_TRUE(rig.item("phrase-card-test.med"));
    EXPECT_EQ(page->note().size(), 7);  // "Using Law, so … like ", GDPR, ", ", tort, " and ", clause, " when …"

    // A search matching none in use quotes it as typed; the counts stay.
    page->setQuery("  stent ");
    // The line is read from the view, which needs a moment to follow the model; values read from
    // the page itself need no settling. The quoted text keeps its spaces although the match
    // ignores them, as Medicine is still found by its word "stent".
    kittest::settle(3);
    EXPECT_EQ(rig.text("in-use-quiet"), "None of the ones in use match “  stent ”.");
    EXPECT_TRUE(rig.shown("in-use-quiet"));
    EXPECT_EQ(page->inUseCount(), "1 phrasebook");
    EXPECT_EQ(page->notInUse().size(), 1);
    page->setQuery("zzz");
    EXPECT_EQ(page->notInUseQuiet(), "No phrasebook here matches “zzz”.");
    // Spaces only narrow nothing.
    page->setQuery("   ");
    EXPECT_FALSE(page->searching());
    EXPECT_EQ(page->inUse().size(), 1);
    EXPECT_EQ(page->inUseQuiet(), "");
}

TEST(PhrasebooksPage, NothingInstalledAndTheLibraryUnreachable) {
    BooksRig rig;
    PhrasebooksPageModel* page = rig.page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inUseCount(), "nothing yet");
    EXPECT_EQ(page->inUseQuiet(), "Switch one on below, or add one from a file.");
    EXPECT_EQ(page->notInUseCount(), "");
    // The state is read straight after this call, before any event is handled. Processing events
    // in between could let the read fail first, and "loading" would never be seen.
    rig.model->extensions().catalog().refresh();
    // While the library is read, with nothing else to list.
    EXPECT_EQ(page->notInUseState(), "loading");
    EXPECT_EQ(page->notInUseQuiet(), "Finding the library’s phrasebooks…");
    ASSERT_TRUE(booksEventually([&] { return !rig.model->extensions().catalog().loading(); }));
    kittest::settle(3);
    EXPECT_EQ(page->notInUseState(), "failed");
    QQuickItem* line = rig.item("not-in-use-quiet");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    // The item's text and its action are separate properties: the sentence names Refresh, and the
    // action carries the label of the link that does it.
    EXPECT_EQ(line->property("text").toString(),
              "Couldn’t reach the library. Check your connection, then choose Refresh.");
    EXPECT_EQ(line->property("action").toString(), "Refresh");
}

TEST(PhrasebooksPage, AnUnreachableLibraryStaysQuietWhileSwitchedOffOnesAreListed) {
    BooksRig rig(twoBooks, {"test.med"});
    rig.model->extensions().catalog().refresh();
    ASSERT_TRUE(booksEventually([&] { return !rig.model->extensions().catalog().loading(); }));
    EXPECT_TRUE(rig.model->extensions().catalog().failed());
    // The same failed read as in the test before, but Medicine is switched off and fills the
    // section, so the cards win over the failure line.
    EXPECT_EQ(rig.page()->notInUseState(), "grid");
    EXPECT_EQ(rig.page()->notInUseQuiet(), "");
}

TEST(PhrasebooksPage, TheUseSwitchChangesOnlyWhatDiffers) {
    BooksRig rig(twoBooks, {"test.med"});
    AppModel& model = *rig.model;
    // These are copies of the items as they stand now. After the switch they would still describe
    // the old state, so the later calls fetch Medicine from the page again.
    PhraseShelf::Item med = *rig.page()->item("test.med");
    PhraseShelf::Item law = *rig.page()->item("test.law");

    model.setUse(law, true, true);  // already in use
    EXPECT_TRUE(rig.inUse("test.law"));
    model.setUse(med, true, true);
    EXPECT_TRUE(rig.inUse("test.med"));
    kittest::settle(3);
    EXPECT_EQ(rig.page()->inUseCount(), "2 phrasebooks");
    model.setUse(*rig.page()->item("test.med"), false, true);
    EXPECT_FALSE(rig.inUse("test.med"));
    model.setUse(*rig.page()->item("test.med"), false, true);
    EXPECT_FALSE(rig.inUse("test.med"));

    // An id that no shelf lists: switching it either way must raise no error and must leave
    // Medicine switched off.
    PhraseShelf::Item nowhere;
    nowhere.id = "nowhere";
    model.setUse(nowhere, false, true);
    model.setUse(nowhere, true, true);
    EXPECT_TRUE(rig.extensions().disabled().count("test.med"));
    EXPECT_FALSE(model.errorMessage());
}

TEST(PhrasebooksPage, ACommunityPhrasebookNeedsOthersAddOnsAllowed) {
    BooksRig rig(twoBooks, {"test.med"});
    // The file on disk stays the same; only its recorded origin changes, and that alone makes the
    // switch ask first.
    rig.extensions().noteInstalled("test.med", ExtensionStore::Origin::community);
    ASSERT_FALSE(rig.extensions().othersAllowed());
    bool ended = false;
    rig.model->setUse(*rig.page()->item("test.med"), true, true, [&] { ended = true; });
    // The completion runs on a refusal too, so a caller waiting for it is not left hanging. It can
    // be checked at once because the rig answers within the call.
    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.asked.size(), 1u);
    EXPECT_FALSE(rig.inUse("test.med"));

    rig.allow = true;
    rig.model->setUse(*rig.page()->item("test.med"), true, true);
    EXPECT_TRUE(rig.inUse("test.med"));
}

TEST(PhrasebooksPage, PhrasebooksInUseSteerEveryPrompt) {
    BooksRig rig(twoBooks, {"test.med"});
    TextContext text;
    auto directive = rig.model->promptDirective(text, std::string("org.gnome.gedit"));
    ASSERT_TRUE(directive);
    // One field per phrasebook in use: Law is on and Medicine off, so a single one is expected.
    ASSERT_EQ(directive->fields.size(), 1u);
    EXPECT_EQ(directive->fields[0].domain, "Law");
    // The prompt keeps the file's order, tort first, unlike the note on the page, which puts GDPR
    // first.
    EXPECT_EQ(directive->fields[0].terms, (std::vector<std::string>{"tort", "GDPR", "clause"}));

    rig.model->setUse(*rig.page()->item("test.law"), false, true);
    // With both phrasebooks off there is no directive at all, not one with an empty list of
    // fields.
    EXPECT_FALSE(rig.model->promptDirective(text, std::nullopt));
}

TEST(PhrasebooksPage, SeeAllOpensItsPageAndARemovalGoesBackToTheList) {
    test::TemporaryFolder files;
    BooksRig rig(twoBooks);
    PhrasebooksPageModel* page = rig.page();
    // Text left from an earlier word search. Opening a page has to clear it, or the new page would
    // start out narrowed by a search its reader never typed.
    page->setFind("left over");
    QQuickItem* seeAll = rig.item("see-all");
    ASSERT_TRUE(seeAll);
    page->setOpenID("test.law");
    kittest::settle(5);
    EXPECT_EQ(page->find(), "");
    EXPECT_TRUE(rig.shown("phrasebook-detail"));
    EXPECT_FALSE(rig.shown("phrasebooks-list"));
    EXPECT_EQ(rig.text("detail-name"), "Law");
    EXPECT_EQ(rig.text("detail-meta"), "Law · Version 1.0.0 · by Ana");
    EXPECT_EQ(rig.text("word-count"), "3 words");
    EXPECT_TRUE(rig.shown("try-it-here"));  // in use: the box to try it
    EXPECT_EQ(page->detail().value("steps").toStringList(),
              (QStringList{"Start a sentence about law", "Moxel suggests the rest", "Tab takes it"}));
    EXPECT_EQ(page->detail().value("placeholder").toString(), "Start a sentence about law…");
    EXPECT_TRUE(rig.shown("detail-remove"));  // from a file

    {
        // The new count swaps in with the swap motion.
        test::SteppedTime time;
        // Time is stepped by hand from here: at step 0 the new count has only begun to appear, and
        // after 250 ms it is fully there. With the real clock the first check would depend on the
        // speed of the machine.
        page->setFind("zzz");
        kittest::settle(3);
        time.step(0);
        EXPECT_LT(rig.item("word-count")->opacity(), 0.05);
        time.step(250);
        EXPECT_DOUBLE_EQ(rig.item("word-count")->opacity(), 1);
    }
    EXPECT_EQ(rig.text("word-count"), "0 of 3 words");
    EXPECT_EQ(rig.text("no-word"), "No word here matches “zzz”.");

    // Switched off, the box gives way to the sentence; its field is the domain sentence-cased.
    rig.model->setUse(*page->item("test.law"), false, true);
    kittest::settle(3);
    EXPECT_FALSE(rig.shown("try-it-here"));
    EXPECT_TRUE(rig.shown("try-when-on"));
    EXPECT_EQ(page->detail().value("tryWhenOn").toString(),
              "Switch Law on, then start a sentence about law to see its words come up in the suggestions.");

    bool removed = false;
    rig.extensions().remove("test.law", [&] { removed = true; });
    // Both are awaited: the store's callback says the removal is done, and the missing item says
    // that the page has followed.
    ASSERT_TRUE(booksEventually([&] { return removed && !page->item("test.law"); }));
    kittest::settle(3);
    EXPECT_EQ(page->openID(), "");
    EXPECT_TRUE(rig.shown("phrasebooks-list"));
}

// A phrasebook's page asked for from elsewhere closes when the phrasebook is removed, and the
// request goes with it, so asking for that page again later opens it again.
TEST(PhrasebooksPage, ARemovalWithdrawsTheRequestForItsPage) {
    BooksRig rig(twoBooks);
    PhrasebooksPageModel* page = rig.page();
    ExtensionPages& pages = ExtensionPages::of(*rig.model);
    // The request is made through the pages object belonging to the model, not through the page's
    // own setter, so this covers the way in from other parts of the app.
    pages.setPhrasePage("test.law");
    kittest::settle(3);
    EXPECT_EQ(page->openID(), "test.law");

    bool removed = false;
    rig.extensions().remove("test.law", [&] { removed = true; });
    ASSERT_TRUE(booksEventually([&] { return removed && !page->item("test.law"); }));
    kittest::settle(3);
    EXPECT_EQ(page->openID(), "");
    // Closing the page alone would not be enough: a request still standing here would already
    // equal the next one for Law.
    EXPECT_EQ(pages.phrasePage(), std::nullopt);
    EXPECT_TRUE(rig.shown("phrasebooks-list"));
}

// A phrasebook's page lists the template packs that go with it; one with none shows no group.
TEST(PhrasebooksPage, APhrasebooksPageShowsThePacksThatGoWithIt) {
    BooksRig rig(twoBooks);
    TemplatePack pack = test::makePack("pack.law", "Contracts", {test::makeTemplate("nda", "Text of nda")});
    // The pack names its phrasebook by id, and this is the only tie between the two. Medicine's
    // page, opened below, has no pack naming it and so shows no group.
    pack.phrasebook = "test.law";
    rig.model->templates().install(pack.encoded(), TemplateSource::library, {});
    PhrasebooksPageModel* page = rig.page();
    ASSERT_TRUE(page);
    page->setOpenID("test.law");
    kittest::settle(5);
    ASSERT_TRUE(rig.shown("phrasebook-detail"));
    EXPECT_TRUE(rig.shown("kit-packs"));
    EXPECT_TRUE(rig.shown("kit-pack-pack.law"));
    EXPECT_TRUE(rig.shown("kit-open"));  // a learned pack opens

    page->setOpenID("");
    kittest::settle(3);
    page->setOpenID("test.med");
    kittest::settle(5);
    ASSERT_TRUE(rig.shown("phrasebook-detail"));
    EXPECT_FALSE(rig.shown("kit-packs"));
}

TEST(PhrasebooksPage, AddFromFileInstallsThroughTheChooserAndRefusesWhatItMustNot) {
    test::TemporaryFolder files;
    BooksRig rig;
    PhrasebooksPageModel* page = rig.page();

    // Larger than 256 KB: refused before a byte is read, nothing installed.
    std::string big = bookFile("test.big", "Big", "Law", {std::string(260'000, 'a')});
    test::writeWhole(files.path() / "big.json", big);
    rig.chooser->willAnswer(QString::fromStdString((files.path() / "big.json").string()));
    page->addFromFile();
    ASSERT_TRUE(booksEventually([&] { return rig.model->errorMessage().has_value(); }));
    EXPECT_EQ(*rig.model->errorMessage(), "Package exceeds 256 KB.");
    EXPECT_TRUE(rig.extensions().phrasebooks().empty());
    // The error is cleared so that the check after the cancelled choice, at the end, cannot see
    // this one.
    rig.model->setErrorMessage(std::nullopt);

    // A script by other people while the user declines them: asked first, nothing of it runs or stays.
    test::writeWhole(files.path() / "other.js", test::script("someone.else"));
    rig.chooser->willAnswer(QString::fromStdString((files.path() / "other.js").string()));
    page->addFromFile();
    // The rig's answer stays at its default, a refusal. Waiting for the question shows that the
    // file got as far as being asked about, so the checks below are not made too early.
    ASSERT_TRUE(booksEventually([&] { return !rig.asked.empty(); }));
    kittest::settle(3);
    // The store also lists the add-ons that come with the program, so the list cannot simply be
    // expected to be empty; each entry left must be one of those.
    for (const auto& package : rig.extensions().installed())
        EXPECT_TRUE(rig.extensions().isBuiltIn(package.id)) << package.id << ": only the program's own stay";
    EXPECT_FALSE(std::filesystem::exists(rig.storage.path() / "Extensions" / "someone.else.js"));

    // A phrasebook file: installed, in use, removable, announced as a phrasebook.
    test::writeWhole(files.path() / "law.json", bookFile("test.law", "Law", "Law", {"tort"}));
    rig.chooser->willAnswer(QString::fromStdString((files.path() / "law.json").string()));
    page->addFromFile();
    // The item and the notice are awaited together, since one being there does not show that the
    // other is.
    ASSERT_TRUE(booksEventually([&] { return page->item("test.law").has_value() && rig.model->installNotice; }));
    EXPECT_EQ(rig.model->installNotice->shelf, LibraryLink::Shelf::phrasebooks);
    EXPECT_TRUE(page->item("test.law")->inUse);
    page->setOpenID("test.law");
    EXPECT_TRUE(page->detail().value("removable").toBool());

    // Cancelled: nothing happens.
    rig.chooser->willAnswer(std::nullopt);
    page->addFromFile();
    kittest::settle(3);
    EXPECT_FALSE(rig.model->errorMessage());
}

TEST(PhrasebooksPage, TheTryItBoxSuggestsFromARequestCarryingItsWords) {
    BooksRig rig(twoBooks, {"test.med"}, {" tort", " claim."});
    rig.page()->setOpenID("test.law");
    kittest::settle(5);
    QQuickItem* box = rig.item("try-it-here");
    ASSERT_TRUE(box);
    auto* view = qobject_cast<PracticeTextView*>(kittest::Scene::find(box, "try-it"));
    ASSERT_TRUE(view);
    // Keys typed before the model is ready might be answered by no request, and the wait for a
    // guess would then run out.
    ASSERT_TRUE(booksEventually([&] { return rig.model->inference().ready(); }));
    QQuickItem* edit = kittest::Scene::find(box, "try-it-editor");
    ASSERT_TRUE(edit);
    edit->forceActiveFocus();
    for (QChar c : QString("The")) {
        // For a letter, Qt's key code is the code of its capital, while the text argument carries
        // the letter as typed. Both are needed: "h" is sent as key H with the text "h".
        QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
        kittest::settle(2);
    }
    ASSERT_TRUE(booksEventually([&] { return view->hasGuess(); }));
    // Requests to both of the server's endpoints are gathered, so the test does not depend on
    // which of them the app uses for a suggestion.
    std::vector<nlohmann::json> asked = rig.ollama->bodies(test::OllamaStandIn::chat);
    auto compatible = rig.ollama->bodies(test::OllamaStandIn::compatible);
    asked.insert(asked.end(), compatible.begin(), compatible.end());
    int typed = 0;
    for (const auto& body : asked) {
        // Dumping the JSON writes a line break inside a string as a backslash and an n. The search
        // text below therefore spells those two characters and not a real line break.
        const std::string text = body.dump();
        // The warm-up request carries no text of the writer's.
        if (text.find("Passage:\\nThe") == std::string::npos) continue;
        ++typed;
        EXPECT_NE(text.find("GDPR"), std::string::npos) << text;
        EXPECT_NE(text.find("clause"), std::string::npos) << text;
        EXPECT_EQ(text.find("stent"), std::string::npos) << text;  // switched off
    }
    // Without this the loop would also pass if no recorded request held the typed text, having
    // checked nothing.
    EXPECT_GE(typed, 1);
}

// Every request the model server stand-in records carries the words of each phrasebook in use
// and nothing of one switched off: typed in the Write tab's scratchpad with both, one and none of
// two phrasebooks on.
TEST(PhrasebooksPage, EveryRequestCarriesThePhrasebooksInUseAndNothingOfOnesSwitchedOff) {
    BooksRig rig(twoBooks, {}, {" and", " more."});
    const std::optional<PhraseShelf::Item> law = rig.page()->item("test.law");
    const std::optional<PhraseShelf::Item> med = rig.page()->item("test.med");
    ASSERT_TRUE(law && med);
    // The model must be ready before the first case types, since each case waits for a request of
    // its own.
    ASSERT_TRUE(booksEventually([&] { return rig.model->inference().ready(); }));
    rig.model->show(Destination{MainTab::write, {}, {}, {}});
    ASSERT_TRUE(booksEventually([&] { return rig.item("scratchpad") != nullptr; }));
    QQuickItem* edit = rig.item("scratchpad");
    edit->forceActiveFocus();

    // The cases type into the same scratchpad one after another, so the text grows to "The Our
    // Her". Each brings a word of its own, by which its requests are told from earlier ones. Every
    // word in `carried` must be in each such request, and no word in `left` may be.
    struct Case {
        const char* typed;
        bool lawOn, medOn;
        std::vector<std::string> carried;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"The", true, true, {"law and medicine", "GDPR", "tort", "stent"}, {}},
        {" Our", true, false, {"works in law", "GDPR", "tort"}, {"stent", "medicine"}},
        {" Her", false, false, {}, {"works in", "GDPR", "tort", "stent", "medicine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        rig.model->setUse(*law, c.lawOn, false);
        rig.model->setUse(*med, c.medOn, false);
        // Both switches must have taken effect before the first key, or a request could still go
        // out with the phrasebooks of the case before.
        ASSERT_TRUE(booksEventually([&] { return rig.inUse("test.law") == c.lawOn && rig.inUse("test.med") == c.medOn; }));
        const size_t before = rig.ollama->bodies(test::OllamaStandIn::chat).size() +
                              rig.ollama->bodies(test::OllamaStandIn::compatible).size();
        for (QChar ch : QString(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, int(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, int(ch.toUpper().unicode()), Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(edit, &release);
            kittest::settle(2);
        }
        std::vector<std::string> asked;
        ASSERT_TRUE(booksEventually([&] {
            // The list is built afresh at each try, so a request seen in one try is not listed
            // twice in the next.
            asked.clear();
            std::vector<nlohmann::json> bodies = rig.ollama->bodies(test::OllamaStandIn::chat);
            auto compatible = rig.ollama->bodies(test::OllamaStandIn::compatible);
            bodies.insert(bodies.end(), compatible.begin(), compatible.end());
            // The requests of this case's keys: their passage ends with what was just typed.
            const std::string typed = QString(c.typed).trimmed().toStdString();
            for (size_t i = before; i < bodies.size(); ++i)
                if (const std::string text = bodies[i].dump(); text.find(typed) != std::string::npos) asked.push_back(text);
            return !asked.empty();
        }));
        for (const std::string& text : asked) {
            // The wording follows the number of fields: two give "law and medicine", one gives
            // "works in law", and with none even "works in" must be missing.
            for (const std::string& word : c.carried) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
            for (const std::string& word : c.left) EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
        }
    }
}

// As a new user meets it: on the Add-ons overview a click on a phrasebook's chip switches it on,
// "Browse all" leads to the Phrasebooks page, its card's "See all" to the phrasebook's page, and
// a sentence typed in the try-it box gets a suggestion from a request carrying its words.
TEST(PhrasebooksPage, ANewUserSwitchesAPhrasebookOnFromTheOverviewAndTriesItsWords) {
    BooksRig rig(twoBooks, {"test.law", "test.med"}, {" tort", " claim."});
    auto* addOns = rig.window->routes()->model<AddOnsModel>("addOns");
    ASSERT_TRUE(addOns);
    // The rig opens on the Phrasebooks page, so this goes back to the overview, where the chips
    // are.
    addOns->back();
    rig.quick->resize(1100, 1300);  // the phrasebooks section in view without scrolling
    ASSERT_TRUE(booksEventually([&] { return rig.shown("chip-test.law"); }));
    // Sends the events of a real click to the window at the item's middle, so whatever lies on top
    // there gets it. The move comes first, as a pointer would arrive. On a press the button counts
    // as held, on the release no longer. A missing item ends only this helper, not the test.
    auto click = [&](QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, rig.quick->mapToGlobal(at), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(rig.quick, &event);
            kittest::settle(5);
        }
    };
    click(rig.item("chip-test.law"));
    ASSERT_TRUE(booksEventually([&] { return rig.inUse("test.law"); }));
    EXPECT_FALSE(rig.inUse("test.med"));
    // The store changes first and the chip follows, so both are awaited, and the chip is looked up
    // again at each try.
    ASSERT_TRUE(booksEventually([&] { return rig.item("chip-test.law")->property("inUse").toBool(); }));

    click(rig.item("browse-phrasebooks"));
    ASSERT_TRUE(booksEventually([&] { return rig.shown("phrase-card-test.law"); }));
    // Each card has its own "see-all", so the search starts at Law's card; one over the whole
    // window could find another card's.
    click(kittest::Scene::find(rig.item("phrase-card-test.law"), "see-all"));
    ASSERT_TRUE(booksEventually([&] { return rig.shown("try-it-here"); }));
    EXPECT_EQ(rig.text("detail-name"), "Law");

    auto* view = qobject_cast<PracticeTextView*>(kittest::Scene::find(rig.item("try-it-here"), "try-it"));
    QQuickItem* edit = kittest::Scene::find(rig.item("try-it-here"), "try-it-editor");
    ASSERT_TRUE(view && edit);
    ASSERT_TRUE(booksEventually([&] { return rig.model->inference().ready(); }));
    edit->forceActiveFocus();
    for (QChar c : QString("The")) {
        QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
        kittest::settle(2);
    }
    ASSERT_TRUE(booksEventually([&] { return view->hasGuess(); }));
    bool carried = false;
    for (auto endpoint : {test::OllamaStandIn::chat, test::OllamaStandIn::compatible})
        for (const auto& body : rig.ollama->bodies(endpoint)) {
            const std::string text = body.dump();
            // One request has to hold both the typed text and Law's word; finding them in two
            // different requests would not show that the suggestion was asked for with the
            // phrasebook's words.
            if (text.find("Passage:\\nThe") != std::string::npos && text.find("GDPR") != std::string::npos) carried = true;
        }
    EXPECT_TRUE(carried);
}

TEST(PhrasebooksPage, ACardTurnsItsChipSetsOnlyWhileSomeoneCanSeeThemMove) {
    std::vector<std::string> twenty;
    // Twenty words are more than a card shows: four sets of four make 16, so w16 to w19 are left
    // out.
    for (int i = 0; i < 20; ++i) twenty.push_back("w" + std::to_string(i));
    std::map<std::string, std::string> books = twoBooks;
    books["test.many.json"] = bookFile("test.many", "Many", "Law", twenty);
    BooksRig rig(books);
    QQuickItem* card = rig.item("phrase-card-test.many");
    ASSERT_TRUE(card);
    QObject* turn = card->findChild<QObject*>("turn");
    ASSERT_TRUE(turn);
    const QVariantList sets = card->property("sets").toList();
    ASSERT_EQ(sets.size(), 4);  // four sets of four on a wide card; the rest not shown
    for (const QVariant& set : sets) EXPECT_EQ(set.toStringList().size(), 4);
    // "Many" is the second card in use: its first turn waits 4 + 0.45 s.
    EXPECT_EQ(card->property("item").toMap().value("index").toInt(), 1);
    EXPECT_TRUE(turn->property("running").toBool());
    EXPECT_EQ(turn->property("interval").toInt(), 4450);
    // The timer's signal is raised by hand, so the test need not wait 4.45 s. After this first
    // turn the wait drops to 4 s, since the card's stagger applies only to its first one.
    QMetaObject::invokeMethod(turn, "triggered");
    EXPECT_EQ(card->property("current").toInt(), 1);
    EXPECT_EQ(turn->property("interval").toInt(), 4000);
    QQuickItem* dots = kittest::Scene::find(card, "dots");
    ASSERT_TRUE(dots);
    EXPECT_TRUE(dots->isVisible());

    // The window hidden, or motion reduced: still.
    card->setProperty("windowVisible", false);
    EXPECT_FALSE(turn->property("running").toBool());
    card->setProperty("windowVisible", true);
    // The look is shared by the whole process, so it is set back to the default a few lines below,
    // which also shows that the turning starts again.
    DesktopLook still;
    still.reduceMotion = true;
    KitAppearance::shared().setDesktop(still);
    EXPECT_FALSE(turn->property("running").toBool());
    KitAppearance::shared().setDesktop(DesktopLook{});
    EXPECT_TRUE(turn->property("running").toBool());

    // The pointer over the card holds its set.
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    // The move goes to the window, which works out what lies under the pointer, so the card's own
    // hover handling is tested and not just its property.
    QMouseEvent move(QEvent::MouseMove, centre, centre, rig.quick->mapToGlobal(centre.toPoint()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.quick, &move);
    kittest::settle(3);
    EXPECT_TRUE(card->property("over").toBool());
    EXPECT_FALSE(turn->property("running").toBool());
    // A point by the window's lower left corner, away from the card, so that the hover ends.
    const QPointF away(2, rig.quick->height() - 2);
    QMouseEvent leave(QEvent::MouseMove, away, away, rig.quick->mapToGlobal(away.toPoint()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(rig.quick, &leave);
    kittest::settle(3);
    EXPECT_TRUE(turn->property("running").toBool());
    EXPECT_EQ(turn->property("interval").toInt(), 4450);  // the full staggered wait again

    // One set: no dots and no turning.
    QQuickItem* law = rig.item("phrase-card-test.law");
    ASSERT_TRUE(law);
    // Law has three words, which fit into one set of four.
    EXPECT_FALSE(law->findChild<QObject*>("turn")->property("running").toBool());
    EXPECT_FALSE(kittest::Scene::find(law, "dots")->isVisible());
}

// A turn brings the next set in with a fade (at once under Reduce Motion), and "See all" is
// reached with Tab and opened with Space or Return like any link.
TEST(PhrasebooksPage, ACardsNewSetFadesInAndItsSeeAllTakesTheKeyboard) {
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("w" + std::to_string(i));
    std::map<std::string, std::string> books = twoBooks;
    books["test.many.json"] = bookFile("test.many", "Many", "Law", twenty);
    BooksRig rig(books);
    QQuickItem* card = rig.item("phrase-card-test.many");
    ASSERT_TRUE(card);
    QObject* turn = card->findChild<QObject*>("turn");
    QQuickItem* chips = kittest::Scene::find(card, "chips");
    ASSERT_TRUE(turn && chips);
    {
        test::SteppedTime time;
        // The card's turn is a QML Timer, a pause on Qt's animation clock; while only pauses run
        // the clock does not tick, and a motion that starts then starts it again at the real
        // time: the real time since its last tick (a loaded machine's delay among it) would go
        // to the fade. A motion of the test's own keeps the stepped clock ticking from before
        // the turn, and the step charges the time before to the motions already running.
        QVariantAnimation ticking;
        ticking.setStartValue(0.0);
        ticking.setEndValue(1.0);
        ticking.setDuration(60000);
        ticking.start();
        time.step(0);
        QMetaObject::invokeMethod(turn, "triggered");
        time.step(0);
        EXPECT_LT(chips->opacity(), 0.05) << "the new set starts unseen";
        // Halfway the set must be partly visible, which a jump at either end would fail. The next
        // step brings the total to 275 ms, by which time the fade has to be complete.
        time.step(125);
        EXPECT_GT(chips->opacity(), 0.3);
        EXPECT_LT(chips->opacity(), 1);
        time.step(150);
        EXPECT_DOUBLE_EQ(chips->opacity(), 1);
    }
    DesktopLook still;
    still.reduceMotion = true;
    KitAppearance::shared().setDesktop(still);
    // No stepped clock is running here: the opacity is read straight after the turn, so even a
    // very short fade would be caught.
    QMetaObject::invokeMethod(turn, "triggered");
    EXPECT_DOUBLE_EQ(chips->opacity(), 1) << "Reduce Motion: at once";
    KitAppearance::shared().setDesktop(DesktopLook{});

    struct Key {
        Qt::Key key;
        const char* name;
    } keys[] = {{Qt::Key_Space, "Space"}, {Qt::Key_Return, "Return"}};
    for (const Key& k : keys) {
        // The first key leaves Law's page open, so the list has to be brought back before the
        // second. The link is then looked up again and given the focus anew.
        rig.page()->setOpenID("");
        kittest::settle(3);
        QQuickItem* seeAll = kittest::Scene::find(rig.item("phrase-card-test.law"), "see-all");
        ASSERT_TRUE(seeAll);
        EXPECT_TRUE(seeAll->activeFocusOnTab()) << "Tab stops on it";
        seeAll->forceActiveFocus();
        ASSERT_TRUE(seeAll->hasActiveFocus());
        QQuickItem* ring = kittest::Scene::find(seeAll, "focusRing");
        ASSERT_TRUE(ring) << "it shows its focus";
        EXPECT_TRUE(ring->isVisible());
        // The key goes to the window and not to the link, so it reaches "See all" only through the
        // focus, as a key on a real keyboard would.
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.quick, &press);
        kittest::settle(3);
        EXPECT_EQ(rig.page()->openID(), "test.law") << k.name;
    }
}

// A card's footer: the count at the left; the pack that goes with the phrasebook and "See all" at
// the right end, "See all" on the card's inset and the pack link 8 points before it.
TEST(PhrasebooksPage, ACardsFooterEndsOnItsInsetWithThePackLinkBeforeSeeAll) {
    BooksRig rig(twoBooks);
    TemplatePack pack = test::makePack("pack.law", "Contracts", {test::makeTemplate("nda", "Text of nda")});
    pack.phrasebook = "test.law";
    // The pack is added after the page was built, so Law's card has to make room for its link
    // while on screen.
    rig.model->templates().install(pack.encoded(), TemplateSource::library, {});
    kittest::settle(5);
    rig.quick->grabWindow();  // a frame: the rows have placed what came to show
    struct Case {
        const char* card;
        bool packLink;
    } cases[] = {{"phrase-card-test.law", true}, {"phrase-card-test.med", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        QQuickItem* card = rig.item(c.card);
        ASSERT_TRUE(card);
        QQuickItem* footer = kittest::Scene::find(card, "footer");
        QQuickItem* seeAll = kittest::Scene::find(card, "see-all");
        QQuickItem* link = kittest::Scene::find(card, "kit-link");
        QQuickItem* count = kittest::Scene::find(card, "term-count");
        ASSERT_TRUE(footer && seeAll && link && count);
        // Both edges are measured in the card's own coordinates, so where the card stands in the
        // window and how deep the items are nested do not matter.
        const auto right = [&](QQuickItem* item) { return item->mapToItem(card, QPointF(item->width(), 0)).x(); };
        const auto left = [&](QQuickItem* item) { return item->mapToItem(card, QPointF(0, 0)).x(); };
        EXPECT_NEAR(right(seeAll), card->width() - 16, 0.5) << "on the card's inset";
        EXPECT_NEAR(left(count), 16, 0.5);
        // The link item exists on both cards and is only hidden on Medicine's, which is why it can
        // be asserted for both above.
        EXPECT_EQ(link->isVisible(), c.packLink);
        if (c.packLink) {
            EXPECT_NEAR(right(link) + 8, left(seeAll), 0.5) << "the pack link stands just before See all";
            EXPECT_GT(left(link), right(count) + 8) << "with the space between it and the count";
        }
    }
}

TEST(PhrasebooksSection, ItsChipsSwitchPhrasebooksAndItsLinkOpensThePage) {
    BooksRig rig(twoBooks, {"test.med"});
    PhrasebooksPageModel* page = rig.page();
    // The section is loaded by itself in a scene of its own and given the rig's page model, so it
    // works on the same store as the main window.
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\nPhrasebooksSection { width: 700 }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    scene.item()->setProperty("page", QVariant::fromValue<QObject*>(page));
    kittest::settle(3);
    QQuickItem* link = scene.find("browse-phrasebooks");
    ASSERT_TRUE(link);
    // The number counts both phrasebooks, whether in use or not.
    EXPECT_EQ(link->property("text").toString(), "Browse all 2");
    QQuickItem* med = scene.find("chip-test.med");
    ASSERT_TRUE(med);
    EXPECT_FALSE(med->property("inUse").toBool());
    const QString name = med->property("name").toString();
    auto said = [](QQuickItem* chip) { return chip->property("spoken").toString(); };
    EXPECT_EQ(med->property("help").toString(), "Use " + name + " while you write in its field");
    EXPECT_EQ(said(med), "Not in use. Starts using it");
    // Raising the chip's signal tests what the section does with it without depending on where the
    // chip is laid out.
    QMetaObject::invokeMethod(med, "flipped");
    EXPECT_TRUE(rig.inUse("test.med"));
    kittest::settle(3);
    med = scene.find("chip-test.med");
    EXPECT_TRUE(med->property("inUse").toBool());
    EXPECT_EQ(med->property("help").toString(), "Stop using " + name);
    EXPECT_EQ(said(med), "In use. Stops using it");
    ASSERT_TRUE(scene.find("chip-help"));
    QMetaObject::invokeMethod(scene.find("chip-test.law"), "flipped");
    EXPECT_FALSE(rig.inUse("test.law"));

    // Going to the Home tab first makes the check of the link meaningful: the rig starts on the
    // Phrasebooks page, where a link that did nothing would pass.
    rig.model->show(Destination{MainTab::home, {}, {}, {}});
    QMetaObject::invokeMethod(link, "clicked");
    EXPECT_EQ(rig.model->addOnsSection, AddOnsSection::phrasebooks);
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);

    // A second app with nothing installed takes over the same section, so the link has to follow a
    // change of page model as well: with nothing to count it offers the library.
    BooksRig empty;
    scene.item()->setProperty("page", QVariant::fromValue<QObject*>(empty.page()));
    kittest::settle(3);
    EXPECT_EQ(link->property("text").toString(), "Browse the library");
}

// The block reads as the Add-ons overview's other blocks: the same heading row with its note,
// and chip names set on the middle of their lower-case letters rather than on their boxes'.
TEST(PhrasebooksSection, ItsHeadingIsTheOverviewsRowAndItsNamesSitOnTheirOpticalCentre) {
    BooksRig rig(twoBooks, {"test.med"});
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\nPhrasebooksSection { width: 700 }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    scene.item()->setProperty("page", QVariant::fromValue<QObject*>(rig.page()));
    kittest::settle(3);
    QQuickItem* title = scene.find("sectionTitle");
    ASSERT_TRUE(title) << "the heading row of the overview's blocks";
    EXPECT_EQ(title->property("text").toString(), "Phrasebooks");
    QQuickItem* note = scene.find("sectionNote");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->property("text").toString(), "the words your field uses");
    EXPECT_TRUE(note->isVisible());
    // The link stays at the row's end.
    QQuickItem* link = scene.find("browse-phrasebooks");
    ASSERT_TRUE(link);
    // The section is 700 wide, so the link's right edge must be at 700.
    EXPECT_NEAR(link->mapToItem(scene.item(), QPointF(link->width(), 0)).x(), 700, 0.5);

    for (const char* id : {"chip-test.law", "chip-test.med"}) {
        SCOPED_TRACE(id);
        QQuickItem* chip = scene.find(id);
        ASSERT_TRUE(chip);
        QQuickItem* name = kittest::Scene::find(chip, "chip-name");
        ASSERT_TRUE(name) << "the name is placed optically";
        QQuickItem* label = name->property("label").value<QQuickItem*>();
        ASSERT_TRUE(label);
        // The kit's optical middle of a word: half an "x" and half the rise of "h" above it.
        const QFont font = label->property("font").value<QFont>();
        const double baseline = label->mapToItem(chip, QPointF(0, label->baselineOffset())).y();
        // The baseline is measured from the chip's top; taking off the two optical parts gives the
        // middle of the word, which must be within about a quarter of a point of half the chip's
        // height.
        EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), chip->height() / 2, 0.26) << "on the chip's middle";
    }

    // The update link beside a switch, in a row 22 points high.
    kittest::Scene link22(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\nUpdateLink { name: \"Law\"; version: \"2.0\"; height: 22 }"));
    ASSERT_TRUE(link22.item()) << link22.errors.toStdString();
    QQuickItem* update = link22.find("update-label");
    ASSERT_TRUE(update) << "the update link is placed optically";
    QQuickItem* label = update->property("label").value<QQuickItem*>();
    ASSERT_TRUE(label);
    const QFont font = label->property("font").value<QFont>();
    const double baseline = label->mapToItem(link22.item(), QPointF(0, label->baselineOffset())).y();
    // The row is 22 high, so its middle is at 11.
    EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), 11, 0.26);
}

// The chips move together when the list changes: a switch moves a chip between the part in use
// and the part not in use, gliding from where it stood with the move spring; a chip that goes
// fades out where it stood; the chips that stay keep their views. Under Reduce Motion each chip
// stands in its place at once and nothing is left behind.
TEST(PhrasebooksSection, ChipsThatMoveOrGoAnimateKeyedByTheirIds) {
    // Positions are rounded to hundredths so that they can be compared for equality without tiny
    // floating-point differences.
    const auto rounded = [](QPointF at) { return QPointF(std::round(at.x() * 100) / 100, std::round(at.y() * 100) / 100); };
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        // The look is set before the rig and scene are built, so the chips start out under the
        // setting being tested.
        kittest::useLook(0, reduced);
        BooksRig rig(twoBooks, {"test.med"});
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\nPhrasebooksSection { width: 700 }"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("page", QVariant::fromValue<QObject*>(rig.page()));
        kittest::settle(3);
        QQuickItem* flow = scene.find("phrasebook-chips");
        ASSERT_TRUE(flow);
        scene.window->grabWindow();
        kittest::settle(2);
        // Two positions are told apart: the place the layout gives the chip, and where it is drawn
        // once transforms are counted. During a glide the first is already the new place while the
        // second still travels.
        const auto placeOf = [&](QQuickItem* chip) { return rounded(chip->position()); };
        const auto drawnAt = [&](QQuickItem* chip) { return rounded(chip->mapToItem(flow, QPointF(0, 0))); };
        // A guarded pointer turns null when its view is destroyed. With a plain one, a new chip
        // created at the same address could pass for the old one.
        QPointer<QQuickItem> law = scene.find("chip-test.law"), med = scene.find("chip-test.med");
        ASSERT_TRUE(law && med);
        const QPointF first = placeOf(law), second = placeOf(med);
        ASSERT_LT(first.x(), second.x()) << "in use first" << first.y() << " " << second.y() << " " << flow->width();
        // The length of the move in milliseconds at the current pace, so the steps below follow a
        // change of the motion's timing instead of repeating its number.
        const double moveTime = KitMotion().seconds(KitMotion::Move) * 1000 * KitAppearance::shared().motionPace();
        const int quarter = int(moveTime / 4);
        ASSERT_GT(quarter, 0);
        test::SteppedTime time;

        // Medicine switched on: it stays in use, after Law by name.
        rig.page()->flip("test.med");
        ASSERT_TRUE(rig.inUse("test.med"));
        kittest::settle(2);
        // Law switched off: Medicine comes first, Law goes after it.
        rig.page()->flip("test.law");
        ASSERT_FALSE(rig.inUse("test.law"));
        kittest::settle(2);
        scene.window->grabWindow();
        kittest::settle(1);
        EXPECT_EQ(scene.find("chip-test.law"), law.data()) << "a chip that changes its part keeps its view";
        EXPECT_EQ(scene.find("chip-test.med"), med.data());
        ASSERT_TRUE(law && med);
        EXPECT_FALSE(law->property("inUse").toBool());
        EXPECT_EQ(placeOf(med), first);
        const QPointF lawNow = placeOf(law);
        EXPECT_NE(lawNow, first);
        if (!reduced) {
            EXPECT_EQ(drawnAt(law), first) << "it glides from where it stood";
            time.step(quarter);
            EXPECT_NE(drawnAt(law), first) << "on its way";
            EXPECT_NE(drawnAt(law), lawNow) << "on its way";
            // With the step before, this makes five quarters of the move, so it is over even
            // though a quarter was rounded down to whole milliseconds.
            time.step(quarter * 4);
            kittest::settle(1);
        }
        EXPECT_EQ(drawnAt(law), lawNow);
        EXPECT_EQ(drawnAt(med), first);

        // Law removed from this Mac: its chip fades where it stood.
        const QPointF lawPlace = placeOf(law);
        rig.extensions().remove("test.law");
        ASSERT_TRUE(booksEventually([&] { return scene.find("chip-test.law") == nullptr; }));
        kittest::settle(2);
        QQuickItem* ghost = scene.find("leaving-test.law");
        // The fading copy exists only with motion. Under Reduce Motion the chip has to vanish
        // without leaving anything, so the same line checks both.
        EXPECT_EQ(ghost != nullptr, !reduced);
        if (ghost) {
            EXPECT_EQ(placeOf(ghost), lawPlace) << "it fades where it stood";
            EXPECT_FALSE(ghost->isEnabled()) << "a chip that goes takes no clicks";
            time.step(quarter);
            EXPECT_GT(ghost->opacity(), 0);
            EXPECT_LT(ghost->opacity(), 1);
            time.step(quarter * 4);
            // Objects marked for later deletion go only when that event is delivered, and
            // processing events by hand need not do so. Without this the faded chip could still be
            // found.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            kittest::settle(2);
            EXPECT_EQ(scene.find("leaving-test.law"), nullptr) << "gone once faded";
        }
        EXPECT_EQ(scene.find("chip-test.med"), med.data());
    }
    // The loop ends with motion reduced, so the usual look is put back for the tests that follow.
    kittest::useLook(0, false);
}

// The try-it box's title keeps its distance from the steps, and the keys line's words sit on the
// caps' middle by the middle of their lower-case letters.
TEST(TryItHere, TheTitleStandsApartAndTheKeysLineIsOpticallyCentred) {
    BooksRig rig(twoBooks);
    kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\n"
                                    "TryItHere { width: 700; steps: [\"Start a sentence about law\", \"Moxel suggests the rest\"];"
                                    " wordAccept: \"Tab\"; allAccept: \"Ctrl+Tab\" }"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    kittest::settle(3);
    QQuickItem* title = scene.find("try-title");
    QQuickItem* step = scene.find("try-step-1");
    ASSERT_TRUE(title && step);
    // The end of the words themselves: the item's natural width without the padding at its right,
    // which would otherwise count as text and make the gap look smaller.
    const double titleEnd = title->mapToItem(scene.item(), QPointF(title->implicitWidth() - title->property("rightPadding").toDouble(), 0)).x();
    // At least 18 + 12 = 30, less half a point for rounding.
    EXPECT_GE(step->mapToItem(scene.item(), QPointF(0, 0)).x() - titleEnd, 18 + 12 - 0.5) << "spacing and a spacer of 12";
    QQuickItem* line = scene.find("keys-line");
    ASSERT_TRUE(line);
    for (const char* name : {"keys-word-text", "keys-all-text"}) {
        SCOPED_TRACE(name);
        QQuickItem* words = kittest::Scene::find(line, name);
        ASSERT_TRUE(words) << "placed optically";
        QQuickItem* label = words->property("label").value<QQuickItem*>();
        ASSERT_TRUE(label);
        const QFont font = label->property("font").value<QFont>();
        const double baseline = label->mapToItem(line, QPointF(0, label->baselineOffset())).y();
        EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), line->height() / 2, 0.26);
    }
}

TEST(PhrasebooksLibrary, UsingALibraryPhrasebookInstallsItAndRefreshWorksOnceTheLibraryIsBack) {
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::LibraryStandIn server;
    // The HTTP client is shared by the whole process, so the earlier one is kept and put back at
    // the end, after the rig that used the new one has gone.
    auto previousHttp = Platform::http();
    Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
    kittest::Messages messages;
    {
        // The app is given the public half of the key made above as the library's, so the index
        // signed below with the other half can be accepted.
        BooksRig rig({}, {}, {}, [&](AppModelSeams& seams) { seams.shelfKeys = {{ExtensionRegistry::Source::library, libraryKey.publicKey}}; });
        // This has to come after the rig, whose constructor points the library at an address that
        // does not answer.
        ExtensionRegistry::setBase(server.base());
        LibraryCatalog& catalog = rig.model->extensions().catalog();
        catalog.setSession(server.session());
        PhrasebooksPageModel* page = rig.page();

        // Nothing served: the failure line.
        catalog.refresh();
        ASSERT_TRUE(booksEventually([&] { return !catalog.loading(); }));
        EXPECT_EQ(page->notInUseState(), "failed");

        // The library back: Refresh lists its phrasebook.
        const std::string bytes = bookFile("test.lib", "Contracts", "Law", {"tort", "lien"});
        const std::string path = "extensions/library/phrases/test.lib.json";
        server.serve("/" + path, {.body = bytes});
        nlohmann::json document = test::indexDocument(
            "library", "phrases", "2026-12-01", {test::listed("test.lib", path, ExtensionRegistry::sha256(bytes), "1.0.0")});
        server.serve("/" + ExtensionRegistry::indexPath(ExtensionRegistry::Shelf::phrases, ExtensionRegistry::Source::library),
                     {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});
        page->refresh();
        // The end of loading is not enough, as a failed read ends too; the list must also have
        // something in it.
        ASSERT_TRUE(booksEventually([&] { return !catalog.loading() && !catalog.phrases().empty(); }));
        EXPECT_EQ(page->notInUseState(), "grid");
        std::optional<PhraseShelf::Item> listed = page->item("test.lib");
        ASSERT_TRUE(listed);
        EXPECT_FALSE(listed->local);

        // Switched on: installed from the library first, then in use, with the install banner.
        bool ended = false;
        rig.model->setUse(*listed, true, true, [&] { ended = true; });
        // Read straight after the call, before any event is handled, while the installation cannot
        // have ended; once it has, the set must be empty again.
        EXPECT_TRUE(rig.model->installing.count("test.lib"));
        ASSERT_TRUE(booksEventually([&] { return ended; }));
        EXPECT_FALSE(rig.model->errorMessage());
        EXPECT_TRUE(rig.model->installing.empty());
        std::optional<PhraseShelf::Item> installed = page->item("test.lib");
        ASSERT_TRUE(installed);
        // Before the switch the same id was listed but not local; now it is both local and marked
        // as coming from the library.
        EXPECT_TRUE(installed->local);
        EXPECT_TRUE(installed->inUse);
        EXPECT_TRUE(installed->fromLibrary);
        ASSERT_TRUE(rig.model->installNotice);
        EXPECT_EQ(rig.model->installNotice->id, "test.lib");
        EXPECT_EQ(rig.model->installNotice->shelf, LibraryLink::Shelf::phrasebooks);
        // From the library: never "Remove".
        page->setOpenID("test.lib");
        EXPECT_FALSE(page->detail().value("removable").toBool());

        // A newer version in the library: the update link installs it.
        nlohmann::json newer = nlohmann::json::parse(bookFile("test.lib", "Contracts", "Law", {"tort", "lien", "novation"}));
        newer["version"] = "1.1.0";
        const std::string newBytes = newer.dump();
        // The new version has a path of its own, and the index served next points to it in place
        // of the first file.
        const std::string newPath = "extensions/library/phrases/test.lib-1.1.0.json";
        server.serve("/" + newPath, {.body = newBytes});
        nlohmann::json second = test::indexDocument(
            "library", "phrases", "2026-12-02", {test::listed("test.lib", newPath, ExtensionRegistry::sha256(newBytes), "1.1.0")});
        server.serve("/" + ExtensionRegistry::indexPath(ExtensionRegistry::Shelf::phrases, ExtensionRegistry::Source::library),
                     {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), second.dump())});
        page->refresh();
        // The phrasebook's page is still open from the check above, so its details are where the
        // newer version has to appear.
        ASSERT_TRUE(booksEventually([&] { return page->detail().value("update").toString() == "1.1.0"; }));
        page->update("test.lib");
        EXPECT_TRUE(page->detail().value("busy").toBool());
        // The installation being over and the new version being listed are awaited together, as
        // either could be seen first.
        ASSERT_TRUE(booksEventually([&] { return rig.model->installing.empty() && page->item("test.lib")->version == "1.1.0"; }));
        EXPECT_EQ(page->detail().value("update").toString(), "");
        // Two words before and three now, so the count shows that the open page has taken up the
        // new contents and not just the new version number.
        EXPECT_EQ(page->detail().value("count").toString(), "3 words");
        EXPECT_TRUE(page->item("test.lib")->inUse);
    }
    Platform::setHttp(previousHttp);
    // Cards asking for their words as they are built leave no binding loop.
    QStringList views;
    // Only messages that name these views count; the rest of the main window may log things that
    // are no concern of this test.
    for (const QString& m : messages.all())
        if (m.contains("/Phrasebooks/qml/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

TEST(PhrasebooksPage, ItsViewsLoadWithoutAWarningAndPassQmlLint) {
    kittest::Messages messages;
    {
        BooksRig rig(twoBooks, {"test.med"});
        // Both the list narrowed to nothing and the pages of a phrasebook in use and of one not in
        // use are visited, because a view's warnings come only when it is built and bound.
        rig.page()->setQuery("zzz");
        kittest::settle(3);
        rig.page()->setQuery("");
        rig.page()->setOpenID("test.law");
        kittest::settle(5);
        rig.page()->setOpenID("test.med");
        kittest::settle(5);
        kittest::Scene scene(QByteArray("import \"qrc:/ambermoxel/Phrasebooks/qml\"\nPhrasebooksSection { width: 700 }"));
        EXPECT_TRUE(scene.item()) << scene.errors.toStdString();
        if (scene.item()) scene.item()->setProperty("page", QVariant::fromValue<QObject*>(rig.page()));
        kittest::settle(3);
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/Phrasebooks/qml/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();

    // The skip comes after the check for warnings, so a machine without the tool still tests that
    // the views load.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    QDirIterator it(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/Phrasebooks/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) files << it.next();
    QDirIterator card(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/PhraseCard/qml", {"*.qml"}, QDir::Files);
    while (card.hasNext()) files << card.next();
    // A wrong folder would give an empty list, and linting nothing would find nothing; this makes
    // such a mistake fail.
    ASSERT_GE(files.size(), 9);
    EXPECT_EQ(test::qmlLintFindings(files, 120000), "");
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The page with one phrasebook in use and one not, and one phrasebook's page, light and dark,
// against the reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at
// before they are kept).
TEST(PhrasebooksLook, ThePagesLookAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        // Without motion the pictures cannot catch a fade or a turning card halfway, so they come
        // out the same on each run.
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        BooksRig rig(twoBooks, {"test.med"});
        // The pictures are compared at this size, which differs from the rig's usual 800 high;
        // changing it means making new references.
        rig.quick->resize(1100, 760);
        kittest::settle(20);
        std::vector<std::pair<QString, QImage>> shots;
        const QString tone = dark ? "dark" : "light";
        // Grabbed pictures are brought to one format without transparency, so that the comparison
        // is about colours alone.
        shots.emplace_back("phrasebooks-" + tone + ".png", rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        rig.page()->setOpenID("test.law");
        kittest::settle(20);
        shots.emplace_back("phrasebook-" + tone + ".png", rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        for (const auto& [file, shot] : shots)
            EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_PHRASEBOOKS_REFERENCES) + "/" + file));
    }
    // The dark look without motion would otherwise stay on for the tests that run after this one.
    KitAppearance::shared().setDesktop(DesktopLook{});
}

}  // namespace
}  // namespace moxel
