/*
 * Turns the application's live state into the words, lists and switches that the settings cards
 * show, and passes the user's changes back. The functions at the top work from plain values. Each
 * card model holds a reference to one AppModel, which must outlive it, and reads settings from
 * there in its getters, so no card keeps a copy that could go stale. Signals from the model and
 * its services are folded into a few card signals, after which a view reads the getters again.
 * Choosing the synced template folder takes the longest path: a chooser answers through a
 * callback, which moves the templates and then signals the card.
 */
#include "SettingsTab/CardModels.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <array>

#include "App/AppModel.h"
#include "Dialogs/FileChooser.h"
#include "Dialogs/FileReveal.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "Design/KeyCombo.h"
#include "Design/TabHintKeySizing.h"
#include "Emoji/EmojiMenu.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "FillCard/BlankFill.h"
#include "Overview/HomeTexts.h"
#include "Inference/InferenceCenter.h"
#include "Kit/BrandFonts.h"
#include "Inference/ModelCardState.h"
#include "Permissions/Permissions.h"
#include "SettingsTab/AccessDetail.h"
#include "SettingsTab/TriggerMarks.h"
#include "Settings/AppSettings.h"
#include "Sharing/SharePopover.h"
#include "Sharing/ShareTeam.h"
#include "Suggestion/SuggestionDraft.h"
#include "Team/TeamCounts.h"
#include "Team/TeamCountsWords.h"
#include "Team/TeamService.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel {

// The order of the tests is the order of importance: loading hides everything else, then not
// ready, then paused. Latency is looked at last, so a ready, unpaused model with a latency of 120
// gives "Writing your suggestions, in 120 ms", and one that has not answered yet gets the same
// words without a time.
std::string modelStatusText(bool loading, bool ready, bool paused, std::optional<int> latency) {
    if (loading) return "Loading\u2026";
    if (!ready) return "Not ready yet";
    if (paused) return "Paused";
    if (!latency) return "Writing your suggestions";
    return "Writing your suggestions, in " + std::to_string(*latency) + " ms";
}

// Gives back the name to store, trimmed but otherwise as typed, or nothing when it can't be added.
// The folded form serves the comparison alone and is not returned.
std::optional<std::string> addableTone(const std::string& typed, const std::vector<std::string>& offered) {
    std::string name = templatetext::trimWhiteSpaceAndLineBreaks(typed);
    const size_t length = templatetext::count(name);
    // The length is taken after trimming, so a name of nothing but spaces counts 0 and is turned
    // down; 30 still passes and 31 does not.
    if (length < 1 || length > 30) return std::nullopt;
    // Letter case aside, and nothing else: "Café" is another tone than "Cafe".
    const auto folded = [](const std::string& text) {
        // Normalizing first makes an é typed as one character equal to an e followed by a
        // combining accent. Case folding then makes "FORMAL" equal to "formal".
        return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toCaseFolded();
    };
    const QString key = folded(name);
    for (const auto& tone : offered)
        if (folded(tone) == key) return std::nullopt;
    return name;
}

// Each pair is the figure first and its label second, in the order the rows are shown. There are
// four rows, or five once a request has carried context.
std::vector<std::pair<std::string, std::string>> sinceOpenedFigures(const SuggestionStats& stats) {
    std::vector<std::pair<std::string, std::string>> figures{
        {std::to_string(stats.displayed), "Suggestions shown"},
        {std::to_string(stats.modelRequests), "Requests to the model"},
        {stats.lastLatency ? std::to_string(*stats.lastLatency) + " ms" : "None yet", "Last response"},
        {std::to_string(stats.deadlineMisses), "Slower than 500 ms"},
    };
    // The first count alone decides whether the row appears, while the figure adds all four. With
    // 200 characters of context, 50 following, 0 from the clipboard and 30 nearby, the row reads
    // 280.
    if (stats.lastContextCharacters > 0)
        figures.emplace_back(std::to_string(stats.lastContextCharacters + stats.lastFollowingCharacters +
                                            stats.lastClipboardCharacters + stats.lastNearbyCharacters),
                             "Characters of context in the last request");
    return figures;
}

// The label is left out of the comparison: two keys with the same code and modifiers count as the
// same even when their labels differ.
bool differsFromDefault(const AcceptKey& key, const AcceptKey& fallback) {
    return key.keyCode != fallback.keyCode || key.modifiers != fallback.modifiers;
}

// Unlike the accept key above, a shortcut also carries its key value, and a difference there is
// enough to count as changed.
bool differsFromDefault(const KeyShortcut& key, const KeyShortcut& fallback) {
    return key.keyCode != fallback.keyCode || key.modifiers != fallback.modifiers || key.key != fallback.key;
}

// A remote recipient is tested first, so it wins even when the Ollama flag is set. With neither,
// the built-in wording applies. The last text in each result is the plain name of the destination;
// "This computer" must keep this exact spelling, since writingFlowLabel compares against it.
WritingDestination writingDestination(const std::optional<std::string>& recipient, bool ollama) {
    if (recipient)
        return {"cloud", "Suggestions come from " + *recipient,
                "Text near your cursor is sent to " + *recipient +
                    " from the apps you allow in Apps, and from the scratchpad once you allow it in Models. Its data "
                    "policies apply.",
                *recipient};
    if (ollama)
        return {"desktopcomputer", "Suggestions come from Ollama on this computer",
                "Your writing is sent only to Ollama on this computer.",
                "Ollama"};
    return {"desktopcomputer", "Suggestions are made on this computer",
            "The built-in model runs here. Your writing isn\u2019t sent anywhere.", "This computer"};
}

