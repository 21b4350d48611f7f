#pragma once
// Teaching extensions from the Add-ons pages: the gallery's shelf gathered from the app model
// (its store, library and the user's keys for the capability lines) for a search text, and
// "teach" for one item of it: an installed extension turned off is switched back on (one by
// other people only while their extensions are allowed), one only the library lists is
// downloaded, verified and installed with its origin, and announced. The ids being installed
// are kept until their install ends, well or not. One per app model (`of`). Main thread.
#include <QObject>
#include <QString>
#include <optional>
#include <set>
#include <string>

#include "ExtensionStore/ExtensionShelf.h"

namespace moxel {

class AppModel;

class ExtensionTeaching final : public QObject {
    Q_OBJECT
public:
    explicit ExtensionTeaching(AppModel& app);
    static ExtensionTeaching& of(AppModel& app);

    // The gallery's shelf for `query`.
    static ExtensionShelf::Shelf shelf(AppModel& app, std::string_view query);

    void teach(const ExtensionShelf::Item& item);
    // Teaches the item of the shelf with this id; nothing when the shelf has none.
    void teach(const std::string& id);
    void installFromLibrary(const ExtensionRegistry::Entry& entry, bool announce);
    // Moxel forgets the item: a built-in package is turned off (never deleted; nothing when it
    // already is off), any other is deleted.
    void unlearn(const ExtensionShelf::Item& item);
    // Unlearns the item of the shelf with this id; nothing when the shelf has none.
    void unlearn(const std::string& id);
    // "Teach from File…": a script, package or template pack chosen through the file chooser,
    // installed as one made by other people (the company's list and the user's consent come
    // before any of a script's code runs); a template pack is learned as a template pack.
    void teachFromFile();
    void installFile(const std::string& path);
    // The ids on their way in: those taught here and those the app model installs (from an
    // extension's page), until each install ends.
    std::set<std::string> installing() const;

signals:
    void installingChanged();
    // The app model's install notice was set by a teaching here.
    void noticeChanged();

private:
    // A template pack chosen as a file: learned as a pack by other people and announced.
    void learnPack(const std::string& bytes);
    // The install banner's tip for a package just installed.
    std::optional<std::string> hintFor(const ExtensionPackage& package) const;

    AppModel& app_;
    std::set<std::string> installing_;
};

}  // namespace moxel
