// Typo fixing on a real X display: xdotool types a misspelt word and a space into our GTK host;
// the key tap, the accessibility reader and writer and the typo checks, wired here in-process,
// retype the word; Backspace right after puts the word back as it was typed. What the field
// holds is read from the host's own report, never through the code under test. (Our Qt host
// stops telling the accessibility bus which of its fields has the focus once keys are typed
// into it, so its fields cannot be read back there.)
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "support/FakeKeyTrust.h"
#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FieldTyping.h"
#include "DesktopTools.h"
#include "HostProcess.h"
#include "Keyboard/KeyboardTap.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Linux/HunspellSpellChecking.h"
#include "Linux/X11KeyTap.h"
#include "Linux/X11Keys.h"
#include "Linux/XTestKeyboard.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TakeBackTyping.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"
#include "support/FakeTypoNeeds.h"
#include "support/FakeTypoWriter.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using Input = KeyboardTap::Input;
using testing::HostProcess;

using testing::xdotool;

// The checks here wait for typing, a settling host and read-backs: twice the usual patience.
template <typename Check>
bool eventually(Check check) {
    return testing::eventually(check, 400);
}

// The main thread of these tests: runs the queue until told to stop, and the delayed work
// whose time has come between the posted work.
class MainThread {
public:
    MainThread() : thread_([this] {
        while (!done_) {
            queue->runNext();
        }
    }), ticker_([this] {
        while (!done_) {
            queue->post([this] { timers->runDue(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }) {}
    ~MainThread() {
        queue->post([this] { done_ = true; });
        thread_.join();
        ticker_.join();
    }
    template <typename F>
    auto run(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        queue->post([&task] { task(); });
        return result.get();
    }
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<ClockDelayedWork> timers = std::make_shared<ClockDelayedWork>(Clock::uptime());

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
    std::thread ticker_;
};

class TypoFixDesktop : public ::testing::Test {
protected:
    // The tap's owner: inputs go to `handle`; a fix waiting claims Backspace. Password fields are
    // left to the reader, which refuses to read them.
    struct Owner final : KeyboardTap::Owner {
        explicit Owner(TypoFixDesktop& t) : t(t) {}
        TypoFixDesktop& t;
        void input(const Input& input, double) override { t.handle(input); }
        bool suggestionsEnabled() override { return true; }
        bool hasSuggestion() override { return false; }
        std::optional<bool> acceptance(uint16_t, KeyFlags) override { return std::nullopt; }
        bool canAccept() override { return false; }
        KeyClaims claims() override {
            ClaimState state;
            state.fixPending = t.typos->last.has_value();
            return standardClaims(state);
        }
        bool passwordFieldFocused() override { return false; }
        void revoked() override {}
    };
    // The field through the reader, its inserts counted.
    struct Field final : TypoField {
        explicit Field(TypoFixDesktop& t) : t(t) {}
        TypoFixDesktop& t;
        void read(std::function<void(FieldRead)> done) override { t.readField(std::move(done)); }
        void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                    std::function<bool()> proceed, std::function<void()> didPost,
                    std::function<void(bool)> done) override {
            ++t.inserts;
            t.reader->insert(text, deleting, false, expected, {}, proceed, didPost, done);
        }
        std::optional<pid_t> frontPID() override { return t.reader->frontPID(); }
        bool inputMethodActive() override { return t.reader->inputMethodActive(); }
    };
    // Backspace right after a fix takes it back; a take-back waits for the key's release.
    struct TakeBack final : KeyHandler {
        explicit TakeBack(TypoFixDesktop& t) : t(t) {}
        TypoFixDesktop& t;
        KeyVerdict keyDown(const KeyDown& k) override {
            if (k.code != KeyCode::deleteKey || k.modifiers != 0 || k.repeat) return KeyVerdict::next;
            return t.typos->takeBackspace() ? KeyVerdict::swallow : KeyVerdict::next;
        }
        bool keyUp(uint16_t code) override {
            t.takeBack->released(code);
            return false;
        }
    };

    void SetUp() override {
        auto languages = HunspellSpellChecking::installedLanguages({"/usr/share/hunspell"});
        if (std::find(languages.begin(), languages.end(), "en_US") == languages.end())
            GTEST_SKIP() << "no en_US dictionary installed";
        host = std::make_unique<HostProcess>(MOXEL_GTK_HOST);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
        keyboard = std::make_shared<XTestKeyboard>();
        ASSERT_TRUE(keyboard->available()) << "no XTest on the display";
        backend = std::make_shared<X11KeyTap>(main.queue);

        main.run([this] {
            wire();
            return 0;
        });
        ASSERT_TRUE(eventually([&] { return main.run([&] { return tap->running(); }); })) << "the tap did not start";
        ASSERT_TRUE(eventually([&] { return backend->grabCount() > 0; }));
        baseGrabs = backend->grabCount();
    }

    void TearDown() override {
        if (tap) main.run([this] {
            tap.reset();
            checks.reset();
            typos.reset();
            takeBack.reset();
            return 0;
        });
        reader.reset();
        if (host) host->stop();
    }

    // The parts the application wires together, on the main thread.
    void wire() {
        reader = makeDesktopAccessibilityReader(main.queue, {}, std::make_shared<AtspiFocusEvents>());
        AccessibilityReader::Writers writers;
        writers.typing = std::make_shared<FieldTyping>(keyboard, Clock::uptime());
        reader->setWriters(writers);

        // The take-back is typed on the reader's queue once the Backspace that asked for it is up.
        takeBack = std::make_shared<TakeBackTyping>(
            [r = reader](std::string_view text, int64_t deleting, pid_t pid) {
                r->typeBack(std::string(text), deleting, pid);
                return true;
            },
            main.timers,
            [r = reader](std::string_view text, int64_t deleting, pid_t pid) {
                return r->mayTypeBack(std::string(text), deleting, pid);
            });
        typos = std::make_shared<TypoFixes>(
            FakeTypoWriter::make([r = reader] { return r->frontPID(); },
                                 [t = takeBack](std::string_view text, int64_t deleting, pid_t pid) {
                                     return t->type(text, deleting, pid);
                                 }),
            main.timers, Clock::uptime());

        HunspellSpellChecking::Options spelling;
        spelling.language = "en_US";
        spelling.clock = Clock::continuous();
        needs->checker = TypoChecks::spellingCheck(std::make_shared<HunspellSpellChecking>(spelling));
        needs->currentRevision = revision;
        checks = std::make_shared<TypoChecks>(*typos, std::make_shared<Field>(*this),
                                              TypoChecks::Needs{needs, needs, nullptr, needs}, main.timers);
        typos->onRest = [c = checks] { c->restTypoCheck(); };

        KeyboardTap::Dependencies seams;
        seams.mainQueue = main.queue;
        seams.backend = backend;
        seams.trust = KeyTrust::granted();
        seams.ending = std::make_shared<FakeProcessEnd>();
        tap = std::make_unique<KeyboardTap>(seams);
        tap->setOwner(std::make_shared<Owner>(*this));
        tap->handlers().add(KeyPlace::typoBackspace, std::make_shared<TakeBack>(*this));
        tap->start();
    }

    // What the pipeline does with the tap's inputs, as far as typo fixing goes: a key that ends
    // a word is followed by a read of the field and the check.
    void handle(const Input& input) {
        needs->currentRevision = ++revision;
        switch (input.kind) {
            case Input::Kind::typing:
                typos->typed(input.text);
                break;
            case Input::Kind::newline:
                typos->newline();
                return;
            default:
                typos->moved();
                return;
        }
        if (input.text.empty() || !TypingBurst::endsAWord(input.text)) return;
        uint64_t r = revision;
        readField([this, r](FieldRead answer) {
            if (auto* s = answer.snapshot(); s && r == revision) checks->fixTypos(*s, r);
        });
    }
    void readField(std::function<void(FieldRead)> done) {
        ++readsInFlight;
        reader->read(std::nullopt, {}, nullptr, [this, done](FieldRead answer) {
            if (answer.snapshot()) ++readyReads;
            else ++refusedReads;
            if (auto* reason = answer.blockedReason()) lastRefusal += "[" + *reason + "]";
            if (answer.canvasHost()) lastRefusal += "[canvas]";
            if (auto* s = answer.snapshot()) lastRefusal += "[ready \"" + s->context.prefix + "\"]";
            done(std::move(answer));
            --readsInFlight;
        });
    }
    // What the checks saw, for failure messages.
    std::string state() {
        return main.run([&] {
            return "burst \"" + typos->burst.text() + "\", reads " + std::to_string(readyReads) + " ready and " +
                   std::to_string(refusedReads) + " refused, inserts " + std::to_string(inserts) + ", keys " +
                   std::to_string(revision) + ", last refusal \"" + lastRefusal + "\"";
        });
    }
    // Every key has reached the checks and nothing they started is still under way.
    bool settled() {
        return main.run([&] {
            return !typos->restPending() && !checks->retypeWaiting() && !checks->confirming() && readsInFlight == 0;
        });
    }

    void focus(const std::string& field) {
        ASSERT_EQ(host->send("focus " + field), std::optional<std::string>("ok"));
        ASSERT_TRUE(host->setText(field, ""));
        ASSERT_EQ(host->send("caret " + field + " 0"), std::optional<std::string>("ok"));
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + field).value("focused", false); }));
        ASSERT_TRUE(eventually([&] { return keyboard->frontPID() == host->pid(); })) << "the host never came to the front";
        ASSERT_TRUE(eventually([&] { return readsAs(field); })) << "the reader never saw the field in front";
    }
    // A read of the field in front agrees with the host's field (a password field: is refused).
    bool readsAs(const std::string& field) {
        std::promise<FieldRead> answer;
        auto future = answer.get_future();
        main.run([&] {
            reader->read(std::nullopt, {}, nullptr, [&answer](FieldRead r) { answer.set_value(std::move(r)); });
            return 0;
        });
        FieldRead read = future.get();
        if (field == "password") return read.blockedReason() != nullptr;
        // An empty field is found, but there is nothing to read in it yet.
        return read.blockedReason() && *read.blockedReason() == "Start typing to see a suggestion";
    }

    std::string textOf(const std::string& field) { return host->sendJSON("report " + field).value("text", std::string()); }
    // The host's text once it equals `expected`, or what it was when the wait ran out.
    std::string textOf(const std::string& field, const std::string& expected) {
        std::string text;
        eventually([&] { return (text = textOf(field)) == expected; });
        return text;
    }

    MainThread main;
    std::unique_ptr<HostProcess> host;
    std::shared_ptr<XTestKeyboard> keyboard;
    std::shared_ptr<X11KeyTap> backend;
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<TypoFixes> typos;
    std::shared_ptr<test::FakeTypoNeeds> needs = std::make_shared<test::FakeTypoNeeds>();
    std::shared_ptr<TypoChecks> checks;
    std::unique_ptr<KeyboardTap> tap;
    uint64_t revision = 0;     // main thread
    std::string lastRefusal;  // main thread
    std::shared_ptr<TakeBackTyping> takeBack;
    int baseGrabs = 0;               // the claims without a fix to take back
    std::atomic<int> readyReads{0}, refusedReads{0}, inserts{0}, readsInFlight{0};
};

