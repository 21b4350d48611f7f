// The status panel's template list over a real template store: Escape hides the search field's
// guess before it clears the query and only then goes on to the panel; a row from the company's
// team packs carries the organisation's name and reads as read-only.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPainter>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Panel/PanelHost.h"
#include "Panel/PanelInserter.h"
#include "Panel/PanelTemplateList.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Team/TeamService.h"
#include "Kit/KitAppearance.h"
#include "Mascot/MoxelPictures.h"
#include "Panel/MenuBarPanel.h"
#include "StatusItem/StatusItem.h"
#include "kit/KitScene.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"
#include "templatestore/StoreRig.h"

namespace moxel {
namespace {

using nlohmann::json;

// A team service that answers one reply of team packs; a pack token is the pack's JSON.
struct TeamStandIn final : TeamService {
    TeamTemplatesReply reply;
    std::optional<CompanyMembership> membership() const override {
        return CompanyMembership{"lid-1", std::string("Fernhill"), std::nullopt};
    }
    std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return reply; }
    std::optional<VerifiedTeamPack> teamPack(const std::string& token) const override {
        auto j = json::parse(token, nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return VerifiedTeamPack{TemplatePack::decode(j["pack"].dump()), j.value("version", int64_t(1)), std::nullopt};
    }
    std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
};

// The app model's host with the templates of the rig's store and the organisation given.
class ListHost final : public PanelHost {
public:
    ListHost(std::shared_ptr<PanelHost> real, TemplateStore& store, std::optional<std::string> organisation)
        : real_(std::move(real)), store_(store), organisation_(std::move(organisation)) {}
    std::string readiness() const override { return real_->readiness(); }
    MoxelStatus moxelStatus() const override { return real_->moxelStatus(); }
    bool suggestionsOn() const override { return real_->suggestionsOn(); }
    bool paused() const override { return real_->paused(); }
    void setPaused(bool paused) override { real_->setPaused(paused); }
    std::string pauseFixedNote() const override { return real_->pauseFixedNote(); }
    std::optional<std::string> updateWaiting() const override { return real_->updateWaiting(); }
    void askForUpdate() override {}
    InferenceCenter& inference() const override { return real_->inference(); }
    Permissions& permissions() const override { return real_->permissions(); }
    TemplateStore& templates() const override { return store_; }
    PanelInserter& panel() const override { return real_->panel(); }
    std::string templatePrefix() const override { return ";"; }
    std::optional<std::string> organisation() const override { return organisation_; }
    void insertFromPanel(const std::string&) override {}
    void proposeTemplate(const Template&, const Destination&) override {}
    void openNewTemplate(const std::string&) override {}
    void leaveAddOnsSection() override {}
    void watchStatus(QObject*, std::function<void()>) override {}
    void watchTemplatePrefix(QObject*, std::function<void()>) override {}

private:
    std::shared_ptr<PanelHost> real_;
    TemplateStore& store_;
    std::optional<std::string> organisation_;
};

struct ListRig {
    std::unique_ptr<AppModel> model;
    test::StoreRig stores;
    std::shared_ptr<TeamStandIn> team = std::make_shared<TeamStandIn>();
    std::shared_ptr<PanelHost> host;
    std::unique_ptr<PanelTemplateList> list;
    int dismissed = 0;

    // The user's own templates and, with `teamTemplates`, one team pack of the company's.
    ListRig(std::vector<Template> mine, std::vector<Template> teamTemplates = {},
            std::optional<std::string> organisation = std::string("Fernhill")) {
        kittest::kitApp();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));

        std::filesystem::create_directories(stores.storage());
        test::writeText(stores.storage() / "MyTemplates.json", TemplatePack::mine(mine, std::nullopt).encoded());
        if (!teamTemplates.empty()) {
            auto pack = test::makePack("team.support", "Support", std::move(teamTemplates));
            team->reply.packs = {json{{"version", 1}, {"pack", json::parse(pack.encoded())}}.dump()};
        }
        auto& store = stores.loaded([&](TemplateStore::Dependencies& d) { d.teamService = team; });
        if (!teamTemplates.empty() || !team->reply.packs.empty()) {
            bool done = false;
            store.updateTeam([&] { done = true; });
            for (int i = 0; i < 1000 && !done; ++i) stores.queue->runNext();
            EXPECT_TRUE(done);
            EXPECT_FALSE(store.team().empty()) << "the team pack did not arrive";
        }
        host = std::make_shared<ListHost>(panelHostOf(*model), store, std::move(organisation));
        list = std::make_unique<PanelTemplateList>(host, PanelTemplateList::Actions{[](const Destination&) {}, [this] { ++dismissed; }});
    }
    ~ListRig() {
        list.reset();
        model->inference().stop();
    }
};

