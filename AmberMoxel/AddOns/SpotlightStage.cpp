/*
 * Holds a copy of the extension in the spotlight, its demos and the chosen example, and feeds the
 * matching demo to the demo line. follow is the one place that replaces the item and its demos;
 * card and chips build their rows from what it left, though card asks afresh about installs and
 * consent. The actions hand the held item, or a part of it, to the teaching and page services and
 * do nothing without one.
 */
#include "AddOns/SpotlightStage.h"

#include <algorithm>

#include "AddOns/DemoLine.h"
#include "AddOns/ExtensionTeaching.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Library/LibraryCatalog.h"

namespace moxel {

namespace {
QString text(const std::string& s) { return QString::fromStdString(s); }

// The demo line's identity: the extension, then the example as typed. Another one is a new line.
std::string identity(const std::optional<ExtensionShelf::Item>& item, const std::optional<ExtensionShelf::Demo>& demo) {
    if (!item || !demo) return {};
    return item->id + "\u00B7" + demo->typed();
}
}  // namespace

// The items callback is not called here, so the stage stays empty until the first follow, from the
// owner or from a changed spotlit id. The demo line is this object's child, and Qt deletes it
// along with the stage.
SpotlightStage::SpotlightStage(AppModel& app, Items items, QObject* parent)
    : QObject(parent), app_(app), items_(std::move(items)), line_(new DemoLine(app.continuousClock(), this)) {
    connect(&ExtensionPages::of(app_), &ExtensionPages::spotlitChanged, this, &SpotlightStage::follow);
}

SpotlightStage::~SpotlightStage() = default;

QObject* SpotlightStage::demoLineObject() const { return line_; }

// Returns a copy because follow passes the callback's temporary vector, which is gone after the
// call.
std::optional<ExtensionShelf::Item> SpotlightStage::lit(const std::vector<ExtensionShelf::Item>& items,
                                                        const std::optional<std::string>& spotlit) {
    if (items.empty()) return std::nullopt;
    if (spotlit)
        for (const auto& item : items)
            if (item.id == *spotlit) return item;
    return items.front();
}

std::optional<ExtensionShelf::Demo> SpotlightStage::demo(const std::vector<ExtensionShelf::Demo>& demos, int example) {
    // This test has to precede the clamp, whose upper bound would be -1 here, below its lower one.
    // With three demos, example 5 gives index 2.
    if (demos.empty()) return std::nullopt;
    return demos[size_t(std::clamp(example, 0, int(demos.size()) - 1))];
}

// A move to another extension (also from none) takes the example back to the first; the first
// extension shown keeps the example it starts with.
void SpotlightStage::follow() {
    auto now = lit(items_(), ExtensionPages::of(app_).spotlit());
    // Only the ids are compared, so an item whose other fields changed, such as one just learned,
    // keeps its chosen example.
    const std::optional<std::string> before = item_ ? std::optional(item_->id) : std::nullopt;
    const std::optional<std::string> after = now ? std::optional(now->id) : std::nullopt;
    if (appeared_ && before != after) example_ = 0;
    appeared_ = true;
    item_ = std::move(now);
    demos_ = item_ ? ExtensionShelf::demos(item_->id, app_.extensions().catalog().uses()) : std::vector<ExtensionShelf::Demo>{};
    const auto shown = demo(demos_, example_);
    line_->show(shown, identity(item_, shown));
    emit changed();
}

QVariantMap SpotlightStage::card() const {
    if (!item_) return {};
    const auto& item = *item_;
    const bool installing = ExtensionTeaching::of(app_).installing().count(item.id) > 0;
    const auto update = item.update();
    // Knowing outranks installing: a known extension that is being updated still reads "knows",
    // with installing true beside it.
    const QString learn = item.knows() ? QStringLiteral("knows") : installing ? QStringLiteral("learning") : QStringLiteral("canLearn");
    // Consent concerns only a community extension that is not local, and the question is dropped
    // once its install is under way.
    const bool allowFirst = item.byOthers && !item.local && !app_.extensions().store().othersAllowed() && !installing;
    const bool unlearn = item.knows() || (item.broken && !item.entry);
    return {{"id", text(item.id)},
            {"name", text(item.name)},
            {"symbol", text(item.symbol.empty() ? "puzzlepiece.extension" : item.symbol)},
            {"line", text(item.line())},
            {"summary", text(item.summary)},
            {"learn", learn},
            {"knows", item.knows()},
            {"allowFirst", allowFirst},
            {"unlearn", unlearn},
            {"fromLibrary", item.fromLibrary},
            {"network", item.network},
            {"update", bool(update)},
            {"version", update ? text(update->version) : QString()},
            {"installing", installing}};
}

QVariantList SpotlightStage::chips() const {
    QVariantList out;
    if (demos_.size() < 2) return out;
    // The chosen index may lie past the end after the demos shrink: with two demos and example 5,
    // the second chip is marked. No lower bound is needed, as choose refuses negative values.
    const int chosen = std::min(int(demos_.size()) - 1, example_);
    for (int i = 0; i < std::min(3, int(demos_.size())); ++i)
        out.push_back(QVariantMap{{"text", text(demos_[size_t(i)].typed())}, {"chosen", i == chosen}});
    return out;
}

void SpotlightStage::choose(int example) {
    // Choosing the same example again neither restarts the line nor signals. An index past the end
    // is accepted and bounded where it is read.
    if (example == example_ || example < 0) return;
    example_ = example;
    const auto shown = demo(demos_, example_);
    line_->show(shown, identity(item_, shown));
    emit changed();
}

void SpotlightStage::teach() {
    if (item_) ExtensionTeaching::of(app_).teach(*item_);
}

void SpotlightStage::update() {
    if (!item_) return;
    // The newer version comes from the item as follow last read it; without one nothing is
    // installed.
    if (const auto newer = item_->update()) ExtensionTeaching::of(app_).installFromLibrary(*newer, true);
}

void SpotlightStage::unlearn() {
    if (item_) ExtensionTeaching::of(app_).unlearn(*item_);
}

void SpotlightStage::seeHow() {
    if (item_) ExtensionPages::of(app_).setPageShown(item_->id);
}

}  // namespace moxel
