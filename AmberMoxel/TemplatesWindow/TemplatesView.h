#pragma once
// The Templates tab's state and the operations its views call: the place shown (the app
// model's templates route, which this follows and writes), a new template not saved yet, the
// category naming and the category deletion waiting for confirmation, the template opened
// last, and the requests other parts of the program leave for the tab (a proposed template, a
// library link, the phone export), taken once and only while the tab is on screen. Everything
// else (the title, the templates of the place, the page template, the cards, the sidebar's
// rows) is derived from the app model and the template store on every read.
// Main thread only.
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "App/LibraryLink.h"
#include "AppState/Destination.h"
#include "Fill/Calendar.h"
#include "Ghost/GhostFieldModels.h"
#include "Imports/TemplateImport.h"
#include "Templates/Template.h"
#include "Kit/CardList.h"
#include "TemplatesWindow/TemplateHome.h"

namespace moxel {

class AppModel;
class TemplateStore;

// A category being named in the sidebar: a new one (`renaming` none), a rename, or a new one
// that a template (`moving`, its trigger) goes into once named.
struct CategoryNaming {
    std::string id;
    std::optional<std::string> renaming;
    std::optional<std::string> moving;
    bool operator==(const CategoryNaming&) const = default;

    // The name with spaces and tabs trimmed from both ends (line breaks kept).
    static std::string trimmed(const std::string& name);
    // The sentence that stops `name` from being kept, or none.
    std::optional<std::string> problem(const std::string& name, const TemplatePack& mine) const;
    // Carries the naming out in the store: the kept name, or none when the store refused it.
    std::optional<std::string> commit(const std::string& name, TemplateStore& store) const;
};

class TemplatesView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString scopeKind READ scopeKind NOTIFY changed)
    Q_PROPERTY(QVariantMap importReport READ importReportView NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(QString importingName READ importingName NOTIFY changed)
    Q_PROPERTY(bool hasOwnTemplates READ hasOwnTemplates NOTIFY changed)
    Q_PROPERTY(QString scopeName READ scopeName NOTIFY changed)
    Q_PROPERTY(QString title READ titleText NOTIFY changed)
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY changed)
    Q_PROPERTY(bool querying READ querying NOTIFY changed)
    Q_PROPERTY(bool writes READ writes NOTIFY changed)
    Q_PROPERTY(QString prefix READ prefixText NOTIFY changed)
    Q_PROPERTY(bool hasOwn READ hasOwn NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString gridLabel READ gridLabel NOTIFY changed)
    Q_PROPERTY(QString menuLabel READ menuLabel NOTIFY changed)
    Q_PROPERTY(QString companyNote READ companyNote NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool newCard READ newCard NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QVariantList found READ found NOTIFY changed)
    Q_PROPERTY(QString foundCount READ foundCount NOTIFY changed)
    Q_PROPERTY(QString foundMore READ foundMore NOTIFY changed)
    Q_PROPERTY(QString foundTitle READ foundTitle NOTIFY changed)
    Q_PROPERTY(QVariantList foundPacks READ foundPacks NOTIFY changed)
    Q_PROPERTY(QString welcomeTitle READ welcomeTitle NOTIFY changed)
    Q_PROPERTY(bool packShown READ packShown NOTIFY changed)
    Q_PROPERTY(QString packTitle READ packTitle NOTIFY changed)
    Q_PROPERTY(QString packCount READ packCount NOTIFY changed)
    Q_PROPERTY(QString packNote READ packNote NOTIFY changed)
    Q_PROPERTY(bool packFromLibrary READ packFromLibrary NOTIFY changed)
    Q_PROPERTY(QString companyTitle READ companyTitle NOTIFY changed)
    Q_PROPERTY(QObject* packList READ packList CONSTANT)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY changed)
    Q_PROPERTY(QObject* cardList READ cardList CONSTANT)
    Q_PROPERTY(QObject* foundList READ foundList CONSTANT)
    Q_PROPERTY(QString lastOpen READ lastOpenText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QObject* rowList READ rowList CONSTANT)
    Q_PROPERTY(bool pageOpen READ pageOpen NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QVariantMap page READ page NOTIFY changed)
    Q_PROPERTY(QString deleting READ deletingText NOTIFY changed)
    Q_PROPERTY(QString deletingTitle READ deletingTitle NOTIFY changed)
    Q_PROPERTY(QString deletingMessage READ deletingMessage NOTIFY changed)
    Q_PROPERTY(QString naming READ namingText NOTIFY changed)
    Q_PROPERTY(QString namingKind READ namingKind NOTIFY changed)
    Q_PROPERTY(QString namingID READ namingID NOTIFY changed)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY changed)
    Q_PROPERTY(QVariantList listRows READ listRows NOTIFY changed)
    Q_PROPERTY(bool listNew READ listNew NOTIFY changed)
    Q_PROPERTY(QObject* listList READ listList CONSTANT)
    Q_PROPERTY(QObject* searchField READ searchFieldObject CONSTANT)

