#pragma once
// The about section of an installed extension's page: its notes (shipped with the program, off
// until its network calls are allowed) and what the package adds and does, following the keys,
// the template prefix and the store. Main thread.
#include <QObject>
#include <QVariantMap>

namespace moxel {

class AppModel;

class ExtensionRail : public QObject {
    Q_OBJECT
    // {shown, notes: [text], lines: [{symbol, names, text, quote, hasQuote}], closing}
    Q_PROPERTY(QVariantMap about READ about NOTIFY changed)

public:
    explicit ExtensionRail(AppModel& app);
    QVariantMap about() const;

signals:
    void changed();

private:
    AppModel& app_;
};

}  // namespace moxel
