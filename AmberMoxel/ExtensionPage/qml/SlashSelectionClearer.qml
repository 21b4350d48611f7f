import QtQuick

// Keeps a slash-name field from showing its whole text selected when it takes focus: for half a
// second after the field enters a window, a selection of all of its text collapses to a caret
// at the end. A select-all made later stays.
Item {
    id: root
    property Item field: null
    property bool armed: true
    // The window the field is in; a new one arms the clearer again.
    readonly property var shownIn: Window.window
    width: 0
    height: 0

    function collapse() {
        if (!armed || !field || !field.activeFocus) return
        const length = field.length
        if (length > 0 && field.selectionStart === 0 && field.selectionEnd === length) {
            field.deselect()
            field.cursorPosition = length
        }
    }
    function arm() {
        if (!shownIn) return
        armed = true
        disarm.restart()
        Qt.callLater(collapse)
    }

    onShownInChanged: arm()
    Component.onCompleted: arm()
    Timer {
        id: disarm
        interval: 500
        onTriggered: root.armed = false
    }
    Connections {
        target: root.field
        // After the change that selected: a selection changed inside it would be put back.
        function onSelectedTextChanged() { Qt.callLater(root.collapse) }
        function onActiveFocusChanged() { Qt.callLater(root.collapse) }
    }
}