Template titled(std::string trigger, std::string title, std::string text) {
    Template t = test::makeTemplate(std::move(trigger), std::move(text), {});
    t.title = std::move(title);
    return t;
}

// Each Escape undoes one thing: the guess shown, then the query; with nothing typed it is the
// panel's (the list answers false and the panel closes). Typing again shows the guess again.
TEST(PanelTemplateList, EscapeHidesTheGuessThenClearsTheQueryThenLeavesItToThePanel) {
    ListRig rig({titled("signature", "Sign-off", "Kind regards"), titled("addr", "Address", "1 Mill Lane")});
    auto& list = *rig.list;
    list.setQuery("si");
    ASSERT_EQ(list.guess().toStdString(), "gnature \xC2\xB7 Sign-off");

    struct Step {
        const char* name;
        bool handled;
        const char* query;
        const char* guess;
    } steps[] = {
        {"the first Escape hides the guess", true, "si", ""},
        {"the second clears the query", true, "", ""},
        {"the third is the panel's", false, "", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(list.cancel(), step.handled);
        EXPECT_EQ(list.query().toStdString(), step.query);
        EXPECT_EQ(list.guess().toStdString(), step.guess);
    }
    // A hidden guess comes back once the query changes; Tab would take it then.
    list.setQuery("sig");
    EXPECT_EQ(list.guess().toStdString(), "nature \xC2\xB7 Sign-off");
    // With no guess to hide, Escape clears the query at once.
    list.setQuery("zzz");
    ASSERT_TRUE(list.guess().isEmpty());
    EXPECT_TRUE(list.cancel());
    EXPECT_TRUE(list.query().isEmpty());
    EXPECT_EQ(rig.dismissed, 0);
}

// A template of the company's team pack is marked with the organisation's name and, chosen,
// says it is read-only (also when it has blanks); without a company it is a row like any other.
TEST(PanelTemplateList, TeamRowsCarryTheOrganisationAndReadOnlyNote) {
    struct Case {
        const char* name;
        std::optional<std::string> organisation;
        const char* scope;
        const char* note;
    } cases[] = {
        {"a company", std::string("Fernhill"), "Fernhill",
         "Fernhill\xE2\x80\x99s templates are read-only. An admin changes them."},
        {"no company", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig({titled("sig", "Sign-off", "Kind regards")}, {titled("hours", "Opening hours", "Open ${1:9} to 5")},
                    c.organisation);
        auto& list = *rig.list;
        list.setQuery("hours");
        const auto rows = list.rows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].toMap()["scope"].toString().toStdString(), c.scope);
        EXPECT_EQ(list.note().toStdString(), c.note);
    }
}


