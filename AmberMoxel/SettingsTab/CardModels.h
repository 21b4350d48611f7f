#pragma once
// What the Settings tab's Status, Suggestion and General cards read and do beyond the app
// model's own properties: the model row's state text and chips, the menus' entries, the tones
// with the rules for adding one, the colour well, the template prefix's detail line and the
// counters since the program opened. Each follows the app model's signals. Main thread only.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

class AppModel;
struct SuggestionStats;

// The Model row's status text: loading first, paused only once ready.
std::string modelStatusText(bool loading, bool ready, bool paused, std::optional<int> latency);
// A custom tone typed in the field, trimmed; none when it is empty, longer than 30 characters or
// already offered (letter case aside).
std::optional<std::string> addableTone(const std::string& typed, const std::vector<std::string>& offered);
struct AcceptKey;
struct KeyShortcut;
// A recorded key shows its Reset link only when it differs from its default in what it presses
// (the label is not compared; for the selection shortcut its key too).
bool differsFromDefault(const AcceptKey& key, const AcceptKey& fallback);
bool differsFromDefault(const KeyShortcut& key, const KeyShortcut& fallback);

// Where the writing goes, for the privacy card.
struct WritingDestination {
    std::string symbol, title, detail, name;
    bool operator==(const WritingDestination&) const = default;
};
WritingDestination writingDestination(const std::optional<std::string>& recipient, bool ollama);
// The writing flow's sentence for screen readers: "Your writing stays on this computer", "… is sent to Claude".
std::string writingFlowLabel(const std::string& name, bool remote);
// The note under the context switches while text leaves the machine; empty when none.
std::string contextNote(bool usesRemote, const std::optional<std::string>& recipient, bool clipboard, bool nearby);
// The "Remembered values" row's detail for that many values kept for template blanks.
std::string rememberedValuesDetail(std::size_t count);
// (figure, label) pairs of the counters; the context figure only once a request carried context.
std::vector<std::pair<std::string, std::string>> sinceOpenedFigures(const SuggestionStats& stats);

class StatusCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName NOTIFY changed)
    Q_PROPERTY(QString modelStatus READ modelStatus NOTIFY changed)
    Q_PROPERTY(QString modelChip READ modelChip NOTIFY changed)
    Q_PROPERTY(bool systemAccess READ systemAccess NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)

public:
    explicit StatusCardModel(AppModel& model, QObject* parent = nullptr);
    QString modelName() const;
    QString modelStatus() const;
    QString modelChip() const;
    // Accessibility and the keyboard in place with nothing outstanding.
    bool systemAccess() const;
    // The Home page's headline for the state ("Ready when you are.", "Almost there.", …).
    QString headline() const;
    // The line under the headline: the next access step, else the headline's own detail.
    QString detail() const;
    Q_INVOKABLE void chooseModel();

signals:
    void changed();

private:
    AppModel& model_;
};

// The Model card's title and the model section's summary, from the inference center.
class ModelCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    explicit ModelCardModel(AppModel& model, QObject* parent = nullptr);
    QString title() const;
    QString summary() const;

signals:
    void changed();

private:
    AppModel& model_;
};

// The privacy card: where the writing goes, the context note, the values remembered for template
// blanks and the extensions switch.
class PrivacyCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString receiver READ receiver NOTIFY changed)
    Q_PROPERTY(bool remote READ remote NOTIFY changed)
    Q_PROPERTY(QString flowLabel READ flowLabel NOTIFY changed)
    Q_PROPERTY(QString contextNote READ contextNoteText NOTIFY changed)
    Q_PROPERTY(bool othersAllowed READ othersAllowed NOTIFY changed)
    Q_PROPERTY(bool othersTurnedOff READ othersTurnedOff NOTIFY changed)
    Q_PROPERTY(QString othersDetail READ othersDetail NOTIFY changed)
    Q_PROPERTY(int remembered READ remembered NOTIFY changed)
    Q_PROPERTY(QString rememberedDetail READ rememberedDetail NOTIFY changed)
    Q_PROPERTY(QStringList always READ always NOTIFY changed)

public:
    explicit PrivacyCardModel(AppModel& model, QObject* parent = nullptr);
    QString symbol() const { return QString::fromStdString(destination().symbol); }
    QString title() const { return QString::fromStdString(destination().title); }
    QString detail() const { return QString::fromStdString(destination().detail); }
    QString receiver() const { return QString::fromStdString(destination().name); }
    bool remote() const;
    QString flowLabel() const { return QString::fromStdString(writingFlowLabel(destination().name, remote())); }
    QString contextNoteText() const;
    bool othersAllowed() const;
    bool othersTurnedOff() const;
    QString othersDetail() const;
    // On asks the user first (the switch turns on only once allowed); off stores at once.
    Q_INVOKABLE void setOthers(bool on);
    // How many values the fill card remembers, and the row's sentence for them.
    int remembered() const;
    QString rememberedDetail() const { return QString::fromStdString(rememberedValuesDetail(std::size_t(remembered()))); }
    // Forgets every remembered value (their preference is removed).
    Q_INVOKABLE void clearRemembered();
    // The "Always" group's sentences; the last one names the company while this computer takes
    // part in its template counts.
    QStringList always() const;
    // The company's template counts changed (the card follows them through their page model).
    Q_INVOKABLE void teamCountsChanged() { emit changed(); }

