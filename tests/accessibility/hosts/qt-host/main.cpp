// A Qt Widgets window with real text fields, driven by line commands on standard input so
// that tests can set and check fields without going through accessibility:
//   set <field> <JSON string>     replace the field's text
//   name <field> <JSON string>    gives the field a new accessible name
//   caret <field> <n>             caret at UTF-16 offset n, nothing selected
//   select <field> <from> <to>    select the UTF-16 range [from, to)
//   focus <field>                 give the field the keyboard focus
//   report <field>                {"text":…,"start":…,"end":…,"caret":…,"focused":…}
//   geometry <field>              {"x":…,"y":…,"width":…,"height":…} on screen
//   font <field>                  {"family":…,"size":…} (points)
//   caretrect <field>             {"x":…,"y":…,"width":…,"height":…} the caret on screen
//   html <field>                  {"html":…} the field's text as HTML (rich), {"bold":…} its bold words
//   copy <field> <JSON string>    puts the text on the clipboard as plain text and as
//                                 "application/x-moxel-test" (the field is not used)
//   clipboard <field>             {"text":…,"formats":[…],"test":…} read from the clipboard
//   phantom <bare|hidden>         reports an object focused that is no field: one with no extent
//                                 on screen (bare), or one inside a hidden container (hidden); the
//                                 keyboard focus stays where it was (as an editor's transient
//                                 diagnostics list does)
//   lag <field> <ms>              the next time the window is activated, the host is busy for
//                                 ms before it takes the activation (as a loaded machine's is),
//                                 answering nothing meanwhile (the field is not used)
//   quit
// With --phantom-on-edit both phantoms are reported focused right after every edit of a field,
// and "multi" has the focus at start; with --focus-multi "multi" has the focus at start. With
// --cells-on-edit every edit of a field is followed by a burst of focus reports over cells named
// after words, each gone the moment it is reported (as a word list that comes up and closes at
// once), and then by one of the window's status panel, which stays and takes no text; the
// keyboard focus stays in the field, and "multi" has it at start.
// Fields: single, multi, password, rich, and "unlaid": a line field of no size outside the
// layout (a field focused before it is laid out, as a sheet's cell editor is). Every command answers one line; "ready <pid>"
// is printed once the window is shown. Two labels sit around the single-line field, as in a
// form: "Reply to Dana about the spring picnic" above it and "Press Return to send" below.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QThread>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

QLineEdit* single;
QPlainTextEdit* multi;
QLineEdit* password;
QTextEdit* rich;
QLineEdit* unlaid;
QWidget* bare;
int activationLag = 0;  // ms the next activation waits, 0 for none
QWidget* hidden;

// An object that says it is focused and showing whatever its widget is; "phantom-bare" has no
// extent on screen, "phantom-hidden" has one (inside its hidden container).
class PhantomAccessible : public QAccessibleWidget {
public:
    explicit PhantomAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = true;
        s.invisible = false;
        s.offscreen = false;
        return s;
    }
    // Qt gives a hidden widget no extent; this one keeps its place.
    QRect rect() const override {
        if (widget()->objectName() == "phantom-bare") return QRect();
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }
};

QAccessibleInterface* phantomFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->objectName().startsWith("phantom-")) return new PhantomAccessible(w);
    return nullptr;
}

void answer(const QJsonObject& object) {
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

void answer(const char* line) { std::cout << line << std::endl; }

QWidget* field(const QString& name) {
    if (name == "single") return single;
    if (name == "multi") return multi;
    if (name == "password") return password;
    if (name == "rich") return rich;
    if (name == "unlaid") return unlaid;
    return nullptr;
}

QString textOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
    return static_cast<QTextEdit*>(w)->toPlainText();
}

QTextCursor cursorOf(QWidget* w) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->textCursor();
    return static_cast<QTextEdit*>(w)->textCursor();
}

void setCursor(QWidget* w, const QTextCursor& c) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setTextCursor(c);
    else static_cast<QTextEdit*>(w)->setTextCursor(c);
}

