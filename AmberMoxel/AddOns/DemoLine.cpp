#include "AddOns/DemoLine.h"

#include <QPointer>

#include "Platform/Clock.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {
QString text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

DemoLine::DemoLine(std::shared_ptr<Clock> clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {}

DemoLine::~DemoLine() {
    running_.request_stop();
    work_.stop();
}

std::string DemoLine::guess(const Demo& demo) {
    if (!demo.result.empty()) return demo.result;
    if (demo.menubar) return *demo.menubar + " in the menu bar";
    return {};
}

std::pair<std::string, std::string> DemoLine::trigger(const std::string& command) {
    const size_t slashes = command.find_first_not_of('/');
    const size_t cut = slashes == std::string::npos ? command.size() : slashes;
    return {command.substr(0, cut), command.substr(cut)};
}

std::string DemoLine::label(const Demo& demo) {
    const std::string spoken = demo.typed();
    const std::string answer = guess(demo);
    if (answer.empty()) return "Type " + spoken + ", then press Tab.";
    return "Type " + spoken + ", then press Tab, and Moxel writes " + answer + ".";
}

QString DemoLine::prefix() const { return demo_ ? text(trigger(demo_->command).first) : QString(); }
QString DemoLine::name() const { return demo_ ? text(trigger(demo_->command).second) : QString(); }
QString DemoLine::guessText() const { return demo_ ? text(guess(*demo_)) : QString(); }
QString DemoLine::labelText() const { return demo_ ? text(label(*demo_)) : QString(); }

QString DemoLine::typed() const {
    if (!demo_) return {};
    const std::string& argument = demo_->argument;
    if (still_) return text(argument);
    return text(argument.substr(0, graphemes::offsetAfter(argument, size_t(std::max(0, typing_)))));
}

void DemoLine::show(const std::optional<Demo>& demo, const std::string& identity) {
    if (demo == demo_ && identity == identity_) return;
    if (identity != identity_) {
        identity_ = identity;
        typing_ = 0;
        guessing_ = false;
        tabbing_ = false;
    }
    demo_ = demo;
    emit demoChanged();
    emit stateChanged();
    restart();
}

void DemoLine::setSeen(bool seen) {
    if (seen == seen_) return;
    seen_ = seen;
    emit stateChanged();
    restart();
}

// Reduced motion draws the finished line at once; a run under way goes on unseen.
void DemoLine::setStill(bool still) {
    if (still == still_) return;
    still_ = still;
    emit stateChanged();
}

void DemoLine::set(int typing, bool guessing, bool tabbing) {
    if (typing == typing_ && guessing == guessing_ && tabbing == tabbing_) return;
    typing_ = typing;
    guessing_ = guessing;
    tabbing_ = tabbing;
    emit stateChanged();
}

// Ends the run under way and starts another for the demo and the window as they are now; none
// while the window cannot be seen or motion is reduced, which keeps the state as it is.
void DemoLine::restart() {
    running_.request_stop();
    running_ = std::stop_source();
    const long long run = ++run_;
    if (!demo_ || !seen_ || still_) return;
    const size_t length = graphemes::count(demo_->argument);
    QPointer<DemoLine> self(this);
    const auto post = [self, run](int typing, bool guessing, bool tabbing) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, run, typing, guessing, tabbing] {
                if (!self || self->run_ != run) return;
                ++self->steps_;
                self->set(typing, guessing, tabbing);
            },
            Qt::QueuedConnection);
    };
    work_.run([clock = clock_, post, length, source = running_](std::stop_token owner) {
        std::stop_source stopping = source;
        std::stop_callback ownerStops(owner, [&stopping] { stopping.request_stop(); });
        const std::stop_token stop = stopping.get_token();
        const auto pause = [&](double seconds) { return clock->sleepFor(duration(seconds), stop) && !stop.stop_requested(); };
        while (!stop.stop_requested()) {
            post(0, false, false);
            if (!pause(0.5)) return;
            for (size_t k = 1; k <= length; ++k) {
                if (stop.stop_requested()) return;
                post(int(k), false, false);
                if (!pause(0.06)) return;
            }
            post(int(length), false, false);
            if (!pause(0.35)) return;
            post(int(length), true, false);
            if (!pause(0.8)) return;
            post(int(length), true, true);
            if (!pause(3)) return;
        }
    });
}

}  // namespace moxel
