/*
 * Turns the live records, permissions and inference settings into values for the Apps section, and
 * passes row actions back to their owners. The lists are rebuilt from those sources on each read;
 * only the search text and the open popover's id are kept here. The sources' notifications end in
 * the one changed signal, which makes every bound property be read again.
 */
#include "SettingsTab/AppsCardModel.h"

#include <QVariantMap>

#include "Accessibility/EditorAccessibility.h"
#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "Inference/InferenceCenter.h"
#include "Permissions/Permissions.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AppsCardModel::AppsCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    // The callback captures this, so the token is kept for the destructor to end the observation.
    // The model is held by reference and must outlive this object.
    token_ = model_.apps().observe([this](AppRecords::Property) {
        // An application removed from the records, here or elsewhere, takes its popover with it:
        // met again, its row comes back closed.
        if (!infoShown_.isEmpty() && !model_.apps().known().count(infoShown_.toStdString())) infoShown_.clear();
        // The id above is cleared directly, not through setInfoShown, so one record change emits
        // changed once.
        emit changed();
    });
    // These forward signal to signal. Permissions feed the screen fields of each entry, and the
    // inference center feeds the recipient and the cloud value of each row.
    connect(&model_.permissions(), &Permissions::changed, this, &AppsCardModel::changed);
    connect(&model_.inference(), &InferenceCenter::answeringChanged, this, &AppsCardModel::changed);
    connect(&model_.inference(), &InferenceCenter::sourceChanged, this, &AppsCardModel::changed);
}

// Qt drops the signal connections itself when a QObject is destroyed, but the records' observer
// has to be removed by hand.
AppsCardModel::~AppsCardModel() { model_.apps().stopObserving(token_); }

// An unchanged text returns early, since changed makes the tiles, the sentence and the groups all
// be computed again.
void AppsCardModel::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    emit changed();
}

void AppsCardModel::setInfoShown(const QString& id) {
    if (id == infoShown_) return;
    infoShown_ = id;
    emit changed();
}

// Gathers plain facts for each known id and leaves all judgement to AppEntry::make. Both tiles()
// and groups() start from this, so a row and its tile agree on name and off.
std::vector<AppEntry> AppsCardModel::entries() const {
    AppRecords& records = model_.apps();
    const Permissions& permissions = model_.permissions();
    std::vector<AppEntry> out;
    for (const auto& id : records.known()) {
        AppEntry::Facts f;
        f.id = id;
        f.name = records.name(id);
        f.off = records.excluded().count(id) > 0;
        auto& editors = EditorAccessibility::shared();
        // The disabled check is made only for an application that has a settings file.
        f.needsEnabling = editors.settingsFile(id) && editors.isDisabled(id);
        f.editorConfigured = records.editorConfigured().count(id) > 0;
        f.canvas = records.screenRead().count(id) > 0;
        f.working = records.working().count(id) > 0;
        f.unreadable = records.unreadable().count(id) > 0;
        f.ownSpelling = records.ownSpelling().count(id) > 0;
        f.moxelSpelling = records.moxelSpelling().count(id) > 0;
        f.richSignature = records.richSignature().count(id) > 0;
        // The two permission values are the same for every entry; make() decides whether they
        // matter to it.
        f.screenRecording = permissions.screenRecording();
        f.screenNeedsReopen = permissions.screenRecordingNeedsReopen();
        out.push_back(AppEntry::make(f));
    }
    return out;
}

int AppsCardModel::known() const { return int(model_.apps().known().size()); }

QVariantList AppsCardModel::tiles() const {
    QVariantList out;
    for (const auto& e : AppsPreview::tiles(entries()))
        out.append(QVariantMap{{"id", q(e.id)}, {"name", q(e.name)}, {"off", e.off}});
    return out;
}

