#pragma once
// The Your details page: the user's own details that fill the "me." fields of templates, in
// titled groups of rows (the built-in ten and the user's own), a header with the photo of the
// user's card (or initials), name, role and company, a count of the details given, and the fill
// from the user's contact card (a vCard file the user chooses). The card's values are offered
// as guesses while a row is typed. Every change of a row is saved at once; a save that fails
// says so and keeps what the user typed on the page. The card's photo is made into the avatar's
// picture on a worker thread. Main thread only.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QVariantList>

#include "Library/BackgroundWork.h"
#include "TemplateStore/CardFillWords.h"
#include "Templates/MeProfile.h"

namespace moxel {

class AppModel;
class SignatureAppsModel;
class SignatureDocument;

class YourDetailsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(double share READ share NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    // The first name templates use: the one written, else the name's first word.
    Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
    // The card's photo as a round picture for the avatar (a data: address of a PNG); empty: none.
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(QVariantList firstColumn READ firstColumn NOTIFY columnsChanged)
    Q_PROPERTY(QVariantList secondColumn READ secondColumn NOTIFY columnsChanged)
    Q_PROPERTY(QString fillMessage READ fillMessage NOTIFY changed)
    Q_PROPERTY(bool fillGood READ fillGood NOTIFY changed)
    Q_PROPERTY(QString fillActionTitle READ fillActionTitle NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString nameProblemText READ nameProblemText NOTIFY changed)
    // A new detail of the user's own being named: `naming` while its row shows, the name typed
    // so far, and what is wrong with it as a name (empty: nothing, or nothing typed yet).
    Q_PROPERTY(bool naming READ naming NOTIFY namingChanged)
    Q_PROPERTY(QString namingText READ namingText WRITE setNamingText NOTIFY namingChanged)
    Q_PROPERTY(QString namingProblem READ namingProblem NOTIFY namingChanged)
    // The detail whose row is being written (at most one); empty: none.
    Q_PROPERTY(QString editing READ editing NOTIFY editingChanged)
    // The row to bring into view: "new-detail" while a detail is named, else the user's own detail
    // being written; empty: none (the built-in rows are near the top).
    Q_PROPERTY(QString revealed READ revealed NOTIFY revealedChanged)
    // The signature row's editor (a SignatureDocument, its Markdown the stored signature) and the
    // apps that get it pasted styled (a SignatureAppsModel).
    Q_PROPERTY(QObject* signature READ signature CONSTANT)
    Q_PROPERTY(QObject* signatureApps READ signatureApps CONSTANT)

public:
    struct Grouping {
        std::string title;
        std::vector<std::string> keys;
    };
    static const std::vector<Grouping>& firstGroups();
    static const std::vector<Grouping>& secondGroups();
    // The ten built-in keys, group by group.
    static const std::vector<std::string>& placed();

    // The user's own detail keys: stored keys that are not built in, in code point order.
    static std::vector<std::string> own(const MeProfile& profile);
    // How many of the built-in and own details have a value.
    static int64_t given(const MeProfile& profile);
    static std::optional<std::string> initials(const std::optional<std::string>& name);
    static std::optional<std::string> subtitle(const std::optional<std::string>& role,
                                               const std::optional<std::string>& company);
    // "Shoe size" → "shoe-size".
    static std::string detailKey(const std::string& name);
    static std::optional<std::string> nameProblem(const std::string& name);
    static std::string prompt(const std::string& key, const std::string& name);
    // The rest of `value` (trimmed) after `typed`, when `value` begins with it regardless of case
    // and diacritics; all of it while nothing is typed; nothing once `typed` is as long.
    static std::optional<std::string> guess(const std::optional<std::string>& value, const std::string& typed);
    // Image file bytes as the avatar's picture: cut to a centred square, scaled to `side`
    // pixels and rounded; empty when the bytes are not a picture (PNG, JPEG, GIF, BMP, WebP, TIFF)
    // or, by what its header says before any of it is decoded, one of more than
    // `mostPhotoPixels` pixels. Any thread.
    static QString photoAddress(const std::optional<std::string>& bytes, int side = 100);
    // A 48-megapixel camera's picture still shows; a few bytes that claim 40,000 by 40,000
    // pixels are never decoded.
    static constexpr int64_t mostPhotoPixels = 50'000'000;

    static constexpr const char* notSaved = "Your details could not be saved.";

    explicit YourDetailsModel(AppModel& app, QObject* parent = nullptr);
    ~YourDetailsModel() override;

    QString countText() const;
    double share() const;
    QString name() const;
    QString subtitle() const;
    QString initials() const;
    QString photo() const { return photo_; }
    QString firstName() const;
    QVariantList firstColumn() const;
    QVariantList secondColumn() const;
    QString fillMessage() const;
    bool fillGood() const;
    QString fillActionTitle() const;
    bool asking() const { return asking_; }
    QString problem() const { return problem_; }
    QString nameProblemText() const { return nameProblem_; }
    bool naming() const { return naming_.has_value(); }
    QString namingText() const { return naming_ ? QString::fromStdString(*naming_) : QString(); }
    void setNamingText(const QString& text);
    QString namingProblem() const;
    QString editing() const { return QString::fromStdString(editing_.value_or("")); }
    QString revealed() const;
    SignatureDocument* signatureDocument() const { return signature_; }
    QObject* signature() const;
    QObject* signatureApps() const;

    // The signature editor's text field: when it goes, the signature keeps a document of its own.
    Q_INVOKABLE void keepSignature(QObject* quickTextDocument);

    // Reads the user's card for guesses and its photo (never asks for access). The page calls it
    // each time it is shown; every fill from the card calls it again. The photo is made into the
    // avatar's picture on a worker: `photo` changes once it is made (at once when there is none),
    // and only when the photo's bytes changed since the last reading.
    Q_INVOKABLE void readCard();
    // The page shows or hides. Each time it shows, the card is read again and a detail the route
    // names is opened.
    Q_INVOKABLE void setShown(bool shown);
    // Opens the detail the Templates route names, once: a known one's row, or a new detail of the
    // user's own made from it; the route's detail is cleared. The row is told by openRow.
    void takeDetail();
    // Tab in the row of `key`: the next detail in page order (the built-in ones, then the user's
    // own) opens (openRow); false past the last, when the editing ends.
    Q_INVOKABLE bool next(const QString& key);
    // The guess for a row of `key` after `typed`; empty: none.
    Q_INVOKABLE QString guessFor(const QString& key, const QString& typed) const;

    // A detail's value set: saved at once, the rows made again.
    void setValue(const QString& key, const QString& text);
    // Text typed in a row: saved at once; the row keeps its field. A detail of the user's own
    // whose value is emptied goes from the page and the file: at once, or, while its row is
    // being written, once the row is left still empty.
    Q_INVOKABLE void typed(const QString& key, const QString& text);
    // A new detail of the user's own, its row then opened (a name of a detail already there opens
    // that one); false when its name is refused (the reason in nameProblemText).
    Q_INVOKABLE bool addDetail(const QString& name);
    // The "Add a detail" row: the row to name a new detail takes its place.
    Q_INVOKABLE void startNaming();
    // Return or Tab in it: the named detail is added and its row opens; a name with a problem
    // stays to be put right; nothing typed, and the row goes.
    Q_INVOKABLE void submitName();
    // Escape in it: the name is dropped.
    Q_INVOKABLE void cancelName();
    // The user turned to something else (another row, the page, the fill from the card): a
    // valid name is kept as a new detail, left unopened; an invalid one is dropped.
    Q_INVOKABLE void leaveName();
    // A row's editor took the keys (any name being typed is left first) or let them go.
    Q_INVOKABLE void begin(const QString& key);
    Q_INVOKABLE void end(const QString& key);
    // A click on the page outside any row: the name being typed is left and no row is written.
    Q_INVOKABLE void clickedAway();
    // "Fill from My vCard".
    Q_INVOKABLE void fillFromCard();
    // The fill line's button: the card's values for the differing details, or the card file chosen
    // ("Choose Your vCard…") while there is no card to read.
    Q_INVOKABLE void performFillAction();

signals:
    void changed();
    // The rows were made again: details came or went, or changed other than by typing in them
    // (rows typed in keep their fields, and the focus, while they save).
    void columnsChanged();
    // The row of `key` is to take the keyboard focus.
    void openRow(const QString& key);
    void namingChanged();
    void editingChanged();
    void revealedChanged();

private:
    void fill(const std::set<std::string>& replacing);
    // Adds the detail named `name` unless it is there; then `editing` is its key (`open`) or none.
    void add(const std::string& name, bool open);
    void setNaming(std::optional<std::string> naming);
    void setEditing(std::optional<std::string> key);
    void updateRevealed();
    void save(const MeProfile& profile);
    // Removes the user's own detail `key` while its value is empty.
    void dropEmptied(const std::string& key);
    QVariantList column(const std::vector<Grouping>& groups, bool withOwn) const;
    QVariantMap row(const std::string& key) const;
    MeProfile profile() const;
    void showStoredSignature();
    void showPhoto(std::optional<std::string> bytes);

    AppModel& app_;
    int observer_ = 0;
    std::map<std::string, std::string> unsaved_;  // typed values a failed save did not keep
    std::optional<CardFill> cardResult_;
    bool asking_ = false;
    bool shown_ = false;
    bool saving_ = false;
    QString problem_;
    QString nameProblem_;
    std::optional<std::string> naming_;
    std::optional<std::string> editing_;
    std::set<std::string> emptied_;  // own details emptied in their row, gone when it is left
    QString revealed_;
    std::map<std::string, std::string> card_;  // the user's card, for guesses
    QString photo_;
    std::optional<std::string> photoBytes_;  // what photo_ is (or is being) made from
    long long photoRun_ = 0;                 // the latest photo being made; older ones are dropped
    BackgroundWork photoWork_;
    QTextDocument spareDocument_;  // the signature's while no editor shows it
    SignatureDocument* signature_ = nullptr;
    SignatureAppsModel* signatureApps_ = nullptr;
    bool showingSignature_ = false;
};

}  // namespace moxel
