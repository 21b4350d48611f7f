#include "CaretMenu/ListMenuPanel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QBitmap>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlContext>
#include <QUrl>
#include <QVariantMap>

#include "Kit/KitRegistration.h"
#include "Kit/KitText.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Clock.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace ListMetricsMeasure {

namespace {

constexpr double narrowest = 292, widest = 520;
constexpr std::size_t measuredRows = 8;

// The fonts the card draws in (Kit: points are device-independent pixels).
const KitText& kit() {
    static const KitText* text = new KitText;
    return *text;
}
QFont wordsFont() { return kit().systemFont(13.5); }
QFont syntaxFont() { return kit().monoFont(12); }
QFont verbFont() { return kit().systemFont(12); }
QFont capFont() { return kit().systemFont(11, QFont::DemiBold); }

double advance(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

double textWidth(const std::string& text, const QFont& font) {
    return std::ceil(advance(QString::fromStdString(text), font));
}

// Widths for the process, by their texts.
// The trigger chip as the kit draws it in its regular size: 8 on each side of its line, the
// prefix heavy and tracked apart, the name semibold and drawn a little closer.
double chipWidth(const std::string& prefix, const std::string& name) {
    static std::map<std::string, double> widths;
    const std::string key = prefix + "\x01" + name;
    if (auto found = widths.find(key); found != widths.end()) return found->second;
    constexpr double size = 12;
    QFont heavy = kit().monoFont(size, QFont::Black);
    heavy.setLetterSpacing(QFont::AbsoluteSpacing, 1 - size / 100);
    QFont light = kit().monoFont(size, QFont::DemiBold);
    light.setLetterSpacing(QFont::AbsoluteSpacing, -size / 100);
    const double width =
        std::ceil(advance(QString::fromStdString(prefix), heavy) + advance(QString::fromStdString(name), light) + 16);
    widths.emplace(key, width);
    return width;
}

// One key cap: at least 26 wide, its label and 14.
double capWidth(const QString& cap) { return std::max(26.0, advance(kit().display(cap), capFont()) + 14); }

// The narrow key bar: the accept key's caps with the verb, then "esc" with "close".
double barWidth(const std::string& key, const std::string& verb) {
    static std::map<std::string, double> widths;
    const std::string cacheKey = key + "\x01" + verb;
    if (auto found = widths.find(cacheKey); found != widths.end()) return found->second;
    auto group = [](const QStringList& caps, const std::string& label) {
        double keys = 0;
        for (const QString& cap : caps) keys += capWidth(cap);
        keys += 4 * double(std::max<qsizetype>(0, caps.size() - 1));
        return keys + 6 + advance(QString::fromStdString(label), verbFont());
    };
    const double width = std::ceil(16 + group(kit().caps(QString::fromStdString(key)), verb) + 16 +
                                   group(QStringList{QStringLiteral("esc")}, "close") + 16);
    widths.emplace(cacheKey, width);
    return width;
}

// The widest of at most eight rows, chosen by their estimates.
template <typename Estimate, typename Measure>
double widest8(const std::vector<SlashEntry>& rows, Estimate estimate, Measure measure) {
    std::vector<std::pair<std::size_t, const SlashEntry*>> kept;
    for (const auto& row : rows) {
        const std::size_t e = estimate(row);
        if (kept.size() < measuredRows) {
            kept.emplace_back(e, &row);
            continue;
        }
        auto smallest = std::min_element(kept.begin(), kept.end(),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
        if (e > smallest->first) *smallest = {e, &row};
    }
    double most = 0;
    for (const auto& [e, row] : kept) most = std::max(most, measure(*row));
    return most;
}

}  // namespace

ListMetrics measure(const std::vector<SlashEntry>& rows, ListKind kind, const std::string& sigil,
                    const std::string& key) {
    ListMetrics metrics;
    bool states = false, picks = false;
    for (const auto& row : rows) {
        states = states || row.active.has_value();
        picks = picks || row.pick.has_value();
    }
    metrics.lead = kind == ListKind::emoji ? 36 : kind == ListKind::commands && states ? 20 : 0;
    metrics.name = widest8(
        rows,
        [&](const SlashEntry& row) {
            auto [prefix, name] = ListCardText::chip(row, sigil);
            return templatetext::count(prefix) + templatetext::count(name) +
                   templatetext::count(ListCardText::syntax(row, kind));
        },
        [&](const SlashEntry& row) {
            auto [prefix, name] = ListCardText::chip(row, sigil);
            const std::string syntax = ListCardText::syntax(row, kind);
            return chipWidth(prefix, name) + (syntax.empty() ? 0 : 8 + textWidth(syntax, syntaxFont()));
        });
    const double words = widest8(
        rows, [&](const SlashEntry& row) { return templatetext::count(ListCardText::words(row, kind)); },
        [&](const SlashEntry& row) {
            const std::string w = ListCardText::words(row, kind);
            return w.empty() ? 0.0 : textWidth(w, wordsFont());
        });
    const double content = metrics.lead + 20 + metrics.name + 12 + words + 12;
    std::vector<std::string> verbs = {"complete", "add text", "run", "insert"};
    if (picks) verbs.push_back("use this one from now on");
    double bar = 0;
    for (const auto& verb : verbs) bar = std::max(bar, barWidth(key, verb));
    const double width = std::max(content, bar);
    metrics.width = !(width > narrowest) ? narrowest : std::min(width, widest);
    return metrics;
}

Size cardSize(const ListMetrics& metrics, std::size_t rows) {
    const double shown = double(std::clamp<std::size_t>(rows, 1, ListMenuPanel::visibleRows));
    return {metrics.width, ListMenuPanel::rowHeight * shown + 52};
}

}  // namespace ListMetricsMeasure

ListMenuPanel::ListMenuPanel(std::shared_ptr<Clock> uptime, QObject* parent)
    : QObject(parent), uptime_(std::move(uptime)), panel_(std::make_unique<SuggestionPanel>(false)) {
    panel_->rootContext()->setContextProperty("list", this);
}

void ListMenuPanel::ensureView() {
    if (!panel_->source().isEmpty()) return;
    // The card is made of the kit's components.
    Kit::registerTypes();
    panel_->setSource(QUrl("qrc:/ambermoxel/CaretMenu/qml/ListCard.qml"));
}

ListMenuPanel::~ListMenuPanel() = default;

double ListMenuPanel::now() const { return seconds((uptime_ ? uptime_ : Clock::uptime())->now()); }

QString ListMenuPanel::kind() const {
    switch (look_.kind) {
    case ListKind::commands: return "commands";
    case ListKind::templates: return "templates";
    case ListKind::emoji: return "emoji";
    }
    return {};
}

Size ListMenuPanel::draw(const std::vector<SlashEntry>& rows, int index, const ListLook& look) {
    ensureView();
    look_ = look;
    index_ = index;
    QVariantList shownRows;
    for (const auto& row : rows) {
        auto [prefix, name] = ListCardText::chip(row, look.sigil);
        QVariantMap shown;
        shown["prefix"] = QString::fromStdString(prefix);
        shown["name"] = QString::fromStdString(name);
        shown["syntax"] = QString::fromStdString(ListCardText::syntax(row, look.kind));
        shown["words"] = QString::fromStdString(ListCardText::words(row, look.kind));
        shown["symbol"] = QString::fromStdString(row.insert.value_or(""));
        shown["state"] = row.active ? (*row.active ? 1 : 0) : -1;
        shown["said"] = QString::fromStdString(ListCardText::said(row, look));
        // What assistive technologies give as the list's value while this row is chosen.
        shown["value"] = QString::fromStdString(look.sigil + row.name);
        shownRows.push_back(shown);
    }
    if (shownRows != rows_) {
        rows_ = std::move(shownRows);
        emit rowsChanged();
    }
    emit drawn();
    return ListMetricsMeasure::cardSize(metrics_, rows.size());
}

void ListMenuPanel::frame(Size card) {
    const Rect at = placement_.frame(card);
    const QRect window(int(std::floor(at.x - marginSide)), int(std::floor(at.y - marginTop)),
                       int(std::ceil(card.width + 2 * marginSide)), int(std::ceil(card.height + marginTop + marginBottom)));
    panel_->setGeometry(window);
    // Cut where the view draws the card, its margins in from the window's corner.
    panel_->cutToCard(window.size(), QRectF(marginSide, marginTop, card.width, card.height), cornerRadius);
}

// Room below the caret beyond the card, so that a list that grows to five rows still fits on
// the side chosen.
namespace {
double listRoom(Size card) { return std::max(0.0, ListMenuPanel::rowHeight * ListMenuPanel::visibleRows + 52 - card.height); }
}  // namespace

bool ListMenuPanel::open(const std::vector<SlashEntry>& rows, int index, const ListLook& look, const Rect& caret,
                         const std::vector<SlashEntry>& measured) {
    metrics_ = ListMetricsMeasure::measure(measured, look.kind, look.sigil, look.hint.key);
    placement_ = {};
    const Size card = draw(rows, index, look);
    if (!placement_.place(caret, card, listRoom(card), false)) return false;
    frame(card);
    lastSize_ = card;
    appear();
    changedAt_ = now();
    return true;
}

void ListMenuPanel::appear() {
    if (panel_->isVisible() || appearing_) return;
    if (!whenClaimed) {
        panel_->appear();
        return;
    }
    const uint64_t opening = appearing_ = ++opened_;
    QPointer<ListMenuPanel> self(this);
    whenClaimed([self, opening] {
        if (!self || self->appearing_ != opening) return;
        self->appearing_ = 0;
        self->panel_->appear();
    });
}

void ListMenuPanel::update(const std::vector<SlashEntry>& rows, int index, const ListLook& look) {
    if (!placement_.placed) return;
    const Size card = draw(rows, index, look);
    frame(card);
    if (!(card == lastSize_)) changedAt_ = now();
    lastSize_ = card;
}

bool ListMenuPanel::move(const Rect& caret) {
    if (!placement_.placed) return false;
    CardPlacement again;
    if (!again.place(caret, lastSize_, listRoom(lastSize_), false)) return false;
    placement_ = again;
    frame(lastSize_);
    return true;
}

void ListMenuPanel::close() {
    appearing_ = 0;
    if (!panel_->isVisible()) return;
    panel_->hide();
    changedAt_ = now();
}

bool ListMenuPanel::visible() const { return panel_->isVisible() || appearing_ != 0; }

void ListMenuPanel::orderFront() {
    if (!placement_.placed || appearing_) return;
    panel_->orderFront();
    changedAt_ = now();
}

void ListMenuPanel::select(int index) {
    if (index < 0 || index >= rows_.size() || !visible()) return;
    if (onSelect) onSelect(index);
}

}  // namespace moxel