// "This computer" is put in lower case because it lands in the middle of the sentence. Any other
// name is kept as it is, so "Ollama" gives "Your writing stays on Ollama".
std::string writingFlowLabel(const std::string& name, bool remote) {
    if (remote) return "Your writing is sent to " + name;
    return "Your writing stays on " + (name == "This computer" ? std::string("this computer") : name);
}

// Empty when nothing remote is used, or when neither the clipboard nor the nearby text is switched
// on. With both on, the two sentences are joined by one space, the clipboard first. The clipboard
// sentence says what is sent; the nearby one says what is held back.
std::string contextNote(bool usesRemote, const std::optional<std::string>& recipient, bool clipboard, bool nearby) {
    if (!usesRemote) return {};
    // Remote use and the recipient's name arrive separately, so the name can be absent while
    // remote use is true; the general words then stand in for it.
    const std::string who = recipient.value_or("A cloud model");
    std::string note;
    if (clipboard) note = "Copied text is sent to " + who + " along with your writing.";
    if (nearby) {
        if (!note.empty()) note += " ";
        note += "The text around the field stays on this computer: " + who + " doesn\u2019t get it.";
    }
    return note;
}

std::string rememberedValuesDetail(std::size_t count) {
    if (count == 0) return "None kept.";
    return std::to_string(count) +
           " kept on this computer, each with its template, to offer in its card next time. A template or pack can "
           "say not to keep them.";
}

// Status card.

StatusCardModel::StatusCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Every source is wired straight to the one changed signal, so any of them makes the view read
    // all the card's values again. A getter that starts to depend on something else needs its
    // signal added here, or the card will show an old value.
    InferenceCenter* center = &model_.inference();
    connect(center, &InferenceCenter::loadingChanged, this, &StatusCardModel::changed);
    connect(center, &InferenceCenter::readyChanged, this, &StatusCardModel::changed);
    connect(center, &InferenceCenter::answeringChanged, this, &StatusCardModel::changed);
    connect(&model_, &AppModel::pausedChanged, this, &StatusCardModel::changed);
    connect(&model_, &AppModel::statsChanged, this, &StatusCardModel::changed);
    connect(&model_.permissions(), &Permissions::changed, this, &StatusCardModel::changed);
    connect(center, &InferenceCenter::statusChanged, this, &StatusCardModel::changed);
    connect(&model_, &AppModel::readinessChanged, this, &StatusCardModel::changed);
}

// The model in use, as every view names it; the Model page's words while there is none.
QString StatusCardModel::modelName() const {
    return QString::fromStdString(model_.modelInUse().value_or("No model in use"));
}

// The latency is passed along whatever the state; modelStatusText decides whether it is shown.
QString StatusCardModel::modelStatus() const {
    const InferenceCenter& center = model_.inference();
    return QString::fromStdString(
        modelStatusText(center.loading(), center.ready(), model_.paused(), model_.stats().lastLatency));
}

// The time is added only while the model is ready, so a latency left from earlier does not stand
// beside a model that can't answer now. A ready model with a latency of 120 reads as its name, a
// middle dot and "120 ms".
QString StatusCardModel::modelChip() const {
    std::string chip = model_.modelInUse().value_or("No model in use");
    if (model_.inference().ready() && model_.stats().lastLatency)
        chip += " \u00B7 " + std::to_string(*model_.stats().lastLatency) + " ms";
    return QString::fromStdString(chip);
}

// Both conditions are needed: the state can be ready while the permissions still report a need,
// and that counts as no access.
bool StatusCardModel::systemAccess() const {
    const Permissions& permissions = model_.permissions();
    return permissions.state() == AppAccessState::ready && !permissions.need();
}

QString StatusCardModel::headline() const { return QString::fromStdString(HomeTexts::headline(model_).title); }

// A sentence about missing access comes before the general one. The headline's title is not
// replaced in the same way; it comes from HomeTexts in either case.
QString StatusCardModel::detail() const {
    if (auto sentence = AccessAction::detail(model_.permissions())) return QString::fromStdString(*sentence);
    return QString::fromStdString(HomeTexts::headline(model_).detail);
}

// The Model page opens on the section of the source in use (the system model's row stands with
// the built-in models), whatever section was browsed last.
void StatusCardModel::chooseModel() {
    InferenceCenter& center = model_.inference();
    const InferenceSource active = center.source();
    // Set before the page is shown, so that the page opens on the right section at once. The
    // system source is mapped to the built-in one; any other source is its own section.
    center.setBrowserSource(active == InferenceSource::system ? InferenceSource(InferenceSource::builtIn) : active);
    model_.show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
}

// Model card.

namespace {

// The chosen built-in model's name, or "On this computer" when the catalogue does not list it.
std::string builtInName(const InferenceCenter& center) {
    for (const auto& model : center.catalogue())
        if (model.id == center.builtInModelID()) return model.name;
    return "On this computer";
}

// The catalogue of built-in models is not consulted here. The general words cover a computer that
// offers no system model.
std::string systemName(const InferenceCenter& center) {
    return center.systemModel() ? center.systemModel()->name() : "The system model";
}

}  // namespace

