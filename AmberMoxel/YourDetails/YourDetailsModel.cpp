/*
 * Turns the personal details held by the template store into the rows, counts and header of a
 * page, and writes edits back to that store. What is shown comes from profile(), which lays values
 * left over from a failed save on top of the stored ones. Typed text, the signature editor and
 * newly named details all end in save(), whose saving_ flag keeps the store's own notification
 * from rebuilding rows under the writer. Naming a detail and editing a row are two optional
 * states, and the row to reveal is worked out from both. The contact card is read separately for
 * guesses and a photo.
 */
#include "YourDetails/YourDetailsModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QQuickTextDocument>

#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/FileChooser.h"
#include "Platform/Preferences.h"
#include "Settings/CoreSettings.h"
#include "YourDetails/SignatureAppsModel.h"
#include "YourDetails/SignatureDocument.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/Snippet.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Runs of white space, and white space at either end, give no empty words: "  Ann  Lee " becomes
// "Ann" and "Lee". Callers rely on this when they take the first character of a word.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (std::string_view c : templatetext::characters(text)) {
        if (templatetext::isWhiteSpaceScalar(templatetext::firstScalar(c))) {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is built in it.
            word.clear();
        } else {
            word += std::string(c);
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

}  // namespace

const std::vector<YourDetailsModel::Grouping>& YourDetailsModel::firstGroups() {
    static const std::vector<Grouping> groups = {{"You", {"name", "first"}},
                                                 {"How to reach you", {"email", "phone", "booking-link"}}};
    return groups;
}

const std::vector<YourDetailsModel::Grouping>& YourDetailsModel::secondGroups() {
    static const std::vector<Grouping> groups = {{"Work", {"company", "role", "website"}},
                                                 {"Where and sign-off", {"address", "signature"}}};
    return groups;
}

// Flattened once from the two group lists, so a key added to a group is also counted, kept out of
// own() and reached by next(). The order here is the Tab order.
const std::vector<std::string>& YourDetailsModel::placed() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const auto* groups : {&firstGroups(), &secondGroups()})
            for (const auto& group : *groups) out.insert(out.end(), group.keys.begin(), group.keys.end());
        return out;
    }();
    return keys;
}

std::vector<std::string> YourDetailsModel::own(const MeProfile& profile) {
    std::vector<std::string> out;
    // A key with an empty value is listed too; that is how a detail just added, stored as "", gets
    // its row.
    for (const auto& [key, value] : profile.values)
        if (std::find(placed().begin(), placed().end(), key) == placed().end()) out.push_back(key);
    return out;  // a std::map's keys are already in byte (code point) order
}

int64_t YourDetailsModel::given(const MeProfile& profile) {
    int64_t n = 0;
    // Whether a detail counts is decided by value(), not by its key being in the map.
    for (const auto& key : placed()) n += profile.value(key).has_value();
    for (const auto& key : own(profile)) n += profile.value(key).has_value();
    return n;
}

// Takes the first character of the first and last words: "Ann Marie Lee" gives "AL", "Ann" gives
// "A", and a blank name gives nothing.
std::optional<std::string> YourDetailsModel::initials(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    auto pieces = words(*name);
    if (pieces.empty()) return std::nullopt;
    auto first = [](const std::string& word) { return std::string(templatetext::characters(word).front()); };
    std::string out = first(pieces.front());
    if (pieces.size() >= 2) out += first(pieces.back());
    return templatetext::uppercased(out, "");
}

std::optional<std::string> YourDetailsModel::subtitle(const std::optional<std::string>& role,
                                                      const std::optional<std::string>& company) {
    // With one part missing the other stands alone without the dot; with both missing the result
    // is empty through `company`.
    if (role && company) return *role + " \u00b7 " + *company;
    if (role) return role;
    return company;
}

// Words are joined by single hyphens whatever the spacing. A blank name gives "", which callers
// read as nothing typed.
std::string YourDetailsModel::detailKey(const std::string& name) {
    std::string out;
    for (const auto& word : words(name)) out += (out.empty() ? "" : "-") + word;
    return templatetext::lowercased(out);
}

