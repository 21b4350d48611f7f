import QtQuick
import AmberMoxel.Kit

// The capsule that says a model is being loaded into memory: sparkles (pulsing, still under
// Reduce Motion), "Getting <name> ready" and, unless `compact`, "Loading into memory". The
// compact form is 32 points tall, the full one 30. Spoken in full in both forms.
Item {
    id: root
    property string name
    property bool compact: false
    implicitWidth: row.implicitWidth + 2 * (compact ? 12 : 13)
    implicitHeight: compact ? 32 : 30
    Accessible.role: Accessible.StaticText
    Accessible.name: "Getting " + name + " ready. Loading into memory."
    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.copperTint(0.14, Colours.look) }
    PaperShape { anchors.fill: parent; radius: -1; stroke: 0.75; strokeColor: Colours.copperTint(0.5, Colours.look) }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.compact ? 6 : 8
        SymbolIcon {
            id: sparkles
            objectName: "sparkles"
            name: "sparkles"
            pointSize: root.compact ? 11 : 12
            weight: Font.DemiBold
            color: Colours.copper
            anchors.verticalCenter: parent.verticalCenter
            SequentialAnimation on opacity {
                running: !Appearance.reduceMotion && root.visible
                loops: Animation.Infinite
                NumberAnimation { to: 0.45; duration: 600; easing: Motion.easing(Motion.Draw) }
                NumberAnimation { to: 1; duration: 600; easing: Motion.easing(Motion.Draw) }
                onRunningChanged: if (!running) sparkles.opacity = 1
            }
        }
        Text { text: "Getting " + root.name + " ready"; font: Kit.systemFont(root.compact ? 12.5 : 13.5, Font.Medium); color: Colours.ink; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
        Text { visible: !root.compact; text: "Loading into memory"; font: Kit.systemFont(12.5); color: Colours.ink3; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
    }
}
