#pragma once
// The models behind the single-line field (GhostField.qml) and the multi-line field
// (GhostTextArea.qml). The owner sets the functions in C++; the QML view calls attach() with
// its GhostTextView once it is built. Every callback reaches the newest function set here.
#include <QFont>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Ghost/GhostTextView.h"

namespace moxel {

class GhostFieldModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString placeholder MEMBER placeholder NOTIFY changed)
    Q_PROPERTY(bool showsTabHint MEMBER showsTabHint NOTIFY changed)
    Q_PROPERTY(double kern MEMBER kern NOTIFY changed)
    Q_PROPERTY(bool cancelsBeforeGuess MEMBER cancelsBeforeGuess NOTIFY changed)
    Q_PROPERTY(bool focusOnAppear MEMBER focusOnAppear NOTIFY changed)
    Q_PROPERTY(double height MEMBER height NOTIFY changed)
public:
    using QObject::QObject;

    QString text() const { return text_; }
    void setText(const QString& t);

    QString title;
    QString placeholder;
    bool showsTabHint = false;
    double kern = 0;  // letter spacing; 0 = none
    bool cancelsBeforeGuess = false;
    bool focusOnAppear = false;
    double height = 0;  // fixed height; 0 = the font's line height

    std::function<std::optional<QString>(const QString& beforeCaret)> guess;
    std::function<void()> onSubmit;
    std::function<bool(GhostTextView*)> onTab;
    std::function<void()> onCancel;
    std::function<bool(bool down)> onMove;
    std::function<void()> onAlternateSubmit;
    std::function<void()> onEndEditing;

    // Wires the view (and its editor) to this model.
    Q_INVOKABLE void attach(moxel::GhostTextView* view);
    // Applies the model's settings to the attached view again (after the owner changed functions).
    Q_INVOKABLE void update();

signals:
    void textChanged();
    void changed();

private slots:
    void editorEdited();

private:
    void pushText();
    QString text_;
    QPointer<GhostTextView> view_;
};

class GhostTextAreaModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString placeholder MEMBER placeholder NOTIFY changed)
    Q_PROPERTY(bool allowsLineBreaks MEMBER allowsLineBreaks NOTIFY changed)
    Q_PROPERTY(bool focusOnAppear MEMBER focusOnAppear NOTIFY changed)
    Q_PROPERTY(bool guesses READ guesses NOTIFY changed)
    // Every line this high, the glyphs centred in it (0: the font's own lines).
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY changed)
    // How far the editor sits below the area's top so that its fixed lines' glyphs stand centred
    // (negative: above); 0 without fixed lines.
    Q_PROPERTY(double lineShift READ lineShift NOTIFY linesChanged)
    // The owner's functions from QML: `guess(text)` answers the rest of the text (or ""), asked
    // on the main thread; `tab()` runs on Tab without a guess (true or nothing: handled);
    // `cancel()` on Escape without a guess.
    Q_PROPERTY(QJSValue guess READ guessFunction WRITE setGuessFunction NOTIFY changed)
    Q_PROPERTY(QJSValue tab READ tabFunction WRITE setTabFunction NOTIFY changed)
    Q_PROPERTY(QJSValue cancel READ cancelFunction WRITE setCancelFunction NOTIFY changed)
    // Escape without a guess goes to the owner.
    Q_PROPERTY(bool takesEscape READ takesEscape NOTIFY changed)
public:
    using QObject::QObject;
    ~GhostTextAreaModel() override;

    // The wait after the last edit before asking for the rest of the text.
    static constexpr double restDelay = 0.6;

    // Asks for the rest of the whole text; the reply may come on any thread, at most once.
    using Reply = std::function<void(std::optional<QString>)>;
    using GuessRest = std::function<void(const QString& text, Reply reply)>;

    QString text() const { return text_; }
    void setText(const QString& t);
    bool guesses() const { return bool(guessRest); }
    void setGuessRest(GuessRest g);

    QString title;
    QString placeholder;
    bool allowsLineBreaks = true;
    bool focusOnAppear = false;
    GuessRest guessRest;
    std::function<bool(GhostTextView*)> onTab;
    std::function<void()> onCancel;
    std::function<void()> onEndEditing;

    Q_INVOKABLE void attach(moxel::GhostTextView* view);
    // The pending 0.6-second wait (tests fire it by hand).
    GhostTimer* restTimer() const { return timer_.get(); }

    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double h);
    double lineShift() const { return lineShift_; }
    // The baseline of a fixed line below its top: ascent + (h − (ascent + descent)) / 2.
    static double centredBaseline(double lineHeight, const QFont& font);

    bool takesEscape() const { return bool(onCancel); }
    QJSValue guessFunction() const { return guessFunction_; }
    void setGuessFunction(const QJSValue& f);
    QJSValue tabFunction() const { return tabFunction_; }
    void setTabFunction(const QJSValue& f);
    QJSValue cancelFunction() const { return cancelFunction_; }
    void setCancelFunction(const QJSValue& f);

signals:
    void textChanged();
    void changed();
    void linesChanged();
    // The area stopped being edited (it lost the keyboard, or Return ended it).
    void editingEnded();

private slots:
    void editorEdited();
    // Gives every paragraph the fixed line height (or takes it away) and measures the shift.
    void applyLines();

private:
    void askForTheRest();
    bool command(const QString& name);
    double lineHeight_ = 0;
    double lineShift_ = 0;
    bool lining_ = false;
    QJSValue guessFunction_;
    QJSValue tabFunction_;
    QJSValue cancelFunction_;
    QString text_;
    QPointer<GhostTextView> view_;
    std::unique_ptr<GhostTimer> timer_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

// Registers the own editors and the sample views' types for QML under "AmberMoxel.Ghost" 1.0.
void registerGhostTypes();

}  // namespace moxel
