import QtQuick

// The spinner's arc: three quarters of a circle in grey, turning once every 0.7 s while
// `spinning`, still under Reduce Motion.
Item {
    id: mark
    property bool spinning: false
    property bool reduceMotion: false
    // Set where the window is cut to the ring (no compositor): a thicker arc on its whole ring.
    property bool solid: false
    readonly property real lineWidth: solid ? 3 : 1.75
    width: 14
    height: 14

    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    Canvas {
        id: arc
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: mark
            function onSolidChanged() { arc.requestPaint() }
        }
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            var radius = Math.min(width, height) * 0.5 - mark.lineWidth;
            if (radius <= 0)
                return;
            ctx.lineWidth = mark.lineWidth;
            if (mark.solid) {
                ctx.strokeStyle = Qt.rgba(0.88, 0.88, 0.88, 1);
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, radius, 0, 2 * Math.PI, false);
                ctx.stroke();
            }
            ctx.strokeStyle = Qt.rgba(0.55, 0.55, 0.55, 0.95);
            ctx.lineCap = "round";
            ctx.beginPath();
            // From the bottom round through the right and the top to the left.
            ctx.arc(width / 2, height / 2, radius, Math.PI / 2, Math.PI, true);
            ctx.stroke();
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 700
            loops: Animation.Infinite
            running: mark.spinning && !mark.reduceMotion
        }
    }
}
