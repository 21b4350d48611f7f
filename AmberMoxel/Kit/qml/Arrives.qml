import QtQuick
import AmberMoxel.Kit

// A page that fades in (0.25 s, standard ease-out, at the motion pace), rising 6 points with
// `rising`, when it comes on screen inside an ArrivalScope that has already appeared; outside a
// scope, under Reduce Motion, or in a scope appearing with it, it shows at once. The decision is
// taken once, when the page is made.
Item {
    id: root
    property bool rising: true
    property ArrivalScope scope: null
    readonly property bool animated: decided
    property bool decided: false
    property bool arrived: false
    default property alias content: holder.data
    Item {
        id: holder
        objectName: "arriving"
        anchors.fill: parent
        opacity: root.arrived || !root.decided ? 1 : 0
        transform: Translate { id: drop; y: root.arrived || !root.decided || !root.rising ? 0 : 6 }
    }
    ParallelAnimation {
        id: arrival
        NumberAnimation { target: holder; property: "opacity"; from: 0; to: 1; duration: 250 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
        NumberAnimation { target: drop; property: "y"; from: root.rising ? 6 : 0; to: 0; duration: 250 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
        onFinished: root.arrived = true
    }
    Component.onCompleted: {
        decided = scope !== null && scope.settled && !Appearance.reduceMotion
        if (decided) arrival.start()
        else arrived = true
    }
}
