// The template library's search state: a query typed key by key is searched once for the final
// key (an answer that changes nothing shown tells no one), an answer overtaken by a newer refresh or a cancel publishes nothing, `shown` returns to a
// page only for a new query or topic, and results sort by name (numbers by value, then by id)
// when the key asks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "LibraryBrowser/LibraryState.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

using Entry = ExtensionRegistry::Entry;

Entry stateEntry(std::string id, std::string name, std::vector<std::string> tags = {}) {
    Entry e;
    e.id = std::move(id);
    e.name = std::move(name);
    e.author = "Fernhill";
    if (!tags.empty()) e.tags = std::move(tags);
    return e;
}

std::vector<std::string> stateIds(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

// Lets the worker answer and the main thread publish.
bool stateSettles(const LibraryState& state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state.busy()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QCoreApplication::processEvents();
    return true;
}

struct StateRig {
    LibraryState state;
    int publications = 0;
    StateRig() {
        kittest::kitApp();
        QObject::connect(&state, &LibraryState::published, [this] { ++publications; });
    }
    LibraryKey key(std::string query = "", std::optional<std::string> tag = std::nullopt) const {
        LibraryKey k;
        k.shelf = {stateEntry("lib.sales", "Sales", {"work"}), stateEntry("lib.hr", "People", {"work", "hr"}),
                   stateEntry("lib.home", "Home", {}), stateEntry("lib.mine", "Mine", {"work"})};
        k.installed = {"lib.mine"};
        k.query = std::move(query);
        k.tag = std::move(tag);
        return k;
    }
};

TEST(LibraryState, ATypedQueryIsSearchedOnceForItsLastKey) {
    StateRig rig;
    EXPECT_FALSE(rig.state.loaded());
    rig.state.refresh(rig.key());
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(rig.publications, 1);
    EXPECT_TRUE(rig.state.loaded());
    EXPECT_EQ(stateIds(rig.state.results()), (std::vector<std::string>{"lib.sales", "lib.hr", "lib.home"}));
    using Tags = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(rig.state.tags(), (Tags{{"work", 2}, {"hr", 1}}));  // the installed pack counts for nothing

    rig.state.setShown(48);
    for (const char* typed : {"o", "op", "peo"}) rig.state.refresh(rig.key(typed));  // "o" would list all three
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(rig.publications, 2);
    EXPECT_EQ(stateIds(rig.state.results()), std::vector<std::string>{"lib.hr"});
    EXPECT_EQ(rig.state.shown(), LibraryState::page);  // a new query

    // The same query over a changed shelf keeps the page the user raised; a new topic does not.
    rig.state.setShown(48);
    auto wider = rig.key("peo");
    wider.shelf.push_back(stateEntry("lib.people2", "People at work", {"hr"}));
    rig.state.refresh(wider);
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(stateIds(rig.state.results()), (std::vector<std::string>{"lib.hr", "lib.people2"}));
    EXPECT_EQ(rig.state.shown(), 48);
    wider.tag = "work";
    rig.state.refresh(wider);
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(stateIds(rig.state.results()), std::vector<std::string>{"lib.hr"});
    EXPECT_EQ(rig.state.shown(), LibraryState::page);
}

TEST(LibraryState, AnOvertakenOrCancelledSearchPublishesNothing) {
    StateRig rig;
    // Both searches run at once (empty queries wait for nothing): only the later one's answer lands.
    auto first = rig.key();
    first.shelf.resize(1);
    rig.state.refresh(first);
    rig.state.refresh(rig.key("", "hr"));
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(rig.publications, 1);
    EXPECT_EQ(stateIds(rig.state.results()), std::vector<std::string>{"lib.hr"});

    // A cancel drops a search already on its way, and a waiting one; what was published stays.
    rig.state.refresh(rig.key());
    rig.state.cancel();
    rig.state.refresh(rig.key("home"));
    rig.state.cancel();
    ASSERT_TRUE(stateSettles(rig.state));
    EXPECT_EQ(rig.publications, 1);
    EXPECT_EQ(stateIds(rig.state.results()), std::vector<std::string>{"lib.hr"});
}

TEST(LibraryState, ResultsSortByNameWhenAsked) {
    LibraryKey key;
    key.shelf = {stateEntry("z", "item 10"), stateEntry("b", "Item 9"), stateEntry("a", "item 9"), stateEntry("c", "Alpha")};
    EXPECT_EQ(stateIds(LibraryState::compute(key).items), (std::vector<std::string>{"z", "b", "a", "c"}));
    key.byName = true;
    EXPECT_EQ(stateIds(LibraryState::compute(key).items), (std::vector<std::string>{"c", "a", "b", "z"}));
}

}  // namespace
}  // namespace moxel
