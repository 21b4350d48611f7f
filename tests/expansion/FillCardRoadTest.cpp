// A template with blanks typed for its trigger in another application's field, through the real
// app model: the fill card opens instead of the text, takes the keys typed while it is open,
// and types the filled text in place of the trigger; Escape types nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Keys/KeyCodes.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Templates/TemplatePack.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "support/ModelServerStandIn.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

struct CardRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::unique_ptr<RoadRig> rig;

    // The element focus events last named; the program saw no application in front at start,
    // as when it starts after the field took the focus.
    std::shared_ptr<ElementRef> focused = std::make_shared<ElementRef>();

    CardRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.",
                                                               "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4e")},
                                           std::nullopt)
                            .encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustSeams = [focused = focused](AppModelSeams& seams) {
                seams.lastFocus = [focused] { return *focused; };
                if (auto source = std::dynamic_pointer_cast<moxel::testing::FakeFocusSource>(seams.focusSource))
                    source->front.reset();
            }});
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // A key pressed while the card is open, through the key tap's handlers.
    KeyVerdict press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        return rig->model->keyboard().handlers().keyDown(key);
    }
};

TEST(FillCardRoad, TheCardFillsTheBlanksAndTypesTheText) {
    CardRoad road;
    road.rig->typeAndAccept("Re: ;thx");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    EXPECT_EQ(road.rig->shown(), "Re: ;thx");  // nothing typed while the card asks
    EXPECT_EQ(road.rig->model->keyClaims().withoutControlOrCommand, true);
    for (char c : std::string("Ann")) EXPECT_EQ(road.press(0, std::string(1, c)), KeyVerdict::swallow);
    road.press(48, "\t");  // the next blank
    road.press(19, "2");   // its second choice
    road.press(36, "\r");  // insert
    EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: thanks Ann, see you soon."; })) << road.rig->shown();
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    EXPECT_EQ(road.press(0, "x"), KeyVerdict::next);  // keys are the application's again
}

TEST(FillCardRoad, EscapeTypesNothing) {
    CardRoad road;
    road.rig->typeAndAccept("Re: ;thx");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    road.press(53, "");
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(road.rig->shown(), "Re: ;thx");
}

// A dropped suggestion takes the card with it: a click in the application (the caret may have
// moved), the window moved, suggestions paused. The card types nothing.
TEST(FillCardRoad, ADroppedSuggestionClosesTheCard) {
    const std::vector<std::pair<const char*, std::function<void(CardRoad&)>>> drops = {
        {"a click in the application", [](CardRoad& road) { road.rig->key(KeyboardTap::Input::move()); }},
        {"the window moved",
         [](CardRoad& road) {
             // The program hears of the card's application first (it keeps the card), then of its window.
             for (auto kind : {FocusObserver::Event::Kind::focused, FocusObserver::Event::Kind::windowMoved})
                 road.rig->fakes.focus->deliver(FocusObserver::Event{kind, road.rig->app.pid});
             road.rig->fakes.queue->drain();
         }},
        {"suggestions paused", [](CardRoad& road) { road.rig->model->setPaused(true); }},
    };
    for (const auto& [name, drop] : drops) {
        SCOPED_TRACE(name);
        CardRoad road;
        road.rig->typeAndAccept("Re: ;thx");
        ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
        drop(road);
        EXPECT_FALSE(road.rig->model->blankFill().isOpen());
        EXPECT_EQ(road.press(0, "x"), KeyVerdict::next);
        road.rig->run([] { return false; }, 0.5);
        EXPECT_EQ(road.rig->shown(), "Re: ;thx");
    }
}

TEST(FillCardRoad, MovingToAnotherFieldClosesTheCard) {
    CardRoad road;
    road.rig->typeAndAccept("Re: ;thx");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    road.rig->fakes.front = road.rig->app.pid + 1;  // another application's field
    road.rig->model->pipeline().ports().focus->tell(FocusStep::endTemplateWalk);
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    EXPECT_EQ(road.press(0, "x"), KeyVerdict::next);
    EXPECT_FALSE(road.rig->model->keyClaims().withoutControlOrCommand);
}

