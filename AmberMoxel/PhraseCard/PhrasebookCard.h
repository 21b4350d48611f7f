#pragma once
// The card under the caret for a phrasebook switched by a typed command: a caret panel that
// never takes the focus and lets every click through, placed below the caret (where it stands
// once the command's text is gone, when the caller can tell) and inside the visible area of the
// caret's screen, hidden 4.5 s after it came up for a phrasebook switched on (2.5 s for one
// switched off), fading in and out. Every show raises the generation, so a timer or a fade of an
// earlier show hides nothing. Its title is announced as it comes up. Main thread.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Geometry/Geometry.h"
#include "PhraseCard/PhrasebookCardContent.h"
#include "Platform/Clock.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class Announcer;
class Screens;
class SuggestionPanel;

class PhrasebookCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList terms READ terms NOTIFY changed)
    Q_PROPERTY(QString more READ more NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
public:
    struct Dependencies {
        std::shared_ptr<DelayedWork> later;
        std::shared_ptr<Clock> clock;  // for `shownAt`
        std::shared_ptr<Screens> screens;
        Announcer* announcer = nullptr;
    };
    using Content = PhrasebookCardContent::Content;

    explicit PhrasebookCard(Dependencies dependencies, QObject* parent = nullptr);
    ~PhrasebookCard() override;

    // Tells where the caret stands once the field shows what was written in it (`done` once, on
    // the main thread, with nothing when that is not known), within `settleLimit` seconds.
    using Settle = std::function<void(std::function<void(std::optional<Rect>)> done)>;
    static constexpr double settleLimit = 2.0;

    // False, changing nothing, for a caret that cannot be placed against. With `settle` the card
    // comes up once it answers, at the caret it tells of (the given one when it tells of none
    // that can be placed against); a hide or another show meanwhile drops it.
    bool show(const Content& content, const Rect& caret, Settle settle = {});
    // What the card shows for a phrasebook switched on or off, its words measured in the kit's
    // 12-point font.
    static Content content(const ExtensionPackage& book, bool on);
    // Fades the card out (at once under Reduce Motion); a show meanwhile keeps it on screen.
    void hide();
    bool isShowing() const;
    // When the card last came up (seconds on the clock), or was last shown while it has not come
    // up yet; -1 before the first show.
    double shownAt() const { return shownAt_; }
    int generation() const { return generation_; }
    SuggestionPanel* window() const { return panel_.get(); }

    // What the view draws: the content last shown, still while the card fades out.
    QString title() const;
    QString summary() const;
    QStringList terms() const;
    QString more() const;
    bool on() const { return drawn_ ? drawn_->on : true; }

signals:
    void changed();

private:
    // Puts the card shown by the show of `generation` on screen below `caret`.
    void present(const Content& content, const Rect& caret, int generation);
    // Sizes the window to the view's laid-out height and places it below `placedAt_`.
    void place();

    Dependencies d_;
    std::unique_ptr<SuggestionPanel> panel_;
    std::optional<Content> content_;
    std::optional<Content> drawn_;  // what the view draws: the last content shown, kept while it fades out
    std::shared_ptr<DelayedWork::Item> timeout_;
    std::optional<Rect> placedAt_;  // the caret the card was last placed against
    bool placing_ = false;          // while `place` lays the view out itself
    double shownAt_ = -1;
    int generation_ = 0;
};

}  // namespace moxel
