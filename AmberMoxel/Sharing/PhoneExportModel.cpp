/*
 * Feeds the phone export popover from one export computed in the constructor. The lead, the counts
 * and the groups come from that copy and don't follow later template edits, whereas the prefix,
 * the notes and the example are read again after liveChanged, which fires on settings and store
 * changes. save() hides the popover, and its callback records the path and brings the popover
 * back. The app model is held by reference and must outlive this object.
 */
#include "Sharing/PhoneExportModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <unicode/locid.h>

#include "App/AppModel.h"
#include "Settings/AppSettings.h"
#include "TemplateStore/TemplateStore.h"
#include "Dialogs/FileReveal.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QVariantList piecesOf(const std::vector<PhoneExport::Piece>& pieces) {
    QVariantList list;
    for (const auto& piece : pieces) list << QVariantMap{{"text", q(piece.text)}, {"trigger", piece.trigger}};
    return list;
}

}  // namespace

PhoneExportModel::PhoneExportModel(AppModel& model, std::map<std::string, std::string> existing, std::string language,
                                   std::optional<std::string> region, QObject* parent)
    : QObject(parent), model_(model) {
    // The process locale is consulted only when no language was given. A region passed in is kept,
    // and a language passed without a region stays without one.
    if (language.empty()) {
        const icu::Locale& locale = icu::Locale::getDefault();
        language = locale.getLanguage();
        if (!region && locale.getCountry()[0] != '\0') region = std::string(locale.getCountry());
    }
    state_.exported = PhoneExport::exportFor(model.templates(), model.templatePrefix(), existing, language, region);
    QObject::connect(&model.settings(), &AppSettings::changed, this, [this] { emit liveChanged(); });
    // Unlike the Qt connection above, which ends with this object, this observer has to be taken
    // off by hand.
    observer_ = model.templates().observe([this](TemplateStore::Field) { emit liveChanged(); });
}

// The store's callback captures `this`, so leaving it registered would have the store call into a
// destroyed object.
PhoneExportModel::~PhoneExportModel() { model_.templates().unobserve(observer_); }

QString PhoneExportModel::prefix() const { return q(model_.templatePrefix()); }
QString PhoneExportModel::lead() const { return q(PhoneExport::lead(state_.exported)); }
QString PhoneExportModel::exportTitle() const { return q(PhoneExport::exportTitle(state_.exported.entries.size())); }

QVariantList PhoneExportModel::notes() const {
    QVariantList list;
    // The QVariant wrapper keeps each note as a nested list. Without it, << would append the
    // note's pieces straight to the outer list and the borders between notes would be lost.
    for (const auto& note : PhoneExport::notes(state_.exported, model_.templatePrefix()))
        list << QVariant(piecesOf(PhoneExport::withTriggers(note, model_.templatePrefix())));
    return list;
}

QString PhoneExportModel::leftOutTitle() const {
    if (state_.exported.left.empty()) return {};
    return QString::number(state_.exported.left.size()) + QStringLiteral(" stay on this computer");
}

QVariantList PhoneExportModel::groups() const {
    QVariantList list;
    for (const auto& group : state_.exported.leftOut())
        list << QVariantMap{{"head", QString::number(group.count) + " " + q(group.words) + "  "},
                            {"triggers", piecesOf(PhoneExport::triggers(group.triggers))}};
    return list;
}

QString PhoneExportModel::example() const {
    const TemplateStore& store = model_.templates();
    return q(PhoneExport::example(state_.exported, model_.templatePrefix(), store.mine(), store.usage()));
}

QString PhoneExportModel::savedPath() const { return state_.saved ? q(*state_.saved) : QString(); }
QString PhoneExportModel::fileName() const { return state_.saved ? QFileInfo(savedPath()).fileName() : QString(); }

QString PhoneExportModel::savedLine() const {
    if (!state_.saved) return {};
    // Just the last folder's name is shown: "Documents" for /home/me/Documents/a.plist. The root
    // folder has an empty name, so "/" stands in for it.
    const QString folder = QFileInfo(savedPath()).absoluteDir().dirName();
    return QStringLiteral("Saved in ") + (folder.isEmpty() ? QStringLiteral("/") : folder) +
           QStringLiteral(". Drag it from here or from your file manager.");
}

void PhoneExportModel::save() {
    emit hideRequested();
    // The chooser may answer after the popover's model is gone. The guarded pointer is then null:
    // the file is still written, but neither the path nor an error is passed on.
    QPointer<PhoneExportModel> self(this);
    PhoneExport::save(
        state_.exported, model_.fileChooser(),
        [self](const std::string& path) {
            if (!self) return;
            // The path is set before the signals so that their listeners read the new value, and
            // savedChanged comes before shownAgain so that the popover returns in its saved form.
            // A cancelled or failed save leaves an earlier path in place.
            self->state_.saved = path;
            emit self->savedChanged();
            emit self->shownAgain();
        },
        [self](const std::string& message) {
            if (self) self->model_.setErrorMessage(message);
        });
}

void PhoneExportModel::showInFolder() {
    if (state_.saved) model_.fileReveal().reveal(savedPath());
}

}  // namespace moxel