public:
    explicit TemplatesView(AppModel& model, QObject* parent = nullptr);
    ~TemplatesView() override;

    // ---- Stored state
    const std::optional<Template>& fresh() const { return fresh_; }
    const std::optional<CategoryNaming>& naming() const { return naming_; }
    void setNaming(std::optional<CategoryNaming> naming);
    const std::optional<std::string>& deleting() const { return deleting_; }
    void setDeleting(std::optional<std::string> name);
    const std::optional<std::string>& lastOpen() const { return lastOpen_; }

    // ---- Derived values
    TemplateScope scope() const;
    void setScope(TemplateScope scope);
    // The search text, trimmed of spaces and tabs, is not empty.
    bool querying() const;
    // The company policy lets the user keep templates of their own.
    bool writes() const;
    std::string title() const;
    // The team packs, then the learned packs.
    std::vector<TemplatePack> packsShown() const;
    std::string detailsHelp(const Template& t) const;
    // The company's name, "Your company" when none is known.
    std::string companyName() const;

    struct Opened {
        Template t;
        TemplateHome home;
    };
    // The template the route names, with where it lives.
    std::optional<Opened> opened() const;
    // The page template: the new one while it may be written, else the routed one.
    std::optional<Opened> pageTemplate() const;
    // The templates of the place shown.
    std::vector<Template> shown() const;
    struct Listed {
        std::string title;
        std::vector<Template> templates;
    };
    Listed listed(const TemplateHome& home) const;

    // The category deletion's confirmation ("Delete “Sales”?" and its message).
    std::string deletionTitle(const std::string& name) const;
    std::string deletionMessage(const std::string& name) const;

    // The trash's question: "Delete “Invoice”?" by the title, else by prefix and trigger.
    static std::string trashQuestion(const Template& t, const std::string& prefix);

    // ---- Operations
    void open(const Template& t);
    void openDetails(const Template& t) { open(t); }
    Q_INVOKABLE void showCards();
    Q_INVOKABLE void startNew();
    void created(const Template& t);
    // The open page is the editor: the user's own templates (a new one too) while they may
    // write them; the others, and own ones under a policy against them, are read.
    bool editing() const;
    // The editor stored a new template the first time: the tab opens it, still in the editor.
    Q_INVOKABLE void createdID(const QString& id);
    void openRouted();
    void openRoutedPhoneExport();
    void takeProposal();
    void showLinkedPack();
    // The confirmation's "Delete Category": deletes `deleting` and leaves a shown deleted category.
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion() { setDeleting(std::nullopt); }
    // A card's trash, confirmed: the own template goes, and with it the mark of the last opened.
    void deleteOwn(const Template& t);

    // The tab came on screen (a prewarmed copy never does): the one-time requests are taken
    // from now on, as they arrive.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared() { onScreen_ = false; }
    bool onScreen() const { return onScreen_; }

    // ---- For the views
    QString scopeKind() const;
    QString scopeName() const { return QString::fromStdString(scope().name); }
    QString titleText() const { return QString::fromStdString(title()); }
    QString queryText() const;
    void setQueryText(const QString& text);
    QString prefixText() const;
    bool hasOwn() const;
    QString countText() const;
    QString gridLabel() const;
    QString menuLabel() const;
    QString companyNote() const;
    // One map per card of `shown`: id, trigger, label, text, uses, spoken, selected, help, category, own,
    // question, foot (the blank count and how long ago it was edited) and joins (a blank runs
    // into a word).
    QVariantList cards() const;
    bool newCard() const;
    // The search results stand in the detail area: a search outside the library place.
    bool searching() const { return querying() && scope().kind != TemplateScope::Kind::library; }
    // The matching templates (own first, then the team's and the learned packs'), as `cards`
    // gives them, with "own" telling the user's own apart.
    QVariantList found() const;
    QString foundCount() const;
    // At most this many found cards are built; the rest are counted ("and 12 more: …").
    static constexpr std::size_t foundShown = 60;
    QString foundMore() const;
    // The found cards of the team's and the learned packs, one section per pack in the order of
    // `packsShown`: {id, team, company, title ("Fernhill · Replies" for a team pack), cards}.
    QVariantList foundPacks() const;
    // The results' title: the search text, trimmed, in typographic quotation marks.
    QString foundTitle() const;
    // The library's templates that match the search and are not learned yet (all of them, not
    // only the cards shown); whether the library is still being read for the search, or could
    // not be reached at all.
    Q_INVOKABLE int libraryHitCount() const;
    Q_INVOKABLE bool libraryLooking() const;
    Q_INVOKABLE bool libraryUnreachable() const;
    // The results' count: "5 found", "looking…" while nothing is found yet and the library is
    // read, else "nothing found"; with the library's hits counted in.
    Q_INVOKABLE QString foundTotal(int libraryHits, bool looking) const;
    // The note when nothing is found and the library is not being read (empty otherwise).
    Q_INVOKABLE QString nothingFound(int libraryHits, bool looking, bool unreachable) const;
    // The line under the results about the library: {text, spinner, retry}. While the library is
    // read, "Looking through the library…" with a spinner; else, when some of its packs could not
    // be read, how many were left out of the search, with "Try Again"; else no text.
    Q_INVOKABLE QVariantMap libraryFooter(bool looking) const;
    // "Try Again" of the note (the library could not be reached: read its shelf and packs again)
    // and of the footer (read the packs that could not be read). The results follow when it ends.
    Q_INVOKABLE void searchLibraryAgain();
    Q_INVOKABLE void readLibraryPacksAgain();
    // The library cards shown at most; the rest are counted ("and 6 more: …").
    static constexpr int libraryShown = 24;
    Q_INVOKABLE QString libraryMore(int libraryHits) const;
    // The learned or team pack the place names, when it exists: its grid, read-only.
    const TemplatePack* placePack() const;
    bool packShown() const { return placePack() != nullptr; }
    QString packTitle() const;
    // A learned pack's "8 of 12 templates · version 1.2.0"; a team pack's "3 templates · read-only".
    QString packCount() const;
    // The note above a pack's grid: a learned pack's description and author, a team pack's
    // company note (who keeps it, whether it may be copied, which template a shared name types).
    QString packNote() const;
    // The learned pack shown came from the library (else from a file): it can be taught again there.
    bool packFromLibrary() const;
    // The company's name, or "Your company".
    QString companyTitle() const { return QString::fromStdString(companyName()); }
    // n templates, or n of n + untaught templates.
    static std::string count(std::size_t n, std::optional<int64_t> untaught);
    QObject* packList() { return &packList_; }
    // The welcome for a user with no templates of their own.
    QString welcomeTitle() const;
    QString welcomeText() const;
    // `cards` and the own cards of `found` as list models that keep the cards that stay.
    QObject* cardList() { return &cardList_; }
    QObject* foundList() { return &foundList_; }
    QString lastOpenText() const { return QString::fromStdString(lastOpen_.value_or("")); }
    // The sidebar's rows, in order (`TemplatesSidebar::rows`), as maps.
    QVariantList rows() const;
    // The ids of the learned packs the library offers a newer version of.
    std::set<std::string> packsWithNews() const;
    bool pageOpen() const { return pageTemplate().has_value(); }
    // The page template: id, trigger, title, text, home ("yours", "pack", "team"), homeName,
    // company, eyebrow, isNew.
    QVariantMap page() const;
    QString deletingText() const { return QString::fromStdString(deleting_.value_or("")); }
    QString deletingTitle() const;
    QString deletingMessage() const;
    QString namingText() const;
    // "" none, "new", "rename" or "move".
    QString namingKind() const;
    QString namingID() const { return naming_ ? QString::fromStdString(naming_->id) : QString(); }
    // Category naming from the sidebar: a new one, a rename; what the row shows under the field
    // for `name`; Return (false while the name cannot be kept); ending without a name.
    Q_INVOKABLE void startNewCategory();
    Q_INVOKABLE void startRename(const QString& category);
    Q_INVOKABLE QString namingNote(const QString& name) const;
    Q_INVOKABLE bool keepNaming(const QString& name);
    // Leaving the field keeps `name` when it has no problem and is not blank; else the naming ends.
    Q_INVOKABLE bool namingKeptOnLeaving(const QString& name) const;
    Q_INVOKABLE void endNaming();
    // The list beside an open page: its title and one map per row (id, trigger, label, line,
    // uses, open, own, category, question); `listNew` offers a new template from it (an own page, no search shown).
    QString listTitle() const;
    QVariantList listRows() const;
    bool listNew() const;
    // `listRows` as a list model that keeps the rows that stay.
    QObject* listList() { return &listList_; }
    // `rows` as a list model keyed by each row's identity: the sidebar keeps the rows that stay.
    QObject* rowList() { return &rowList_; }
    // The sidebar's search field: its text is the store's search, both ways; the grey guess
    // finishes the word being typed from the templates' words, and Tab takes it; Escape hides a
    // guess, then clears the search, and with no search goes on up.
    GhostFieldModel& searchField() { return searchField_; }
    QObject* searchFieldObject() { return &searchField_; }

    // Picks a place: kind as `scopeKind` gives it, and the name for categories and packs.
    Q_INVOKABLE void pick(const QString& kind, const QString& name);
    Q_INVOKABLE void openID(const QString& id);
    // Activation of a card key of the grid: a template's id, or "new template".
    Q_INVOKABLE void activate(const QString& key);
    Q_INVOKABLE void deleteOwnID(const QString& id);
    Q_INVOKABLE void askDeletion(const QString& category) { setDeleting(category.toStdString()); }
    // A dropped trigger on a place: true when the store moved it there.
    Q_INVOKABLE bool dropOn(const QString& kind, const QString& name, const QString& trigger);
    Q_INVOKABLE bool accepts(const QString& kind) const;
    // The sidebar's menus: a category moved up (-1) or down (1); a category saved as a pack file
    // where the user chooses (nothing when it holds no templates or the user cancels); a learned
    // pack unlearned (a shown pack leaves for "All yours" first).
    Q_INVOKABLE void moveCategory(const QString& name, int by);
    Q_INVOKABLE void exportCategory(const QString& name);
    Q_INVOKABLE void unlearn(const QString& packID);
    // "Export for iPhone and iPad…": a fresh export of the own templates for the popover (kept
    // until the next one), or nothing while there are no own templates. `phoneExportWanted` asks
    // the view to open the popover (a route that asked for it, with own templates).
    Q_INVOKABLE QObject* openPhoneExport();
    // The share popover's model for the template `id` as stored; null when there is none.
    Q_INVOKABLE QObject* openShare(const QString& id);
    // "Import from Another App…": asks for an export file and imports it into the own pack; the
    // tab then shows the source's category (when templates came in) and the report sheet.
    // The file is read and converted on a worker thread while the tab shows `importing` (the
    // file's name in `importingName`); the templates are added here once it is done.
    // `cancelImport` stops the reading: nothing comes in and the store stays as it was.
    Q_INVOKABLE void chooseImport();
    bool importing() const { return importing_.has_value(); }
    QString importingName() const { return QString::fromStdString(importing_.value_or("")); }
    Q_INVOKABLE void cancelImport();
    // The page's foot for the template `id`: {trigger, caption, note, blanks: [{name, options, hint}]};
    // `tryTemplate` opens Write with its shortcut typed into the scratchpad.
    Q_INVOKABLE QVariantMap foot(const QString& id) const;
    Q_INVOKABLE void tryTemplate(const QString& id);
    // The report sheet: {shown, title, summary, sections: [{title, lines, more}]}; `doneImport`
    // closes it (the store lets the report go).
    QVariantMap importReportView() const;
    bool hasOwnTemplates() const;
    Q_INVOKABLE void doneImport();
    // An own template's menu: a copy opened in its place; moved to a category ("" with `none`
    // true: no category); moved into a category named next; "Delete" asks first (the card's
    // question), so nothing goes at once.
    Q_INVOKABLE void duplicate(const QString& id);
    Q_INVOKABLE void moveTo(const QString& id, const QString& category, bool none);
    Q_INVOKABLE void moveToNewCategory(const QString& id);
    // "Earlier Versions" of an own template, as the history keeps them: [{name, index}]; a
    // version chosen is saved again as the current one.
    Q_INVOKABLE QVariantList versions(const QString& id) const;
    Q_INVOKABLE bool restoreVersion(const QString& id, int index);
    // "12 Mar 2026, 14:05 · Invoice reminder": when the version was saved (in `calendar`'s zone
    // and `locale`; "Earlier" without a readable stamp) and the start of its label.
    static std::string versionName(const Template& t, const Calendar& calendar, const std::string& locale);
    // The names of the own categories, in order, for "Move to".
    Q_INVOKABLE QStringList categoryNames() const;
    // The own pack has room for another template ("Duplicate" is offered only then).
    Q_INVOKABLE bool hasRoom() const;
    // The reading page's "Copy to Yours": shown when the template may be copied; the copy
    // opens among all the user's templates.
    Q_INVOKABLE bool copies(const QString& id) const;
    Q_INVOKABLE void copyToYours(const QString& id);
    // A card as it is read aloud: the trigger chip's words, the label, the text on one line, the
    // foot and how often it was used, each left out when empty.
    // The note of a card of `pack` when another pack wins its trigger in the typing `order`:
    // "Yours replaces this", or "Also in Support: pick one in the ; list"; empty when none does.
    static std::string clashNote(const std::string& trigger, const TemplatePack& pack,
                                 const std::vector<TemplatePack>& order, const std::string& prefix);
    static QString cardSpoken(const QString& prefix, const std::string& trigger, const std::string& label,
                              const std::string& line, const std::string& foot, int64_t uses);
    // A template text's words for a preview, from the shared readings: per word {styled} (its
    // text as styled text) when it is only text, else {pieces}, each {kind ("text", "marked",
    // "chip"), text, bold, italic, code, link, symbol, aside}.
    Q_INVOKABLE static QVariantList previewWords(const QString& text);
    // The reading page's text: one list of words per paragraph (none for an empty line), each
    // word a list of pieces {kind, text, bold, italic, code, link, symbol, aside}; and the text on
    // one line, for screen readers.
    Q_INVOKABLE static QVariantList pageParagraphs(const QString& text);
    Q_INVOKABLE static QString oneLine(const QString& text);
    // A template text on one line as styled text: its chips' words (with their asides) in
    // `chipColour`, everything else plain, without display marks.
    Q_INVOKABLE static QString oneLineText(const QString& text, const QColor& chipColour);

