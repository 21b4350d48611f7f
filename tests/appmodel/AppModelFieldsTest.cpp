// The road's ports that follow the field: applications turned off and recorded, the typing
// rhythm's hold, the key cap beside a suggestion, the text around a field and the warm-up of the
// built-in model.
#include <gtest/gtest.h>

#include <future>

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "Completion/CompletionRequest.h"
#include "Design/TabHintKeySizing.h"
#include "Ghost/GhostPalette.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/SettingValues.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"
#include "AppRecords/AppRecords.h"
#include "Keyboard/TypingRhythm.h"

using namespace moxel;

namespace {

// A built-in runtime that notes each request whose prompt is sent ahead.
class WarmingRuntime final : public LocalInferenceRuntime {
public:
    std::optional<BuiltInModel> loaded() const override { return std::nullopt; }
    std::optional<std::string> base() const override { return std::nullopt; }
    std::string key() const override { return ""; }
    bool runs(const BuiltInModel&) const override { return false; }
    void start(const BuiltInModel&, std::stop_token) override {}
    void replace(const BuiltInModel&, std::stop_token) override {}
    void stop() override {}
    std::string completion(const CompletionRequest&, std::stop_token) override { return ""; }
    std::string transform(std::string_view, std::string_view, const std::vector<BuiltInRequest::Shot>&, int, double,
                          std::stop_token) override {
        return "";
    }
    void warm(const CompletionRequest& request, std::stop_token) override { warmed.set_value(request); }
    std::promise<CompletionRequest> warmed;
};

struct Rig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<MemoryPreferences> store;
    std::optional<pid_t>& front = fakes.front;  // the process in front; 7 is this application
    SuggestionPipeline::Ports ports;  // as the model made them
    std::shared_ptr<moxel::testing::ForwardingHost> host;
    std::shared_ptr<moxel::testing::ForwardingField> field;
    std::unique_ptr<AppModel> model;

    struct Options {
        PreferenceTable stored;
        bool fakeReads = false;  // the pipeline's field reads only counted
        std::shared_ptr<TextFieldAccess> access;  // the field reader's raw access
        std::shared_ptr<LocalInferenceRuntime> builtIn;
    };

    Rig() : Rig(Options{}) {}
    explicit Rig(Options o) : store(std::make_shared<MemoryPreferences>(std::move(o.stored))) {
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        auto desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        options.desktop = desktop;
        bool fakeReads = o.fakeReads;
        fakes.fill(options, [this, fakeReads](SuggestionPipeline::Ports& p) {
            ports = p;
            host = std::make_shared<moxel::testing::ForwardingHost>(p);
            host->forwardWakes = false;
            moxel::testing::ForwardingHost::standIn(host, p);
            field = std::make_shared<moxel::testing::ForwardingField>(p.field);
            field->countReads = fakeReads;
            p.field = field;
        });
        if (o.access) {
            AccessibilityReader::Dependencies d;
            d.access = o.access;
            d.platform = fakes.platform;
            d.mainQueue = fakes.queue;
            d.clock = fakes.uptime;
            options.seams.reader = std::make_shared<AccessibilityReader>(std::move(d));
        }
        if (o.builtIn) options.seams.inference = fakes.center(o.builtIn);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }

    int invalidations() const { return host->invalidations; }
    // Reads the focused field through the road's field port and waits for the answer.
    FieldRead readThroughPipeline() {
        std::optional<FieldRead> answer;
        ports.field->read([&](FieldRead read) { answer = std::move(read); });
        while (!answer) fakes.queue->runNext();
        return *answer;
    }
    void type(const std::string& text) {
        model->keyboard().owner()->input(KeyboardTap::Input::typing(text), model->readClock());
    }
    void advance(double seconds) {
        fakes.uptime->advance(duration(seconds));
        fakes.continuous->advance(duration(seconds));
    }
};

std::string blockedReason(const FieldRead& read) {
    auto* reason = read.blockedReason();
    return reason ? *reason : "<not blocked>";
}

}  // namespace

// ---- Applications turned off and applications met

TEST(AppModelFields, ApplicationsTurnedOffAreLeftAlone) {
    Rig rig;
    const std::string writer = "org.example.Writer";
    EXPECT_FALSE(rig.ports.records->excluded(writer));
    EXPECT_NE(blockedReason(rig.readThroughPipeline()), "Disabled in Writer");

    int before = rig.invalidations();
    rig.model->apps().setExcluded(writer, true);
    // Turning an application off drops what is shown at once, and every read refuses it.
    EXPECT_GT(rig.invalidations(), before);
    EXPECT_TRUE(rig.ports.records->excluded(writer));
    EXPECT_FALSE(rig.ports.records->excluded("org.example.Other"));
    EXPECT_EQ(blockedReason(rig.readThroughPipeline()), "Disabled in Writer");
    EXPECT_EQ(rig.store->stringArray(AppRecords::excludedKey), std::vector<std::string>{writer});

    rig.model->apps().setExcluded(writer, false);
    EXPECT_FALSE(rig.ports.records->excluded(writer));
    EXPECT_NE(blockedReason(rig.readThroughPipeline()), "Disabled in Writer");
}