ModelCardModel::ModelCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    // The list compiles because these signals all have the same type. One with other parameters
    // needs its own connect call, as the settings signal has in the General card.
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::builtInModelIDChanged,
                        &InferenceCenter::readyChanged, &InferenceCenter::loadingChanged,
                        &InferenceCenter::statusChanged, &InferenceCenter::catalogueChanged,
                        &InferenceCenter::standingInChanged, &InferenceCenter::answeringChanged,
                        &InferenceCenter::loadProblemChanged})
        connect(&center, signal, this, &ModelCardModel::changed);
}

// The name handed to the state depends on its kind: the active source's own name for another
// source, otherwise the chosen built-in model's. The system model's name goes along in both cases,
// and the state picks between them.
QString ModelCardModel::title() const {
    const InferenceCenter& center = model_.inference();
    const ModelCardState state = ModelCardState::of(center);
    const std::string name = state.kind == ModelCardState::Kind::otherSource ? center.activeName() : builtInName(center);
    return QString::fromStdString(state.title(name, systemName(center)));
}

// For another source the words are made here, and ready is tested before loading, so a source that
// is both reads "in use". Neither one gives "None chosen yet". The other kinds get their words
// from ModelCardState.
QString ModelCardModel::summary() const {
    const InferenceCenter& center = model_.inference();
    const ModelCardState state = ModelCardState::of(center);
    if (state.kind == ModelCardState::Kind::otherSource) {
        if (center.ready()) return QString::fromStdString(center.activeName() + ", in use");
        if (center.loading()) return QString::fromStdString(center.activeName() + ", loading");
        return QStringLiteral("None chosen yet");
    }
    return QString::fromStdString(state.summary(builtInName(center), systemName(center)));
}

// Keyboard card.

KeyboardCardModel::KeyboardCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    for (auto signal : {&AppModel::keysChanged, &AppModel::recordingChanged, &AppModel::emojiEnabledChanged,
                        &AppModel::emojiTriggerChanged, &AppModel::emojiSkinChanged, &AppModel::globeSeenChanged,
                        &AppModel::templatePrefixChanged, &AppModel::fnUsageChanged})
        connect(&model_, signal, this, &KeyboardCardModel::changed);
    // The cast gives null when there is no application object or it has no user interface, and the
    // connection is then left out.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // The value is read again each time the application comes to the front, which picks up
            // a change made while another one was in use.
            if (state == Qt::ApplicationActive) model_.refreshFnUsage();
        });
}

void KeyboardCardModel::refreshDesktopKeys() { model_.refreshFnUsage(); }

QString KeyboardCardModel::trigger() const { return QString::fromStdString(model_.emojiTrigger()); }

// The keys "chip", "unavailable" and "dividerBefore" are put in only when they apply, so a view
// has to test for their presence. An entry with empty marks gets no chip.
QVariantList KeyboardCardModel::triggerEntries() const {
    QVariantList out;
    for (const auto& e : TriggerMarks::entries(TriggerMarks::common(), model_.emojiTrigger(), model_.templatePrefix())) {
        QVariantMap entry{{"value", QString::fromStdString(e.marks)}, {"title", QString::fromStdString(e.title)}};
        if (!e.marks.empty()) entry["chip"] = QString::fromStdString(e.marks);
        if (e.unavailable) entry["unavailable"] = QString::fromStdString(*e.unavailable);
        if (e.dividerBefore) entry["dividerBefore"] = true;
        out.append(entry);
    }
    return out;
}

// The verdict's text means different things by kind: the reason when refused, the marks to store
// when accepted. Only the reason is passed on here, and an empty answer means the draft is not
// refused.
QString KeyboardCardModel::triggerRefusal(const QString& draft) const {
    auto verdict = TriggerMarks::check(draft.toStdString(), model_.templatePrefix());
    return verdict.kind == TriggerMarks::Entry::Kind::refused ? QString::fromStdString(verdict.text) : QString();
}

// False means refused, with the stored trigger left alone. True does not mean that something was
// written: accepted marks equal to the present trigger, or a verdict of another kind, also give
// true without a write.
bool KeyboardCardModel::commitTrigger(const QString& draft) {
    auto verdict = TriggerMarks::check(draft.toStdString(), model_.templatePrefix());
    if (verdict.kind == TriggerMarks::Entry::Kind::refused) return false;
    if (verdict.kind == TriggerMarks::Entry::Kind::accepted && verdict.text != model_.emojiTrigger())
        model_.setEmojiTrigger(verdict.text);
    return true;
}

// Does the same as commitTrigger for a caller that has no use for the answer; a refused draft is
// dropped and the old trigger stays.
void KeyboardCardModel::finishTrigger(const QString& draft) { (void)commitTrigger(draft); }

// A pick from the list goes through the same check as typed marks, against the template prefix as
// it is now. A pick that is not accepted changes nothing and is not reported.
void KeyboardCardModel::pickTrigger(const QString& marks) {
    auto verdict = TriggerMarks::check(marks.toStdString(), model_.templatePrefix());
    if (verdict.kind == TriggerMarks::Entry::Kind::accepted && verdict.text != model_.emojiTrigger())
        model_.setEmojiTrigger(verdict.text);
}

void KeyboardCardModel::resetTrigger() {
    if (model_.emojiTrigger() != EmojiMenu::defaultTrigger) model_.setEmojiTrigger(EmojiMenu::defaultTrigger);
}

