import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import "../../MainView/qml"

// The main window: the first-run wizard (the route table's "wizard" page) until onboarding is
// complete, then the main view. The switch happens inside this one window; the shell adapts its
// frame.
Window {
    id: root
    objectName: "main-window"
    title: "Amber Moxel"
    width: 860
    height: 600
    color: Colours.desk

    // The wizard's component, made once from the table's file (kept in a plain object, so that
    // making it is no change the binding below sees).
    readonly property var made: ({})
    function wizardPage() {
        const source = shell && shell.routes ? shell.routes.source("wizard") : ""
        if (source === "") return null
        if (!root.made.wizard) root.made.wizard = Qt.createComponent(source)
        return root.made.wizard
    }

    Loader {
        id: content
        objectName: "main-window-content"
        anchors.fill: parent
        focus: true
        sourceComponent: shell && shell.onboarding ? root.wizardPage() : main
    }
    Component {
        id: main
        MainView { objectName: "main-view" }
    }
}