TEST(AppModelFields, ApplicationsTurnedOffInAnEarlierRunStayOff) {
    Rig::Options options;
    options.stored = {{AppRecords::excludedKey,
                       PreferenceValue(std::vector<std::string>{"org.example.Writer", "org.example.Mail"})}};
    Rig rig(std::move(options));
    EXPECT_TRUE(rig.ports.records->excluded("org.example.Mail"));
    EXPECT_EQ(blockedReason(rig.readThroughPipeline()), "Disabled in Writer");
}

TEST(AppModelFields, ForgettingAnApplicationDropsItsRecordsAndTheSuggestion) {
    Rig rig;
    rig.model->apps().setExcluded("org.example.Writer", true);
    rig.ports.records->worked("org.example.Writer", false);
    int before = rig.invalidations();
    rig.model->apps().forget("org.example.Writer");
    EXPECT_GT(rig.invalidations(), before);
    EXPECT_FALSE(rig.ports.records->excluded("org.example.Writer"));
    EXPECT_TRUE(rig.model->apps().working().empty());
    EXPECT_NE(blockedReason(rig.readThroughPipeline()), "Disabled in Writer");
}

TEST(AppModelFields, ShownSuggestionMarksTheApplicationWorking) {
    Rig rig;
    rig.ports.records->worked("org.example.Writer", false);
    rig.ports.records->worked("org.example.Canvas", true);
    rig.ports.records->worked("", false);  // a field without an application records nothing
    EXPECT_EQ(rig.model->apps().working(), (AppRecords::Ids{"org.example.Canvas", "org.example.Writer"}));
    EXPECT_EQ(rig.model->apps().screenRead(), AppRecords::Ids{"org.example.Canvas"});
    EXPECT_EQ(rig.store->stringArray(AppRecords::workingKey),
              (std::vector<std::string>{"org.example.Canvas", "org.example.Writer"}));
}

TEST(AppModelFields, FrontApplicationIsRecordedUnlessItIsThisOne) {
    struct Case {
        const char* name;
        std::optional<RunningApplication> front;
        std::map<std::string, std::string> discovered;
    };
    const Case cases[] = {
        {"another application", RunningApplication{42, "org.example.Writer", "Writer"},
         {{"org.example.Writer", "Writer"}}},
        {"one without a name", RunningApplication{43, "org.example.Plain", ""}, {{"org.example.Plain", "org.example.Plain"}}},
        {"this application", RunningApplication{7, "app.ambermoxel", "Amber Moxel"}, {}},
        {"one without an identifier", RunningApplication{44, "", "Nameless"}, {}},
        {"none", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.fakes.platform->front = c.front;
        rig.model->discoverActiveApp();
        EXPECT_EQ(rig.model->apps().discovered(), c.discovered) << c.name;
    }
}

// ---- The typing rhythm's hold

TEST(AppModelFields, FastRunHoldsTheSuggestionForTheRhythmsHold) {
    Rig::Options options;
    options.fakeReads = true;
    Rig rig(std::move(options));
    rig.model->start();
    // Four keys 0.1 s apart: three gaps of 0.1 s, so the hold is 0.1 s after the last key.
    double last = 0;
    for (int i = 0; i < 4; ++i) {
        if (i) rig.advance(0.1);
        last = rig.model->readClock();
        rig.type("a");
    }
    EXPECT_EQ(rig.model->rhythm().run, 4);
    ASSERT_TRUE(rig.model->pipeline().displayNotBefore().has_value());
    EXPECT_NEAR(*rig.model->pipeline().displayNotBefore(), last + 0.1, 1e-9);

    // After a pause the next key starts a run of its own: drawn at once.
    rig.advance(0.5);
    rig.type("b");
    EXPECT_EQ(rig.model->rhythm().run, 1);
    EXPECT_FALSE(rig.model->pipeline().displayNotBefore().has_value());
    rig.model->stop();
}

TEST(AppModelFields, HoldAppliesOnlyToTheLastTypedKeyOfARun) {
    Rig rig;
    rig.model->start();
    for (int i = 0; i < 4; ++i) {
        if (i) rig.advance(0.1);
        rig.type("a");
    }
    double last = rig.model->readClock();
    struct Case {
        const char* name;
        double started;
        const char* cause;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"the last typed key", last, "typed", last + 0.1},
        {"an earlier key time", last - 0.1, "typed", std::nullopt},
        {"asked for by hand", last, "manual", std::nullopt},
        {"after a typo fix", last, "after-fix", std::nullopt},
    };
    for (const auto& c : cases) {
        auto hold = rig.model->displayNotBefore(c.started, c.cause);
        ASSERT_EQ(hold.has_value(), c.expected.has_value()) << c.name;
        if (hold) {
            EXPECT_NEAR(*hold, *c.expected, 1e-9) << c.name;
        }
    }
    // Keys typed in this application's own windows are not the user's rhythm elsewhere.
    rig.front = 7;
    rig.advance(0.1);
    rig.type("a");
    EXPECT_EQ(rig.model->rhythm().run, 4);
    rig.model->stop();
}