TEST_F(TypoFixDesktop, FixLandsAndBackspacePutsTheTypedWordBack) {
    const std::string field = "single";
    focus(field);
    xdotool("type --delay 60 'I recieve '");
    EXPECT_EQ(textOf(field, "I receive "), "I receive ") << state();
    EXPECT_EQ(host->sendJSON("report " + field).value("caret", -1), 10);

    // Read back, the fix is confirmed; the take-back key is claimed from then on.
    ASSERT_TRUE(eventually([&] { return main.run([&] { return typos->last && typos->last->confirmed; }); }))
        << "the fix was never confirmed";
    main.run([&] {
        tap->refreshClaims();
        return 0;
    });
    ASSERT_TRUE(eventually([&] { return backend->grabCount() > baseGrabs; })) << "Backspace was never claimed";

    xdotool("key BackSpace");
    EXPECT_EQ(textOf(field, "I recieve "), "I recieve ");
    EXPECT_EQ(main.run([&] { return typos->putBacks.count("recieve"); }), 1u);
}

TEST_F(TypoFixDesktop, PasswordFieldIsNeverFixed) {
    focus("password");
    xdotool("type --delay 60 'I recieve '");
    ASSERT_EQ(textOf("password", "I recieve "), "I recieve ");
    // Once every key has been handled and every read has come back, nothing was read or typed.
    main.run([] { return 0; });
    ASSERT_TRUE(eventually([&] { return settled(); }));
    EXPECT_EQ(readyReads, 0);
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(textOf("password"), "I recieve ");
}

}  // namespace
}  // namespace moxel
