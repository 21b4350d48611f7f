#pragma once
// The Add-ons tab's one search across models, extensions and phrasebooks: the query and the kind
// the results are limited to (kept for the life of the app model, never saved), and the matching
// behind the results. Main thread only.
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtensionStore/ExtensionShelf.h"
#include "ExtensionStore/PhraseShelf.h"
#include "Models/BuiltInModel.h"

namespace moxel {

class AppModel;
class LibraryCatalog;

class AddOnsFind final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
    // "All", "Models", "Extensions" or "Phrasebooks".
    Q_PROPERTY(QString kind READ kindText WRITE setKindText NOTIFY kindChanged)

public:
    enum class Kind { all, models, extensions, phrasebooks };
    static const char* rawValue(Kind kind);
    static std::optional<Kind> kindNamed(std::string_view raw);

    // The one search state of the app model (made on first use, its child).
    static AddOnsFind& of(QObject& owner);

    const std::string& query() const { return query_; }
    Kind kind() const { return kind_; }
    void setQuery(std::string query);
    void setKind(Kind kind);
    QString queryText() const { return QString::fromStdString(query_); }
    void setQueryText(const QString& query) { setQuery(query.toStdString()); }
    QString kindText() const { return QString::fromLatin1(rawValue(kind_)); }
    void setKindText(const QString& kind);
    // The query without white space at its ends; a search is under way while it is not empty.
    std::string trimmed() const;
    bool searching() const { return !trimmed().empty(); }

    // The built-in writing models whose name or tagline match, in catalogue order. There is no
    // on-device system model here, so nothing else is listed.
    static std::vector<BuiltInModel> models(std::string_view query, AppModel& app);

    struct Results {
        std::vector<BuiltInModel> models;
        std::vector<ExtensionShelf::Item> extensions;  // installed ones, then the library's
        std::vector<PhraseShelf::Item> phrasebooks;    // in use, then the others
        bool showsModels = false;
        bool showsExtensions = false;
        bool showsPhrasebooks = false;
        // The line when no group shows ("" while one does).
        std::string noMatch;
    };
    Results results(AppModel& app) const;

    // Makes sure the library's shelves are read (refreshing first when the last read failed or
    // found nothing) and every library phrasebook is downloaded, so their words can match.
    static void lookThrough(LibraryCatalog& catalog);

signals:
    void queryChanged();
    void kindChanged();

private:
    explicit AddOnsFind(QObject* parent) : QObject(parent) {}
    std::string query_;
    Kind kind_ = Kind::all;
};

}  // namespace moxel
