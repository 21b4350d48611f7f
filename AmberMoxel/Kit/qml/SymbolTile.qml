import QtQuick
import AmberMoxel.Kit

// A square key-cap tile with a symbol, or the mascot's face for "moxel:face": the face is a
// key cap of radius side × 0.25; the symbol is set at half the side (shrunk to fit three quarters
// of it) in `tint`, or in ink2 when `tint` is transparent. A lively tile bounces its symbol when
// it gains or loses its tint (not under Reduce Motion). Hidden from accessibility.
Item {
    id: root
    property string symbol
    property color tint: "transparent"
    property real side: 32
    property bool lively: false
    readonly property bool tinted: tint.a > 0
    readonly property color shown: tinted ? tint : Colours.ink2
    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    KeyCapFace { anchors.fill: parent; radius: root.side * 0.25 }
    MoxelFace {
        objectName: "face"
        visible: root.symbol === "moxel:face"
        anchors.centerIn: parent
        width: root.side * 0.6
        height: width
        color: root.shown
    }
    SymbolIcon {
        id: icon
        objectName: "symbol"
        visible: root.symbol !== "moxel:face"
        anchors.centerIn: parent
        name: root.symbol
        pointSize: root.side * 0.5 * Kit.symbolFit(root.symbol, root.side)
        color: root.shown
        Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
    }
    SequentialAnimation {
        id: bounce
        NumberAnimation { target: icon; property: "scale"; to: 1.18; duration: Motion.seconds(Motion.Press) * 1000; easing: Motion.easing(Motion.Press) }
        NumberAnimation { target: icon; property: "scale"; to: 1; duration: Motion.seconds(Motion.Pop) * 1000; easing: Motion.easing(Motion.Pop) }
    }
    onTintedChanged: if (lively && !Appearance.reduceMotion) bounce.restart()
}
