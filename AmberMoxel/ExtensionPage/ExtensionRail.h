#pragma once
// The rail of an installed extension's page: its state (known, with Unlearn; or turned off, with
// Teach, which turns it on again) and its about section: its notes (shipped with the program,
// off until its network calls are allowed) and what the package adds and does, following the
// keys, the template prefix and the store. Main thread.
#include <QObject>
#include <QVariantMap>
#include <optional>
#include <string>

#include "Extensions/ExtensionPackage.h"

namespace moxel {

class AppModel;

class ExtensionRail : public QObject {
    Q_OBJECT
    // {shown, notes: [text], lines: [{symbol, names, text, quote, hasQuote}], closing}
    Q_PROPERTY(QVariantMap about READ about NOTIFY changed)
    // {shown, known (installed and on), name, unlearnHelp}
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)

public:
    explicit ExtensionRail(AppModel& app);
    QVariantMap about() const;
    QVariantMap state() const;

    // Where a forgotten package can be taught again, as the Unlearn button's help says it.
    static std::string unlearnHelp(const std::string& name, bool fromLibrary, const std::string& place);

    // Turns the shown (turned-off) extension on again; the store asks first when it needs to.
    Q_INVOKABLE void teach();
    // A shipped extension is turned off; any other is removed.
    Q_INVOKABLE void unlearn();

signals:
    void changed();

private:
    std::optional<ExtensionPackage> installed() const;
    AppModel& app_;
};

}  // namespace moxel
