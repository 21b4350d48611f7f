/*
 * Tests an address's form first and hands it on only if it qualifies, through one replaceable
 * function that open() and setOpener() share.
 */
#include "Kit/Links.h"

#include <QDesktopServices>

namespace moxel::Links {

namespace {
std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return open;
}
}  // namespace

bool allowed(const QUrl& url) {
    if (!url.isValid() || url.isRelative()) return false;
    QString scheme = url.scheme().toLower();
    // A mailto address keeps its recipient in the path and has no host.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool open(const QUrl& url) { return allowed(url) && opener()(url); }

void setOpener(std::function<bool(const QUrl&)> open) { opener() = std::move(open); }

}  // namespace moxel::Links
