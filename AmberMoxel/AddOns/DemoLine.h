#pragma once
// The spotlight's demo line: one example of an extension's slash command acted out as a user
// would type it. A cycle shows an empty line for 0.5 s, types the argument one character
// (grapheme cluster) every 0.06 s, waits 0.35 s, shows the answer for 0.8 s, then presses Tab for
// 3 s, and starts again. Every pause is measured on the given clock by a worker thread that hands
// each state back to the main thread. A run starts when the demo or the window's visibility
// changes; it does nothing while the window cannot be seen or motion is reduced (`still`, which
// draws the finished line), and keeps the state the last run left. Main thread, but the waits.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "ExtensionStore/ExtensionShelf.h"
#include "Library/BackgroundWork.h"

namespace moxel {

class Clock;

class DemoLine final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY demoChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY demoChanged)
    Q_PROPERTY(QString name READ name NOTIFY demoChanged)
    Q_PROPERTY(QString guess READ guessText NOTIFY demoChanged)
    Q_PROPERTY(QString label READ labelText NOTIFY demoChanged)
    // What the row draws now: the typed argument, the caret, the answer and the Tab key.
    Q_PROPERTY(QString typed READ typed NOTIFY stateChanged)
    Q_PROPERTY(bool caret READ caret NOTIFY stateChanged)
    Q_PROPERTY(bool answer READ answer NOTIFY stateChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY stateChanged)
    // The window that hosts the row can be seen; motion is reduced.
    Q_PROPERTY(bool seen READ seen WRITE setSeen NOTIFY stateChanged)
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY stateChanged)

public:
    using Demo = ExtensionShelf::Demo;

    explicit DemoLine(std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~DemoLine() override;

    // The answer: the result, else the menu-bar text with " in the menu bar", else nothing.
    static std::string guess(const Demo& demo);
    // The command's leading run of slashes and the rest.
    static std::pair<std::string, std::string> trigger(const std::string& command);
    // What a screen reader says of the whole example.
    static std::string label(const Demo& demo);

    // Shows `demo` (none: the row is empty) as the example named `identity` (the spotlight's
    // extension and example). Another demo starts the run afresh; another identity is another
    // line, which also starts from the empty state, even while its window cannot be seen.
    void show(const std::optional<Demo>& demo, const std::string& identity = {});
    const std::optional<Demo>& demo() const { return demo_; }

    bool present() const { return demo_.has_value(); }
    QString prefix() const;
    QString name() const;
    QString guessText() const;
    QString labelText() const;
    QString typed() const;
    bool caret() const { return !still_ && !guessing_; }
    bool answer() const { return (still_ || guessing_) && !guessText().isEmpty(); }
    bool pressed() const { return still_ || tabbing_; }
    bool seen() const { return seen_; }
    void setSeen(bool seen);
    bool still() const { return still_; }
    void setStill(bool still);
    int typing() const { return typing_; }
    bool guessing() const { return guessing_; }
    bool tabbing() const { return tabbing_; }
    // Steps of the cycles handed back so far; each comes before a pause.
    long long steps() const { return steps_; }
    // Runs whose worker has not ended yet (an ended run's worker ends at its next check).
    size_t workers() const { return work_.running(); }

signals:
    void demoChanged();
    void stateChanged();

private:
    void restart();
    void set(int typing, bool guessing, bool tabbing);

    std::shared_ptr<Clock> clock_;
    std::optional<Demo> demo_;
    std::string identity_;
    bool seen_ = false;
    bool still_ = false;
    int typing_ = 0;
    bool guessing_ = false;
    bool tabbing_ = false;
    long long run_ = 0;
    long long steps_ = 0;
    std::stop_source running_;
    BackgroundWork work_;
};

}  // namespace moxel
