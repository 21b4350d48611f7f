#pragma once
// The one place that decides where a notice to the user goes: a card under the menu-bar icon or
// a system notification, by the user's choice of channel ("noticeChannel"). Beside notices it
// carries the mascot's reactions (each kind with its cool-down), the acknowledgement the icon
// plays (the ring), a pointer shape an extension asks for, the notices extensions deliver for
// later, and the menu-bar status line of the items extension scripts put up, counted down by a
// one-second ticker that runs only while something waits or shows.
//
// The center reaches the interface only through two receivers, set once: the shell (cards,
// notifications, withdrawals, reactions, acknowledgements, cursors) and the app model (a
// notice's action, a change the menu-bar icon shows). An absent receiver is skipped.
//
// Main thread only. The ticker sleeps on the continuous clock on a thread of its own and hands
// each tick to the main queue; wall-clock times (dates) are seconds since 1970 on `wall`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Extensions/CommandResult.h"
#include "MoxelReaction.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Settings/CoreSettingsTable.h"

namespace moxel {

enum class NoticeChannel { menuBar, system };
const char* rawValue(NoticeChannel channel);                   // "menu", "apple"
std::optional<NoticeChannel> noticeChannel(const std::string& raw);  // nothing for any other text

class NoticeCenter {
public:
    enum class Action { showUpdate, openKeyboardSettings, openModels };
    static const char* rawValue(Action action);      // "showUpdate", "openKeyboardSettings", "openModels"
    static const char* title(Action action);         // "Update…", "Keyboard Settings…", "Models…"
    static const std::vector<Action>& allActions();

    // A card under the menu-bar icon; every card has an id of its own.
    struct MenuNotice {
        std::string id;
        std::string title;
        std::string message;
        std::string symbol;
        std::optional<Action> action;
        bool operator==(const MenuNotice&) const = default;
    };
    // A delayed extension notice.
    struct PendingNotice {
        std::string id;
        std::string title;
        std::string message;
        std::string symbol;
        double due = 0;  // seconds since 1970
        std::optional<std::string> motion;
        bool operator==(const PendingNotice&) const = default;
    };
    // The status line as the shell draws it in the status item.
    struct MenuBarLine {
        std::string symbol;
        std::string title;
        std::string tip;
        bool operator==(const MenuBarLine&) const = default;
    };
    struct Reaction {
        MoxelReaction kind;
        int64_t id = 0;  // counts accepted reactions from 1 upwards
        bool operator==(const Reaction&) const = default;
    };

    // What the shell shows.
    class Shell {
    public:
        virtual ~Shell() = default;
        // A notice has just become the card shown.
        virtual void menuNotice(const MenuNotice& notice) = 0;
        // A notice to post as a system notification.
        virtual void systemNotice(const std::string& title, const std::string& body, std::optional<Action> action) = 0;
        // The system notification of that action is no longer wanted.
        virtual void withdraw(Action action) = 0;
        virtual void reaction(MoxelReaction kind) = 0;
        virtual void ack(const ExtensionAck& ack) = 0;
        virtual void cursor(const std::string& name) = 0;
    };
    // What the app model does.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The user pressed a notice's action button (on the card or a notification).
        virtual void action(Action action) = 0;
        // The card, the ring or the status line changed in a way the menu-bar icon shows.
        virtual void menuBarChanged() = 0;
    };

    // A script's live labels, rendered on the script's own queue.
    class BarLabels {
    public:
        virtual ~BarLabels() = default;
        // Renders the label with `remaining` whole seconds left, within 1 s; answers the text, or
        // nothing (no text, an error, the time limit), once, on the main thread.
        virtual void barLabel(int64_t label, int64_t remaining, std::function<void(std::optional<std::string>)> done) = 0;
        // Forgets a label function; not awaited.
        virtual void releaseLabel(int64_t label) = 0;
    };

    static constexpr const char* channelKey = CoreSettingKeys::noticeChannelKey;
    static constexpr std::size_t pendingLimit = 8;
    static constexpr std::size_t lineLimit = 8;

    struct Dependencies {
        std::shared_ptr<Preferences> preferences;  // required: keeps the channel
        std::shared_ptr<MainQueue> mainQueue;      // required: the ticker's hand-back
        std::shared_ptr<Clock> continuous;         // the ticker's clock; the continuous clock when empty
        std::shared_ptr<Clock> wall;               // dates (since 1970); the system's real-time clock when empty
    };
    explicit NoticeCenter(Dependencies dependencies);
    ~NoticeCenter();
    NoticeCenter(const NoticeCenter&) = delete;
    NoticeCenter& operator=(const NoticeCenter&) = delete;

