/*
 * Bridges a QML card grid to the `CardKeyboard` value type. Each key press or focus request builds
 * a fresh keyboard from the stored ids, start, width and current card, lets it decide, and writes
 * the resulting card back through `setCurrent`, which signals only a real change. An empty string
 * stands for no card here and becomes an empty optional there.
 */
#include "Kit/CardKeys.h"

namespace moxel {

void CardKeys::setIds(const QStringList& ids) {
    if (ids == ids_) return;
    // `current_` may now name a card that is gone; the next handled key or `take` settles it on a
    // present one.
    ids_ = ids;
    emit idsChanged();
}

void CardKeys::setStart(const QString& start) {
    if (start == start_) return;
    start_ = start;
    emit startChanged();
}

void CardKeys::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    emit widthChanged();
}

CardKeyboard<QString> CardKeys::keyboard() const {
    CardKeyboard<QString> k;
    k.ids = std::vector<QString>(ids_.begin(), ids_.end());
    if (!start_.isEmpty()) k.start = start_;
    k.columns = columns();
    if (!current_.isEmpty()) k.current = current_;
    return k;
}

void CardKeys::setCurrent(const std::optional<QString>& id) {
    QString value = id.value_or(QString());
    if (value == current_) return;
    current_ = value;
    emit currentChanged();
}

CardKey CardKeys::keyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left: return CardKey::left;
    case Qt::Key_Right: return CardKey::right;
    case Qt::Key_Up: return CardKey::up;
    case Qt::Key_Down: return CardKey::down;
    case Qt::Key_Home: return CardKey::home;
    case Qt::Key_End: return CardKey::end;
    case Qt::Key_Return:
    case Qt::Key_Enter: return CardKey::enter;
    case Qt::Key_Space: return CardKey::space;
    default: return CardKey::other;
    }
}

QString CardKeys::press(int key, int modifiers, bool repeat) {
    // The keypad modifier is left out, so arrows and Enter on the number pad count as plain keys.
    const int held = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;
    auto k = keyboard();
    auto outcome = k.press(keyOf(key), (modifiers & held) != 0, repeat ? CardPhase::repeat : CardPhase::down);
    using Keyboard = CardKeyboard<QString>;
    if (auto* moved = std::get_if<Keyboard::Moved>(&outcome)) {
        setCurrent(moved->id);
        return QStringLiteral("moved");
    }
    if (auto* opened = std::get_if<Keyboard::Opened>(&outcome)) {
        // Opening can also place focus: with no current card, Enter opens the start card or the
        // first, and `current_` must follow.
        setCurrent(opened->id);
        return QStringLiteral("opened");
    }
    return std::holds_alternative<Keyboard::Held>(outcome) ? QStringLiteral("held") : QStringLiteral("ignored");
}

QString CardKeys::take() {
    auto k = keyboard();
    k.take();
    setCurrent(k.current);
    return current_;
}

}  // namespace moxel
