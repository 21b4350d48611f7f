#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/QtClipboard.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include "Linux/X11Clipboard.h"

// After every Qt header: the X11 headers define macros that Qt must not see.
#include <X11/Xlib.h>

namespace moxel {

namespace {

// Targets of the selection protocol itself, which Qt may list among the formats.
bool protocolTarget(const QString& format) {
    static const std::set<QString> names{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
                                         "INSERT_SELECTION", "INSERT_PROPERTY", "TEXT", "STRING",
                                         "UTF8_STRING", "COMPOUND_TEXT"};
    return names.count(format) > 0;
}

// Lets Qt take in every event the server sent before now. Qt claims the selection with the
// time of the last event it handled; when another program took the clipboard at a later time
// (a copy by a key press) and Qt has not yet seen that change, the server ignores the claim.
void catchUp() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* display = x11->display()) XSync(display, False);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QtClipboard::QtClipboard() : notices_(std::make_shared<std::atomic<int64_t>>(0)) {
    if (QGuiApplication::platformName() == "xcb") watch_ = X11ClipboardWatch::open();
    if (!watch_) {
        auto notices = notices_;
        onMain([&] {
            auto* connection = new QMetaObject::Connection;
            *connection = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                           [notices](QClipboard::Mode mode) {
                                               if (mode == QClipboard::Clipboard) ++*notices;
                                           });
            connection_ = connection;
        });
    }
}

QtClipboard::~QtClipboard() {
    if (auto* connection = static_cast<QMetaObject::Connection*>(connection_)) {
        QObject::disconnect(*connection);
        delete connection;
    }
}

bool QtClipboard::onMain(const std::function<void()>& work) {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
    };
    auto state = std::make_shared<State>();
    // The work runs only while the caller still waits for it: its captures live on the
    // caller's stack.
    QMetaObject::invokeMethod(app, [state, &work] {
        std::unique_lock lock(state->mutex);
        if (state->abandoned) return;
        work();
        state->finished = true;
        state->done.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, mainThreadLimit, [&] { return state->finished; })) {
        state->abandoned = true;
        return false;
    }
    return true;
}

PasteboardItems QtClipboard::items() {
    PasteboardItems list;
    onMain([&] {
        catchUp();  // Qt's list of another program's formats is renewed by its change notices
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return;
        PasteboardItem item;
        for (const QString& format : data->formats()) {
            if (protocolTarget(format)) continue;
            QByteArray bytes = data->data(format);
            item.entries.emplace_back(format.toStdString(), bytes.toStdString());
        }
        if (!item.entries.empty()) list.push_back(std::move(item));
    });
    return list;
}

std::vector<std::string> QtClipboard::types() {
    std::vector<std::string> list;
    onMain([&] {
        catchUp();  // Qt's list of another program's formats is renewed by its change notices
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return;
        for (const QString& format : data->formats())
            if (!protocolTarget(format)) list.push_back(format.toStdString());
    });
    return list;
}

std::optional<std::string> QtClipboard::string() {
    std::optional<std::string> text;
    onMain([&] {
        catchUp();  // Qt's list of another program's formats is renewed by its change notices
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (data && data->hasText()) text = data->text().toStdString();
    });
    return text;
}

bool QtClipboard::write(const PasteboardItems& items) {
    bool owned = false;
    bool ran = onMain([&] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (items.empty()) {
            clipboard->clear(QClipboard::Clipboard);
            owned = true;
            return;
        }
        // The X11 clipboard holds one item: the first item's types, then any further types of
        // later items. The claim is checked with the server and made again after catching up.
        for (int attempt = 0; attempt < 5 && !owned; ++attempt) {
            catchUp();
            auto* data = new QMimeData;
            for (const auto& item : items)
                for (const auto& [type, bytes] : item.entries) {
                    QString format = QString::fromStdString(type);
                    if (!data->hasFormat(format)) data->setData(format, QByteArray::fromStdString(bytes));
                }
            clipboard->setMimeData(data, QClipboard::Clipboard);
            owned = QGuiApplication::platformName() != "xcb" || clipboard->ownsClipboard();
            if (!owned) QThread::msleep(10);
        }
    });
    return ran && owned;
}

int64_t QtClipboard::changeCount() {
    if (watch_) return watch_->changeCount();
    // Let queued change notices in before counting.
    onMain([] { QCoreApplication::processEvents(); });
    return notices_->load();
}

}  // namespace moxel