signals:
    void changed();

private:
    WritingDestination destination() const;
    AppModel& model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The keyboard card: the recorded keys with their Reset links and the recording slot, the
// explanations built from the keys in force, the skin tones and the legend of every key.
class KeyboardCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString wordLabel READ wordLabel NOTIFY changed)
    Q_PROPERTY(QString allLabel READ allLabel NOTIFY changed)
    Q_PROPERTY(QString selectionDisplay READ selectionDisplay NOTIFY changed)
    // 0 word, 1 all, 2 selection, 3 the show key; -1 none.
    Q_PROPERTY(int recording READ recording NOTIFY changed)
    Q_PROPERTY(bool wordResets READ wordResets NOTIFY changed)
    Q_PROPERTY(bool allResets READ allResets NOTIFY changed)
    Q_PROPERTY(bool selectionResets READ selectionResets NOTIFY changed)
    Q_PROPERTY(QString punctuationDetail READ punctuationDetail NOTIFY changed)
    Q_PROPERTY(QString emojiDetail READ emojiDetail NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(QVariantList skins READ skins CONSTANT)
    Q_PROPERTY(QVariantList strip READ strip NOTIFY changed)
    Q_PROPERTY(QString showDisplay READ showDisplay NOTIFY changed)
    Q_PROPERTY(bool showResets READ showResets NOTIFY changed)
    Q_PROPERTY(QString showNote READ showNote NOTIFY changed)
    Q_PROPERTY(bool showWarns READ showWarns NOTIFY changed)
    Q_PROPERTY(QString quickPress READ quickPress NOTIFY changed)
    Q_PROPERTY(int showDelay READ showDelay WRITE setShowDelay NOTIFY changed)
    Q_PROPERTY(QVariantList delays READ delays CONSTANT)
    Q_PROPERTY(QString trigger READ trigger NOTIFY changed)
    Q_PROPERTY(QVariantList triggerEntries READ triggerEntries NOTIFY changed)

public:
    explicit KeyboardCardModel(AppModel& model, QObject* parent = nullptr);
    QString wordLabel() const;
    QString allLabel() const;
    QString selectionDisplay() const;
    int recording() const;
    bool wordResets() const;
    bool allResets() const;
    bool selectionResets() const;
    QString punctuationDetail() const;
    QString emojiDetail() const;
    QString skin() const;
    void setSkin(const QString& value);
    QVariantList skins() const;
    // [{key, meaning}] in the legend's order.
    QVariantList strip() const;
    // The key held to light up what was fixed and noticed, and how long it is held.
    QString showDisplay() const;
    bool showResets() const;
    QString showNote() const;
    bool showWarns() const;
    QString quickPress() const;
    int showDelay() const;
    void setShowDelay(int value);
    QVariantList delays() const;
    // Starts recording the slot (ending any other), or stops when it is being recorded.
    Q_INVOKABLE void record(int slot);
    Q_INVOKABLE void reset(int slot);
    // The show-key group is on screen: what the desktop does with the Fn key is read again (and
    // again each time the program becomes active), so its note and link follow at once.
    Q_INVOKABLE void refreshDesktopKeys();

    // The emoji trigger row: the marks in force and the pop-up's entries ({value, title, chip,
    // unavailable, dividerBefore}; "Other…" has the empty value and no chip).
    QString trigger() const;
    QVariantList triggerEntries() const;
    // The sentence refusing a typed draft, or "".
    Q_INVOKABLE QString triggerRefusal(const QString& draft) const;
    // Return in the editor: saves accepted marks that differ; false keeps the editor open.
    Q_INVOKABLE bool commitTrigger(const QString& draft);
    // The editor lost the focus: saves accepted marks that differ, drops anything else.
    Q_INVOKABLE void finishTrigger(const QString& draft);
    // An entry of the pop-up; refused marks are ignored.
    Q_INVOKABLE void pickTrigger(const QString& marks);
    Q_INVOKABLE void resetTrigger();
    Q_INVOKABLE bool marksFieldTakes(const QString& after, const QString& inserted) const;
    Q_INVOKABLE QString triggerName(const QString& marks) const;

signals:
    void changed();

private:
    AppModel& model_;
};

class SuggestionCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList phrases READ phrases CONSTANT)
    Q_PROPERTY(QVariantList contexts READ contexts CONSTANT)
    Q_PROPERTY(int phrase READ phrase WRITE setPhrase NOTIFY changed)
    Q_PROPERTY(int contextSize READ contextSize WRITE setContextSize NOTIFY changed)
    Q_PROPERTY(QVariantList tones READ tones NOTIFY changed)
    Q_PROPERTY(QStringList customTones READ customTones NOTIFY changed)
    Q_PROPERTY(QString tone READ tone WRITE setTone NOTIFY changed)
    Q_PROPERTY(QString toneDetail READ toneDetail NOTIFY changed)
    Q_PROPERTY(bool colorChosen READ colorChosen NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap sampleKey READ sampleKey NOTIFY changed)

public:
    explicit SuggestionCardModel(AppModel& model, QObject* parent = nullptr);
    QVariantList phrases() const;
    QVariantList contexts() const;
    int phrase() const;
    void setPhrase(int value);
    int contextSize() const;
    void setContextSize(int value);
    QVariantList tones() const;
    QStringList customTones() const;
    QString tone() const;
    void setTone(const QString& value);
    QString toneDetail() const;
    bool colorChosen() const;
    // The chosen colour, else the automatic grey the well shows (not stored).
    QColor color() const;
    void setColor(const QColor& value);
    QString acceptLabel() const;
    // Where the sample's key stands after its sentence, for the word accept key beside the
    // sample's 20-point serif: {label, gap, lift} (points; lift from the text's baseline to the bottom
    // of the key's face), empty when the key has no cap.
    QVariantMap sampleKey() const;

    // False when the name cannot be added; else it is added, chosen, and the field empties.
    Q_INVOKABLE bool addTone(const QString& typed);
    Q_INVOKABLE void removeTone(const QString& name);
    Q_INVOKABLE void clearColor();

signals:
    void changed();

private:
    AppModel& model_;
};

// The synced folder as the "Folder" row names it: "Home › Documents › Templates" below the home
// folder, else its parts from the top ("media › Sync").
std::string syncedFolderLine(const std::filesystem::path& folder, const std::filesystem::path& home);

class GeneralCardModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList prefixes READ prefixes CONSTANT)
    Q_PROPERTY(bool synced READ synced NOTIFY syncChanged)
    Q_PROPERTY(bool syncSwitchable READ syncSwitchable NOTIFY syncChanged)
    Q_PROPERTY(QString syncDetail READ syncDetail NOTIFY syncChanged)
    Q_PROPERTY(QString folderLine READ folderLine NOTIFY syncChanged)
    Q_PROPERTY(bool folderThere READ folderThere NOTIFY syncChanged)
    Q_PROPERTY(QString templatePrefix READ templatePrefix WRITE setTemplatePrefix NOTIFY changed)
    Q_PROPERTY(QString prefixWarning READ prefixWarning NOTIFY changed)
    Q_PROPERTY(bool taskBar READ taskBar WRITE setTaskBar NOTIFY changed)
    Q_PROPERTY(QVariantList sinceOpened READ sinceOpened NOTIFY statsChanged)

public:
    explicit GeneralCardModel(AppModel& model, QObject* parent = nullptr);
    ~GeneralCardModel() override;
    QVariantList prefixes() const;
    QString templatePrefix() const;
    void setTemplatePrefix(const QString& value);
    // The clash with the emoji list's trigger, or empty.
    QString prefixWarning() const;
    bool taskBar() const;
    void setTaskBar(bool on);
    QVariantList sinceOpened() const;
    Q_INVOKABLE void setLogin(bool on);

    // The templates live in the synced folder.
    bool synced() const;
    // Off it can always be turned; on only where the company's policy allows it.
    bool syncSwitchable() const;
    QString syncDetail() const;
    // The "Folder" row's line while the templates are in a synced folder, there or not; empty
    // (the row hidden) otherwise.
    QString folderLine() const;
    // The synced folder can be reached: "Change…" and "Show in Files" can be pressed.
    bool folderThere() const;
    // On asks for a folder and moves the templates there (a cancel changes nothing); off brings
    // them back to this computer.
    Q_INVOKABLE void setSynced(bool on);
    // "Change…": another folder; the templates come back first and move only when that worked.
    Q_INVOKABLE void changeFolder();
    // "Show in Files": the folder in the file manager.
    Q_INVOKABLE void showFolder();

signals:
    void changed();
    void statsChanged();
    void syncChanged();

private:
    void chooseFolder(bool changing);

    AppModel& model_;
    int observer_ = 0;
};

}  // namespace moxel
