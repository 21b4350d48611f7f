#include "AppState/ExtensionPages.h"

#include <utility>

namespace moxel {

namespace {

// Texts are equal when they are canonically the same (a composed accent and its decomposed
// form, combining marks in another order), as the text fields and pasted ids may differ so.
bool same(const std::string& a, const std::string& b) {
    if (a == b) return true;
    return QString::fromStdString(a).normalized(QString::NormalizationForm_C) ==
           QString::fromStdString(b).normalized(QString::NormalizationForm_C);
}

bool same(const ExtensionPages::Id& a, const ExtensionPages::Id& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return same(*a, *b);
}

// Stores `value` whatever it is; true when it differs from what it replaced.
template <class T>
bool store(T& slot, T value) {
    const bool changed = !same(slot, value);
    slot = std::move(value);
    return changed;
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