// The app model's panel host names the company its team service gives: the name for the team
// rows, nothing without a company or without a name.
TEST(PanelTemplateList, TheAppModelsHostNamesTheCompanyOfItsTeamService) {
    struct Named final : TeamService {
        std::optional<CompanyMembership> given;
        std::optional<CompanyMembership> membership() const override { return given; }
        std::optional<TeamTemplatesReply> teamTemplates(const std::optional<std::string>&) override { return std::nullopt; }
        std::optional<VerifiedTeamPack> teamPack(const std::string&) const override { return std::nullopt; }
        std::optional<CompanyDetails> companyDetails(const std::string&) const override { return std::nullopt; }
    };
    struct Case {
        const char* name;
        bool service;
        std::optional<CompanyMembership> membership;
        std::optional<std::string> named;
    } cases[] = {
        {"a company with a name", true, CompanyMembership{"lid-1", std::string("Fernhill"), std::nullopt}, "Fernhill"},
        {"a company without a name", true, CompanyMembership{"lid-1", std::nullopt, std::nullopt}, std::nullopt},
        {"an empty name", true, CompanyMembership{"lid-1", std::string(), std::nullopt}, std::nullopt},
        {"a service but no membership", true, std::nullopt, std::nullopt},
        {"no team service", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::kitApp();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        if (c.service) {
            auto team = std::make_shared<Named>();
            team->given = c.membership;
            options.seams.teamService = team;
        }
        auto model = std::make_unique<AppModel>(std::move(options));
        EXPECT_EQ(panelHostOf(*model)->organisation(), c.named);
        model->inference().stop();
    }
}

// Whether Return fills or inserts follows the blanks the fill card would ask for: a numbered
// blank, and also an optional section to decide (a mark in the text, no blank of its own).
TEST(PanelTemplateList, ARowFillsWhenTheCardWouldAskSomething) {
    struct Case {
        const char* text;
        bool blanks;
    } cases[] = {
        {"Kind regards", false},
        {"Dear ${1:name},", true},
        {"${2=formal: Dear sir,} thanks", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ListRig rig({titled("sig", "Sign-off", c.text)});
        const auto rows = rig.list->rows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].toMap()["blanks"].toBool(), c.blanks);
    }
}

// A row's preview sets each chip's words on the copper tint, the text between them plain; a line
// longer than the row ends in an ellipsis where it reaches the row's end, inside a chip as inside
// plain words (the chip keeping its tint), never past the room it has.
TEST(PanelTemplateList, APreviewsChipsStandOnTheirTintAndALongLineEndsInAnEllipsis) {
    struct Case {
        const char* name;
        const char* text;
        bool cut;
        int chips;          // tinted pieces drawn
        bool endsInChip;    // the last piece drawn is a chip
    } cases[] = {
        {"a line that fits", "On ${1:Tuesday} at ${clipboard}", false, 2, false},
        {"cut in plain words", "Hi ${1:Ann}, the minutes of the meeting of the whole board are attached for you to read", true, 1,
         false},
        {"cut inside a chip", "See ${1:the long list of everything the committee has to read before it meets}", true, 1, true},
        {"no chips", "Kind regards", false, 0, false},
    };
    std::function<void(QQuickItem*, QList<QQuickItem*>&)> pieces = [&](QQuickItem* item, QList<QQuickItem*>& out) {
        if (item->objectName() == "preview-chip" || item->objectName() == "preview-text") out << item;
        for (QQuickItem* child : item->childItems()) pieces(child, out);
    };
    auto textOf = [](QQuickItem* piece) {
        for (QQuickItem* child : piece->childItems())
            if (child->inherits("QQuickText")) return child->property("text").toString();
        return QString();
    };
    auto tintOf = [](QQuickItem* piece) -> QQuickItem* {
        for (QQuickItem* child : piece->childItems())
            if (child->objectName() == "preview-chip-tint") return child;
        return nullptr;
    };
    kittest::Messages messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig({titled("mtg", "Meeting", c.text)});
        const auto rows = rig.list->rows();
        ASSERT_EQ(rows.size(), 1);
        kittest::Scene scene(R"(import "qrc:/ambermoxel/Panel/qml"
PanelTemplateRow { width: 344; prefix: ";" })",
                             QSize(344, 60));
        ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        scene.root->setProperty("row", rows[0]);
        kittest::settle();
        QQuickItem* line = kittest::Scene::find(scene.item(), "panel-row-preview");
        ASSERT_NE(line, nullptr);
        QList<QQuickItem*> drawn;
        pieces(line, drawn);
        ASSERT_FALSE(drawn.isEmpty());
        QString whole;
        double width = 0;
        int chips = 0;
        for (QQuickItem* piece : drawn) {
            whole += textOf(piece);
            width += piece->width();
            QQuickItem* tint = tintOf(piece);
            ASSERT_NE(tint, nullptr);
            const bool chip = piece->objectName() == "preview-chip";
            EXPECT_EQ(tint->isVisible(), chip);
            if (!chip) continue;
            ++chips;
            const QColor colour = tint->property("color").value<QColor>();
            EXPECT_NEAR(colour.alphaF(), 0.12, 0.01) << "the chip's tint";
            EXPECT_EQ(tint->width(), piece->width()) << "the tint runs under the whole chip";
            EXPECT_TRUE(textOf(piece).startsWith(QChar(0x2009))) << "a chip's words stand after a thin space";
        }
        EXPECT_EQ(chips, c.chips);
        EXPECT_LE(width, line->width() + 0.5) << "never past the row's room";
        const QString plain = rows[0].toMap()["preview"].toString();
        if (c.cut) {
            EXPECT_TRUE(whole.endsWith(QChar(0x2026))) << whole.toStdString();
            EXPECT_GT(width, line->width() - 40) << "cut where the line reaches the row's end";
            EXPECT_TRUE(plain.startsWith(whole.chopped(1))) << whole.toStdString();
            EXPECT_EQ(drawn.last()->objectName() == "preview-chip", c.endsInChip);
        } else {
            EXPECT_EQ(whole.toStdString(), plain.toStdString());
        }
    }
    const QStringList said = messages.all().filter("qrc:");
    EXPECT_TRUE(said.isEmpty()) << said.join("\n").toStdString();
}

