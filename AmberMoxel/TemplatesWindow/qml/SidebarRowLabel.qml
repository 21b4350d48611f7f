import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// One clickable row of the sidebar: symbol, title and count (or the "What’s new" tag), 30 high.
// `style` "place", "add" or "link"; the chosen row has a copper tint, a row under an accepted
// drag a stronger tint and a copper border. The whole row is one button named `spoken`.
Item {
    id: row
    property string title
    property string symbol
    property var count: undefined
    property string style: "place"
    property bool chosen: false
    property bool targeted: false
    property bool news: false
    // Changes of `chosen` move with their motion (the sidebar's, off under Reduce Motion).
    property bool lively: false
    property string spoken: title
    signal clicked()

    implicitHeight: 30
    implicitWidth: 200
    Accessible.role: Accessible.Button
    Accessible.name: row.spoken
    Accessible.selected: row.chosen
    Accessible.onPressAction: row.clicked()

    readonly property color symbolColour: style === "add" ? Colours.ink4
                                        : style === "link" ? Colours.copper
                                        : (chosen || targeted) ? Colours.copper : Colours.rowSymbol
    readonly property color titleColour: style === "add" ? Colours.ink3
                                       : style === "link" ? Colours.copper
                                       : chosen ? Colours.ink : Colours.inkBody

    // The chosen row's tint comes and goes with the spring of a pick (the move spring: 0.28 s,
    // damped at 0.85), at once while `lively` is off and under Reduce Motion.
    Rectangle {
        objectName: "row-tint"
        anchors.fill: parent
        radius: 9
        color: Colours.copperTint(0.12, Colours.look)
        opacity: row.chosen && !row.targeted ? 1 : 0
        Behavior on opacity {
            enabled: row.lively
            MotionAnimation { motion: Motion.Move }
        }
    }
    Rectangle {
        objectName: "row-target"
        anchors.fill: parent
        radius: 9
        visible: row.targeted
        color: Colours.copperTint(0.18, Colours.look)
        border.width: 1.5
        border.color: Colours.copper
    }
    Row {
        x: 8
        width: parent.width - 16
        height: parent.height
        spacing: 8
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: row.symbol
            color: row.symbolColour
            pointSize: 13
        }
        Text {
            objectName: "row-title"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - 8 - 8 - trailing.width
            text: row.title
            // A link's fixed words shrink a little rather than lose their end in a narrow sidebar.
            elide: row.style === "link" ? Text.ElideNone : Text.ElideRight
            fontSizeMode: row.style === "link" ? Text.HorizontalFit : Text.FixedSize
            minimumPointSize: 11
            maximumLineCount: 1
            textFormat: Text.PlainText
            font: Kit.systemFont(13.5, row.style === "link" || row.chosen ? Font.DemiBold : Font.Normal)
            color: row.titleColour
        }
        // The "What’s new" tag in place of the count, when the pack has a newer version.
        Item {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            width: row.news ? tag.implicitWidth : countText.implicitWidth
            height: row.news ? tag.implicitHeight : countText.implicitHeight
            LearnTag { id: tag; objectName: "row-news"; visible: row.news; text: "What\u2019s new"; tone: "new" }
            // Digits of one width, rolling in when the count changes.
            CountText {
                id: countText
                objectName: "row-count"
                visible: !row.news
                text: row.count === undefined || row.count === null ? "" : String(row.count)
                font: Kit.systemFont(12)
                color: Colours.ink4
            }
        }
    }
    TapHandler { onTapped: row.clicked() }
    Hand { }
}
