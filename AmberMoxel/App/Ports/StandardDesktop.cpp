#include "App/Ports/StandardDesktop.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QKeyEvent>

#include <chrono>
#include <unistd.h>

#include "App/Ports/DesktopLook.h"
#include "Keys/KeyCodes.h"
#include "Platform/SystemTextSettings.h"

namespace moxel {

// The application's own key-down events, seen before its windows get them.
class StandardDesktop::Filter final : public QObject {
public:
    explicit Filter(std::function<bool(const KeyEvent&)> handler) : handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched || !watched->isWindowType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        KeyEvent e;
        e.type = KeyEvent::Type::keyDown;
        e.keyCode = KeyCodes::code(key->nativeVirtualKey());
        e.autorepeat = key->isAutoRepeat();
        auto mods = key->modifiers();
        if (mods & Qt::ShiftModifier) e.flags |= KeyFlag::shift;
        if (mods & Qt::ControlModifier) e.flags |= KeyFlag::control;
        if (mods & Qt::AltModifier) e.flags |= KeyFlag::option;
        if (mods & Qt::MetaModifier) e.flags |= KeyFlag::command;
        e.text = key->text().toStdString();
        e.charactersIgnoringModifiers = KeyCodes::text(key->nativeVirtualKey());
        return handler_(e);
    }

private:
    std::function<bool(const KeyEvent&)> handler_;
};

StandardDesktop::StandardDesktop(std::function<std::unique_ptr<DesktopLookPreference>()> look) : makeLook_(std::move(look)) {}

StandardDesktop::~StandardDesktop() {
    for (auto& [id, filter] : filters_)
        if (auto* app = QCoreApplication::instance()) app->removeEventFilter(filter.get());
}

int StandardDesktop::ownPID() { return int(::getpid()); }

void StandardDesktop::beep() { ringDesktopBell(); }

FnUsage StandardDesktop::fnUsage() { return FnUsages::read(); }

std::optional<bool> StandardDesktop::readSystemTyping(const std::string& key) { return SystemTyping::readGlobal(key); }

void StandardDesktop::writeSystemTyping(const std::string& key, std::optional<bool> value) {
    SystemTyping::writeGlobal(key, value);
}

std::optional<bool> StandardDesktop::readSystemSpelling(const std::string& key) { return SystemTyping::readGlobal(key); }

void StandardDesktop::writeSystemSpelling(const std::string& key, std::optional<bool> value) {
    SystemSpelling::writeGlobal(key, value);
}

int StandardDesktop::installKeyMonitor(std::function<bool(const KeyEvent&)> handler) {
    int id = next_++;
    auto filter = std::make_unique<Filter>(std::move(handler));
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(filter.get());
    filters_.emplace(id, std::move(filter));
    return id;
}

void StandardDesktop::removeKeyMonitor(int id) {
    auto it = filters_.find(id);
    if (it == filters_.end()) return;
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(it->second.get());
    filters_.erase(it);
}

bool StandardDesktop::systemIsDark() {
    // Made on first use, once the application object exists.
    if (!appearance_ && makeLook_ && QCoreApplication::instance()) appearance_ = makeLook_();
    return appearance_ && appearance_->dark();
}

// The clipboard's plain text and the types it offers; the password managers' hint is read, as
// the road leaves out a clipboard marked secret.
std::optional<ClipboardContents> StandardDesktop::readClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return std::nullopt;
    ClipboardContents contents;
    // The plain text's own bytes, taken whole or not at all (too long, not UTF-8, or with a NUL).
    for (const char* type : {"text/plain;charset=utf-8", "text/plain"}) {
        if (!data->hasFormat(QString::fromLatin1(type))) continue;
        const QByteArray bytes = data->data(QString::fromLatin1(type));
        contents.text = ClipboardContext::plainText(std::string_view(bytes.constData(), size_t(bytes.size())));
        break;
    }
    for (const QString& format : data->formats()) {
        std::string type = format.toStdString();
        std::string value = type == ClipboardContext::passwordManagerHint ? data->data(format).toStdString() : std::string();
        contents.types.emplace_back(std::move(type), std::move(value));
    }
    return contents;
}

double StandardDesktop::now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace moxel