bool KeyboardCardModel::marksFieldTakes(const QString& after, const QString& inserted) const {
    return TriggerMarks::fieldTakes(after.toStdString(), inserted.toStdString());
}

QString KeyboardCardModel::triggerName(const QString& marks) const {
    return QString::fromStdString(TriggerMarks::name(marks.toStdString()));
}

QString KeyboardCardModel::wordLabel() const { return QString::fromStdString(model_.wordAccept().label); }
QString KeyboardCardModel::allLabel() const { return QString::fromStdString(model_.allAccept().label); }
QString KeyboardCardModel::selectionDisplay() const { return QString::fromStdString(model_.selectionShortcut().display()); }

// The number of the shortcut being recorded, or -1 for none. It is the ShortcutCapture value, the
// same numbering that record and reset take.
int KeyboardCardModel::recording() const {
    auto slot = model_.recordingShortcut();
    return slot ? int(*slot) : -1;
}

// No reset is offered while this very key is being recorded, nor when it already equals the
// default. The other three reset tests follow the same pattern, each with its own slot.
bool KeyboardCardModel::wordResets() const {
    return recording() != int(ShortcutCapture::word) && differsFromDefault(model_.wordAccept(), defaultWordAccept());
}

bool KeyboardCardModel::allResets() const {
    return recording() != int(ShortcutCapture::all) && differsFromDefault(model_.allAccept(), defaultAllAccept());
}

bool KeyboardCardModel::selectionResets() const {
    return recording() != int(ShortcutCapture::selection) &&
           differsFromDefault(model_.selectionShortcut(), defaultSelectionShortcut());
}

QString KeyboardCardModel::punctuationDetail() const {
    return QString::fromStdString(KeyCombo::inWords(model_.wordAccept().label) +
                                  " takes the next word, then each punctuation mark on its own. " +
                                  KeyCombo::inWords(model_.allAccept().label) + " still takes everything.");
}

QString KeyboardCardModel::emojiDetail() const {
    return QString::fromStdString("Type " + model_.emojiTrigger() + "wave, then " + KeyCombo::inWords(model_.wordAccept().label) +
                                  " to insert it.");
}

QString KeyboardCardModel::skin() const { return QString::fromStdString(model_.emojiSkin()); }

// The value must match one of the offered skins exactly; anything else is ignored, so the stored
// emoji is one that the swatches can show as chosen.
void KeyboardCardModel::setSkin(const QString& value) {
    for (const QVariant& offered : skins())
        if (offered.toMap().value("value").toString() == value) model_.setEmojiSkin(value.toStdString());
}

// Drawn as swatches of the tones (an emoji font is not on every desktop): the value is the
// stored emoji, the title names the tone, the colour is the tone's.
QVariantList KeyboardCardModel::skins() const {
    struct Skin {
        const char* value;
        const char* title;
        const char* color;
    };
    // Each value is the same thumb, followed by a skin tone modifier in all rows but the first.
    // These values are what setSkin stores, so changing one would leave an earlier choice matching
    // no swatch.
    static const Skin all[] = {
        {"\U0001F44D", "No skin tone", "#FFC83D"},
        {"\U0001F44D\U0001F3FB", "Light skin tone", "#F7DECE"},
        {"\U0001F44D\U0001F3FC", "Medium-light skin tone", "#F3D2A2"},
        {"\U0001F44D\U0001F3FD", "Medium skin tone", "#D5AB88"},
        {"\U0001F44D\U0001F3FE", "Medium-dark skin tone", "#AF7E57"},
        {"\U0001F44D\U0001F3FF", "Dark skin tone", "#7C533E"},
    };
    QVariantList list;
    for (const Skin& skin : all)
        list.append(QVariantMap{{"value", QString::fromUtf8(skin.value)}, {"title", skin.title}, {"color", QColor(skin.color)}});
    return list;
}

QVariantList KeyboardCardModel::strip() const {
    // The word, all, actions and fix keys are read from the model and follow the user's choices.
    // The escape and ask keys are fixed text here and have to be edited by hand if those shortcuts
    // change.
    std::vector<std::pair<std::string, std::string>> keys{
        {model_.wordAccept().label, "a word"},
        {model_.allAccept().label, "all of it"},
        {"esc", "dismiss"},
        {model_.selectionShortcut().display(), "actions"},
        {"\u2303\u2325Space", "ask"},
        {model_.showKey().display(), "what was fixed"},
    };
    // The emoji entry comes last and only while emoji are on, so the strip has six or seven
    // entries.
    if (model_.emojiEnabled()) keys.emplace_back(model_.emojiTrigger(), "emoji");
    QVariantList list;
    for (const auto& [key, meaning] : keys)
        list.append(QVariantMap{{"key", QString::fromStdString(key)}, {"meaning", QString::fromStdString(meaning)}});
    return list;
}

namespace {

// Gathers the four values that the show key's sentences depend on. The note, the warning and the
// quick press text each build a new set, so they agree with the model at the time of the call.
ShowKeyWords showWords(const AppModel& model) {
    ShowKeyWords words;
    words.key = model.showKey();
    words.delay = model.showDelay();
    words.fnUsage = model.fnUsage();
    words.globeSeen = model.globeSeen();
    return words;
}

}  // namespace