// Focus events come over the accessibility bus, after the keys: the first notice of the field the
// card was opened for may come once the card is open. It leaves the card open; a notice of
// another application's field closes it.
TEST(FillCardRoad, ALateFocusNoticeOfTheCardsOwnFieldLeavesItOpen) {
    CardRoad road;
    road.rig->typeAndAccept("Re: ;thx");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    auto notice = [&](pid_t pid, ElementRef element) {
        *road.focused = std::move(element);
        road.rig->fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, pid});
        road.rig->fakes.queue->drain();
    };
    // The notice names the field by another of its objects than the read found.
    notice(road.rig->app.pid, road.rig->access->element("field-frame"));
    EXPECT_TRUE(road.rig->model->blankFill().isOpen());
    EXPECT_EQ(road.press(0, "A"), KeyVerdict::swallow);
    EXPECT_TRUE(road.rig->model->keyClaims().withoutControlOrCommand);

    road.rig->fakes.front = road.rig->app.pid + 1;
    notice(road.rig->app.pid + 1, road.rig->access->element("elsewhere"));
    EXPECT_FALSE(road.rig->model->blankFill().isOpen());
    EXPECT_EQ(road.press(0, "x"), KeyVerdict::next);
    road.rig->run([] { return false; }, 0.5);
    EXPECT_EQ(road.rig->shown(), "Re: ;thx");
}

// The built-in runtime sends the card's instructions over HTTP to the model server it runs: here
// the model server stand-in on loopback (a runtime without a server address never answers them).
class ServedBy final : public moxel::testing::ServingRuntime {
public:
    explicit ServedBy(const test::ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), base_(server.base()), key_(server.key()) {}
    std::optional<std::string> base() const override { return base_; }
    std::string key() const override { return key_; }
    // The blanks may be filled by a model of their own, loaded beside the writing model.
    bool runs(const BuiltInModel&) const override { return true; }

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return ""; }

private:
    std::string base_, key_;
};

// The model's guess for a blank is used only when the writer's texts bear it out: a name the text
// before the trigger holds is filled in, a name it does not hold is refused.
TEST(FillCardRoad, TheModelsGuessIsCheckedAgainstTheTexts) {
    struct Case {
        const char* reply;
        std::optional<std::string> guess;
    } cases[] = {
        {"1: Ann", "Ann"},
        {"1: Zorro", std::nullopt},
    };
    for (const auto& c : cases) {
        test::TemporaryFolder storage;
        test::PinnedMoment pinned;
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("greet", "Dear ${1:name}, thanks.",
                                                               "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4f")},
                                           std::nullopt)
                            .encoded());
        test::ModelServerStandIn server;
        server.on(test::ModelServerStandIn::chat, test::ModelServerStandIn::chatReply({c.reply}));
        auto runtime = std::make_shared<ServedBy>(server);
        RoadRig rig(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        auto waitFor = [&](const std::function<bool()>& done) {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < until) {
                rig.fakes.queue->drain();
                if (done()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        ASSERT_TRUE(waitFor([&] { return rig.model->templates().loaded(); }));
        rig.typeAndAccept("Ann wrote back. ;greet");
        ASSERT_TRUE(waitFor([&] { return rig.model->blankFill().isOpen(); })) << c.reply;
        ASSERT_TRUE(waitFor([&] { return !server.bodies(test::ModelServerStandIn::chat).empty(); }))
            << c.reply << ": the card asked no model";
        const std::string asked = server.bodies(test::ModelServerStandIn::chat).front().dump();
        EXPECT_NE(asked.find("Ann wrote back."), std::string::npos) << asked;
        auto field = [&] { return rig.model->blankFill().active()->session.fields().front(); };
        ASSERT_TRUE(waitFor([&] {
            return rig.model->blankFill().active()->session.status().kind != FillSession::Status::Kind::reading;
        })) << c.reply;
        EXPECT_EQ(field().guess, c.guess) << c.reply;
    }
}

}  // namespace
}  // namespace moxel
