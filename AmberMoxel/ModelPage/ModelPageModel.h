#pragma once
// What the Model page shows and does: the card of the model that answers now (with the update
// line and button of a built-in model), the source being browsed and its note, one row per
// built-in writing model with its state and actions (Use, Download, Resume, Cancel, remove), and
// the upkeep section (the automatic-update switch, the leftover model files and the confirmation
// that removes one). The Ollama and cloud sections bind to the inference center's remote sources
// directly. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Models/ModelCleanup.h"

namespace moxel {

class AppModel;
class ModelDownloads;
class ModelUpdates;
struct BuiltInModel;

class ModelPageModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString source READ source NOTIFY rowsChanged)
    Q_PROPERTY(QString status READ status NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap inUse READ inUse NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap strip READ strip NOTIFY rowsChanged)
    Q_PROPERTY(QString browserSource READ browserSource WRITE setBrowserSource NOTIFY browserSourceChanged)
    Q_PROPERTY(QString sourceNote READ sourceNote NOTIFY browserSourceChanged)
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList leftovers READ leftovers NOTIFY leftoversChanged)
    Q_PROPERTY(QVariantMap asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(QVariantMap translation READ translation NOTIFY rowsChanged)
    Q_PROPERTY(QString completionLegal READ completionLegal NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap cloud READ cloud NOTIFY cloudChanged)
    // The sources the company policy lets the page offer ("builtIn", "ollama", "cloud").
    Q_PROPERTY(QStringList allowedSources READ allowedSources CONSTANT)

public:
    explicit ModelPageModel(AppModel& model, QObject* parent = nullptr);
    ~ModelPageModel() override;

    QStringList allowedSources() const;

    // Rows of the writing models {id, name, summary, writing, sizeText, memoryLine, detail,
    // recommended, inUse, installed, downloading, progress, checking, bytes, partial, problem,
    // hubNote, action, actionTip, actionLabel, actionEnabled, removeTip, removeLabel, removeEnabled
    // (no remove button when removeTip is empty)}.
    QVariantList rows() const;
    // The translation models: {rows (as above, `writing` false), legal (the terms line of the first
    // one not downloaded, Markdown, or empty), line (the update view of the chosen one, with its id)}.
    QVariantMap translation() const;
    // The terms line under the writing models (Markdown), or empty.
    QString completionLegal() const;
    // The active source's id ("builtIn", "ollama", "cloud", "system").
    QString source() const;
    // The inference center's status line.
    QString status() const;
    // {symbol, tint ("success", "copper", ""), title, detail, ready, loading, update, scratchpad}:
    // `update` is the update view of the active built-in model (empty without one).
    QVariantMap inUse() const;
    // The update strip of the built-in model chosen as the source (ready or not): its update view
    // with {id, name}; empty when another source answers, the chosen id is not in the catalogue
    // or nothing is to be said of it.
    QVariantMap strip() const;
    // The section shown: "builtIn", "ollama" or "cloud" ("system" shows as "builtIn").
    QString browserSource() const;
    void setBrowserSource(const QString& source);
    QString sourceNote() const;

    bool automatic() const;
    void setAutomatic(bool on);
    // Rows {id, title, detail, label}.
    QVariantList leftovers() const;
    // {title, message} of the leftover whose removal is being confirmed; empty when none.
    QVariantMap asking() const;

    // The row's action: "Use" makes it the active model, "Download" and "Resume" fetch it,
    // "Cancel" stops its download, "Remove" deletes its files (or its unfinished download).
    Q_INVOKABLE void act(const QString& id, const QString& action);
    // The update button of a built-in model: Download Now, Try Again, Download, Resume (the
    // update starts at once) or Cancel.
    Q_INVOKABLE void updateAct(const QString& id);
    // "Try in Scratchpad": the Write tab.
    Q_INVOKABLE void openScratchpad();
    // Rescans the model files that nothing uses.
    Q_INVOKABLE void findLeftovers();
    // "Remove…" on a leftover's row: asks for confirmation.
    Q_INVOKABLE void ask(const QString& id);
    // The confirmation went away without removing.
    Q_INVOKABLE void dismiss();
    // "Remove" in the confirmation: deletes the leftover, rescans and looks for updates again.
    Q_INVOKABLE void removeAsked();

    // The cloud section's derived texts: {choices [{value, title}], preset (the pop-up's value, ""
    // for "Other"), keyTitle, keyDetail, keyRowTitle, keyButton ("Use Found Key", "Remove", "Clear"
    // or ""), consentTitle, consentDetail, slow (the last sample took over 400 ms), useTitle,
    // useEnabled, documentation (the provider's model page)}.
    QVariantMap cloud() const;
    // The Model pop-up: a preset's id becomes the model id; "" ("Other") changes nothing.
    Q_INVOKABLE void pickCloudPreset(const QString& value);
    // The key button: "Use Found Key" and "Remove" delete the saved key, "Clear" empties the draft.
    Q_INVOKABLE void pressKeyButton();
    // The cloud section came into view: the published model list is fetched when it is due.
    Q_INVOKABLE void refreshCloudList();
    // The cloud section left the view: the fetch it started stops.
    Q_INVOKABLE void stopCloudList();
    // A link of a legal line: a licence link opens that document, any other link the browser.
    Q_INVOKABLE void openLink(const QString& link);
    // Opens the notices window at the document a licence link names (its host as written); set
    // by the main window.
    std::function<void(const std::string& document)> openLicences;

    // The update view of a model: {updated, text, sentence, meter, progress, phase (0 running,
    // 1 paused, 2 checking), bytes, action, help, spoken}; empty when nothing is to be said.
    QVariantMap updateView(const BuiltInModel& model) const;

    // What a built-in model's row offers, from the facts of its model and the center.
    struct RowFacts {
        bool writing = true;
        bool installed = false;
        bool running = false;      // its download runs (and it is not installed)
        bool anyRunning = false;   // some download runs
        bool kept = false;         // part of an unfinished download lies on disk
        bool selected = false;     // writing rows: the built-in source's chosen model, nothing standing in
        bool loading = false;      // the center loads a model
        bool ready = false;        // the center answers
        bool toolInUse = false;    // translation rows: translation requests use this model
        bool failedCheck = false;  // its files failed their check when it loaded
    };
    struct RowControls {
        // The main action: Cancel, a spinner, the "In use" pill, Use, Download or Resume.
        enum class Main { cancel, spinner, inUse, use, download, resume };
        Main main = Main::download;
        bool enabled = true;
        // The remove slot: empty, the downloaded files, or the unfinished download.
        enum class Remove { none, files, unfinished };
        Remove remove = Remove::none;
        bool removeEnabled = true;
        // The tile is green: the model answers (writing) or translates (translation).
        bool tileInUse = false;
        bool operator==(const RowControls&) const = default;
    };
    static RowControls controls(const RowFacts& facts);

signals:
    void rowsChanged();
    void browserSourceChanged();
    void leftoversChanged();
    void askingChanged();
    void cloudChanged();

private:
    ModelUpdates* updates() const;
    std::optional<BuiltInModel> activeBuiltIn() const;
    QVariantMap row(const BuiltInModel& model, bool writing) const;
    // The chosen writing model is on disk but its files failed their check when it loaded.
    bool failedItsCheck(const BuiltInModel& model, bool writing) const;

    AppModel& model_;
    std::weak_ptr<ModelDownloads> downloads_;
    size_t observer_ = 0;
    // The leftover whose removal the confirmation asks about, as its row showed it.
    std::optional<ModelCleanup::Leftover> asking_;
};

}  // namespace moxel