QString KeyboardCardModel::showDisplay() const { return QString::fromStdString(model_.showKey().display()); }

bool KeyboardCardModel::showResets() const {
    return recording() != int(ShortcutCapture::show) && !(model_.showKey() == ShowKey::standard());
}

QString KeyboardCardModel::showNote() const { return QString::fromStdString(showWords(model_).note().value_or("")); }

bool KeyboardCardModel::showWarns() const { return showWords(model_).warns(); }

QString KeyboardCardModel::quickPress() const { return QString::fromStdString(showWords(model_).quickPress()); }

int KeyboardCardModel::showDelay() const { return int(model_.showDelay()); }

// The range is checked before the cast, so a number outside the enumeration never reaches the
// model. This relies on ShowDelay's values running without gaps from immediately to two.
void KeyboardCardModel::setShowDelay(int value) {
    if (value < int(ShowDelay::immediately) || value > int(ShowDelay::two)) return;
    model_.setShowDelay(ShowDelay(value));
}

QVariantList KeyboardCardModel::delays() const {
    QVariantList list;
    const char* titles[] = {"Immediately", "After 0.5 s", "After 1 s", "After 2 s"};
    // The position in the list is used as the ShowDelay value, so the titles must stay in the
    // order of that enumeration, and the count must grow with it.
    for (int i = 0; i < 4; ++i) list.append(QVariantMap{{"value", i}, {"title", titles[i]}});
    return list;
}

// Numbers outside the range, including the -1 that recording gives for none, are ignored before
// the cast. Show has to stay the last ShortcutCapture value for this upper bound to hold.
void KeyboardCardModel::record(int slot) {
    if (slot < 0 || slot > int(ShortcutCapture::show)) return;
    model_.recordShortcut(ShortcutCapture(slot));
}

// Restores the one shortcut named by the slot; an unknown slot changes nothing.
void KeyboardCardModel::reset(int slot) {
    switch (slot) {
    case int(ShortcutCapture::word): model_.setWordAccept(defaultWordAccept()); break;
    case int(ShortcutCapture::all): model_.setAllAccept(defaultAllAccept()); break;
    case int(ShortcutCapture::selection): model_.setSelectionShortcut(defaultSelectionShortcut()); break;
    case int(ShortcutCapture::show): model_.setShowKey(ShowKey::standard()); break;
    default: break;
    }
}

// Privacy card.

PrivacyCardModel::PrivacyCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    // These signals cover the destination and the context note: the first two change where the
    // writing goes, the next two change which extra text the note speaks of.
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::answeringChanged})
        connect(&center, signal, this, &PrivacyCardModel::changed);
    for (auto signal : {&AppModel::useClipboardContextChanged, &AppModel::useNearbyTextChanged})
        connect(&model_, signal, this, &PrivacyCardModel::changed);
    connect(&model_.blankFill(), &BlankFill::recentsChanged, this, &PrivacyCardModel::changed);
    // The extensions switch shows the stored permission wherever it was changed.
    connect(&model_, &AppModel::extensionsChanged, this, &PrivacyCardModel::changed);
}

QStringList PrivacyCardModel::always() const {
    // The company as the Company card and the counts' page name it: the membership this computer holds.
    std::optional<std::string> org;
    // An empty company name is treated like none at all, so the sentence is not built around a
    // blank.
    if (auto membership = CompanyMembershipSource::company(model_.preferences()))
        if (membership->org && !membership->org->empty()) org = membership->org;
    // When the counts have something to say, their sentence takes the place of the general one
    // about screenshots, history and analytics; the first two lines stay the same.
    const auto company = TeamCountsWords::always(model_.teamCounts(), org);
    return {QStringLiteral("Password fields, password managers and fields for codes or card numbers are skipped."),
            QStringLiteral("API keys you enter are kept in your keyring."),
            QString::fromStdString(
                company.value_or("No screenshots or writing history are stored, and there are no analytics."))};
}

WritingDestination PrivacyCardModel::destination() const {
    const InferenceCenter& center = model_.inference();
    return writingDestination(center.remoteRecipient(), center.source() == InferenceSource::ollama);
}

bool PrivacyCardModel::remote() const { return model_.inference().remoteRecipient().has_value(); }

QString PrivacyCardModel::contextNoteText() const {
    const InferenceCenter& center = model_.inference();
    return QString::fromStdString(contextNote(center.usesRemote(), center.remoteRecipient(), model_.useClipboardContext(),
                                              model_.useNearbyText()));
}

bool PrivacyCardModel::othersAllowed() const { return model_.extensions().store().othersAllowed(); }

bool PrivacyCardModel::othersTurnedOff() const { return model_.extensions().store().othersTurnedOff(); }

QString PrivacyCardModel::othersDetail() const {
    const ExtensionStore& store = model_.extensions().store();
    return QString::fromStdString(OthersPermission::detail(store.allowThirdParty(), store.othersTurnedOff()));
}

int PrivacyCardModel::remembered() const { return int(model_.blankFill().recents().size()); }

void PrivacyCardModel::clearRemembered() { model_.blankFill().setRecents({}); }

