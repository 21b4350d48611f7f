// The marks of the field in front and the fix mark: spelling findings and the fixes made there,
// drawn under their words, with their notes list and the mark under a typo fix just made.
#include "Shell/Composition/RoadFeatures.h"

#include <QCursor>
#include <QPointer>

#include "App/AppModel.h"
#include "App/KeyClaimsRefresh.h"
#include "App/Ports/AppFieldMarks.h"
#include "App/RoadParts.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/FixMark.h"
#include "MarkCanvas/FixMarkRoad.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/NotesList.h"
#include "Pipeline/RoadPorts.h"
#include "Pipeline/SuggestionPipeline.h"
#include "SelectionMenu/SelectionMenu.h"

namespace moxel {

namespace {

// The notes list of the field in front: opened from the count pill with the marks' rows and a
// closing row, beside the caret (or the pointer); a row runs on the marks, the
// closing one opens the selection actions. A change made reads the field again.
void wireNotes(AppModel& model, FieldMarksReader& reader, std::function<void(const std::string&)> refused,
               std::function<void()> moreActions) {
    auto* list = new NotesList(&model);
    list->setObjectName(QStringLiteral("notesList"));
    ExternalMarks& marks = reader.marks();
    QPointer<FieldMarksReader> marksReader(&reader);
    marks.changed = [marksReader] {
        if (marksReader) marksReader->schedule(FieldMarksReader::afterMove, false, false);
    };
    marks.onRefused = [refused](ExternalMarks::Refusal why) {
        refused(why == ExternalMarks::Refusal::typedOn ? "You typed while Moxel was fixing it."
                                                       : "The application did not take the change.");
    };
    marks.onOpenNotes = [list, &marks, &model] {
        // Only for the field of the application in front, which is not this one.
        if (model.frontmostIsSelf()) return;
        const std::optional<pid_t> front = model.frontPID();
        if (!front || !marks.source() || marks.source()->pid != *front) return;
        std::vector<ExternalMarks::NoteRow> rows = marks.noteRows();
        if (rows.empty()) return;
        rows.push_back({"more", ExternalMarks::NoteRow::Kind::more, "More actions\u2026", "Open"});
        // Beside the caret of the field last read there, else with its top at the pointer.
        QPoint pointer = QCursor::pos();
        Rect caret{double(pointer.x()), double(pointer.y()), 1, 18};
        if (marks.knownCaret)
            if (std::optional<Rect> known = marks.knownCaret(*marks.source()); known && known->height > 0) caret = *known;
        // The list stands where the count pill did.
        marks.hidePill();
        list->open(rows, caret);
    };
    // What is said of a field without marks stands at its caret as the last read found it.
    marks.knownCaret = [&model](const MarkSource& source) -> std::optional<Rect> {
        const auto& field = model.pipeline().externalField();
        if (!field || field->pid != source.pid || field->caret.height <= 0) return std::nullopt;
        return field->caret;
    };
    // Lit notes of which none could be placed on screen are shown as the list instead.
    marks.onNoPositions = [&marks] {
        if (marks.onOpenNotes) marks.onOpenNotes();
    };
    // The chosen row's note is spotlighted; a row that is no single note takes the spotlight away.
    list->onChoose = [&marks](const std::optional<ExternalMarks::NoteRow>& row) {
        using Kind = ExternalMarks::NoteRow::Kind;
        bool one = row && (row->kind == Kind::fixed || row->kind == Kind::spelling || row->kind == Kind::grammar);
        marks.spotlight(one ? std::optional<std::string>(row->id) : std::nullopt);
    };
    list->onRun = [&marks, moreActions](const ExternalMarks::NoteRow& row) {
        if (row.kind != ExternalMarks::NoteRow::Kind::more) return marks.run(row);
        moreActions();
    };
}

}  // namespace

// The marks are read a while after the writer's last key or focus change; the fix mark measures
// the fixed words through the reader and is told once per application. Both reader and notes
// list are children of the model, found by their names.
void buildFixMarks(const RoadServices& services, RoadFeatures& features) {
    AppModel& model = services.model;
    auto fieldMarks = std::make_shared<AppFieldMarks>(model, services.reader, services.apps, services.main);
    auto* marksReader = new FieldMarksReader(
        fieldMarks, std::make_shared<ExternalMarks>(ExternalMarks::Needs{fieldMarks, fieldMarks, nullptr, fieldMarks}),
        nullptr, &model);
    marksReader->setObjectName(QStringLiteral("fieldMarks"));
    // The mark tip's mascot wears the picked icon.
    marksReader->marks().markPanel().wearIcon(model.iconChoiceObject());
    wireNotes(
        model, *marksReader,
        [&model](const std::string& why) {
            model.notices().say("Moxel could not change the text", why, "exclamationmark.triangle");
        },
        [&model] {
            if (SelectionMenu* menu = model.selectionMenu()) menu->toggle(false);
        });
    // A mark card's accept, and a fixed word put back for good, add the words to the writing
    // checker's accepted words, which are then neither marked nor fixed.
    auto acceptWords = [&model](const std::string& words) {
        ExtensionStore& store = model.extensions().store();
        if (auto checker = store.writingChecker()) store.accept(words, checker->id);
    };
    marksReader->marks().accept = [acceptWords](const InlineFinding&, const std::string& words) { acceptWords(words); };
    marksReader->marks().acceptTyped = acceptWords;
    auto refreshClaims = [claims = services.claims] {
        if (claims) claims->soon();
    };
    marksReader->marks().tipChanged = refreshClaims;
    // A tip shows once its Tab and Escape are held by the key tap, as grey text does.
    marksReader->marks().whenClaimed = [claims = services.claims](std::function<void()> show) {
        if (claims) claims->then(std::move(show));
        else show();
    };
    // The open notes list takes its footer's keys: claimed from its opening to its closing.
    if (auto* list = model.findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly)) {
        list->onChoose = [choose = std::move(list->onChoose), refreshClaims](const std::optional<ExternalMarks::NoteRow>& row) {
            if (choose) choose(row);
            refreshClaims();
        };
    }
    // While the show key lights the marks, Return fixes them: it is claimed only then.
    marksReader->marks().litChanged = refreshClaims;
    features.fixMarks = std::make_shared<FixMarkRoad>(
        std::make_shared<AppFixMarks>(model, services.reader, services.typoChecks, marksReader),
        std::make_shared<FixMark>());
    services.ports.marks = features.fixMarks;
}

}  // namespace moxel