signals:
    void changed();
    void phoneExportWanted();

private:
    TemplateStore& store() const;
    // `from`: the pack whose grid shows them; its cards carry a note on a trigger another pack types.
    QVariantList cardsOf(const std::vector<Template>& templates, const TemplatePack* from = nullptr) const;
    std::optional<Template> ownNamed(const std::string& id) const;
    // The system's time zone and locale.
    static Calendar systemCalendar();
    std::optional<Template> anyNamed(const std::string& id) const;
    void setRoute(TemplatesRoute route);
    void routeMoved();
    void storeChanged();
    // The search field follows the store's search (and offers its cancel only while there is one).
    void searchFollows();

    AppModel& model_;
    std::optional<Template> fresh_;
    std::optional<CategoryNaming> naming_;
    std::optional<std::string> deleting_;
    std::optional<std::string> lastOpen_;
    bool onScreen_ = false;
    bool pageWasOpen_ = false;
    bool phoneWanted_ = false;
    // The library link as the tab last looked at it: a new one is taken up once.
    std::optional<LibraryLink> linkSeen_;
    std::unique_ptr<QObject> phoneExport_;
    std::unique_ptr<QObject> share_;
    int observer_ = 0;
    CardList cardList_;
    CardList foundList_;
    CardList packList_;
    CardList listList_;
    CardList rowList_;
    GhostFieldModel searchField_;
    // What the views read again and again, made once after each change.
    mutable std::optional<QVariantList> cardsKept_, rowsKept_, foundKept_;
    // The packs `rows` last marked with news.
    mutable std::set<std::string> newsShown_;
    // Answers that come after the tab is gone find it expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The import being read: the file's name, and which import (a cancelled one's result is let go).
    std::optional<std::string> importing_;
    int importEpoch_ = 0;
    void startImport(const std::filesystem::path& file);
    void endImport(int epoch, const std::shared_ptr<std::optional<TemplateImport::Report>>& report,
                   const std::string& failure);
    // Last, so that it is stopped and joined before anything it may touch goes.
    std::jthread importer_;
};

}  // namespace moxel
