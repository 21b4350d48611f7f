/*
 * Sends notices to the menu bar card or to the system's notifications, and keeps the delayed
 * notices and timed status lines waiting in pending_ and menuLines_. deliver() and showBars() fill
 * those lists and can start a ticker, whose thread sleeps and posts to the main queue. There
 * tick() publishes what is due, drops expired lines, refreshes the line that ends soonest, and
 * arms the ticker again or ends it. This state has no lock, so calls belong on the main queue;
 * callbacks that may come late check life_ first, and ticks check tickerToken_ too.
 */
#include "Notices/NoticeCenter.h"

#include <time.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "Settings/CoreSettings.h"
#include "Text/KeyGlyph.h"
#include "Platform/ThreadName.h"

namespace moxel {

// setChannel() stores these strings and the constructor looks for "apple", so changing that one
// here alone would lose a saved choice.
const char* rawValue(NoticeChannel channel) { return channel == NoticeChannel::system ? "apple" : "menu"; }

std::optional<NoticeChannel> noticeChannel(const std::string& raw) {
    if (raw == "menu") return NoticeChannel::menuBar;
    if (raw == "apple") return NoticeChannel::system;
    return std::nullopt;
}

const char* NoticeCenter::rawValue(Action action) {
    switch (action) {
    case Action::showUpdate: return "showUpdate";
    case Action::openKeyboardSettings: return "openKeyboardSettings";
    case Action::openModels: return "openModels";
    }
    return "";
}

const char* NoticeCenter::title(Action action) {
    switch (action) {
    case Action::showUpdate: return "Update\u2026";
    case Action::openKeyboardSettings: return "Keyboard Settings\u2026";
    case Action::openModels: return "Models\u2026";
    }
    return "";
}

const std::vector<NoticeCenter::Action>& NoticeCenter::allActions() {
    static const std::vector<Action> all{Action::showUpdate, Action::openKeyboardSettings, Action::openModels};
    return all;
}

// The one-second ticker: each time it is armed it sleeps a second on the clock, then hands one
// tick to the main queue and waits to be armed again.
class NoticeCenter::Ticker {
public:
    Ticker(std::shared_ptr<Clock> clock, std::function<void()> tick)
        : clock_(std::move(clock)), tick_(std::move(tick)), thread_([this](std::stop_token stop) {
              nameThisThread("notice clock");
              run(stop);
          }) {}
    // The wait for arm() and the sleep are both given the stop token, so that the join needn't
    // wait out the second. This mustn't run on the ticker's own thread, which would then join
    // itself.
    ~Ticker() {
        thread_.request_stop();
        thread_.join();
    }
    void arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
        wake_.notify_all();
    }

private:
    void run(std::stop_token stop) {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, stop, [this] { return armed_; });
                if (stop.stop_requested()) return;
                // Cleared before the sleep, so an arm() that comes during it counts for the next
                // round; several such calls still make one tick.
                armed_ = false;
            }
            if (!clock_->sleepFor(duration(1.0), stop)) return;
            // Called with the lock released, so a tick may lead to arm() without a deadlock.
            tick_();
        }
    }

    std::shared_ptr<Clock> clock_;
    std::function<void()> tick_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool armed_ = true;
    std::jthread thread_;  // last: it runs on the members above
};

NoticeCenter::NoticeCenter(Dependencies dependencies) : d_(std::move(dependencies)) {
    if (!d_.continuous) d_.continuous = Clock::continuous();
    if (!d_.wall) d_.wall = std::make_shared<SystemClock>(CLOCK_REALTIME);
    // Exactly "apple" selects notifications; anything else, or nothing, the card.
    auto stored = d_.preferences ? CoreSettings::noticeChannel(*d_.preferences) : std::nullopt;
    channel_ = stored && *stored == "apple" ? NoticeChannel::system : NoticeChannel::menuBar;
}

// Marks the object gone before joining the ticker's thread. A callback that comes later finds
// life_ expired and leaves without touching members.
NoticeCenter::~NoticeCenter() {
    *life_ = false;
    ticker_.reset();
}

