/*
 * Builds the card's texts from the company membership and the template store's team data. Only the
 * organisation's name is kept, in org_, and an empty one makes present() false, which blanks the
 * sentences. The team and policy getters ask their sources directly, so they can report something
 * while present() is false. Two signals lead to changed(): one from the membership watch, one from
 * the store's observer.
 */
#include "SettingsTab/CompanyCardModel.h"

#include <chrono>

#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "CompanyPage/CompanyTexts.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CompanyCardModel::CompanyCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    readOrganisation();
    // A membership the administrator's file changes while the card shows: it reads it again.
    connect(&CompanyMembershipChanges::shared(), &CompanyMembershipChanges::changed, this,
            [this](const Preferences* store) {
                // The change source is shared, so the store's address tells whether this model's
                // own preferences are meant.
                if (store != &model_.preferences()) return;
                // Must come before the signal: bindings that read again on changed() get org_ as
                // it stands.
                readOrganisation();
                emit changed();
            });
    now = []() -> double {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return double(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) / 1000.0;
    };
    // The callback captures this, so the token is kept for the destructor to unobserve; the
    // connection above ends by itself with its context object.
    token_ = model_.templates().observe([this](TemplateStore::Field field) {
        using F = TemplateStore::Field;
        if (field == F::team || field == F::teamSaved || field == F::admins) emit changed();
    });
}

CompanyCardModel::~CompanyCardModel() { model_.templates().unobserve(token_); }

// No membership and a membership without a name both leave org_ empty.
void CompanyCardModel::readOrganisation() {
    auto membership = CompanyMembershipSource::company(model_.preferences());
    org_ = membership ? q(membership->org.value_or("")) : QString();
}

QString CompanyCardModel::setUp() const {
    if (!present()) return {};
    return q(CompanyTexts::setUp(org_.toStdString(), model_.templates().admins()));
}

QString CompanyCardModel::updated() const {
    const auto& saved = model_.templates().teamSaved();
    if (!present() || !saved) return {};
    // Brought to the same unit as now(), seconds with a fraction: 1500 ms becomes 1.5.
    const double seconds = double(std::chrono::duration_cast<std::chrono::milliseconds>(saved->time_since_epoch()).count()) / 1000.0;
    return q(CompanyTexts::updated(seconds, now()));
}

QString CompanyCardModel::teamTemplates() const {
    if (!present()) return {};
    return q(CompanyTexts::teamTemplates(model_.templates().team(), org_.toStdString()));
}

bool CompanyCardModel::hasTeam() const { return !model_.templates().team().empty(); }

bool CompanyCardModel::hasPolicy() const {
    auto membership = CompanyMembershipSource::company(model_.preferences());
    return membership && membership->policy;
}

QStringList CompanyCardModel::pills() const {
    auto membership = CompanyMembershipSource::company(model_.preferences());
    QStringList out;
    if (!membership || !membership->policy) return out;
    for (const auto& pill : CompanyTexts::pills(*membership->policy)) out << q(pill);
    return out;
}

QString CompanyCardModel::summary() const {
    if (!present()) return {};
    auto membership = CompanyMembershipSource::company(model_.preferences());
    // inForce takes the optional as it is, so a membership without a policy needs no branch here,
    // unlike in pills(). With org_ "North" and three pills the line reads "North · 3 set by IT".
    const CompanyPolicy policy = CompanyMembership::inForce(membership);
    return org_ + QStringLiteral(" \u00B7 ") + QString::number(CompanyTexts::pills(policy).size()) +
           QStringLiteral(" set by IT");
}

QString CompanyCardModel::adminPage() const { return QStringLiteral("https://ambermoxel.app/team/"); }

QString CompanyCardModel::howTeamsWork() const { return QStringLiteral("https://ambermoxel.app/teams/"); }

void CompanyCardModel::seeThem() {
    const auto& team = model_.templates().team();
    // front() below needs at least one pack.
    if (team.empty()) return;
    TemplatesRoute route;
    route.scope = TemplateScope{TemplateScope::Kind::team, team.front().id};
    model_.show(Destination{MainTab::templates, std::nullopt, std::nullopt, route});
}

}  // namespace moxel