// Switching off is stored at once. Switching on has to be confirmed first, unless the permission
// is already in force, in which case nothing happens.
void PrivacyCardModel::setOthers(bool on) {
    ExtensionStore& store = model_.extensions().store();
    if (!on) {
        store.setAllowThirdParty(false);
        emit changed();
        return;
    }
    if (store.othersAllowed()) return;
    // The answer can come after this card is gone, so the callback holds a weak pointer to alive_
    // and tests it before it touches the card. The answer's own value is ignored, because the view
    // reads the permission from the store again.
    store.confirmThirdParty([this, alive = std::weak_ptr<bool>(alive_)](bool) {
        if (alive.lock()) emit changed();
    });
    // Sent without waiting for the answer, so that the switch shows the stored permission and not
    // the position the click left it in.
    emit changed();
}

// Suggestion card.

namespace {

// This table is both the menu and the list of values setPhrase accepts. A new length needs a row
// here, or it can neither be shown nor chosen. The context table below works the same way.
constexpr std::array<std::pair<SuggestionPhrase, const char*>, 5> phraseTitles{{
    {SuggestionPhrase::three, "3 words"},
    {SuggestionPhrase::four, "4 words"},
    {SuggestionPhrase::five, "5 words"},
    {SuggestionPhrase::six, "6 words"},
    {SuggestionPhrase::paragraph, "Paragraph"},
}};
constexpr std::array<std::pair<SuggestionContext, const char*>, 5> contextTitles{{
    {SuggestionContext::one, "1 paragraph"},
    {SuggestionContext::two, "2 paragraphs"},
    {SuggestionContext::three, "3 paragraphs"},
    {SuggestionContext::five, "5 paragraphs"},
    {SuggestionContext::page, "A page"},
}};

QVariantMap entry(const QVariant& value, const QString& title) { return {{"value", value}, {"title", title}}; }

// Shown while no colour has been chosen. A user may pick this same grey, so colorChosen, not the
// colour itself, tells the two cases apart.
const QColor automaticGrey = QColor::fromRgbF(0.55f, 0.55f, 0.55f);

}  // namespace

SuggestionCardModel::SuggestionCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    // The key signal is among these because the tone's detail, the accept label and the sample key
    // all show shortcut labels.
    for (auto signal : {&AppModel::phraseChanged, &AppModel::contextSizeChanged, &AppModel::customTonesChanged,
                        &AppModel::toneChanged, &AppModel::suggestionColorChanged, &AppModel::keysChanged})
        connect(&model_, signal, this, &SuggestionCardModel::changed);
}

QVariantList SuggestionCardModel::phrases() const {
    QVariantList list;
    for (const auto& [value, title] : phraseTitles) list.append(entry(int(value), title));
    return list;
}

QVariantList SuggestionCardModel::contexts() const {
    QVariantList list;
    for (const auto& [value, title] : contextTitles) list.append(entry(int(value), title));
    return list;
}

int SuggestionCardModel::phrase() const { return int(model_.phrase()); }

// Looks the number up in the table instead of casting it, so a value that is not offered leaves
// the setting as it was.
void SuggestionCardModel::setPhrase(int value) {
    for (const auto& [phrase, title] : phraseTitles)
        if (int(phrase) == value) model_.setPhrase(phrase);
}

int SuggestionCardModel::contextSize() const { return int(model_.contextSize()); }

void SuggestionCardModel::setContextSize(int value) {
    for (const auto& [context, title] : contextTitles)
        if (int(context) == value) model_.setContextSize(context);
}

QVariantList SuggestionCardModel::tones() const {
    QVariantList list;
    for (const auto& tone : AppModel::allTones(model_.customTones())) {
        const QString name = QString::fromStdString(tone);
        // A tone has no separate identifier: its name is both the value and the title, so the
        // exact spelling matters when it is chosen or removed.
        list.append(entry(name, name));
    }
    return list;
}

QStringList SuggestionCardModel::customTones() const {
    QStringList list;
    for (const auto& tone : model_.customTones()) list.append(QString::fromStdString(tone));
    return list;
}

QString SuggestionCardModel::tone() const { return QString::fromStdString(model_.tone()); }

void SuggestionCardModel::setTone(const QString& value) { model_.setTone(value.toStdString()); }

QString SuggestionCardModel::toneDetail() const {
    return QString::fromStdString("How Prompt (//) writes, and where Change Tone starts. Also in the " +
                                  model_.selectionShortcut().display() +
                                  " list, with or without text selected.");
}

bool SuggestionCardModel::colorChosen() const { return model_.suggestionColor().has_value(); }

QColor SuggestionCardModel::color() const {
    const auto& chosen = model_.suggestionColor();
    if (!chosen) return automaticGrey;
    return QColor::fromRgbF(float(chosen->red), float(chosen->green), float(chosen->blue));
}

// An invalid colour is ignored and does not clear the choice; clearColor does that. The colour is
// turned into RGB once and its three channels are kept, so any transparency is lost.
void SuggestionCardModel::setColor(const QColor& value) {
    if (!value.isValid()) return;
    const QColor rgb = value.toRgb();
    model_.setSuggestionColor(SuggestionColor{rgb.redF(), rgb.greenF(), rgb.blueF()});
}

QString SuggestionCardModel::acceptLabel() const { return QString::fromStdString(model_.wordAccept().label); }

// An empty map means that no size could be worked out for the key's label, so a view must be ready
// to draw the sample without a key.
QVariantMap SuggestionCardModel::sampleKey() const {
    const auto key = sizeTabHintKey(model_.wordAccept().label, BrandFonts::font(20));
    if (!key) return {};
    return {{"label", acceptLabel()}, {"gap", key->gap}, {"lift", key->lift}};
}