// A blank name is no problem here, so callers that would add the detail must also check for an
// empty key.
std::optional<std::string> YourDetailsModel::nameProblem(const std::string& name) {
    std::string key = detailKey(name);
    if (key.empty() || Snippet::isValue("me." + key)) return std::nullopt;
    // Length is looked at only once the key has been refused, to choose the message: a refused key
    // of 32 characters gets this one even if it also starts wrongly.
    if (templatetext::count(key) >= 32) return "Keep it to 31 characters or fewer.";
    return "Start with a letter, then use letters, numbers and spaces.";
}

std::string YourDetailsModel::prompt(const std::string& key, const std::string& name) {
    static const std::map<std::string, std::string> prompts = {
        {"name", "Add your name"},
        {"first", "Add your first name"},
        {"email", "Add your email"},
        {"phone", "Add your phone number"},
        {"booking-link", "Add a link people can book you with"},
        {"company", "Add your company"},
        {"role", "Add your role"},
        {"website", "Add your website"},
        {"address", "Add your address"},
        {"signature", "Add how you sign off"},
    };
    if (auto it = prompts.find(key); it != prompts.end()) return it->second;
    // Reached for the user's own details: the name "Shoe size" gives "Add your shoe size".
    return "Add your " + templatetext::lowercased(name);
}

// Only the remainder is returned, so the writer's own capitals stay: for the value "Ann Lee" and
// "an" typed, the prefix "An" matches and "n Lee" is offered.
std::optional<std::string> YourDetailsModel::guess(const std::optional<std::string>& value, const std::string& typed) {
    if (!value) return std::nullopt;
    const std::string whole = templatetext::trimWhiteSpaceAndLineBreaks(*value);
    const auto pieces = templatetext::characters(whole);
    const std::size_t typedCount = templatetext::count(typed);
    // Also covers an empty or blank value, where both counts can be 0 and there is nothing to
    // offer.
    if (typedCount >= pieces.size()) return std::nullopt;
    if (typed.empty()) return whole;
    // The shortest beginning of the value that reads as what was typed.
    const std::string wanted = templatetext::folded(typed);
    // The cut is kept in bytes but grows by whole characters, so substr never splits one.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bytes += pieces[i].size();
        // The whole prefix is folded anew at each step rather than compared character by
        // character, so a folding that changes the length still matches.
        if (templatetext::folded(std::string_view(whole).substr(0, bytes)) == wanted) {
            if (i + 1 == pieces.size()) return std::nullopt;
            return whole.substr(bytes);
        }
    }
    return std::nullopt;
}