// tick() compares due times with this, so when the ticker runs, the at given to deliver() and
// showBars() must be seconds on the same clock.
double NoticeCenter::now() const { return seconds(d_.wall->now()); }

std::string NoticeCenter::freshID() {
    // Shared by all calls and not locked, so two threads mustn't be in here at once.
    static std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    high = (high & ~uint64_t(0xF000)) | 0x4000;             // version 4
    // 0xC << 60 covers the top two bits, which become 10, so the fourth group starts with 8, 9, A
    // or B.
    low = (low & ~(uint64_t(0xC) << 60)) | (uint64_t(0x8) << 60);  // the variant
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32), unsigned((high >> 16) & 0xFFFF),
                  unsigned(high & 0xFFFF), unsigned(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

void NoticeCenter::setChannel(NoticeChannel channel) {
    channel_ = channel;
    if (d_.preferences) CoreSettings::setNoticeChannel(*d_.preferences, std::string(moxel::rawValue(channel)));
}

void NoticeCenter::menuBarChanged() {
    if (owner_) owner_->menuBarChanged();
}

// ---- Notices

void NoticeCenter::showMenuNotice(MenuNotice notice) {
    shown_ = std::move(notice);
    if (shell_) shell_->menuNotice(*shown_);
}

void NoticeCenter::route(const std::string& title, const std::string& message, const std::string& symbol,
                         std::optional<Action> action) {
    // Notifications get the KeyGlyph::plain form of the texts, the card the texts as given. This
    // branch leaves shown_ alone, so an earlier card stays recorded.
    if (channel_ == NoticeChannel::system) {
        if (shell_) shell_->systemNotice(KeyGlyph::plain(title), KeyGlyph::plain(message), action);
        return;
    }
    showMenuNotice(MenuNotice{freshID(), title, message, symbol, action});
}

void NoticeCenter::post(const std::string& title, const std::string& message, const std::string& symbol,
                        Action action) {
    route(title, message, symbol, action);
}

void NoticeCenter::say(const std::string& title, const std::string& message, const std::string& symbol) {
    route(title, message, symbol, std::nullopt);
}

void NoticeCenter::showCard(const std::string& title, const std::string& message, const std::string& symbol) {
    showMenuNotice(MenuNotice{freshID(), title, message, symbol, std::nullopt});
}

void NoticeCenter::publish(const ExtensionNotice& notice) {
    if (notice.motion) ring_ = ExtensionAck{notice.symbol, *notice.motion};
    if (channel_ == NoticeChannel::system) {
        if (shell_) shell_->systemNotice(notice.title, notice.message.empty() ? notice.title : notice.message, std::nullopt);
        // Without motion this path has changed no state, so there is nothing for the menu bar to
        // update.
        if (notice.motion) menuBarChanged();
        return;
    }
    showMenuNotice(MenuNotice{freshID(), notice.title, notice.message, notice.symbol, std::nullopt});
}

void NoticeCenter::perform(Action action) {
    // A card offering this action is cleared before the owner acts; a card with another action
    // stays.
    if (shown_ && shown_->action == action) {
        shown_.reset();
        ring_.reset();
        menuBarChanged();
    }
    if (owner_) owner_->action(action);
}

// Unlike perform(), leaves ring_ as it is and doesn't call the owner's action. The shell is told
// even when no card matched, since the notice may have gone out as a notification.
void NoticeCenter::withdraw(Action action) {
    if (shown_ && shown_->action == action) {
        shown_.reset();
        menuBarChanged();
    }
    if (shell_) shell_->withdraw(action);
}

void NoticeCenter::dismiss() {
    shown_.reset();
    ring_.reset();
    menuBarChanged();
}

void NoticeCenter::stopRing() {
    if (!ring_) return;
    ring_.reset();
    menuBarChanged();
}

void NoticeCenter::react(MoxelReaction kind) {
    // A repeat of the same kind inside its cool-down is dropped and moves nothing.
    double at = now();
    // A dropped repeat leaves lastReaction_ alone, so the cool-down counts from the last one
    // shown: after refused at 0 s, with its 0.6 s, another at 0.5 is dropped and one at 0.7 plays.
    // A different kind passes at once.
    if (lastReaction_ && lastReaction_->kind == kind && at - lastReaction_->at < kind.duration()) return;
    lastReaction_ = LastReaction{kind, at};
    reaction_ = Reaction{kind, reaction_ ? reaction_->id + 1 : 1};
    if (shell_) shell_->reaction(kind);
}

void NoticeCenter::acknowledge(const std::optional<ExtensionAck>& ack) {
    if (ack && shell_) shell_->ack(*ack);
}

void NoticeCenter::showCursor(const std::optional<std::string>& name) {
    if (name && shell_) shell_->cursor(*name);
}

// ---- Delayed notices and the status line

void NoticeCenter::deliver(const std::vector<ExtensionNotice>& notices, double at, bool armClock) {
    if (notices.empty()) return;
    for (const auto& notice : notices) {
        if (notice.after == 0) {
            publish(notice);
            continue;
        }
        // Goes on rather than stopping, since a later notice with no delay must still be published
        // when the list is full.
        if (pending_.size() >= pendingLimit) continue;
        pending_.push_back(PendingNotice{freshID(), notice.title, notice.message, notice.symbol,
                                         at + double(notice.after), notice.motion});
    }
    menuBarChanged();
    // Without armClock no ticker is started here, and the entries wait for the next fireDue().
    if (armClock) startTicker();
}

void NoticeCenter::fireDue(double at) {
    // Due entries leave pending_ before the first publish, so code reached from publish() can add
    // to pending_ without upsetting a loop over it.
    std::vector<PendingNotice> due;
    std::erase_if(pending_, [&](const PendingNotice& p) {
        if (p.due > at) return false;
        due.push_back(p);
        return true;
    });
    for (const auto& p : due) publish(ExtensionNotice{p.title, p.message, p.symbol, 0, p.motion, std::nullopt});

    std::vector<MenuLine> expired;
    std::erase_if(menuLines_, [&](const MenuLine& line) {
        if (line.due > at) return false;
        expired.push_back(line);
        return true;
    });
    // A line rendered by a script holds one of its labels, given back once the line is gone; plain
    // text lines have no script.
    for (const auto& line : expired)
        if (line.script) line.script->releaseLabel(line.label);
    publishMenuLine();
    if (pending_.empty() && menuLines_.empty()) endTicker();
}

// On a tie the earlier line in the list stays chosen. The pointer can go stale as soon as
// menuLines_ changes, so it mustn't be kept.
const NoticeCenter::MenuLine* NoticeCenter::soonest() const {
    const MenuLine* chosen = nullptr;
    for (const auto& line : menuLines_)
        if (!chosen || line.due < chosen->due) chosen = &line;
    return chosen;
}

void NoticeCenter::publishMenuLine() {
    if (const MenuLine* line = soonest())
        menuLine_ = MenuBarLine{line->symbol, line->title, line->tip};
    else
        menuLine_.reset();
    menuBarChanged();
}

void NoticeCenter::showBars(const std::vector<ExtensionBar>& bars,
                            const std::map<std::string, std::shared_ptr<BarLabels>>& scripts, double at,
                            bool armClock, std::function<void()> done) {
    if (bars.empty()) {
        if (done) done();
        return;
    }
    takeBar(bars, 0, scripts, at, armClock, std::move(done));
}

// Takes the bars in order and pauses at one whose text must come from its script; the answer adds
// the line and calls this again with the next index. With the bars text, script, text, the first
// call adds index 0 and asks for 1, and the answer goes on at 2. The callback copies what it
// needs, because this call may have returned by then.
void NoticeCenter::takeBar(std::vector<ExtensionBar> bars, std::size_t index,
                           std::map<std::string, std::shared_ptr<BarLabels>> scripts, double at, bool armClock,
                           std::function<void()> done) {
    for (; index < bars.size(); ++index) {
        const ExtensionBar& bar = bars[index];
        auto script = scripts.find(bar.scriptID);
        if (menuLines_.size() >= lineLimit) {
            // This bar won't reach menuLines_, from where fireDue() would release its label, so
            // that happens now.
            if (script != scripts.end() && script->second) script->second->releaseLabel(bar.label);
            continue;
        }
        if (bar.text) {
            menuLines_.push_back(MenuLine{bar.symbol, *bar.text, bar.tip, at + double(bar.seconds), nullptr, bar.label,
                                          nextSerial_++});
            continue;
        }
        if (script == scripts.end() || !script->second) continue;
        // The label is rendered on the script's queue; the batch goes on when it answers.
        std::shared_ptr<BarLabels> labels = script->second;
        std::weak_ptr<bool> life = life_;
        labels->barLabel(bar.label, bar.seconds,
                         [this, life, labels, bars, index, scripts, at, armClock, done](std::optional<std::string> text) {
                             auto alive = life.lock();
                             if (!alive || !*alive) return;
                             const ExtensionBar& answered = bars[index];
                             if (text)
                                 menuLines_.push_back(MenuLine{answered.symbol, *text, answered.tip,
                                                               at + double(answered.seconds), labels, answered.label,
                                                               nextSerial_++});
                             else
                                 labels->releaseLabel(answered.label);
                             takeBar(bars, index + 1, scripts, at, armClock, done);
                         });
        // The callback now carries the rest of the batch; publishing, the ticker and done wait for
        // it.
        return;
    }
    publishMenuLine();
    if (armClock) startTicker();
    if (done) done();
}

void NoticeCenter::refreshMenuLine(double at, std::function<void()> done) {
    const MenuLine* line = soonest();
    if (!line || !line->script) {
        if (done) done();
        return;
    }
    // Rounded up to whole seconds and kept from going below 0: due 10.2 at 7.5 leaves 2.7 and asks
    // for 3.
    int64_t remaining = std::max<int64_t>(0, int64_t(std::ceil(line->due - at)));
    // The serial finds the line again when the answer comes; a pointer into menuLines_ could be
    // stale by then.
    uint64_t serial = line->serial;
    std::weak_ptr<bool> life = life_;
    line->script->barLabel(line->label, remaining, [this, life, serial, done](std::optional<std::string> text) {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        if (text) {
            // The line may have left the list meanwhile: its text is then dropped.
            for (auto& kept : menuLines_)
                if (kept.serial == serial) {
                    kept.title = *text;
                    publishMenuLine();
                    break;
                }
        }
        if (done) done();
    });
}

void NoticeCenter::startTicker() {
    if (ticker_ || (pending_.empty() && menuLines_.empty())) return;
    std::weak_ptr<bool> life = life_;
    auto queue = d_.mainQueue;
    // Each ticker is told apart by its own token, so that a tick of a stopped one does nothing.
    auto token = std::make_shared<int>(0);
    tickerToken_ = token;
    ticker_ = std::make_unique<Ticker>(d_.continuous, [this, life, queue, weak = std::weak_ptr<int>(token)] {
        queue->post([this, life, weak] {
            auto alive = life.lock();
            auto current = weak.lock();
            // The life check comes first, since reading tickerToken_ needs the object alive. The
            // ticker holds its token weakly, so the token expires once endTicker() lets it go.
            if (!alive || !*alive || !current || current != tickerToken_) return;
            tick();
        });
    });
}

void NoticeCenter::tick() {
    fireDue(now());
    if (!ticker_) return;
    std::weak_ptr<int> token = tickerToken_;
    // Arming waits for the refresh to answer, so a slow label script can't pile up ticks. The
    // callback runs at once when the soonest line has no script, and not at all once the object is
    // gone.
    refreshMenuLine(now(), [this, token] {
        if (!ticker_ || token.lock() != tickerToken_) return;
        if (pending_.empty() && menuLines_.empty())
            endTicker();
        else
            ticker_->arm();
    });
}

// The token goes first, so a tick already posted finds it gone; resetting ticker_ then joins its
// thread.
void NoticeCenter::endTicker() {
    tickerToken_.reset();
    ticker_.reset();
}

// Keeps pending_ and menuLines_, which are taken up again when a later call starts the ticker.
void NoticeCenter::stop() { endTicker(); }

}  // namespace moxel