TEST(AppModelFields, HoldCanBeSwitchedOffInTheStore) {
    Rig::Options options;
    options.stored = {{"typingDisplayHold", PreferenceValue(false)}};
    Rig rig(std::move(options));
    rig.model->start();
    for (int i = 0; i < 3; ++i) {
        if (i) rig.advance(0.05);
        rig.type("a");
    }
    EXPECT_EQ(rig.model->rhythm().run, 3);
    EXPECT_FALSE(rig.model->displayNotBefore(rig.model->readClock(), "typed").has_value());
    rig.model->stop();
}

// ---- The key cap beside a suggestion

TEST(TabHintKeySizing, NamesPrintedOnTheCap) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Tab", "tab"},         {"\u21E5", "tab"},         {"Escape", "esc"},     {"\u238B", "esc"},
        {"Return", "\u21A9"},   {"enter", "\u21A9"},       {"SPACE", "space"},    {"\u2423", "space"},
        {"F13", "F13"},         {"\u2303F", "Ctrl+F"},    {"sixsix", "sixsix"},  {"seven77", std::nullopt},
        {"", std::nullopt},     {"\u2325\u21E5", "Alt+Tab"}, {"\u2303\u2325\u21E7\u2318K", "Ctrl+Alt+Shift+Super+K"},
    };
    moxel::testing::qtApp();
    QFont font = GhostColors::pointsFont(QFont(), 13);
    for (const auto& [key, printed] : cases) {
        auto cap = sizeTabHintKey(key, font);
        ASSERT_EQ(cap.has_value(), printed.has_value()) << key;
        if (cap) {
            EXPECT_EQ(cap->label, *printed) << key;
        }
    }
}

TEST(TabHintKeySizing, FollowsTheTextFontWithinBounds) {
    moxel::testing::qtApp();
    for (double size : {6.0, 13.0, 20.0, 40.0, 90.0}) {
        QFont font;
        font.setPixelSize(int(size));
        auto cap = sizeTabHintKey("Tab", font);
        ASSERT_TRUE(cap) << size;
        EXPECT_GE(cap->height, 13) << size;
        EXPECT_LE(cap->height, 16) << size;
        EXPECT_EQ(cap->height, std::round(cap->height)) << size;
        EXPECT_EQ(cap->labelSize * 2, std::round(cap->labelSize * 2)) << size;
        EXPECT_EQ(cap->lift * 2, std::round(cap->lift * 2)) << size;
        EXPECT_EQ(cap->radius * 2, std::round(cap->radius * 2)) << size;
        EXPECT_EQ(cap->gap, std::max(std::round(size * 0.34), 4.0)) << size;
        EXPECT_GT(cap->width, std::round(cap->height * 0.62)) << size;
    }
}

