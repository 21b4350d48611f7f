import QtQuick
import AmberMoxel.Kit

// The row in which a new detail of the user's own is named, in place of "Add a detail" while it
// shows. The page keeps the name as it is typed; Return and Tab add the detail, Escape drops the
// name, and turning to anything else (the focus leaving) lets the page keep a valid name. What is
// wrong with a name shows under it once something is typed.
Column {
    id: root
    objectName: "new-detail"
    property QtObject details: null
    readonly property alias input: nameInput
    spacing: 3
    Accessible.role: Accessible.Grouping
    Accessible.name: "New detail"

    // Shown: the name field takes the keys.
    // Hidden (the detail added, the name dropped): the keys go with it.
    onVisibleChanged: {
        if (visible) Qt.callLater(function() { if (root.visible) nameInput.forceActiveFocus() })
        else if (nameInput.activeFocus) nameInput.focus = false
    }

    Text {
        height: 16.675
        verticalAlignment: Text.AlignVCenter
        text: "New detail"
        font: Kit.systemFont(11.5)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    Item {
        objectName: "new-detail-name"
        width: root.width
        height: 28
        EditCapsule { anchors.fill: parent; shown: true; field: nameInput }
        TextInput {
            id: nameInput
            objectName: "input"
            x: 9
            width: parent.width - 18
            height: parent.height
            verticalAlignment: TextInput.AlignVCenter
            text: root.details ? root.details.namingText : ""
            font: Kit.systemFont(14)
            color: Colours.ink
            selectionColor: Colours.copperTint(0.3, Colours.look)
            selectedTextColor: Colours.ink
            clip: true
            Accessible.name: "New detail\u2019s name"
            onTextEdited: if (root.details) root.details.namingText = text
            onAccepted: if (root.details) root.details.submitName()
            onActiveFocusChanged: if (!activeFocus && root.details && root.details.naming) root.details.leaveName()
            // Tab adds the detail rather than moving on; Escape drops the name (before the
            // window's own Escape).
            Keys.onTabPressed: event => {
                event.accepted = true
                if (root.details) root.details.submitName()
            }
            Keys.onShortcutOverride: event => {
                event.accepted = event.key === Qt.Key_Escape
                    && (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
            }
            Keys.onEscapePressed: event => {
                event.accepted = true
                if (root.details) root.details.cancelName()
            }
            Text {
                visible: nameInput.text.length === 0
                anchors.verticalCenter: parent.verticalCenter
                text: "Name it, such as LinkedIn"
                font: nameInput.font
                color: Colours.ink4
                textFormat: Text.PlainText
            }
        }
    }
    // What is wrong with the name, once one is typed.
    Item {
        id: problemLine
        objectName: "name-problem"
        readonly property string problem: root.details ? root.details.namingProblem : ""
        readonly property bool wanted: problem.length > 0 && nameInput.text.replace(/[ \t]/g, "").length > 0
        // The last words shown stay while they fade.
        property string words
        onProblemChanged: if (problem.length > 0) words = problem
        Component.onCompleted: words = problem
        width: root.width
        height: wanted ? problemRow.implicitHeight + 2 : 0
        opacity: wanted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
        Row {
            id: problemRow
            y: 2
            width: parent.width
            spacing: 6
            SymbolIcon {
                y: problemText.baselineOffset - 10
                name: "exclamationmark.triangle"
                pointSize: 11
                color: Colours.warning
                Accessible.ignored: true
            }
            Text {
                id: problemText
                objectName: "name-problem-text"
                width: parent.width - 17
                wrapMode: Text.Wrap
                text: problemLine.words
                font: Kit.systemFont(12)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
        }
    }
}
