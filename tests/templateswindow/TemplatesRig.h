#pragma once
// The Templates tab's test rig: a real app model over a template folder on disk (its desktop
// services faked, its store loaded), and the tab's model made over it as the route table makes
// it. Learned packs are taught through the store itself.
#include <QCoreApplication>
#include <functional>
#include <memory>

#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateStore/TemplateStore.h"
#include "TemplatesWindow/TemplatesView.h"
#include "appmodel/AppModelFakes.h"
#include "templateswindow/Warnings.h"
#include "templatestore/StoreRig.h"

namespace moxel::tabtest {

using test::makePack;
using test::makeTemplate;

inline Template inCategory(Template t, std::string category) {
    t.category = std::move(category);
    return t;
}

struct TabRig {
    test::PinnedMoment pinned;
    test::TemporaryFolder folder;
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TemplatesView> view;

    // The own pack holds `mine` with `categories` (none: the categories its templates name);
    // `team`, when given, is the company's team service; `tune` adjusts the options last.
    explicit TabRig(std::vector<Template> mine = {}, std::optional<std::vector<std::string>> categories = std::nullopt,
                 std::shared_ptr<TeamService> team = nullptr, const std::function<void(AppModelOptions&)>& tune = {}) {
        kittest::kitApp();
        if (!mine.empty() || categories)
            test::writeText(folder.path() / "MyTemplates.json", TemplatePack::mine(mine, categories).encoded());
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.storageRoot = folder.path();
        options.seams.fileChooser = chooser;
        options.seams.announcer = announcer;
        options.seams.teamService = std::move(team);
        if (tune) tune(options);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->start();
        for (int i = 0; i < 1000 && !model->templates().loaded(); ++i) fakes.queue->runNext();
        view = std::make_unique<TemplatesView>(*model);
    }
    ~TabRig() {
        view.reset();
        model->stop();
    }
    TemplateStore& store() { return model->templates(); }
    void learn(const TemplatePack& pack) { store().install(pack.encoded(), TemplateSource::library, {}); }
    TemplatesRoute& route() { return model->templatesRoute; }
    void go(TemplateScope scope, std::optional<std::string> id = std::nullopt, bool sharing = false) {
        TemplatesRoute r;
        r.scope = std::move(scope);
        r.templateID = std::move(id);
        r.sharing = sharing;
        Destination d;
        d.tab = MainTab::templates;
        d.templates = r;
        model->show(d);
    }
};

inline std::vector<std::string> triggers(const std::vector<Template>& templates) {
    std::vector<std::string> out;
    for (const auto& t : templates) out.push_back(t.trigger);
    return out;
}

inline TemplateScope all() { return {TemplateScope::Kind::all, ""}; }
inline TemplateScope category(std::string name) { return {TemplateScope::Kind::category, std::move(name)}; }
inline TemplateScope pack(std::string id) { return {TemplateScope::Kind::pack, std::move(id)}; }

}  // namespace moxel::tabtest