TEST(AppModelFields, HintFitsOnlyInsideTheField) {
    moxel::testing::qtApp();
    TabHintKey key{"tab", 30, 14, 8.5, 5, -2, 4};
    FieldSnapshot field;
    field.frame = Rect{100, 100, 300, 30};
    field.caret = Rect{150, 105, 1, 20};
    SuggestionRenderPlan plan;
    plan.x = 151;
    plan.baseline = 120;  // the cap spans 108...122 and its footprint 107...123
    struct Case {
        const char* name;
        std::function<void(FieldSnapshot&, SuggestionRenderPlan&)> change;
        bool fits;
    };
    const Case cases[] = {
        {"inside", [](FieldSnapshot&, SuggestionRenderPlan&) {}, true},
        {"no frame", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.frame.reset(); }, false},
        {"a field without height", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.frame->height = 0; }, false},
        {"the caret outside the field", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.caret.y = 140; }, false},
        {"the caret a point over the edge", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.caret.y = 99.5; }, true},
        // The footprint's right edge must stay 6 points inside: 151 + 5 + 30 + 1 = 187.
        {"6 points from the right edge", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.frame->width = 93; }, true},
        {"5 points from the right edge", [](FieldSnapshot& f, SuggestionRenderPlan&) { f.frame->width = 92; }, false},
        {"too near the top", [](FieldSnapshot&, SuggestionRenderPlan& p) { p.baseline = 115; }, false},
        {"too near the bottom", [](FieldSnapshot&, SuggestionRenderPlan& p) { p.baseline = 126; }, false},
        {"left of the field", [](FieldSnapshot&, SuggestionRenderPlan& p) { p.x = 90; }, false},
    };
    for (const auto& c : cases) {
        FieldSnapshot f = field;
        SuggestionRenderPlan p = plan;
        c.change(f, p);
        EXPECT_EQ(AppModel::hintFits(key, f, p, 1), c.fits) << c.name;
    }
    // On a grid of two pixels a point the cap lands on half points.
    SuggestionRenderPlan p = plan;
    p.x = 151.3;
    EXPECT_TRUE(AppModel::hintFits(key, field, p, 2));
}

TEST(AppModelFields, HintKeyForTheWordAcceptKey) {
    Rig rig;
    FieldSnapshot field;
    field.frame = Rect{100, 100, 400, 40};
    field.caret = Rect{150, 108, 1, 20};
    SuggestionRenderPlan plan;
    plan.x = 151;
    plan.baseline = 124;
    plan.font.setPixelSize(16);
    plan.clipMaxX = 500;

    auto key = rig.ports.display->keyCap(field, plan);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->label, "tab");
    EXPECT_EQ(key, sizeTabHintKey("tab", plan.font));
    // Asking again for the same font answers the same cap.
    EXPECT_EQ(rig.model->hintKey(rig.model->wordAccept().label, plan.font), key);

    // A key with a name too long to print, no clip edge, no frame, or the switch off: no hint.
    rig.model->setWordAccept(AcceptKey(50, 0, "Backquote"));
    EXPECT_FALSE(rig.ports.display->keyCap(field, plan));
    rig.model->setWordAccept(defaultWordAccept());
    EXPECT_TRUE(rig.ports.display->keyCap(field, plan));
    SuggestionRenderPlan unclipped = plan;
    unclipped.clipMaxX.reset();
    EXPECT_FALSE(rig.ports.display->keyCap(field, unclipped));
    FieldSnapshot frameless = field;
    frameless.frame.reset();
    EXPECT_FALSE(rig.ports.display->keyCap(frameless, plan));
    rig.model->setTabHint(false);
    EXPECT_FALSE(rig.ports.display->keyCap(field, plan));
    rig.model->setTabHint(true);
    EXPECT_TRUE(rig.ports.display->keyCap(field, plan));
}

// ---- Text around the field

namespace {

// A window with a heading, the field, a hint below it and a password field.
struct Form {
    std::shared_ptr<moxel::testing::FakeAccess> access = std::make_shared<moxel::testing::FakeAccess>();
    ElementRef window = access->element("window");
    ElementRef field = access->element("field");
    Form() {
        access->set(window, AX::role, std::string("AXWindow"));
        access->set(window, AX::title, std::string("Reply to Dana"));
        access->set(window, AX::position, Point{0, 0});
        access->set(window, AX::size, Size{800, 600});
        add("heading", AX::staticTextRole, "Spring picnic on Saturday", {100, 20, 200, 20});
        access->link(window, field);
        access->set(field, AX::role, std::string(AX::textFieldRole));
        access->set(field, AX::value, std::string("I will bring"));
        access->set(field, AX::position, Point{100, 100});
        access->set(field, AX::size, Size{250, 24});
        add("hint", AX::staticTextRole, "Press Return to send", {100, 130, 150, 20});
        auto secret = add("password", AX::textFieldRole, "hunter2 secret", {100, 190, 200, 24});
        access->set(secret, AX::subrole, std::string(AX::secureTextFieldSubrole));
    }
    ElementRef add(const std::string& id, const std::string& role, const std::string& value, Rect frame) {
        auto e = access->element(id);
        access->link(window, e);
        access->set(e, AX::role, role);
        access->set(e, AX::value, value);
        access->set(e, AX::position, frame.origin());
        access->set(e, AX::size, frame.size());
        return e;
    }
    FieldSnapshot snapshot() const {
        FieldSnapshot s;
        s.element = field;
        s.pid = 42;
        s.bundleID = "org.example.Writer";
        s.appName = "Writer";
        s.context = TextContext("I will bring", "", "", "");
        s.frame = Rect{100, 100, 250, 24};
        s.caret = Rect{180, 102, 1, 20};
        return s;
    }
};

}  // namespace

