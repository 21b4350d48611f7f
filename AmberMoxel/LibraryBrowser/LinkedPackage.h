#pragma once
// The group a page puts at its head while a library link of its shelf waits: finds the named item
// on the library's shelf, reads what is needed to show it, and says which of its states holds:
// already there, found (the page's own row or card), not reachable, missing, or finding. The link
// itself stays in the app model; "Done" clears it, and so does the item becoming installed while
// the group shows it. Read afresh on every call. Main thread.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/LibraryLink.h"
#include "Library/ExtensionRegistry.h"

namespace moxel {

class AppModel;

class LinkedPackage final : public QObject {
    Q_OBJECT
    // {shown, label, state, symbol, title, message, row | phrasebook, community}; see `view()`.
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

public:
    enum class State { hidden, alreadyThere, found, notReachable, missing, finding };

    LinkedPackage(AppModel& model, LibraryLink::Shelf shelf, QObject* parent = nullptr);
    ~LinkedPackage() override;

    // The host name named after "From " in the group's label.
    static constexpr const char* linkHost = "ambermoxel.app";

    LibraryLink::Shelf shelf() const { return shelf_; }
    // The library's entries for the shelf.
    const std::vector<ExtensionRegistry::Entry>& entries() const;
    // What this computer has for the shelf, id to name; the first of an id wins.
    std::map<std::string, std::string> installed() const;
    State state() const;
    QVariantMap view() const;

    // The group comes into view: reads what the waiting link needs (again whenever it changes).
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // "Done": the link stops waiting.
    Q_INVOKABLE void done();
    // The found row's control: teaches the template pack or installs the extension.
    Q_INVOKABLE void teach();
    // The found row's page (its lead or chevron).
    Q_INVOKABLE void openPage();

signals:
    void changed();

private:
    std::optional<LibraryLink> link() const;  // the waiting link, when it is of this shelf
    std::optional<ExtensionRegistry::Entry> entry(const std::string& id) const;
    void open(const LibraryLink& link);
    void load(const LibraryLink& link);
    QVariantMap row(const ExtensionRegistry::Entry& entry) const;
    void touch();

    AppModel& model_;
    LibraryLink::Shelf shelf_;
    bool onScreen_ = false;
    std::optional<LibraryLink> opened_;  // the link the loading last started for
    bool wasInstalled_ = false;          // the opened link's item was installed when last seen
    int storeObserver_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
