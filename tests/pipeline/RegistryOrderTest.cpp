// The three registries of features (the road's offer sources and focus steps, the key tap's
// handlers) keep their entries in the order of the places the entries declare, whatever the
// order they were added in, and ask them in that order; a place already taken is refused and
// the registry keeps what it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Keyboard/KeyHandlers.h"
#include "Pipeline/FocusSteps.h"
#include "Pipeline/OfferSources.h"

namespace moxel {
namespace {

// Each entry writes its place's number here when asked.
using Log = std::vector<int>;

class LoggingHandler final : public KeyHandler {
public:
    LoggingHandler(int id, Log& log) : id_(id), log_(log) {}
    KeyVerdict keyDown(const KeyDown&) override {
        log_.push_back(id_);
        return KeyVerdict::next;
    }

private:
    int id_;
    Log& log_;
};

class LoggingListener final : public FocusListener {
public:
    LoggingListener(int id, Log& log) : id_(id), log_(log) {}
    void focusStep(FocusStep) override { log_.push_back(id_); }

private:
    int id_;
    Log& log_;
};

// Every source has an expansion: the one asked first gives it.
class LoggingSource final : public OfferSource {
public:
    LoggingSource(int id, Log& log) : id_(id), log_(log) {}
    bool claims(const std::string&) override {
        log_.push_back(id_);
        return false;
    }
    std::optional<Expansion> expansion(const std::string&, bool) override {
        Expansion found;
        found.triggerUTF16 = id_;
        return found;
    }

private:
    int id_;
    Log& log_;
};

// The order of the `add` calls, by place number; every registry must end up in place order.
struct AddOrder {
    const char* name;
    std::vector<int> added;
};

const AddOrder keyOrders[] = {
    {"in place order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {"two neighbours swapped", {0, 1, 3, 2, 4, 5, 6, 7, 8, 9}},
    {"shuffled", {4, 9, 0, 7, 2, 5, 8, 1, 6, 3}},
    {"some places left empty", {8, 2, 5, 0}},
};

Log sorted(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(RegistryOrder, KeyHandlersAreAskedInTheOrderOfTheirPlaces) {
    for (const auto& row : keyOrders) {
        SCOPED_TRACE(row.name);
        Log log;
        KeyHandlers handlers;
        for (int id : row.added) handlers.add(KeyPlace(id), std::make_shared<LoggingHandler>(id, log));
        EXPECT_EQ(handlers.keyDown(KeyDown{}), KeyVerdict::next);
        EXPECT_EQ(log, sorted(row.added));
        std::vector<int> places;
        for (KeyPlace place : handlers.places()) places.push_back(int(place));
        EXPECT_EQ(places, sorted(row.added));
    }
}

TEST(RegistryOrder, FocusListenersAreToldInTheOrderOfTheirPlaces) {
    const AddOrder orders[] = {
        {"in place order", {0, 1, 2, 3}},
        {"backwards", {3, 2, 1, 0}},
        {"the first added last", {1, 2, 3, 0}},
        {"some places left empty", {3, 1}},
    };
    for (const auto& row : orders) {
        SCOPED_TRACE(row.name);
        Log log;
        FocusSteps steps;
        for (int id : row.added) steps.add(FocusPlace(id), std::make_shared<LoggingListener>(id, log));
        steps.tell(FocusStep::hideMarks);
        EXPECT_EQ(log, sorted(row.added));
    }
}

TEST(RegistryOrder, OfferSourcesAreAskedInTheOrderOfTheirPlacesAndTheFirstAnswers) {
    const AddOrder orders[] = {
        {"in place order", {0, 1}},
        {"backwards", {1, 0}},
        {"one alone", {1}},
    };
    for (const auto& row : orders) {
        SCOPED_TRACE(row.name);
        Log log;
        OfferSources offers;
        for (int id : row.added) offers.add(OfferPlace(id), std::make_shared<LoggingSource>(id, log));
        EXPECT_FALSE(offers.claims("/x"));
        EXPECT_EQ(log, sorted(row.added));
        auto found = offers.expansion("/x", false);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->triggerUTF16, sorted(row.added).front());
    }
}

// A second entry at a taken place is a wiring mistake: it is refused, and what was registered
// stays as it was, in its order.
TEST(RegistryOrder, APlaceAlreadyTakenIsRefusedAndNothingChanges) {
    Log log;
    KeyHandlers handlers;
    handlers.add(KeyPlace::caretMenus, std::make_shared<LoggingHandler>(8, log));
    handlers.add(KeyPlace::fillCard, std::make_shared<LoggingHandler>(0, log));
    EXPECT_THROW(handlers.add(KeyPlace::caretMenus, std::make_shared<LoggingHandler>(80, log)), std::invalid_argument);
    EXPECT_THROW(handlers.add(KeyPlace::fillCard, std::make_shared<LoggingHandler>(50, log)), std::invalid_argument);
    handlers.keyDown(KeyDown{});
    EXPECT_EQ(log, (Log{0, 8}));

    log.clear();
    FocusSteps steps;
    steps.add(FocusPlace::canvas, std::make_shared<LoggingListener>(3, log));
    EXPECT_THROW(steps.add(FocusPlace::canvas, std::make_shared<LoggingListener>(30, log)), std::invalid_argument);
    steps.tell(FocusStep::hideMarks);
    EXPECT_EQ(log, (Log{3}));

    log.clear();
    OfferSources offers;
    offers.add(OfferPlace::extensions, std::make_shared<LoggingSource>(1, log));
    EXPECT_THROW(offers.add(OfferPlace::extensions, std::make_shared<LoggingSource>(10, log)), std::invalid_argument);
    offers.claims("/x");
    EXPECT_EQ(log, (Log{1}));

    // An empty entry takes no place.
    handlers.add(KeyPlace::undo, nullptr);
    EXPECT_EQ(handlers.handlers().size(), 2u);
}

}  // namespace
}  // namespace moxel