TEST(AppModelFields, NearbyTextIsReadOffTheMainThreadAndAnsweredOnIt) {
    Form form;
    Rig::Options withForm;
    withForm.access = form.access;
    Rig formRig(std::move(withForm));
    auto& queue = *formRig.fakes.queue;

    std::optional<std::string> answer;
    formRig.ports.field->readNearby(form.snapshot(), [&](std::string text) { answer = std::move(text); });
    EXPECT_FALSE(answer) << "answered before the main thread ran";
    while (!answer) queue.runNext();
    EXPECT_NE(answer->find("Spring picnic on Saturday"), std::string::npos) << *answer;
    EXPECT_NE(answer->find("Press Return to send"), std::string::npos) << *answer;
    EXPECT_EQ(answer->find("hunter2"), std::string::npos) << "a password field's text was read";
    EXPECT_EQ(answer->find("I will bring"), std::string::npos) << "the field's own text came back";

    // A read stopped before it ran still answers once, with nothing.
    std::optional<std::string> stopped;
    int answers = 0;
    auto cancel = formRig.ports.field->readNearby(form.snapshot(), [&](std::string text) {
        stopped = std::move(text);
        ++answers;
    });
    cancel();
    while (!stopped) queue.runNext();
    queue.drain();
    EXPECT_EQ(*stopped, "");
    EXPECT_EQ(answers, 1);
}

TEST(AppModelFields, PipelineKeepsTheNearbyTextOnlyWhileTheSwitchIsOn) {
    Form form;
    Rig::Options withForm;
    withForm.access = form.access;
    Rig rig(std::move(withForm));
    auto& pipeline = rig.model->pipeline();
    auto field = form.snapshot();

    // Off by default: nothing is read.
    EXPECT_EQ(pipeline.nearbyText(field), "");
    EXPECT_FALSE(pipeline.refreshingNearby());

    rig.model->setUseNearbyText(true);
    EXPECT_EQ(pipeline.nearbyText(field), "");  // the first ask starts a read and answers at once
    ASSERT_TRUE(pipeline.refreshingNearby());
    while (pipeline.refreshingNearby()) rig.fakes.queue->runNext();
    ASSERT_TRUE(pipeline.nearby());
    EXPECT_NE(pipeline.nearbyText(field).find("Spring picnic on Saturday"), std::string::npos);

    rig.model->setUseNearbyText(false);
    EXPECT_EQ(pipeline.nearbyText(field), "");
}

TEST(AppModelFields, NearbyTextWithoutAccessIsEmpty) {
    Rig rig;  // the fakes' reader has no raw access
    std::optional<std::string> answer;
    rig.ports.field->readNearby(Form().snapshot(), [&](std::string text) { answer = std::move(text); });
    while (!answer) rig.fakes.queue->runNext();
    EXPECT_EQ(*answer, "");
}

// ---- Warm-up of the built-in model

TEST(AppModelFields, WarmUpSendsThePromptToTheBuiltInRuntimeWithTheSuggestionSize) {
    auto runtime = std::make_shared<WarmingRuntime>();
    auto warmed = runtime->warmed.get_future();
    Rig::Options options;
    options.builtIn = runtime;
    options.stored = {{"suggestionPhrase", PreferenceValue(int64_t(6))},
                      {"suggestionContext", PreferenceValue(std::string("two"))}};
    Rig rig(std::move(options));
    // The request the road makes carries the stored size; the port hands it to the runtime whole.
    EXPECT_EQ(rig.model->suggestionSize(), SuggestionSize(SuggestionSize::Phrase::six, SuggestionSize::Context::two));
    EXPECT_EQ(rig.model->roadSettings().size, rig.model->suggestionSize());
    CompletionRequest request{.context = TextContext(std::string(1200, 'a'), "after", "", "nearby words"),
                              .size = rig.model->suggestionSize(),
                              .directive = PromptDirective{"Be brief.", {}, {}}};
    rig.ports.model->warm(request);
    CompletionRequest sent = warmed.get();
    EXPECT_EQ(sent.context.prefix, request.context.prefix);
    EXPECT_EQ(sent.context.suffix, "after");
    EXPECT_EQ(sent.context.nearby, "nearby words");
    EXPECT_EQ(sent.size, request.size);
    EXPECT_EQ(sent.directive, request.directive);
}
