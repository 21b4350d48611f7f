// The marks under another application's text as the app model makes them, with the program's own
// writing checker loaded from its resources: its "underline" option decides the kinds marked,
// grammar comes from the desktop's grammar checker, and the words it accepts are not marked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Kit/KitRegistration.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Platform/SpellChecking.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"

using namespace moxel;

namespace {

// The expected marks below are offsets into this text: "teh" starts at 11 and "has" at 25. A
// change to the wording before either word moves the numbers in the table.
const char* const checkerMarksSample = "Thanks for teh update. I has sent the rest.";

// An app model over fake desktop services and a temporary home. The model is declared last, so it
// would go before the fakes it uses even without the explicit reset in the destructor.
struct CheckerMarksRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<moxel::testing::FakeAccess> access = std::make_shared<moxel::testing::FakeAccess>();
    std::filesystem::path home;
    std::unique_ptr<AppModel> model;

    CheckerMarksRig() {
        Kit::registerTypes();
        // The process id keeps test processes running at the same time out of each other's
        // storage.
        home = std::filesystem::path(::testing::TempDir()) / ("checker-marks-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        AccessibilityReader::Dependencies d;
        d.platform = fakes.platform;
        // The same queue that drainUntil empties, so work the reader posts there runs on the
        // test's own thread.
        d.mainQueue = fakes.queue;
        d.clock = fakes.uptime;
        d.access = access;
        fakes.reader = std::make_shared<AccessibilityReader>(std::move(d));
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        options.seams.storageRoot = home;
        fakes.fill(options);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    // The extensions stop and the model goes before its storage folder is removed. The error_code
    // form keeps a failed removal from throwing out of the destructor.
    ~CheckerMarksRig() {
        model->extensions().stop();
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    // Drains the queue before each check, as results may arrive through it. The limit is looked at
    // only between rounds, so a slow check can overrun it.
    bool drainUntil(const std::function<bool()>& check, std::chrono::seconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            fakes.queue->drain();
            if (check()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The kinds and starts of the field's marks, placed or not, in text order.
    std::vector<std::pair<InlineFinding::Kind, int64_t>> marks(FieldMarksReader& reader) {
        std::vector<std::pair<InlineFinding::Kind, int64_t>> out;
        for (const auto* list : {&reader.marks().marks(), &reader.marks().unplacedMarks()})
            for (const auto& m : *list) out.push_back({m.finding.kind, m.finding.lower});
        // The placed marks were gathered before the unplaced ones, so only sorting by start gives
        // text order.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
        return out;
    }
};

MarkSource checkerMarksField(const std::string& text) {
    MarkSource source;
    source.element = std::make_shared<AccessElement>("field");
    source.pid = 42;
    source.bundleID = "org.example.mail";
    source.text = text;
    // The caret stands after the closing full stop (offset 43), so neither misspelt word is one
    // still being typed. Bytes serve as offsets because the sample is plain ASCII.
    source.caret = int64_t(text.size());
    source.fieldCaret = source.caret;
    source.frame = Rect{0, 0, 800, 100};
    return source;
}

}  // namespace

TEST(WritingCheckerMarks, TheCheckersOptionsDecideTheMarksUnderAnotherApplicationsText) {
    auto spelling = Platform::spelling();
    ASSERT_TRUE(spelling) << "no hunspell dictionary";
    // The grammar checker loads its dictionary on first use.
    CheckerMarksRig rig;
    // No answer and an empty answer both count as not ready yet.
    ASSERT_TRUE(rig.drainUntil([&] {
        auto found = spelling->grammar(checkerMarksSample);
        return found && !found->empty();
    }));
    bool loaded = false;
    rig.model->extensions().start([&] { loaded = true; });
    ASSERT_TRUE(rig.drainUntil([&] { return loaded; }));
    ExtensionStore& store = rig.model->extensions().store();
    const auto checker = store.writingChecker();
    ASSERT_TRUE(checker);
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(reader);
    // Looks a setting up by id and returns a copy. An unknown id is recorded as a failure without
    // ending the test, since a lambda that returns a value cannot use ASSERT.
    auto setting = [&](const std::string& id) {
        for (const auto& s : *checker->settings)
            if (s.id == id) return s;
        ADD_FAILURE() << id;
        return ExtensionPackage::Setting{};
    };

    using K = InlineFinding::Kind;
    using Marks = std::vector<std::pair<K, int64_t>>;
    struct Case {
        const char* underline;
        Marks marks;
    };
    // Neighbouring rows expect different marks, so those left from the row before cannot satisfy
    // the next one.
    const Case cases[] = {
        {"Spelling and grammar", {{K::spelling, 11}, {K::grammar, 25}}},
        {"Grammar only", {{K::grammar, 25}}},
        {"Spelling only", {{K::spelling, 11}}},
    };
    for (const Case& c : cases) {
        store.setValue(SettingValue::text(c.underline), setting("underline"), *checker);
        // The option is stored first, then the same text is marked afresh under it. The whole list
        // is compared, so an extra mark fails too.
        reader->markField(checkerMarksField(checkerMarksSample), false);
        EXPECT_TRUE(rig.drainUntil([&] { return rig.marks(*reader) == c.marks; }, std::chrono::seconds(5)))
            << c.underline << ": " << rig.marks(*reader).size() << " marks";
    }

    // A word accepted from a mark's card is the checker's, and is not marked again.
    ASSERT_TRUE(reader->marks().accept);
    // Calls the card's callback directly. The finding is left empty, and the stored row shows that
    // the word comes from the second argument.
    reader->marks().accept(InlineFinding{}, "teh");
    EXPECT_EQ(store.values(*checker).at("accepted").rowsValue(), (SettingValue::Rows{{{"word", "teh"}}}));
    // The loop ended on "Spelling only". With both kinds on again, the grammar mark at 25 shows
    // that marking ran, and the absence of one at 11 is then due to the accepted word.
    store.setValue(SettingValue::text("Spelling and grammar"), setting("underline"), *checker);
    reader->markField(checkerMarksField(checkerMarksSample), false);
    EXPECT_TRUE(rig.drainUntil([&] { return rig.marks(*reader) == Marks{{K::grammar, 25}}; }, std::chrono::seconds(5)));
}
