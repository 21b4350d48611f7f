#pragma once
// Opening a link in the user's own program: only http, https and mailto addresses are handed
// to the desktop; anything else (file, javascript, data, custom schemes, relative addresses) is
// refused and answers false. Main thread.
#include <QUrl>
#include <functional>

namespace moxel::Links {

bool allowed(const QUrl& url);
// Opens an allowed address with the desktop's handler; answers whether it was handed over.
bool open(const QUrl& url);
// Tests watch what would open instead of starting a browser.
void setOpener(std::function<bool(const QUrl&)> opener);

}  // namespace moxel::Links
