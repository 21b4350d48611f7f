#include "AppState/ExtensionPages.h"

#include <utility>

namespace moxel {

namespace {

// Stores `value`; true when it differs from what it replaced.
template <class T>
bool store(T& slot, T value) {
    if (slot == value) return false;
    slot = std::move(value);
    return true;
}

}  // namespace

ExtensionPages& ExtensionPages::of(QObject& owner) {
    if (auto* pages = owner.findChild<ExtensionPages*>(QString(), Qt::FindDirectChildrenOnly)) return *pages;
    return *new ExtensionPages(&owner);
}

void ExtensionPages::setPageShown(Id id) {
    if (store(pageShown_, std::move(id))) emit pageShownChanged();
}

void ExtensionPages::setSpotlit(Id id) {
    if (store(spotlit_, std::move(id))) emit spotlitChanged();
}

void ExtensionPages::setPhrasePage(Id id) {
    if (!store(phrasePage_, std::move(id))) return;
    emit phrasePageChanged();
    setPhraseFind({});
}

void ExtensionPages::setPhraseFind(std::string text) {
    if (store(phraseFind_, std::move(text))) emit phraseFindChanged();
}

void ExtensionPages::setQuery(std::string text) {
    if (store(query_, std::move(text))) emit queryChanged();
}

void ExtensionPages::setPhraseQuery(std::string text) {
    if (store(phraseQuery_, std::move(text))) emit phraseQueryChanged();
}

}  // namespace moxel
