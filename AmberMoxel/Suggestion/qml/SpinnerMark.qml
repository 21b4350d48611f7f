import QtQuick

// The spinner's arc: three quarters of a circle in grey, turning once every 0.7 s while
// `spinning`, still under Reduce Motion.
Item {
    id: mark
    property bool spinning: false
    property bool reduceMotion: false
    readonly property real lineWidth: 1.75
    width: 14
    height: 14

    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    Canvas {
        id: arc
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            var radius = Math.min(width, height) * 0.5 - mark.lineWidth;
            if (radius <= 0)
                return;
            ctx.strokeStyle = Qt.rgba(0.55, 0.55, 0.55, 0.95);
            ctx.lineWidth = mark.lineWidth;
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