// The panel with templates, the first chosen (it has a blank: "Fill"), its preview's chips in
// copper, the key hints with the link to all templates at the line's end; and the status icon's
// drawn alarm clock beside the bell a name the symbol set lacks falls back to. Against the
// reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at first).
TEST(PanelTemplateList, ThePanelsRowsAndTheAlarmLookAsReviewed) {
    ListRig rig({titled("mtg", "Meeting", "Shall we meet on ${1:Tuesday} at ${clipboard}?"),
                 titled("sig", "Sign-off", "Kind regards,\nNed"), titled("addr", "Address", "1 Mill Lane")});
    Mascot::registerTypes();
    const DesktopLook before = KitAppearance::shared().desktop();
    const QString folder = QString::fromStdString(test::sourceDir()) + "/tests/panel/reference/";
    kittest::Messages messages;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;  // a still picture
        KitAppearance::shared().setDesktop(look);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ambermoxel/Panel/qml/MenuBarPanel.qml")));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        MenuBarPanel panel(rig.host, {}, true);
        window->setProperty("panel", QVariant::fromValue<QObject*>(&panel));
        window->show();
        kittest::settle();
        auto* keys = kittest::Scene::find(window->contentItem(), "panel-keys");
        auto* all = kittest::Scene::find(window->contentItem(), "panel-all");
        ASSERT_TRUE(keys && all);
        // The link to every template ends the line, clear of the hints before it.
        EXPECT_NEAR(all->mapToScene({all->width(), 0}).x(), keys->mapToScene({keys->width(), 0}).x(), 0.5);
        auto* hints = keys->childItems().isEmpty() ? nullptr : keys->childItems().first();
        ASSERT_TRUE(hints);
        EXPECT_LT(hints->mapToScene({hints->width(), 0}).x(), all->mapToScene({0, 0}).x()) << "the hints run under the link";
        EXPECT_TRUE(testing::looksAsReviewed(window->grabWindow(),
                                             folder + QString("panel-templates-%1.png").arg(dark ? "dark" : "light")));
    }
    KitAppearance::shared().setDesktop(before);
    QImage symbols(88, 44, QImage::Format_ARGB32_Premultiplied);
    symbols.fill(QColor(0xEC, 0xEC, 0xEC));
    {
        QPainter p(&symbols);
        p.drawPixmap(0, 0, StatusItem::symbolIcon("alarm", false, false).pixmap(44, 44));
        p.drawPixmap(44, 0, StatusItem::symbolIcon("no.such.symbol", false, false).pixmap(44, 44));
    }
    EXPECT_TRUE(testing::looksAsReviewed(symbols, folder + "status-symbols-alarm-bell.png"));
    EXPECT_NE(StatusItem::symbolIcon("alarm", false, false).pixmap(44, 44).toImage(),
              StatusItem::symbolIcon("bell", false, false).pixmap(44, 44).toImage())
        << "the alarm rings as the bell";
    QStringList mine;
    for (const auto& m : messages.all())
        if (m.contains("qml", Qt::CaseInsensitive)) mine << m;
    EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
}

}  // namespace
}  // namespace moxel
