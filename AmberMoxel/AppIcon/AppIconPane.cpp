/*
 * Serves the icon section of the settings: it groups the catalogue into families once, at
 * construction, turns them into lists of maps for the view, and passes the view's picks to the
 * choice. Changes come back through the choice's signals, which the pane emits again as its own so
 * that bound properties are read anew. The choice is held by a guarded pointer, so the code that
 * uses it checks it first and falls back to an empty or standard value once it is gone.
 */
#include "AppIcon/AppIconPane.h"

#include "AppIcon/AppIconChoice.h"

namespace moxel {

AppIconPane::AppIconPane(AppIconChoice& choice, QObject* parent)
    : QObject(parent), choice_(&choice), families_(AppIconStrip::families(AppIconPick::choices())) {
    connect(&choice, &AppIconChoice::pickedChanged, this, &AppIconPane::wearingChanged);
    connect(&choice, &AppIconChoice::tileChanged, this, &AppIconPane::tileChanged);
}

AppIconPane::~AppIconPane() = default;

QVariantList AppIconPane::families() const {
    QVariantList out;
    for (const auto& family : families_) {
        QVariantList picks;
        for (const auto& pick : family)
            picks.append(QVariantMap{{"id", QString::fromStdString(pick.id)}, {"label", QString::fromStdString(pick.label())}});
        // `front` needs a family with at least one pick; `AppIconStrip::families` creates a family
        // only together with its first pick.
        out.append(QVariantMap{{"family", QString::fromStdString(family.front().family)},
                               {"shortName", QString::fromStdString(family.front().shortFamily())},
                               {"collection", QString::fromStdString(AppIconPick::collectionName(family.front().collection))},
                               {"picks", picks}});
    }
    return out;
}

QVariantList AppIconPane::chapters() const {
    QVariantList out;
    for (const auto& [collection, family] : AppIconStrip::chapters(families_)) {
        // Finds the chapter's place in the strip by its first family's name, which is unique after
        // grouping. Membership has four families, so Access starts at index 4 and Adventure at 5.
        int index = 0;
        while (index < int(families_.size()) && families_[index].front().family != family) ++index;
        out.append(QVariantMap{{"collection", QString::fromStdString(AppIconPick::collectionName(collection))},
                               {"family", QString::fromStdString(family)},
                               {"index", index}});
    }
    return out;
}

QVariantList AppIconPane::tiles() const {
    QVariantList out;
    for (const auto& [name, colour] : TileColour::named())
        out.append(QVariantMap{{"name", QString::fromStdString(name)}, {"hex", QString::fromStdString(colour.hex())}});
    return out;
}

QString AppIconPane::wearing() const { return choice_ ? choice_->wearingId() : QString(); }

QString AppIconPane::summary() const {
    const AppIconPick& pick = choice_ ? choice_->wearing() : AppIconPick::standard();
    return QString::fromStdString(pick.family + ", " + pick.variant.value_or(pick.female ? "woman" : "man"));
}

// Gives the worn family's index in the strip, 13 for Kimono for example, and 0 when no family
// matches.
int AppIconPane::wearingFamily() const {
    const std::string family = choice_ ? choice_->wearing().family : AppIconPick::standard().family;
    for (int i = 0; i < int(families_.size()); ++i)
        if (families_[i].front().family == family) return i;
    return 0;
}

QString AppIconPane::tileHex() const { return choice_ ? choice_->tileHex() : QString(); }
QString AppIconPane::tileName() const { return choice_ ? choice_->tileName() : QString(); }

QString AppIconPane::chapterAt(double x, double width, double content) const {
    const auto collection = AppIconStrip::chapter(families_, {x, width, content});
    return collection ? QString::fromStdString(AppIconPick::collectionName(*collection)) : QString();
}

// The view gets a plain int, so -1 stands for no family to page to.
int AppIconPane::pageTo(double x, double width, double content, int direction) const {
    const auto index = AppIconStrip::page(families_.size(), {x, width, content}, direction);
    return index ? int(*index) : -1;
}

double AppIconPane::positionOf(int family, double width, double content) const {
    // A negative index is raised to 0 first, since as an unsigned size it would become huge and
    // scroll to the far end. The frame's x is 0 because `position` does not read it.
    return AppIconStrip::position(std::size_t(std::max(family, 0)), {0, width, content});
}

double AppIconPane::chapterGap(const QVariantList& labelWidths, double bar) const {
    std::vector<double> widths;
    for (const auto& w : labelWidths) widths.push_back(w.toDouble());
    return AppIconStrip::chapterGap(widths, bar);
}

void AppIconPane::pick(const QString& id) {
    if (choice_) choice_->pickId(id);
}

void AppIconPane::pickTile(const QString& hex) {
    if (choice_) choice_->pickHex(hex);
}

void AppIconPane::openPanel() { ColourPanel::shared().open(this); }

void AppIconPane::panelColour(const QColor& colour) {
    if (choice_) choice_->pickColor(colour);
}

// Created on the first call and never deleted, so the reference stays valid until the process
// ends.
ColourPanel& ColourPanel::shared() {
    static ColourPanel* panel = new ColourPanel;
    return *panel;
}

// The colour goes through the pane to the choice, which stores it and signals back, so the tile
// row updates the same way as for a named tile.
void ColourPanel::set(const QColor& colour) {
    if (pane_) pane_->panelColour(colour);
}

}  // namespace moxel
