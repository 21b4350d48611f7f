#pragma once
// A small spinning arc just right of the caret while the system works on something the user
// asked for there: inside one of the application's own text views, or at another
// application's caret in a floating panel of its own.
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include "Geometry/Geometry.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

// The generation counter with which a spinner request still on its way is cancelled.
class CaretLoadEpoch {
public:
    int value() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    // Raises the value by one and answers the new value.
    int raise() {
        std::lock_guard guard(lock_);
        return ++value_;
    }

private:
    mutable std::mutex lock_;
    int value_ = 0;
};

class CaretSpinner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ isShowing NOTIFY showingChanged)
public:
    explicit CaretSpinner(QObject* parent = nullptr);
    ~CaretSpinner() override;

    // The side of the square mark for a caret of that height.
    static double side(double caretHeight);

    // Shows the spinner inside one of our own text views (a QML TextEdit or TextInput) after
    // its selection, or after the last character of `after` when that range is not empty.
    // False when the view has no window or no caret rectangle there.
    bool show(QQuickItem* textView, std::optional<UTF16Range> after = std::nullopt);
    // Shows the spinner at another application's caret (top-left screen coordinates).
    void show(const Rect& caret);
    // Safe when nothing is shown.
    void hide();

    bool isShowing() const { return showing_; }
    QQuickItem* mark() const { return mark_; }
    SuggestionPanel* panel() const { return panel_.get(); }

signals:
    void showingChanged();

private:
    void setShowing(bool showing);
    void detachMark();
    void spin();

    std::unique_ptr<SuggestionPanel> panel_;
    QPointer<QQuickItem> mark_;
    bool showing_ = false;
};

}  // namespace moxel
