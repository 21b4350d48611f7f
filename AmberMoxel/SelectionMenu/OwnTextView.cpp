#include "SelectionMenu/OwnTextView.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QQuickItem>
#include <QRectF>

#include "Ghost/GhostTextView.h"

namespace moxel {

namespace {

class QuickTextView final : public OwnTextView {
public:
    QuickTextView(QQuickItem* item, bool input) : item_(item), input_(input) {}

    bool editable() override {
        if (!item_ || item_->property("readOnly").toBool()) return false;
        // TextInput.Normal is 0; the password and no-echo modes hide what is typed.
        return !input_ || item_->property("echoMode").toInt() == 0;
    }
    // A text field, or a text area whose inline-suggestion view keeps it to one line.
    bool singleLine() override {
        if (input_) return true;
        if (!item_) return false;
        for (QQuickItem* child : item_->childItems()) {
            auto* ghost = qobject_cast<GhostTextView*>(child);
            if (ghost && ghost->editor() == item_.data() && ghost->isSingleLine()) return true;
        }
        return false;
    }
    bool focused() override { return item_ && item_->hasActiveFocus() && item_->window() && item_->window()->isActive(); }
    std::string text() override {
        if (!item_) return {};
        QString plain;
        QMetaObject::invokeMethod(item_, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, item_->property("length").toInt()));
        return plain.toStdString();
    }
    UTF16Range selection() override {
        if (!item_) return {};
        int start = item_->property("selectionStart").toInt(), end = item_->property("selectionEnd").toInt();
        return UTF16Range{start, std::max(0, end - start)};
    }
    std::optional<Rect> selectionRect() override {
        if (!item_ || !item_->window()) return std::nullopt;
        QRectF r;
        QMetaObject::invokeMethod(item_, "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, item_->property("selectionStart").toInt()));
        QPointF top = item_->mapToGlobal(r.topLeft());
        return Rect{top.x(), top.y(), std::max(1.0, r.width()), r.height()};
    }
    bool replace(UTF16Range range, const std::string& text) override {
        if (!editable()) return false;
        const int start = int(range.location), end = int(range.end());
        const QString inserted = QString::fromStdString(text);
        QMetaObject::invokeMethod(item_, "remove", Q_ARG(int, start), Q_ARG(int, end));
        QMetaObject::invokeMethod(item_, "insert", Q_ARG(int, start), Q_ARG(QString, inserted));
        QMetaObject::invokeMethod(item_, "select", Q_ARG(int, start), Q_ARG(int, start + int(inserted.size())));
        return true;
    }
    QQuickItem* quickItem() override { return item_.data(); }
    // The scratchpad's practice layer lies over its editor, as a child marked `scratchpad`.
    bool scratchpad() override {
        if (!item_) return false;
        for (QQuickItem* child : item_->childItems())
            if (child->property("scratchpad").toBool() && child->property("editor").value<QQuickItem*>() == item_.data())
                return true;
        return false;
    }

private:
    QPointer<QQuickItem> item_;
    bool input_;
};

}  // namespace

std::shared_ptr<OwnTextView> ownTextView(QQuickItem* item) {
    if (!item) return nullptr;
    if (item->inherits("QQuickTextInput")) return std::make_shared<QuickTextView>(item, true);
    if (item->inherits("QQuickTextEdit")) return std::make_shared<QuickTextView>(item, false);
    return nullptr;
}

std::shared_ptr<OwnTextView> focusedOwnTextView() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    return window ? ownTextView(window->activeFocusItem()) : nullptr;
}

}  // namespace moxel