// Adds a tone and selects it. With no "Warm" yet, typing " Warm " stores "Warm". A name already
// offered, in whatever letter case, gives false and does not select the existing tone.
bool SuggestionCardModel::addTone(const QString& typed) {
    auto name = addableTone(typed.toStdString(), AppModel::allTones(model_.customTones()));
    if (!name) return false;
    auto custom = model_.customTones();
    custom.push_back(*name);
    // The list is stored before the tone is selected, so the new name is already a custom tone
    // when setTone runs. The result is then read back from the model, so true means that the tone
    // is really in use.
    model_.setCustomTones(std::move(custom));
    model_.setTone(*name);
    return model_.tone() == *name;
}

// The comparison is exact, unlike the one made when adding, so the name must be passed as stored.
// A name that is not a custom tone leaves the list as it was.
void SuggestionCardModel::removeTone(const QString& name) {
    auto custom = model_.customTones();
    const std::string removed = name.toStdString();
    std::erase(custom, removed);
    model_.setCustomTones(std::move(custom));
}

void SuggestionCardModel::clearColor() { model_.setSuggestionColor(std::nullopt); }

// General card.

GeneralCardModel::GeneralCardModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    for (auto signal : {&AppModel::templatePrefixChanged, &AppModel::emojiEnabledChanged, &AppModel::hideDockIconChanged})
        connect(&model_, signal, this, &GeneralCardModel::changed);
    // This signal reports every setting by its identifier, so all but the emoji trigger are
    // filtered out. The trigger matters here because prefixWarning compares it with the template
    // prefix.
    connect(&model_.settings(), &AppSettings::changed, this, [this](AppSettings::Id id) {
        if (id == AppSettings::Id::emojiTrigger) emit changed();
    });
    // The figures have their own signal, so a new count does not make the view read the rest of
    // the card again.
    connect(&model_, &AppModel::statsChanged, this, &GeneralCardModel::statsChanged);
    // The store reports through an observer, not a Qt signal, so the registration does not end
    // with this object by itself. The callback uses this card, which is why the destructor has to
    // remove it.
    observer_ = model_.templates().observe([this](TemplateStore::Field field) {
        if (field == TemplateStore::Field::inICloud || field == TemplateStore::Field::cloudFolder) emit syncChanged();
    });
}

GeneralCardModel::~GeneralCardModel() { model_.templates().unobserve(observer_); }

QVariantList GeneralCardModel::prefixes() const {
    // Also the list setTemplatePrefix checks against, so a prefix missing here can't be set from
    // this card.
    return {entry(";", "Semicolon"), entry(";;", "Two semicolons"), entry(",,", "Two commas")};
}

QString GeneralCardModel::templatePrefix() const { return QString::fromStdString(model_.templatePrefix()); }

void GeneralCardModel::setTemplatePrefix(const QString& value) {
    // Only the prefixes the menu offers.
    for (const QVariant& offered : prefixes())
        if (offered.toMap().value("value").toString() == value) model_.setTemplatePrefix(value.toStdString());
}

// Warns only while emoji are on and both sets of marks are exactly equal. With ";" for both there
// is a warning; with ";" for emoji and ";;" for templates there is none.
QString GeneralCardModel::prefixWarning() const {
    if (!model_.emojiEnabled() || model_.emojiTrigger() != model_.templatePrefix()) return {};
    return QString::fromStdString("Emoji use " + model_.emojiTrigger() +
                                  " too, and the emoji list opens first. Choose another prefix for one of them.");
}

// The setting is stored the other way round, as hiding the icon, so both the getter and the setter
// turn the value over.
bool GeneralCardModel::taskBar() const { return !model_.hideDockIcon(); }

void GeneralCardModel::setTaskBar(bool on) { model_.setHideDockIcon(!on); }

QVariantList GeneralCardModel::sinceOpened() const {
    QVariantList list;
    for (const auto& [figure, label] : sinceOpenedFigures(model_.stats()))
        list.append(QVariantMap{{"figure", QString::fromStdString(figure)}, {"label", QString::fromStdString(label)}});
    return list;
}

void GeneralCardModel::setLogin(bool on) { model_.setLogin(on); }

// Works on the text of the paths alone and does not touch the disk, so it also serves a folder
// that is gone. With the home folder /home/u, /home/u/Documents/Sync reads "Home › Documents ›
// Sync", and /mnt/share reads "mnt › share".
std::string syncedFolderLine(const std::filesystem::path& folder, const std::filesystem::path& home) {
    const std::filesystem::path clean = folder.lexically_normal();
    // Leaves out the root, so that the leading slash does not become a part of its own in the
    // line.
    std::filesystem::path rest = clean.relative_path();
    std::string line;
    if (!home.empty()) {
        // Compares whole path parts, not leading characters: against /home/u, the folder /home/u2
        // gives ../u2, whose first part shows that it lies outside.
        const std::filesystem::path below = clean.lexically_relative(home.lexically_normal());
        if (!below.empty() && *below.begin() != ".." && !below.is_absolute()) {
            line = "Home";
            // A dot means that the folder is the home folder itself; the rest is emptied so the
            // line reads "Home" and not "Home › .".
            rest = below == "." ? std::filesystem::path() : below;
        }
    }
    for (const auto& part : rest) {
        // A path ending in a slash has an empty last part, which would otherwise leave a separator
        // hanging at the end.
        if (part.empty()) continue;
        if (!line.empty()) line += " \u203A ";
        line += part.string();
    }
    return line;
}