QString YourDetailsModel::photoAddress(const std::optional<std::string>& bytes, int side) {
    if (!bytes || bytes->empty() || side <= 0) return {};
    QByteArray data = QByteArray::fromStdString(*bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pictures only: a drawing format (SVG) could name other files to read.
    static const QSet<QByteArray> pictures = {"png", "jpeg", "jpg", "gif", "bmp", "webp", "tiff", "tif"};
    if (!pictures.contains(reader.format().toLower())) return {};
    // The size comes from the header alone.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    // Widened before multiplying: 50,000 by 50,000 is 2,500,000,000, more than a 32-bit int holds,
    // and an overflowed product could slip under the limit.
    if (int64_t(size.width()) * int64_t(size.height()) > mostPhotoPixels) return {};
    // Scaled so that the shorter side fills the square, then its middle cut out.
    const double scale = double(side) / double(std::min(size.width(), size.height()));
    // For 400 by 300 and a side of 100 the scale is 1/3 and the scaled size 133 by 100. The max()
    // keeps rounding from making an edge shorter than the side, which would put the cut-out partly
    // outside the picture.
    const QSize scaled(std::max(side, int(std::lround(size.width() * scale))),
                       std::max(side, int(std::lround(size.height() * scale))));
    reader.setScaledSize(scaled);
    // The rectangle is in scaled coordinates; in the 133 by 100 example it starts at x = 16, y =
    // 0.
    reader.setScaledClipRect(QRect((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
    const QImage picture = reader.read();
    if (picture.isNull()) return {};
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.setClipPath(circle);
        painter.drawImage(QRect(0, 0, side, side), picture);
    }
    // PNG keeps the alpha channel, so the corners outside the circle stay transparent.
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!round.save(&out, "PNG")) return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

YourDetailsModel::YourDetailsModel(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    signature_ = new SignatureDocument(&spareDocument_, this);
    signatureApps_ = new SignatureAppsModel(app_.apps(), this);
    // Loaded before the signal below is connected, so the first display of the signature is not
    // taken for an edit.
    showStoredSignature();
    connect(signature_, &SignatureDocument::markdownChanged, this, [this] {
        // An edit in the signature editor takes the same path as text typed in any row; text put
        // there by showStoredSignature() is not saved back.
        if (!showingSignature_) typed(QStringLiteral("signature"), signature_->markdown());
    });
    connect(&app_, &AppModel::routeChanged, this, [this] {
        if (shown_ && app_.templatesRoute.scope.kind == TemplateScope::Kind::me) takeDetail();
    });
    observer_ = app_.templates().observe([this](TemplateStore::Field field) {
        if (field != TemplateStore::Field::me && field != TemplateStore::Field::loaded) return;
        // While save() runs, the change is the page's own: reloading the signature or rebuilding
        // the rows would disturb the field being typed in. The counts and header are still
        // refreshed below.
        if (!saving_) {
            showStoredSignature();
            emit columnsChanged();
        }
        emit changed();
    });
}

void YourDetailsModel::setShown(bool shown) {
    shown_ = shown;
    if (!shown) return;
    readCard();
    takeDetail();
}

void YourDetailsModel::takeDetail() {
    if (!app_.templatesRoute.detail) return;
    const std::string key = *app_.templatesRoute.detail;
    TemplatesRoute route = app_.templatesRoute;
    route.detail.reset();
    // The detail is cleared before it is acted on, so a routeChanged that leads back here finds
    // none and returns.
    app_.setTemplatesRoute(std::move(route));
    const MeProfile shown = profile();
    const auto ownKeys = own(shown);
    const bool known = std::find(placed().begin(), placed().end(), key) != placed().end() ||
                       std::find(ownKeys.begin(), ownKeys.end(), key) != ownKeys.end();
    if (known) {
        leaveName();
        setEditing(key);
        emit openRow(q(key));
        return;
    }
    const std::string made = detailKey(key);
    if (made.empty() || nameProblem(key)) return;  // no detail can be named so
    addDetail(q(key));
}

YourDetailsModel::~YourDetailsModel() {
    // The worker's task holds `this`, so it is stopped before any member goes; the store's
    // observer holds it too and is removed next.
    photoWork_.stop();
    app_.templates().unobserve(observer_);
}

QObject* YourDetailsModel::signature() const { return signature_; }
QObject* YourDetailsModel::signatureApps() const { return signatureApps_; }

// Reads through profile(), so a signature that could not be saved is shown again rather than the
// older stored one.
void YourDetailsModel::showStoredSignature() {
    const MeProfile shown = profile();
    auto stored = shown.values.find("signature");
    // Raised around setMarkdown() so that the markdownChanged it causes is not written back as an
    // edit.
    showingSignature_ = true;
    signature_->setMarkdown(q(stored != shown.values.end() ? stored->second : std::string()));
    showingSignature_ = false;
}

void YourDetailsModel::keepSignature(QObject* quickTextDocument) {
    auto* quick = qobject_cast<QQuickTextDocument*>(quickTextDocument);
    if (!quick || !quick->textDocument()) return;
    connect(quick->textDocument(), &QObject::destroyed, this, [this](QObject* gone) {
        // The signature may have moved to another document by now, and then nothing is to be done.
        // The dying document is used only for its address.
        if (signature_->document() != gone) return;
        signature_->setDocument(&spareDocument_);
        showStoredSignature();
    });
}

// If the store has the role "Editor" and saving "Author" failed, the role here is "Author". Edits
// start from this merged profile, so the next save tries the unsaved values again.
MeProfile YourDetailsModel::profile() const {
    MeProfile shown = app_.templates().me();
    for (const auto& [key, value] : unsaved_) shown.values[key] = value;
    return shown;
}

// With the ten built-in details, one of the user's own and three filled in, this reads "3 of 11
// given", and share() is about 0.27.
QString YourDetailsModel::countText() const {
    MeProfile p = profile();
    auto total = static_cast<int64_t>(placed().size() + own(p).size());
    return q(std::to_string(given(p)) + " of " + std::to_string(total) + " given");
}

double YourDetailsModel::share() const {
    MeProfile p = profile();
    double total = static_cast<double>(placed().size() + own(p).size());
    return static_cast<double>(given(p)) / std::max(total, 1.0);
}

QString YourDetailsModel::name() const { return q(profile().value("name").value_or("")); }

QString YourDetailsModel::subtitle() const {
    MeProfile p = profile();
    return q(subtitle(p.value("role"), p.value("company")).value_or(""));
}

QString YourDetailsModel::firstName() const { return q(profile().value("first").value_or("")); }

QString YourDetailsModel::initials() const { return q(initials(profile().value("name")).value_or("")); }

void YourDetailsModel::readCard() {
    const auto& contacts = app_.templates().contacts();
    std::map<std::string, std::string> card;
    std::optional<std::string> picture;
    if (contacts) {
        if (contacts->access() >= ContactCards::Access::authorized) {
            try {
                if (auto read = contacts->myCard()) card = std::move(*read);
            } catch (const std::exception&) {
                // No card to read: no guesses.
            }
        }
        picture = contacts->myPhoto();
    }
    // Replaced even when nothing could be read, so guesses from an earlier card do not linger.
    card_ = std::move(card);
    showPhoto(std::move(picture));
}

void YourDetailsModel::showPhoto(std::optional<std::string> bytes) {
    if (bytes && bytes->empty()) bytes.reset();
    if (bytes == photoBytes_) return;  // shown already, or being made
    // Remembered before decoding and whatever its outcome, so the same bytes are not decoded again
    // at each reading, even when they give no picture.
    photoBytes_ = bytes;
    // Counted up also when the photo is taken away, so that a picture still being made for the old
    // one is dropped when it arrives.
    const long long run = ++photoRun_;
    if (!bytes) {
        if (photo_.isEmpty()) return;
        photo_.clear();
        emit changed();
        return;
    }
    // Decoding a picture can take a while however few its bytes: never on the main thread. The
    // worker's answer comes back through the event loop, to this object while it lives (the
    // destructor waits for the worker first).
    photoWork_.run([this, run, bytes = std::move(*bytes)](std::stop_token stop) {
        // Works on the task's own copy of the bytes and touches no member, so the worker needs no
        // lock.
        QString picture = photoAddress(bytes);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this,
            [this, run, picture = std::move(picture)] {
                // Runs on the object's thread, the only one that reads photoRun_. If a second
                // photo came while the first was decoded, the first answer carries run 1, finds 2
                // and is dropped.
                if (run != photoRun_ || picture == photo_) return;
                photo_ = picture;
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

bool YourDetailsModel::next(const QString& key) {
    std::vector<std::string> order = placed();
    const auto ownKeys = own(profile());
    order.insert(order.end(), ownKeys.begin(), ownKeys.end());
    auto at = std::find(order.begin(), order.end(), key.toStdString());
    // An unknown key also answers false. The end is tested first because stepping past it is
    // undefined.
    if (at == order.end() || at + 1 == order.end()) return false;
    emit openRow(q(*(at + 1)));
    return true;
}

QString YourDetailsModel::guessFor(const QString& key, const QString& typed) const {
    auto found = card_.find(key.toStdString());
    if (found == card_.end()) return {};
    return q(guess(found->second, typed.toStdString()).value_or(""));
}

QVariantMap YourDetailsModel::row(const std::string& key) const {
    MeProfile p = profile();
    std::string name = cardfill::name(key);
    QVariantMap r;
    r["key"] = q(key);
    r["name"] = q(name);
    // Plain text that shows the template field, such as "${me.role}"; nothing is substituted here.
    r["token"] = q("${me." + key + "}");
    auto stored = p.values.find(key);
    // Taken from the map rather than value(), so that a first name derived from the full name
    // shows as the placeholder and does not look typed.
    r["text"] = q(stored != p.values.end() ? stored->second : std::string());
    r["prompt"] = q(prompt(key, name));
    r["placeholder"] = q(key == "first" ? p.value("first").value_or("") : std::string());
    r["multiline"] = MeProfile::multiline().count(key) > 0;
    r["rich"] = MeProfile::styled().count(key) > 0;
    return r;
}

QVariantList YourDetailsModel::column(const std::vector<Grouping>& groups, bool withOwn) const {
    QVariantList out;
    for (const auto& group : groups) {
        QVariantList rows;
        for (const auto& key : group.keys) rows.append(row(key));
        out.append(QVariantMap{{"title", q(group.title)}, {"rows", rows}, {"own", false}});
    }
    // The group is added even when the user has no details of their own, with an empty list of
    // rows.
    if (withOwn) {
        QVariantList rows;
        for (const auto& key : own(profile())) rows.append(row(key));
        out.append(QVariantMap{{"title", QStringLiteral("Your own")}, {"rows", rows}, {"own", true}});
    }
    return out;
}

QVariantList YourDetailsModel::firstColumn() const { return column(firstGroups(), false); }
QVariantList YourDetailsModel::secondColumn() const { return column(secondGroups(), true); }

QString YourDetailsModel::fillMessage() const { return cardResult_ ? q(cardfill::message(*cardResult_)) : QString(); }

bool YourDetailsModel::fillGood() const {
    return cardResult_ && (cardResult_->kind == CardFill::Kind::filled || cardResult_->kind == CardFill::Kind::replaced);
}

namespace {

// No card to read (none chosen, or the chosen file holds none): the way on is choosing the file.
bool needsCardFile(const CardFill& result) {
    return result.kind == CardFill::Kind::accessOff || result.kind == CardFill::Kind::noMyCard;
}

}  // namespace

QString YourDetailsModel::fillActionTitle() const {
    if (!cardResult_) return {};
    // There is no address book's settings here: the button says what it does.
    if (needsCardFile(*cardResult_)) return QStringLiteral("Choose Your vCard\u2026");
    auto action = cardfill::action(*cardResult_);
    return action ? q(action->title()) : QString();
}

void YourDetailsModel::save(const MeProfile& changedProfile) {
    // Taken before the store changes, to be compared with the keys afterwards.
    const std::vector<std::string> ownBefore = own(profile());
    saving_ = true;
    const bool saved = app_.templates().saveMe(changedProfile);
    saving_ = false;
    if (saved) {
        // The saved profile was built on profile(), which includes the values left from earlier
        // failures, so those are stored now as well.
        unsaved_.clear();
        if (!problem_.isEmpty()) problem_.clear();
    } else {
        // The page keeps showing what was typed; the store keeps what it had.
        for (const auto& [key, value] : changedProfile.values) {
            // Only values that differ from the store are set aside; the others go on following the
            // store.
            auto stored = app_.templates().me().values.find(key);
            if (stored == app_.templates().me().values.end() || stored->second != value) unsaved_[key] = value;
        }
        problem_ = QString::fromUtf8(notSaved);
        app_.announcer().announce(problem_);
    }
    // Compares keys, not values: typing in a row does not rebuild the rows, while a detail that
    // comes or goes does.
    if (own(profile()) != ownBefore) emit columnsChanged();
    emit changed();
}

void YourDetailsModel::setValue(const QString& key, const QString& text) {
    typed(key, text);
    emit columnsChanged();
}

void YourDetailsModel::typed(const QString& key, const QString& text) {
    const std::string k = key.toStdString();
    if (k.empty()) return;
    MeProfile next = profile();
    const bool builtIn = std::find(placed().begin(), placed().end(), k) != placed().end();
    const auto stored = next.values.find(k);
    // False for a detail that was added but never filled in, which therefore keeps its row when
    // set to empty again.
    const bool hadValue = stored != next.values.end() && !stored->second.empty();
    if (!text.isEmpty()) {
        next.values[k] = text.toStdString();
        // Writing something again cancels the removal that emptying the detail had set up.
        emptied_.erase(k);
    } else if (builtIn || (hadValue && editing_ != k)) {
        next.values.erase(k);  // an emptied own detail outside its row goes at once
    } else {
        // Emptied in its row: the row stays to be written until it is left.
        next.values[k] = std::string();
        // Emptying "42" in the row being edited stores "" and marks the key, and setEditing() has
        // it removed once the row is left. A detail that never had a value is not marked, so its
        // row stays.
        if (hadValue) emptied_.insert(k);
    }
    // With unsaved values waiting, even unchanged text goes on to save(), which makes it a retry.
    if (next == profile() && unsaved_.empty()) return;
    save(next);
}

void YourDetailsModel::dropEmptied(const std::string& key) {
    if (editing_ == key || !emptied_.erase(key)) return;  // written again: gone when left again
    MeProfile next = profile();
    auto stored = next.values.find(key);
    // Between the queued call and now the detail may have been filled again or removed.
    if (stored == next.values.end() || !stored->second.empty()) return;
    next.values.erase(stored);
    save(next);
    emit columnsChanged();
}

bool YourDetailsModel::addDetail(const QString& name) {
    const std::string typed = name.toStdString();
    if (auto problem = nameProblem(typed)) {
        nameProblem_ = q(*problem);
        emit changed();
        return false;
    }
    nameProblem_.clear();
    // A blank name is refused without a reason, and any earlier reason is cleared.
    if (detailKey(typed).empty()) {
        emit changed();
        return false;
    }
    add(typed, true);
    emit changed();
    return true;
}

// Expects a name already checked, with a key that is not empty. The new detail is saved first,
// which announces the rebuilt rows, so its row can exist by the time openRow asks for it and
// updateRevealed() finds the key among the user's own.
void YourDetailsModel::add(const std::string& name, bool open) {
    const std::string key = detailKey(name);
    const auto ownKeys = own(profile());
    if (std::find(placed().begin(), placed().end(), key) == placed().end() &&
        std::find(ownKeys.begin(), ownKeys.end(), key) == ownKeys.end()) {
        MeProfile next = profile();
        next.values[key] = "";
        save(next);
    }
    setNaming(std::nullopt);
    setEditing(open ? std::optional<std::string>(key) : std::nullopt);
    // Already there or new, its row opens.
    if (open) emit openRow(q(key));
}

// No value means that no naming row shows; an empty string means that the row shows with nothing
// typed yet.
void YourDetailsModel::setNaming(std::optional<std::string> naming) {
    if (naming == naming_) return;
    naming_ = std::move(naming);
    emit namingChanged();
    updateRevealed();
}

void YourDetailsModel::setNamingText(const QString& text) {
    // Text that arrives after the naming row has closed is ignored, so it cannot open the row
    // again.
    if (naming_) setNaming(text.toStdString());
}

QString YourDetailsModel::namingProblem() const {
    if (!naming_) return {};
    return q(nameProblem(*naming_).value_or(""));
}

void YourDetailsModel::setEditing(std::optional<std::string> key) {
    if (key == editing_) return;
    const std::optional<std::string> left = std::exchange(editing_, std::move(key));
    emit editingChanged();
    updateRevealed();
    // A detail of the user's own left empty goes, after the row that let the keys go has
    // finished with them.
    if (left && emptied_.count(*left)) {
        // The call is queued, so the row may be edited again before it runs; dropEmptied() checks
        // for that.
        QPointer<YourDetailsModel> self(this);
        QMetaObject::invokeMethod(
            this, [self, key = *left] { if (self) self->dropEmptied(key); }, Qt::QueuedConnection);
    }
}

QString YourDetailsModel::revealed() const { return revealed_; }

// Naming comes before editing. A built-in key being edited gives an empty result, since only the
// user's own details are looked up.
void YourDetailsModel::updateRevealed() {
    QString now;
    if (naming_) {
        now = QStringLiteral("new-detail");
    } else if (editing_) {
        const auto ownKeys = own(profile());
        if (std::find(ownKeys.begin(), ownKeys.end(), *editing_) != ownKeys.end()) now = q(*editing_);
    }
    if (now == revealed_) return;
    revealed_ = now;
    emit revealedChanged();
}

void YourDetailsModel::startNaming() {
    setEditing(std::nullopt);
    setNaming(std::string());
}

void YourDetailsModel::submitName() {
    if (!naming_) return;
    if (detailKey(*naming_).empty()) {
        setNaming(std::nullopt);
        return;
    }
    // A name with a problem stays, showing it.
    if (!nameProblem(*naming_)) add(*naming_, true);
}

void YourDetailsModel::cancelName() { setNaming(std::nullopt); }

// Must come before setEditing() in callers that open a row, as in begin(): keeping a valid name
// goes through add() with `open` false, which clears the row being edited.
void YourDetailsModel::leaveName() {
    if (!naming_) return;
    if (!detailKey(*naming_).empty() && !nameProblem(*naming_)) add(*naming_, false);
    else setNaming(std::nullopt);
}

void YourDetailsModel::begin(const QString& key) {
    leaveName();
    setEditing(key.toStdString());
}

void YourDetailsModel::end(const QString& key) {
    // When focus moves between rows, the new row may begin before the old one ends; the late end
    // then names another key and leaves the new row open.
    if (editing_ == key.toStdString()) setEditing(std::nullopt);
}

void YourDetailsModel::clickedAway() {
    leaveName();
    setEditing(std::nullopt);
}

// An empty set is the first attempt; performFillAction() comes back with the keys the last result
// offered to take from the card.
void YourDetailsModel::fill(const std::set<std::string>& replacing) {
    asking_ = true;
    emit changed();
    CardFill result = app_.templates().fillDetailsFromContactCard(replacing);
    asking_ = false;
    cardResult_ = result;
    app_.announcer().announce(q(cardfill::message(result)));
    emit changed();
    // The fill may have changed which card can be read, so guesses and photo are refreshed after
    // it.
    readCard();
}

void YourDetailsModel::fillFromCard() {
    leaveName();
    if (!asking_) fill({});
}

void YourDetailsModel::performFillAction() {
    // While a fill or a file choice is under way, another press does nothing, so two choosers
    // cannot be open at once.
    if (!cardResult_ || asking_) return;
    leaveName();
    auto action = cardfill::action(*cardResult_);
    if (!action && !needsCardFile(*cardResult_)) return;
    if (action && action->kind == cardfill::Action::Kind::useCard) {
        fill(std::set<std::string>(action->keys.begin(), action->keys.end()));
        return;
    }
    // No system address book here: the user's card is a vCard file they choose.
    FileChoice choice;
    choice.title = QStringLiteral("Choose Your Contact Card");
    choice.nameFilters = {QStringLiteral("Contact cards (*.vcf *.vcard)"), QStringLiteral("All files (*)")};
    // The choice can be answered after the page's model has gone, so the callback holds a guarded
    // pointer and not `this`.
    QPointer<YourDetailsModel> self(this);
    asking_ = true;  // until the file is chosen or the choice dropped
    emit changed();
    app_.fileChooser().choose(choice, [self](std::optional<QString> path) {
        if (!self) return;
        self->asking_ = false;
        emit self->changed();
        // A dropped choice leaves the earlier card file and the last result as they were.
        if (!path || path->isEmpty()) return;
        // fill() takes no path, so the chosen file has to be in the preferences before it is
        // called.
        CoreSettings::setContactCardFile(self->app_.preferences(), path->toStdString());
        self->fill({});
    });
}

}  // namespace moxel