// Counts over the discovered applications: with five discovered and two of them excluded, on is 3
// and offNames holds two names. The sizes are cast to int before the subtraction, so it is done in
// signed numbers.
QString AppsCardModel::sentence() const {
    const AppRecords& records = model_.apps();
    std::vector<std::string> offNames;
    for (const auto& [id, name] : records.discovered())
        if (records.excluded().count(id)) offNames.push_back(name);
    const int on = int(records.discovered().size()) - int(offNames.size());
    return q(AppsPreview::sentence(on, offNames));
}

// Empty when no remote recipient is set.
QString AppsCardModel::recipient() const { return q(model_.inference().remoteRecipient().value_or("")); }

// Recipient and allowed set are read once before the loops, so all rows of one result are built
// from the same values.
QVariantList AppsCardModel::groups() const {
    const auto recipient = model_.inference().remoteRecipient();
    const auto allowed = model_.inference().remoteAllowedApps();
    auto groups = AppsList::groups(entries(), search_.toStdString());
    QVariantList out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        QVariantList rows;
        for (const auto& e : groups[g].entries) {
            QStringList notes;
            for (const auto& n : e.notes) notes << q(n);
            QString cloud;
            // Stays empty, meaning no cloud choice, when there is no recipient or the application
            // is off.
            if (recipient && !e.off) cloud = allowed.count(e.id) ? "on" : "off";
            // The works value is read from the wording of the status, so it depends on
            // AppEntry::make starting those texts with "Works". "Works, read from the screen"
            // counts, and so does a status with the spelling suffix, which is added at the end.
            rows.append(QVariantMap{{"id", q(e.id)},
                                    {"name", q(e.name)},
                                    {"off", e.off},
                                    {"status", q(e.status)},
                                    {"setup", e.setup},
                                    {"works", e.status.rfind("Works", 0) == 0},
                                    {"notes", notes},
                                    {"needsEnabling", e.needsEnabling},
                                    {"needsScreen", e.needsScreen},
                                    {"screenButton", q(e.screenButton)},
                                    {"ownSpelling", e.ownSpelling},
                                    {"moxelSpelling", e.moxelSpelling},
                                    {"cloud", cloud}});
        }
        // Empty groups are already dropped, so the note goes under whichever group comes last. A
        // search that matches nothing leaves no group and no note.
        const bool last = g + 1 == groups.size();
        out.append(QVariantMap{
            {"title", q(groups[g].title)},
            {"name", q(groups[g].title + " \u00B7 " + std::to_string(groups[g].entries.size()))},
            {"note", last ? QStringLiteral("Apps appear here after you switch to them, with suggestions on. Suggestions "
                                           "are lined up with each app's text on screen; apps that draw their own "
                                           "text are read from the screen.")
                          : QString()},
            {"entries", rows}});
    }
    return out;
}

// The records store exclusion, the opposite of the switch, hence the negation.
void AppsCardModel::setOn(const QString& id, bool on) { model_.apps().setExcluded(id.toStdString(), !on); }

// Closes the popover before the record goes, so it is never left open on an id being removed.
void AppsCardModel::forget(const QString& id) {
    if (infoShown_ == id) setInfoShown({});
    model_.apps().forget(id.toStdString());
}

void AppsCardModel::allowCloud(const QString& id, bool allowed) { model_.inference().allowCloudApp(id.toStdString(), allowed); }

void AppsCardModel::enableEditor(const QString& id) { model_.apps().enableEditor(id.toStdString()); }

void AppsCardModel::setMoxelSpelling(const QString& id, bool on) { model_.apps().setMoxelSpelling(id.toStdString(), on); }

// Follows the same flag that gives the row's button its "Reopen Now" label, so the button does
// what it says: relaunch when a reopen is pending, otherwise ask for the permission.
void AppsCardModel::readScreen() {
    Permissions& permissions = model_.permissions();
    if (permissions.screenRecordingNeedsReopen()) permissions.relaunch();
    else permissions.requestScreenRecording();
}

// One id is stored, so at most one popover is open: with A open, toggling B moves it to B, and
// toggling B again closes it.
void AppsCardModel::toggleInfo(const QString& id) { setInfoShown(infoShown_ == id ? QString() : id); }

}  // namespace moxel