bool GeneralCardModel::synced() const { return model_.templates().inICloud(); }

// Without a team service there is no membership to ask, and none is passed on. The present state
// goes into the decision too, so the answer may differ between turning sync on and turning it off.
bool GeneralCardModel::syncSwitchable() const {
    const auto service = ShareTeam::of(model_);
    return SharePopover::syncSwitchable(synced(), SharePopover::syncAllowed(service ? service->membership() : std::nullopt));
}

QString GeneralCardModel::syncDetail() const {
    if (synced() && !model_.templates().cloudAvailable())
        return QStringLiteral("The synced folder can\u2019t be found. Connect it again, or turn this off to keep your "
                              "templates on this computer.");
    return QStringLiteral("Your templates, their categories and the packs Moxel knows, in a folder you choose that "
                          "your sync tool keeps, so another computer or a new installation can use them. Anyone who "
                          "can open that folder can read them.");
}

// Uses the store's root when it has one, else the path it remembers, so the card can still name a
// folder that can't be found. Empty when sync is off or no path is known.
QString GeneralCardModel::folderLine() const {
    if (!synced()) return {};
    const TemplateStore& store = model_.templates();
    const auto root = store.cloudRoot();
    const std::filesystem::path folder = root ? *root : std::filesystem::path(store.cloudFolder());
    if (folder.empty()) return {};
    return QString::fromStdString(syncedFolderLine(folder, QDir::homePath().toStdString()));
}

bool GeneralCardModel::folderThere() const { return synced() && model_.templates().cloudAvailable(); }

// Turning sync on only opens the folder question; the templates move when a folder is picked.
// Turning it off acts at once.
void GeneralCardModel::setSynced(bool on) {
    if (on == synced()) return;
    if (on)
        chooseFolder(false);
    else
        model_.templates().setInICloud(false);
    // When turning on, this can go out before a folder is picked; the view then reads the real
    // state, and the callback signals again after the answer.
    emit syncChanged();
}

void GeneralCardModel::changeFolder() {
    // The templates come back first, which a folder that can't be reached can't give.
    if (folderThere()) chooseFolder(true);
}

void GeneralCardModel::showFolder() {
    if (const auto root = model_.templates().cloudRoot()) model_.fileReveal().reveal(QString::fromStdString(root->string()));
}

// The flag tells the two uses apart: false to turn sync on, true to move from one synced folder to
// another. It also stands for the sync state expected when the answer comes.
void GeneralCardModel::chooseFolder(bool changing) {
    TemplateStore& store = model_.templates();
    // Whether sync may be switched matters only when turning it on; a change of folder starts with
    // sync already on.
    if (!changing && !syncSwitchable()) return;
    FileChoice choice;
    choice.mode = FileChoice::Mode::folder;
    choice.title = QStringLiteral("Keep templates in a synced folder");
    // The folder kept before (or its parent, when it has gone), else the documents folder.
    if (!store.cloudFolder().empty()) {
        const QString kept = QString::fromStdString(store.cloudFolder());
        // If /a/b was kept and is gone, the chooser starts in /a. When /a is missing as well, the
        // test below falls back to the documents folder.
        choice.folder = QFileInfo(kept).isDir() ? kept : QFileInfo(kept).absolutePath();
    }
    if (choice.folder.isEmpty() || !QFileInfo(choice.folder).isDir())
        choice.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The chooser may answer after the card or the model is gone. The model is needed to do the
    // work, the card only to be told, so a choice still takes effect when the card has been closed
    // in the meantime.
    QPointer<GeneralCardModel> self(this);
    QPointer<AppModel> app(&model_);
    model_.fileChooser().choose(choice, [self, app, changing](std::optional<QString> path) {
        if (!app) return;
        TemplateStore& templates = app->templates();
        // Only a real folder given as a whole path, in the state the question was asked in; a
        // cancel leaves everything as it was.
        if (path && QDir::isAbsolutePath(*path) && QFileInfo(*path).isDir() && templates.inICloud() == changing) {
            // Cleaning removes doubled slashes and dot parts before the path is checked and
            // stored.
            const std::string folder = QDir::cleanPath(*path).toStdString();
            // A folder within the store's own storage is refused with a message, and the sync
            // state stays as it was. This comes before both uses, so it covers turning on as well
            // as changing.
            if (SharePopover::insideStorage(folder, templates.storageRoot())) {
                app->setErrorMessage(std::string(SharePopover::ownFolderRefused));
            } else if (!changing) {
                // Turning on needs a single step, since the templates are still on this computer.
                // A change to the folder already in use matches neither branch and does nothing.
                templates.setInICloud(true, folder);
            } else if (std::filesystem::path(folder).lexically_normal() !=
                       std::filesystem::path(templates.cloudFolder()).lexically_normal()) {
                // Back to this computer first; only then into the new folder.
                if (templates.setInICloud(false)) templates.setInICloud(true, folder);
            }
        }
        // Sent after every answer the model is there for, a cancel or a refusal included, so the
        // switch and folder line return to what the store holds.
        if (self) emit self->syncChanged();
    });
}

}  // namespace moxel
