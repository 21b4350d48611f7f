import QtQuick
import AmberMoxel.Kit

// The green-edged card that confirms an install: the headline, the notice's hint, "Open Its
// Page", an `offer` under them (the template library's phrasebook offer) and a dismiss button.
// It hides itself 20 s after it appears unless the pointer rests on it (then about a second after
// the pointer leaves); a newer notice is left alone. A banner showing a notice when its page
// closes ends that notice, so it does not come back.
// A page that shows it by `shown` (rather than by `visible`) has it fade in as a notice comes and
// fade out when the notice ends, still drawing that notice meanwhile; at once under Reduce Motion,
// and at once when the page comes with the notice already there.
Item {
    id: root
    property var notice: ({})
    property Component offer: null
    property bool shown: false
    signal open(string id)
    signal dismiss(string id)
    // What it draws: the notice, kept after the notice ended until it has faded out.
    property var drawn: ({})
    // On screen for `shown`: from the notice's coming to the end of its fade-out.
    property bool present: false
    readonly property bool leaving: fadeOut.running
    visible: present
    enabled: !leaving
    implicitHeight: row.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: drawn.title || ""

    // Made: a notice there from the start shows at once.
    property bool made: false
    onShownChanged: follow()
    Component.onCompleted: {
        drawn = notice
        present = shown
        made = true
    }
    function follow() {
        if (!made) return
        if (shown) {
            fadeOut.stop()
            if (!present && !Appearance.reduceMotion) {
                opacity = 0
                fadeIn.restart()
            } else if (!fadeIn.running) {
                opacity = 1
            }
            present = true
        } else if (present) {
            fadeIn.stop()
            if (Appearance.reduceMotion) ended()
            else fadeOut.restart()
        }
    }
    function ended() {
        present = false
        opacity = 1
        drawn = notice
    }
    NumberAnimation {
        id: fadeIn
        target: root
        property: "opacity"
        to: 1
        duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
        easing: Motion.easing(Motion.Appear)
    }
    SequentialAnimation {
        id: fadeOut
        NumberAnimation {
            target: root
            property: "opacity"
            to: 0
            duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Appear)
        }
        ScriptAction { script: root.ended() }
    }

    PaperSurface { cornerRadius: 14; fill: Colours.paper2; edge: Colours.edgeAt(0.07, Colours.look) }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Colours.successTint(0.07, Colours.look)
        border.width: 1
        border.color: Colours.successTint(0.3, Colours.look)
    }
    HoverHandler { id: hover }
    Timer {
        id: hide
        interval: 20000
        running: root.visible && (root.notice.id || "") !== ""
        onTriggered: {
            if (hover.hovered) { interval = 1000; restart(); return }
            root.dismiss(root.notice.id)
        }
    }
    onNoticeChanged: {
        if ((notice.id || "") !== "" || !present) drawn = notice
        hide.interval = 20000
        hide.restart()
    }
    Component.onDestruction: if ((root.notice.id || "") !== "") root.dismiss(root.notice.id)

    Row {
        id: row
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 12
        SymbolIcon { name: "checkmark.circle.fill"; pointSize: 18; color: Colours.success; width: 26; height: 22; Accessible.ignored: true }
        Column {
            width: row.width - 26 - 28 - 24
            spacing: 3
            Text {
                objectName: "banner-title"
                width: parent.width
                text: root.drawn.title || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "install-hint"
                visible: text !== ""
                width: parent.width
                text: root.drawn.hint || ""
                font: Kit.systemFont(12.5)
                color: Colours.ink2
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: 18.125
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 8; visible: root.drawn.openable === true }
            BrandButton {
                objectName: "banner-open"
                visible: root.drawn.openable === true
                kind: 1
                size: 2
                text: "Open Its Page"
                onClicked: root.open(root.notice.id)
            }
            // 10 points under the text above.
            Item { width: 1; height: 7; visible: offered.shown }
            Loader {
                id: offered
                readonly property bool shown: item !== null && item.implicitHeight > 0
                visible: shown
                width: parent.width
                sourceComponent: root.offer
            }
        }
        IconButton {
            objectName: "banner-dismiss"
            symbol: "xmark"
            help: "Dismiss"
            label: "Dismiss"
            onClicked: root.dismiss(root.notice.id)
        }
    }
}
