import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import "../../Onboarding/qml"
import "../../MainView/qml"

// The main window: the first-run wizard until onboarding is complete, then the main view. The
// switch happens inside this one window; the shell adapts its frame.
Window {
    id: root
    objectName: "main-window"
    title: "Amber Moxel"
    width: 860
    height: 600
    color: Colours.desk

    Loader {
        id: content
        objectName: "main-window-content"
        anchors.fill: parent
        focus: true
        sourceComponent: shell && shell.onboarding ? wizard : main
    }
    Component {
        id: wizard
        OnboardingView { objectName: "onboarding" }
    }
    Component {
        id: main
        MainView { objectName: "main-view" }
    }
}
