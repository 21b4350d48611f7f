#pragma once
// What the first-run wizard shows and does, over the app model: the shown step (the stored step
// clamped into the four steps), the headings and controls of each step, the writing model step's
// cards and download state, the source the user sets up (a built-in model, Ollama on this
// computer or a cloud provider), the access step's status line, and the moves between steps.
// The step lives in the app model's settings, so a closed window, a quit or a relaunch returns to
// it. Main thread only; every property follows the app model's and the inference center's
// signals.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <string>
#include <vector>

#include "Models/BuiltInModel.h"

namespace moxel {

class AppModel;
class ModelDownloads;

class OnboardingModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QStringList titles READ titles CONSTANT)
    Q_PROPERTY(QString heading READ heading NOTIFY stepChanged)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY stepChanged)
    Q_PROPERTY(QString forwardTitle READ forwardTitle NOTIFY stepChanged)
    Q_PROPERTY(bool forwardEnabled READ forwardEnabled NOTIFY controlsChanged)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY controlsChanged)
    // Why the forward control waits, while it does; empty otherwise.
    Q_PROPERTY(QString forwardHint READ forwardHint NOTIFY controlsChanged)
    Q_PROPERTY(QString wordKey READ wordKey NOTIFY keysChanged)
    Q_PROPERTY(QString allKey READ allKey NOTIFY keysChanged)
    Q_PROPERTY(QString keysExplanation READ keysExplanation NOTIFY keysChanged)
    Q_PROPERTY(QString sourceChoice READ sourceChoice WRITE setSourceChoice NOTIFY controlsChanged)
    Q_PROPERTY(QVariantList writingModels READ writingModels NOTIFY modelsChanged)
    Q_PROPERTY(QString choiceID READ choiceID NOTIFY modelsChanged)
    Q_PROPERTY(QString modelLead READ modelLead NOTIFY modelsChanged)
    Q_PROPERTY(QVariantMap download READ download NOTIFY modelsChanged)
    Q_PROPERTY(QString modelNote READ modelNote NOTIFY modelsChanged)
    Q_PROPERTY(QString termsLine READ termsLine NOTIFY modelsChanged)
    Q_PROPERTY(QString agreement READ agreement CONSTANT)
    Q_PROPERTY(bool downloading READ downloading NOTIFY modelsChanged)
    Q_PROPERTY(bool accessReady READ accessReady NOTIFY accessChanged)
    Q_PROPERTY(QString accessStatus READ accessStatus NOTIFY accessChanged)
    // The status says the program reopens once on continuing (Accessibility on, keys not seen yet).
    Q_PROPERTY(bool accessReopens READ accessReopens NOTIFY accessChanged)
    Q_PROPERTY(bool accessibilityOn READ accessibilityOn NOTIFY accessChanged)
    Q_PROPERTY(QStringList clusterApps READ clusterApps CONSTANT)
    // The platform offers an on-device model, so a writing model is chosen rather than fetched.
    Q_PROPERTY(bool hasSystemModel READ hasSystemModel CONSTANT)

public:
    static constexpr int stepCount = 4;

    explicit OnboardingModel(AppModel& model, QObject* parent = nullptr);
    ~OnboardingModel() override;

    // The stored step clamped into 0 … 3.
    int step() const;
    int count() const { return stepCount; }
    static QStringList titles();
    QString heading() const;
    QString eyebrow() const;
    QString forwardTitle() const;
    bool forwardEnabled() const;
    bool showsSkip() const;
    QString forwardHint() const;

    QString wordKey() const;
    QString allKey() const;
    // "The copper cursor means Moxel has a guess. Tab takes it, and typing ignores it."
    QString keysExplanation() const;

    // "builtIn", "ollama" or "cloud": the source the model step sets up.
    QString sourceChoice() const { return sourceChoice_; }
    void setSourceChoice(const QString& choice);

    // The catalogue's writing models, in order.
    std::vector<BuiltInModel> writingModelList() const;
    // Rows {id, name, summary, sizeText, memoryLine, installed, recommended, chosen}.
    QVariantList writingModels() const;
    // The wizard's model: the one named by the inference center's wizard model, else the first.
    QString choiceID() const;
    QString modelLead() const;
    // The download card of the chosen model: {name, title, detail, action ("Download", "Try Again", "Resume",
    // "Cancel" or ""), installed, meter (0 none, 1 active, 2 paused), progress, bytes, phase,
    // note, warning, problem, hubNote}.
    QVariantMap download() const;
    QString modelNote() const;
    // The chosen model's terms line (Markdown) while it is not downloaded; empty when it has none.
    QString termsLine() const;
    // The welcome step's agreement line (Markdown).
    static QString agreement();
    bool downloading() const;
    bool accessReady() const;
    QString accessStatus() const;
    bool accessReopens() const;
    bool accessibilityOn() const;
    // The access step's five applications, lit once Accessibility is on: a mail program, a notes
    // program, a web browser, a chat program and a text editor, each the first of its kind installed
    // on this computer (desktop entry ids); a kind with none installed keeps its first id, which
    // draws the generic window symbol. Looked up once per process.
    static QStringList clusterApps();
    bool hasSystemModel() const;

    // A finished step's entry of the progress list goes back to it; others do nothing.
    Q_INVOKABLE void goTo(int index);
    Q_INVOKABLE void back();
    // The forward control of the shown step.
    Q_INVOKABLE void forward();
    // "Skip for Now": ends the wizard.
    Q_INVOKABLE void finish();
    // A model card: the wizard's model becomes this one.
    Q_INVOKABLE void choose(const QString& id);
    Q_INVOKABLE void startDownload();
    Q_INVOKABLE void cancelDownload();

signals:
    void stepChanged();
    void controlsChanged();
    void keysChanged();
    void modelsChanged();
    void accessChanged();

private:
    AppModel& model_;
    QString sourceChoice_ = QStringLiteral("builtIn");
    std::weak_ptr<ModelDownloads> downloads_;
    size_t downloadsObserver_ = 0;
};

}  // namespace moxel
