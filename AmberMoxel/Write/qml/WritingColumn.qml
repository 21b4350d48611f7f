import QtQuick
import AmberMoxel.Kit

// The writing column: the heading with the day, the word count with Clear, Suggest or Cancel,
// and the scratchpad under them.
Item {
    id: root
    property var pageModel: null
    readonly property alias scratchpad: pad

    Row {
        id: header
        objectName: "write-header"
        width: root.width
        height: 32
        spacing: 10
        Eyebrow {
            id: heading
            objectName: "write-heading"
            anchors.verticalCenter: parent.verticalCenter
            dot: 0
            text: root.pageModel ? root.pageModel.heading : "Scratchpad"
        }
        Item {
            width: Math.max(10, header.width - heading.width - tail.width - 2 * header.spacing)
            height: 1
        }
        Row {
            id: tail
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            // The row moves with the appear motion when the count and Clear come or go and when
            // Suggest and Cancel swap.
            move: Transition {
                NumberAnimation {
                    properties: "x"
                    duration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
                    easing: Motion.easing(Motion.Appear)
                }
            }
            WordCount {
                objectName: "word-count"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel !== null && root.pageModel.words > 0
                text: root.pageModel ? root.pageModel.wordCount : ""
            }
            BrandButton {
                objectName: "clear"
                readonly property bool wanted: root.pageModel !== null && root.pageModel.words > 0
                anchors.verticalCenter: parent.verticalCenter
                // Fades in and out; it takes no click while it goes.
                opacity: wanted ? 1 : 0
                visible: wanted || opacity > 0
                enabled: wanted
                Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
                text: "Clear"
                kind: 1
                size: 0
                onClicked: root.pageModel.clear()
            }
            BrandButton {
                objectName: "cancel"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel !== null && root.pageModel.manualPending
                text: "Cancel"
                kind: 1
                size: 0
                onClicked: root.pageModel.cancel()
            }
            BrandButton {
                objectName: "suggest"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pageModel === null || !root.pageModel.manualPending
                enabled: root.pageModel !== null && root.pageModel.canSuggest
                text: "Suggest"
                kind: 0
                size: 0
                onClicked: root.pageModel.suggest()
            }
        }
    }

    ScratchpadEditor {
        id: pad
        objectName: "scratchpad-pad"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        pageModel: root.pageModel
    }

    // The first-week tip, against the last grey guess the scratchpad showed (it stays there while
    // the guess is gone or scrolled out of sight, until the tip is closed or done): below the guess
    // when 120 points are free under it, else above it; its arrow over the guess's start, the card
    // kept inside the editor's width. It follows the guess as the scratchpad scrolls.
    readonly property var app: root.pageModel ? root.pageModel.app : null
    readonly property var tip: root.app ? root.app.guessTip : null
    property rect tipAnchor: Qt.rect(0, 0, 0, 0)
    property bool anchored: false
    Connections {
        target: pad
        function onGuessFrameChanged() {
            const r = pad.guessFrame
            if (r === null) return
            root.tipAnchor = r
            root.anchored = true
        }
    }
    Loader {
        id: tipCard
        objectName: "guess-tip"
        readonly property real cardWidth: 364
        readonly property real inset: Math.min(Math.max(0, pad.width - cardWidth),
                                               Math.max(0, root.tipAnchor.x + 8 - 44))
        readonly property bool pointsUp: pad.height >= root.tipAnchor.y + root.tipAnchor.height + 120
        readonly property real margin: item ? item.margin : 0
        readonly property real cardHeight: item ? item.implicitHeight - 2 * margin : 0
        active: root.tip !== null && root.tip.shouldDisplay && root.anchored
        z: 10
        x: pad.x + inset - margin
        y: pad.y - margin + (pointsUp ? root.tipAnchor.y + root.tipAnchor.height + 10
                                      : Math.max(0, root.tipAnchor.y - 10) - cardHeight)
        source: "../../Suggestion/qml/GuessTipCard.qml"
        onLoaded: {
            // Room for the whole shadow: nothing cuts it on the page.
            item.margin = 48
            item.model = Qt.binding(function () { return root.tip })
            item.choice = Qt.binding(function () { return root.app ? root.app.iconChoice : null })
            item.arrowX = Qt.binding(function () { return root.tipAnchor.x + 8 - tipCard.inset })
            item.pointsUp = Qt.binding(function () { return tipCard.pointsUp })
        }
    }
}
