#include "FillCard/FillPanel.h"

#include <cmath>

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>

#include "FillCard/FillCardText.h"
#include "Fill/FillDate.h"
#include "FillEngine/FillSentence.h"
#include "Overlay/SuggestionPanel.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Lays out the items now, innermost first, so that the root's implicit size is the new one.
void polishAll(QQuickItem* item) {
    if (!item) return;
    for (QQuickItem* child : item->childItems()) polishAll(child);
    item->ensurePolished();
}

QString lookName(FillSentence::Look look) {
    switch (look) {
    case FillSentence::Look::done: return "done";
    case FillSentence::Look::todo: return "todo";
    case FillSentence::Look::reading: return "reading";
    case FillSentence::Look::echo: return "echo";
    case FillSentence::Look::off: return "off";
    }
    return "done";
}

QString styleName(FillSentence::Style style) {
    switch (style) {
    case FillSentence::Style::plain: return "plain";
    case FillSentence::Style::struck: return "struck";
    case FillSentence::Style::guess: return "guess";
    case FillSentence::Style::placeholder: return "placeholder";
    }
    return "plain";
}

QVariantMap itemMap(const FillSentence::Item& item) {
    using Kind = FillSentence::Item::Kind;
    QVariantMap out;
    switch (item.kind) {
    case Kind::text: out["kind"] = "text"; break;
    case Kind::marked: out["kind"] = "marked"; break;
    case Kind::capsule: out["kind"] = "capsule"; break;
    case Kind::cursor: out["kind"] = "cursor"; break;
    case Kind::tab: out["kind"] = "tab"; break;
    }
    out["text"] = q(item.text);
    out["style"] = styleName(item.style);
    out["bold"] = item.kind == Kind::marked && item.marks.contains(TemplateMarks::bold());
    out["italic"] = item.kind == Kind::marked && item.marks.contains(TemplateMarks::italic());
    out["code"] = item.kind == Kind::marked && item.marks.contains(TemplateMarks::code());
    out["link"] = item.kind == Kind::marked && item.marks.contains(TemplateMarks::link());
    out["look"] = lookName(item.look);
    out["checkbox"] = item.symbol.has_value();
    out["on"] = item.symbol && *item.symbol == "checkmark.square.fill";
    out["index"] = item.index ? static_cast<int>(*item.index) : -1;
    out["empty"] = item.empty;
    out["active"] = item.active;
    return out;
}

}  // namespace

FillPanel::FillPanel(const Screens* screens, QObject* parent)
    : QObject(parent), screens_(screens), panel_(std::make_unique<SuggestionPanel>(false)) {
    panel_->rootContext()->setContextProperty("fill", this);
    panel_->setSource(QUrl("qrc:/ambermoxel/FillCard/qml/FillCard.qml"));
}

FillPanel::~FillPanel() = default;

void FillPanel::take(const FillSession& session, const std::string& name, const std::optional<std::string>& title) {
    auto [prefix, rest] = FillCardText::chip(name);
    prefix_ = q(prefix);
    trigger_ = q(rest);
    title_ = title ? q(*title) : QString();
    place_ = q(FillCardText::place(session));
    label_ = q(FillCardText::label(name));

    paragraphs_.clear();
    for (const auto& paragraph : FillSentence(session, MomentSource::now()).paragraphs) {
        QVariantList words;
        for (const auto& word : paragraph) {
            QVariantList items;
            for (const auto& item : word) items << itemMap(item);
            words << QVariant(items);
        }
        paragraphs_ << QVariant(words);
    }

    const auto& field = session.field();
    heading_ = q(templatetext::uppercased(field.name, "en_US"));
    hint_ = field.hint ? q(*field.hint) : QString();
    status_ = q(FillCardText::words(session.status()));
    statusKind_ = session.status().kind == FillSession::Status::Kind::reading ? "reading"
                  : session.status().kind == FillSession::Status::Kind::ready ? "ready"
                                                                               : "";
    rows_.clear();
    auto candidates = session.candidates(session.active());
    for (int64_t i = 0; i < session.rows(); ++i) {
        QVariantMap row;
        auto at = static_cast<std::size_t>(i);
        if (at < candidates.size()) {
            row["kind"] = "candidate";
            // A date blank's value, then the day it stands for.
            std::string shown = candidates[at].value;
            if (field.kind == Template::Blank::Kind::date) {
                const SnippetMoment moment = MomentSource::now();
                if (auto day = FillDate::written(shown, field.format, moment.now, moment.calendar, moment.locale))
                    shown += "  " + *day;
            }
            row["text"] = q(shown);
            row["source"] = q(FillSession::label(candidates[at].source));
            auto number = FillCardText::number(at, session);
            row["number"] = number ? QString::number(*number) : QString();
            row["chosen"] = FillCardText::isChosen(candidates[at], session);
        } else if (at == candidates.size()) {
            row["kind"] = "hint";
            row["text"] = q(FillCardText::hint(field));
        } else {
            row["kind"] = "empty";
        }
        rows_ << row;
    }
    tabLabel_ = q(FillCardText::tabLabel(session));
    emit changed();
}

bool FillPanel::show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
                     const Rect& caret) {
    cut_ = !SuggestionPanel::composited();
    take(session, name, title);
    QQuickItem* root = panel_->rootObject();
    polishAll(root);
    double height = root ? root->implicitHeight() - 2 * surfaceMargin : 200;
    Size size{cardWidth, height};
    const Screens& screens = screens_ ? *screens_ : *Screens::qt();
    if (!placement.place(caret, size, 52, false, screens)) return false;
    Rect f = placement.frame(size).insetBy(-surfaceMargin, -surfaceMargin);
    const QRect window(int(std::floor(f.x)), int(std::floor(f.y)), int(std::ceil(f.width)), int(std::ceil(f.height)));
    panel_->setGeometry(window);
    // Where no compositor blends, the window is cut to the card's rounded shape (as the grey
    // text's and the caret menus' are): its shadow and corners would otherwise show as a black frame.
    // The cut follows the card as the window draws it, its margin in from the window's whole-pixel
    // edges; cut to the placement's own fractions, it would shave the card's edge on two sides.
    panel_->cutToCard(window.size(),
                      QRectF(surfaceMargin, surfaceMargin, window.width() - 2 * surfaceMargin,
                             window.height() - 2 * surfaceMargin),
                      cardRadius);
    if (panel_->isVisible() || appearing_) return true;
    if (!whenClaimed) {
        panel_->appear();
        return true;
    }
    const uint64_t shown = appearing_ = ++shown_;
    QPointer<FillPanel> self(this);
    whenClaimed([self, shown] {
        if (!self || self->appearing_ != shown) return;
        self->appearing_ = 0;
        self->panel_->appear();
    });
    return true;
}

void FillPanel::hide() {
    placement = {};
    appearing_ = 0;
    ++shown_;
    panel_->hide();
}

void FillPanel::choose(int row) {
    if (onChoose) onChoose(row);
}

void FillPanel::focusBlank(int field) {
    if (onFocus) onFocus(field);
}

void FillPanel::insert() {
    if (onInsert) onInsert();
}

}  // namespace moxel