void select(QWidget* w, int from, int to) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (from == to) {
            line->deselect();
            line->setCursorPosition(from);
        } else {
            line->setSelection(from, to - from);
        }
        return;
    }
    QTextCursor c = cursorOf(w);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    setCursor(w, c);
}

void raisePhantom(QWidget* phantom) {
    QAccessibleEvent event(phantom, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void command(const std::string& raw) {
    QString line = QString::fromStdString(raw);
    QString verb = line.section(' ', 0, 0);
    QString name = line.section(' ', 1, 1);
    QString rest = line.section(' ', 2);
    if (verb == "quit") {
        answer("bye");
        QApplication::quit();
        return;
    }
    if (verb == "phantom") {
        QWidget* phantom = name == "bare" ? bare : name == "hidden" ? hidden : nullptr;
        if (!phantom) {
            answer("error unknown phantom");
            return;
        }
        raisePhantom(phantom);
        answer("ok");
        return;
    }
    QWidget* w = field(name);
    if (!w) {
        answer("error unknown field");
        return;
    }
    if (verb == "set") {
        QJsonDocument doc = QJsonDocument::fromJson(("[" + rest + "]").toUtf8());
        QString text = doc.array().at(0).toString();
        if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(text);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
        else static_cast<QTextEdit*>(w)->setPlainText(text);
        answer("ok");
    } else if (verb == "name") {
        w->setAccessibleName(QJsonDocument::fromJson(("[" + rest + "]").toUtf8()).array().at(0).toString());
        answer("ok");
    } else if (verb == "caret") {
        int at = rest.toInt();
        select(w, at, at);
        answer("ok");
    } else if (verb == "select") {
        select(w, rest.section(' ', 0, 0).toInt(), rest.section(' ', 1, 1).toInt());
        answer("ok");
    } else if (verb == "focus") {
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        answer("ok");
    } else if (verb == "report") {
        QJsonObject o;
        o["text"] = textOf(w);
        int start, end, caret;
        if (auto* l = qobject_cast<QLineEdit*>(w)) {
            caret = l->cursorPosition();
            start = l->hasSelectedText() ? l->selectionStart() : caret;
            end = l->hasSelectedText() ? l->selectionEnd() : caret;
        } else {
            QTextCursor c = cursorOf(w);
            caret = c.position();
            start = c.selectionStart();
            end = c.selectionEnd();
        }
        o["start"] = start;
        o["end"] = end;
        o["caret"] = caret;
        o["focused"] = w->hasFocus();
        answer(o);
    } else if (verb == "geometry") {
        QPoint origin = w->mapToGlobal(QPoint(0, 0));
        answer(QJsonObject{{"x", origin.x()}, {"y", origin.y()}, {"width", w->width()}, {"height", w->height()}});
    } else if (verb == "caretrect") {
        QRect r = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QPoint origin = w->mapToGlobal(r.topLeft());
        answer(QJsonObject{{"x", origin.x()}, {"y", origin.y()}, {"width", r.width()}, {"height", r.height()}});
    } else if (verb == "font") {
        QFont font = w->font();
        answer(QJsonObject{{"family", font.family()}, {"size", font.pointSizeF()}});
    } else if (verb == "html") {
        QJsonObject o;
        QString bold;
        if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            o["html"] = edit->toHtml();
            for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().fontWeight() >= QFont::Bold) bold += it.fragment().text();
        } else {
            o["html"] = textOf(w).toHtmlEscaped();
        }
        o["bold"] = bold;
        answer(o);
    } else if (verb == "copy") {
        QJsonDocument doc = QJsonDocument::fromJson(("[" + rest + "]").toUtf8());
        auto* data = new QMimeData;
        data->setText(doc.array().at(0).toString());
        data->setData("application/x-moxel-test", "user data");
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        answer("ok");
    } else if (verb == "lag") {
        activationLag = rest.toInt();
        answer("ok");
    } else if (verb == "clipboard") {
        const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
        QJsonObject o;
        QJsonArray formats;
        if (data) {
            o["text"] = data->text();
            for (const QString& f : data->formats()) formats.append(f);
            o["test"] = QString::fromUtf8(data->data("application/x-moxel-test"));
        }
        o["formats"] = formats;
        answer(o);
    } else {
        answer("error unknown command");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QAccessible::installFactory(phantomFactory);
    QWidget window;
    window.setWindowTitle("qt-host");
    auto* layout = new QVBoxLayout(&window);
    single = new QLineEdit;
    single->setAccessibleName("single");
    multi = new QPlainTextEdit;
    multi->setAccessibleName("multi");
    password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName("password");
    rich = new QTextEdit;
    rich->setAccessibleName("rich");
    auto* above = new QLabel("Reply to Dana about the spring picnic");
    auto* below = new QLabel("Press Return to send");
    for (QWidget* w : {static_cast<QWidget*>(above), static_cast<QWidget*>(single), static_cast<QWidget*>(below),
                       static_cast<QWidget*>(multi), static_cast<QWidget*>(password), static_cast<QWidget*>(rich)})
        layout->addWidget(w);
    // Outside the layout: a widget of no size, and one inside a container that is never shown.
    bare = new QWidget(&window);
    bare->setObjectName("phantom-bare");
    bare->setGeometry(0, 0, 0, 0);
    auto* box = new QWidget(&window);
    box->setGeometry(10, 10, 200, 40);
    hidden = new QWidget(box);
    hidden->setObjectName("phantom-hidden");
    hidden->setGeometry(0, 0, 200, 40);
    box->hide();
    unlaid = new QLineEdit(&window);
    unlaid->setAccessibleName("unlaid");
    unlaid->setGeometry(0, 0, 0, 0);
    if (app.arguments().contains("--phantom-on-edit")) {
        auto afterEdit = [] {
            QTimer::singleShot(0, [] {
                raisePhantom(bare);
                raisePhantom(hidden);
            });
        };
        QObject::connect(single, &QLineEdit::textChanged, afterEdit);
        QObject::connect(multi, &QPlainTextEdit::textChanged, afterEdit);
        QObject::connect(rich, &QTextEdit::textChanged, afterEdit);
        multi->setFocus();
    }
    if (app.arguments().contains("--cells-on-edit")) {
        auto* status = new QWidget;
        status->setObjectName("status");
        status->setAccessibleName("status");
        status->setFixedHeight(24);
        layout->addWidget(status);
        auto afterEdit = [&window, status] {
            QTimer::singleShot(0, [&window, status] {
                for (const char* word : {"boats", "came", "in"}) {
                    auto* cell = new QWidget(&window);
                    cell->setAccessibleName(word);
                    cell->setGeometry(20, 20, 120, 20);
                    cell->show();
                    QAccessibleEvent event(cell, QAccessible::Focus);
                    QAccessible::updateAccessibility(&event);
                    delete cell;
                }
                QAccessibleEvent event(status, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            });
        };
        QObject::connect(single, &QLineEdit::textChanged, afterEdit);
        QObject::connect(multi, &QPlainTextEdit::textChanged, afterEdit);
        QObject::connect(rich, &QTextEdit::textChanged, afterEdit);
        multi->setFocus();
    }
    if (app.arguments().contains("--focus-multi")) multi->setFocus();
    window.resize(480, 420);
    window.move(40, 40);
    window.show();

    struct Lag : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::WindowActivate && activationLag > 0) {
                QThread::msleep(static_cast<unsigned long>(std::exchange(activationLag, 0)));
            }
            return false;
        }
    } lag;
    app.installEventFilter(&lag);

    std::string buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        buffer.append(chunk, std::size_t(n));
        std::size_t eol;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            command(line);
        }
    });
    QMetaObject::invokeMethod(&app, [] { std::cout << "ready " << ::getpid() << std::endl; }, Qt::QueuedConnection);
    return app.exec();
}
