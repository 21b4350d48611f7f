// The status panel's insertion and new-template proposal.
#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/AppModelPrivate.h"
#include "Extensions/TemplateOfferSource.h"
#include "FillCard/FillRoad.h"
#include "Templates/Snippet.h"
#include "Panel/PanelInserter.h"
#include "Platform/Graphemes.h"
#include "Templates/MomentSource.h"
#include "TimeBack/TimeBackRecorder.h"
#include "AppRecords/AppRecords.h"

namespace moxel {

void AppModel::buildPanel() {
    PanelInserter::Dependencies d;
    d.expanding = [this](const std::string& trigger) { return d_->templates_->expanding(trigger); };
    d.workspace = [this] { return panelWorkspace(); };
    d.prefix = [this] { return templatePrefix(); };
    d.values = [this] { return d_->templates_->me().snippetValues(d_->templates_->company()); };
    d.recordUse = [this](const Template& t) {
        d_->templates_->recordUse(t, std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
    };
    // Only a template put into the field counts for the team's weekly counts, not one copied.
    d.countTeamUse = [this](const Template& t) {
        for (const auto& pack : d_->templates_->team())
            for (const auto& x : pack.templates)
                if (x.id == t.id) return d_->templates_->countTeamUse(t.id, pack.id);
    };
    // The keys it spared: the prefix, the trigger and one to take it, as when typed for the trigger.
    d.recordTyped = [this](const std::string& text, const std::string& trigger) {
        TimeBackRecorder* recorder = timeBack();
        if (!recorder) return;
        const auto keys = static_cast<int64_t>(graphemes::count(templatePrefix()) + graphemes::count(trigger)) + 1;
        recorder->inserted(TimeBack::Source::template_, static_cast<int64_t>(graphemes::count(text)), keys, 0, 0);
    };
    d.notices = d_->notices_.get();
    // Built as its trigger would type it, by the road's template source, once the road is up:
    // with blanks the fill card opens, with no characters to take back, the field's text before
    // the caret as its note and the prefix, the trigger and the key that takes it as the keys it
    // spares. Before the road is up the template's plain text goes in.
    d.build = [this](const TemplateStore::Expansion& expansion, const FieldSnapshot& field,
                     std::function<void(std::optional<PanelText>)> done) {
        if (!d_->templateOffers_) {
            const std::string text = PanelInserter::rendered(
                expansion.template_.text, d_->templates_->me().snippetValues(d_->templates_->company()));
            d_->templates_->recordUse(expansion.template_, std::chrono::time_point_cast<std::chrono::milliseconds>(
                                                               std::chrono::system_clock::now()));
            return done(PanelText{text, std::nullopt});
        }
        const std::string trigger = templatePrefix() + expansion.template_.trigger;
        d_->templateOffers_->forField(expansion, field, [this, field, trigger, done](RoadTemplate text) {
            if (text.snippet && d_->fillRoad_) {
                const int keys = static_cast<int>(graphemes::count(trigger)) + 1;
                if (d_->fillRoad_->presentFill(text, field, 0, field.context.prefix, keys)) return done(std::nullopt);
            }
            PanelText typed{text.text, std::nullopt};
            if (d_->fillRoad_) typed.styled = d_->fillRoad_->styledPlacement(text.text, field, false);
            done(std::move(typed));
        });
    };
    d.copied = [this](const TemplateStore::Expansion& expansion) {
        if (d_->templateOffers_) return d_->templateOffers_->forClipboard(expansion);
        d_->templates_->recordUse(expansion.template_, std::chrono::time_point_cast<std::chrono::milliseconds>(
                                                           std::chrono::system_clock::now()));
        return PanelInserter::rendered(expansion.template_.text,
                                       d_->templates_->me().snippetValues(d_->templates_->company()));
    };
    d_->panel_ = std::make_unique<PanelInserter>(std::move(d));
}

void AppModel::panelOpening() { d_->panel_->opening(); }

std::shared_ptr<PanelWorkspace> AppModel::panelWorkspace() {
    if (!d_->panelWorkspace_) {
        std::weak_ptr<AppRecords> apps = d_->apps_;
        d_->panelWorkspace_ = std::make_shared<SystemPanelWorkspace>(
            d_->reader_,
            [apps]() -> std::set<std::string> {
                auto records = apps.lock();
                return records ? std::set<std::string>(records->excluded().begin(), records->excluded().end())
                               : std::set<std::string>{};
            },
            d_->desktop_->ownPID());
    }
    return d_->panelWorkspace_;
}

void AppModel::insertFromPanel(const std::string& trigger, std::function<void(PanelInsertion)> done) {
    d_->panel_->insert(trigger, [done = std::move(done)](PanelInsertion outcome) {
        if (done) done(outcome);
    });
}

void AppModel::openNewTemplate(const std::string& trigger) {
    Template proposal;
    proposal.id = Template::newID();
    proposal.trigger = trigger;
    templateProposal = proposal;
    Destination destination;
    destination.tab = MainTab::templates;
    show(destination);
}

}  // namespace moxel
