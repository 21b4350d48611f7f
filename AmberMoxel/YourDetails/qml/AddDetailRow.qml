import QtQuick
import AmberMoxel.Kit

// The last row of the user's own details: "Add a detail", in copper, tinted while pointed at;
// a click (or the reader's press) asks for the row that names the new detail.
Item {
    id: root
    objectName: "add-detail-row"
    property bool first: false
    signal action()
    readonly property bool over: pointer.containsMouse
    implicitHeight: 35
    Accessible.role: Accessible.Button
    Accessible.name: "Add a detail"
    Accessible.onPressAction: root.action()

    RowTint { first: root.first; last: true; shown: root.over }
    // In line with the other rows' words (the panel's inset is the row's padding).
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus"
            pointSize: 12
            weight: Font.DemiBold
            color: Colours.copper
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Add a detail"
            font: Kit.systemFont(13, Font.DemiBold)
            color: Colours.copper
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        anchors.margins: -10
        anchors.leftMargin: -16
        anchors.rightMargin: -16
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.action()
    }
}
