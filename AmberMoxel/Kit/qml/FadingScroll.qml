import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A vertical scroll whose bottom `fade` points fade out while more content lies below, and stop
// fading at the end. The fade is painted over the content in `ground` (the colour the scroll
// stands on), opaque for its last 6 points; a fade of 6 points or less is drawn as that solid
// band, never with a stop above the top. A scroll that stands on the desk (`desk`) fades into the
// desk itself as it lies under the band (its tint, washes and dots), which no one colour matches.
// `padding` is [top, leading, bottom, trailing]; the scroll bar lies over the content while
// scrolling, so the trailing inset is `padding`'s own.
Item {
    id: root
    property var padding: [0, 0, 0, 0]
    property real fade: 80
    property color ground: Colours.paper
    property bool desk: false
    default property alias content: column.data
    readonly property bool moreBelow: flick.contentHeight - (flick.contentY + flick.height) > 0.5
    // Where the band turns solid, as a share of it from its top.
    readonly property real solidFrom: fade > 6 ? (fade - 6) / fade : 0
    property alias flickable: flick
    clip: true

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + root.padding[0] + root.padding[2]
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        Column {
            id: column
            x: root.padding[1]
            y: root.padding[0]
            width: flick.width - root.padding[1] - root.padding[3]
        }
    }
    Item {
        objectName: "fade"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(0, root.fade)
        opacity: root.moreBelow ? 1 : 0
        Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
        Rectangle {
            anchors.fill: parent
            visible: !root.desk
            gradient: Gradient {
                GradientStop { position: 0; color: Colours.faded(root.ground, 0) }
                GradientStop { position: root.solidFrom; color: root.ground }
                GradientStop { position: 1; color: root.ground }
            }
        }
        Loader {
            anchors.fill: parent
            active: root.desk
            sourceComponent: Component { DeskFade { } }
        }
    }
}
