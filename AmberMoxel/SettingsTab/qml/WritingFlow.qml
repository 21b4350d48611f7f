import QtQuick
import AmberMoxel.Kit

// Where the writing goes: "Your writing" on the left, the destination on the right, and between
// them a lock in the success colour while it stays on this computer, or an outgoing arrow in the
// warning colour when it leaves; the line under it draws itself once, from the left, when the
// diagram first shows (at once under Reduce Motion). One element for screen readers.
Row {
    id: root
    property string symbol
    property string name
    property bool remote: false
    property string label
    readonly property color tint: remote ? Colours.warning : Colours.success
    property bool drawn: false
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    component Node: Column {
        id: node
        property string symbol
        property string name
        property color tint: "transparent"
        property string nameId: "name"
        // 96 wide, wider for a longer name up to 160, past which it is cut short.
        width: Math.min(160, Math.max(96, nameText.implicitWidth))
        spacing: 8
        Accessible.ignored: true
        SymbolTile { symbol: node.symbol; tint: node.tint; side: 42; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            id: nameText
            objectName: node.nameId
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            text: node.name
            font: Kit.systemFont(13, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
        }
    }

    Node { symbol: "text.cursor"; name: "Your writing"; anchors.verticalCenter: parent.verticalCenter }
    Item {
        objectName: "connector"
        width: Math.max(120, connector.implicitWidth + 24)
        height: connector.implicitHeight + 22
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
        Column {
            id: connector
            x: 12
            width: parent.width - 24
            spacing: 6
            SymbolIcon {
                objectName: "connector-symbol"
                name: root.remote ? "arrow.up.right" : "lock"
                pointSize: 12
                weight: Font.DemiBold
                color: root.tint
                width: 16
                height: 16
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Rectangle {
                objectName: "connector-line"
                width: parent.width
                height: 2
                radius: 1
                color: root.tint
                transformOrigin: Item.Left
                transform: Scale { id: grow; origin.x: 0; xScale: root.drawn ? 1 : 0 }
            }
        }
    }
    Node { symbol: root.symbol; name: root.name; tint: root.tint; nameId: "receiver"; anchors.verticalCenter: parent.verticalCenter }

    SequentialAnimation {
        id: draw
        PauseAnimation { duration: 250 * Appearance.motionPace }
        NumberAnimation {
            target: grow
            property: "xScale"
            from: 0
            to: 1
            duration: 600 * Appearance.motionPace
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
        onFinished: root.drawn = true
    }
    Component.onCompleted: {
        if (Appearance.reduceMotion || Appearance.underTests) drawn = true
        else draw.start()
    }
}
