/*
 * Registers the kit's singletons, item types and QML components under one import name and version.
 * The singletons differ in lifetime: `Appearance` and `Pointer` are process-wide objects lent to
 * every engine, while the others are made anew for each engine that asks. The components are found
 * by listing the resource folder, so a new QML file there needs no line here.
 */
#include "Kit/KitRegistration.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>
#include <mutex>

#include "Kit/AppImages.h"
#include "Kit/CardKeys.h"
#include "Kit/DeskBackground.h"
#include "Kit/DeskFade.h"
#include "Kit/FlowLayout.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "Kit/KitPalette.h"
#include "Kit/KitText.h"
#include "Kit/PaperShape.h"
#include "Kit/Pointer.h"
#include "Kit/RoundedClip.h"
#include "Kit/SettingsSummary.h"
#include "Kit/SymbolIcon.h"
#include "Kit/TabHintKeyItem.h"
#include "Kit/WindowVisibilityProbe.h"

namespace moxel::Kit {

namespace {
// An engine takes ownership of what a singleton callback returns and would delete it when it goes;
// this mark prevents that for objects which other engines and C++ still use.
QObject* shared(QObject* object) {
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
}  // namespace

void registerTypes() {
    static std::once_flag once;
    // Later calls return without registering anything again, and a call from another thread waits
    // until the first is done.
    std::call_once(once, [] {
        const char* uri = "AmberMoxel.Kit";
        // The process-wide objects, the same in every engine and never owned by one.
        qmlRegisterSingletonType<KitAppearance>(uri, 1, 0, "Appearance", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return shared(&KitAppearance::shared());
        });
        qmlRegisterSingletonType<Pointer>(uri, 1, 0, "Pointer", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return shared(&Pointer::shared());
        });
        // The palette, named Colours in views (QtQuick has a Palette type of its own); a script
        // value, since its names are added at run time beyond its static type.
        qmlRegisterSingletonType(uri, 1, 0, "Colours", [](QQmlEngine*, QJSEngine* js) -> QJSValue {
            // One map per engine, with no parent, so the engine's garbage collector owns it.
            return js->newQObject(new KitPalette);
        });
        qmlRegisterSingletonType<KitMotion>(uri, 1, 0, "Motion", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return new KitMotion;
        });
        qmlRegisterSingletonType<KitText>(uri, 1, 0, "Kit", [](QQmlEngine*, QJSEngine*) -> QObject* {
            return new KitText;
        });
        qmlRegisterType<SymbolIcon>(uri, 1, 0, "SymbolIcon");
        qmlRegisterType<AppIcon>(uri, 1, 0, "AppIcon");
        qmlRegisterType<DeskBackground>(uri, 1, 0, "DeskBackground");
        qmlRegisterType<DeskFade>(uri, 1, 0, "DeskFade");
        qmlRegisterType<TabHintKeyItem>(uri, 1, 0, "TabHintKeyItem");
        qmlRegisterType<FlowLayout>(uri, 1, 0, "FlowLayout");
        qmlRegisterType<PaperShape>(uri, 1, 0, "PaperShape");
        qmlRegisterType<RoundedClip>(uri, 1, 0, "RoundedClip");
        qmlRegisterType<RowsLayout>(uri, 1, 0, "RowsLayout");
        qmlRegisterType<CardKeys>(uri, 1, 0, "CardKeys");
        qmlRegisterType<SettingsSummaryLine>(uri, 1, 0, "SettingsSummaryLine");
        qmlRegisterType<WindowVisibilityProbe>(uri, 1, 0, "WindowVisibilityProbe");
        QDirIterator files(QStringLiteral(":/ambermoxel/Kit/qml"), {QStringLiteral("*.qml")}, QDir::Files);
        while (files.hasNext()) {
            QString path = files.next();
            QString name = QFileInfo(path).completeBaseName();
            if (name == QLatin1String("KitGallery")) continue;  // the gallery is a page, not a part
            // The listed path begins with ":/", so putting "qrc" before it makes the URL
            // "qrc:/ambermoxel/Kit/qml/…". The base name becomes the type name and must therefore
            // start with a capital letter.
            qmlRegisterType(QUrl(QStringLiteral("qrc") + path), uri, 1, 0, name.toUtf8().constData());
        }
    });
}

}  // namespace moxel::Kit