    void setShell(std::shared_ptr<Shell> shell) { shell_ = std::move(shell); }
    void setOwner(std::shared_ptr<Owner> owner) { owner_ = std::move(owner); }
    const std::shared_ptr<Shell>& shell() const { return shell_; }
    const std::shared_ptr<Owner>& owner() const { return owner_; }

    // ---- Published state
    NoticeChannel channel() const { return channel_; }
    // Stores the channel and writes it to the settings store, also when it does not change.
    void setChannel(NoticeChannel channel);
    const std::optional<MenuNotice>& shown() const { return shown_; }
    const std::vector<PendingNotice>& pending() const { return pending_; }
    const std::optional<MenuBarLine>& menuLine() const { return menuLine_; }
    const std::optional<ExtensionAck>& ring() const { return ring_; }
    const std::optional<Reaction>& reaction() const { return reaction_; }
    bool tickerRunning() const { return ticker_ != nullptr; }

    // ---- Notices
    // Routes by channel: a system notification (the Globe glyph spelt out), or a card that
    // replaces the one shown.
    void post(const std::string& title, const std::string& message, const std::string& symbol, Action action);
    void say(const std::string& title, const std::string& message, const std::string& symbol);
    // Always a card, whatever the channel (the shell's fallback when notifications are refused).
    void showCard(const std::string& title, const std::string& message, const std::string& symbol);
    void perform(Action action);
    void withdraw(Action action);
    void dismiss();
    void stopRing();
    void react(MoxelReaction kind);
    void acknowledge(const std::optional<ExtensionAck>& ack);
    void showCursor(const std::optional<std::string>& name);

    // ---- Delayed notices and the status line
    // Notices due now are shown at once, later ones wait (at most 8); `now` in seconds since 1970.
    void deliver(const std::vector<ExtensionNotice>& notices, double now, bool armClock);
    // Takes in menu-bar items (at most 8 live); a bar without text needs its script's label.
    // `done` (may be empty) once every bar of the batch is in or dropped.
    void showBars(const std::vector<ExtensionBar>& bars, const std::map<std::string, std::shared_ptr<BarLabels>>& scripts,
                  double now, bool armClock, std::function<void()> done = nullptr);
    // Shows what is due and retires what expired at `now`.
    void fireDue(double now);
    // Renders the live label of the line shown again; `done` (may be empty) when it is in.
    void refreshMenuLine(double now, std::function<void()> done = nullptr);
    // Stops the ticker; what waits stays.
    void stop();

    // Seconds since 1970 on the center's wall clock.
    double now() const;

private:
    struct MenuLine {
        std::string symbol;
        std::string title;
        std::string tip;
        double due = 0;
        std::shared_ptr<BarLabels> script;
        int64_t label = -1;
        uint64_t serial = 0;  // tells a line apart while a label is rendered
    };
    class Ticker;

    void route(const std::string& title, const std::string& message, const std::string& symbol,
               std::optional<Action> action);
    void showMenuNotice(MenuNotice notice);
    void publish(const ExtensionNotice& notice);
    void publishMenuLine();
    void startTicker();
    void endTicker();
    void tick();
    void menuBarChanged();
    void takeBar(std::vector<ExtensionBar> bars, std::size_t at,
                 std::map<std::string, std::shared_ptr<BarLabels>> scripts, double now, bool armClock,
                 std::function<void()> done);
    const MenuLine* soonest() const;
    static std::string freshID();

    Dependencies d_;
    std::shared_ptr<Shell> shell_;
    std::shared_ptr<Owner> owner_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);

    NoticeChannel channel_ = NoticeChannel::menuBar;
    std::optional<MenuNotice> shown_;
    std::vector<PendingNotice> pending_;
    std::optional<MenuBarLine> menuLine_;
    std::optional<ExtensionAck> ring_;
    std::optional<Reaction> reaction_;
    struct LastReaction {
        MoxelReaction kind;
        double at = 0;
    };
    std::optional<LastReaction> lastReaction_;
    std::vector<MenuLine> menuLines_;
    uint64_t nextSerial_ = 1;
    std::unique_ptr<Ticker> ticker_;
    std::shared_ptr<int> tickerToken_;  // the running ticker's; its ticks are dropped once it changes
};

}  // namespace moxel
