#pragma once
// The rail of an extension's page, installed or listed by the library: its state (being learned;
// known, with Unlearn and, while the library has a newer version, its update; turned off or only
// listed, with Teach, or the hint to allow extensions from other people first), the network
// permission of an installed package that uses the network, and its about section: its notes
// (shipped with the program, off until its network calls are allowed) and what the package adds
// and does, following the keys, the template prefix, the store and the library. Main thread.
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <string>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"
#include "Library/ExtensionRegistry.h"

namespace moxel {

class AppModel;
class ExtensionStore;

namespace NetworkPermission {
// What the permission section says the package does on the network: the library's description
// when it has one that fits the package, else the general sentence.
std::string words(const ExtensionPackage& package, const ExtensionStore& store);
}  // namespace NetworkPermission

class ExtensionRail : public QObject {
    Q_OBJECT
    // {shown, notes: [text], lines: [{symbol, names, text, quote, hasQuote}], closing}
    Q_PROPERTY(QVariantMap about READ about NOTIFY changed)
    // {shown, form ("learning", "known", "teach" or "allowFirst"), known (installed and on), name,
    //  unlearnHelp, update (a newer library version), version (that version), hint}
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    // {shown, granted, words}
    Q_PROPERTY(QVariantMap permission READ permission NOTIFY changed)
    // The documented uses of the shown extension (the page shows them when it has no recipes):
    // {shown, about, uses: [{place, title, step1, key, before, typed, typedStyle ("choose", "fix",
    //  "chip" or "plain"), result, after, step2, givenStyle ("mark", "result" or "none"),
    //  suggests, menubar}]}.
    Q_PROPERTY(QVariantMap inUse READ inUse NOTIFY changed)
    // The page's header beside the name: {shown, symbol, live (installed and on), byline}.
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)

public:
    explicit ExtensionRail(AppModel& app);
    QVariantMap about() const;
    QVariantMap state() const;
    QVariantMap permission() const;
    QVariantMap header() const;
    QVariantMap inUse() const;
    // The words of a use's first step; `shortcut` is the selection menu's.
    static std::string firstStep(const ExtensionUse& use, const std::string& shortcut);
    // "   by <author> · version <version>", the installed package's, else the library's.
    static std::string byline(const std::string& author, const std::string& version);

    // Where a forgotten package can be taught again, as the Unlearn button's help says it.
    static std::string unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place);

    // Turns the shown (turned-off) extension on again, the store asking first when it needs to;
    // one only the library lists is installed from it and announced.
    Q_INVOKABLE void teach();
    // Installs the library's newer version of the shown extension.
    Q_INVOKABLE void update();
    // On: asks for the network for the shown package; off: withdraws it at once.
    Q_INVOKABLE void setNetwork(bool on);
    // A shipped extension is turned off; any other is removed.
    Q_INVOKABLE void unlearn();

signals:
    void changed();

private:
    std::optional<ExtensionPackage> installed() const;
    // The library's entry for the shown extension, the first listed.
    std::optional<ExtensionRegistry::Entry> listed() const;
    // The first library entry of the installed package's id with a newer version.
    std::optional<ExtensionRegistry::Entry> newer(const ExtensionPackage& package) const;
    // Downloads the package of a page only the library lists, for its details (`again`: also
    // after a failed download).
    void readListed(bool again);
    // Closes the page when the extension it shows stops being installed and the library does not
    // list it; a page the library lists stays, as a page to teach it from.
    void closeIfGone();
    QVariantList detailLines(const ExtensionPackage& package, bool builtIn,
                             const std::optional<ExtensionNetworkUse>& ownUse) const;
    AppModel& app_;
    // Whether the shown extension was installed when last looked at (the closing rule reacts to
    // its change only, not to the page's first look).
    bool wasInstalled_ = false;
};

}  // namespace moxel
