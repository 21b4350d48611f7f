import QtQuick
import AmberMoxel.Kit

// The page of one kind of add-on: on a rounded paper page, a back link to Add-ons, the kind's
// title in the brand serif (27 pt) and its note, revealed as the page appears; the page's content
// fills the rest.
Item {
    id: root
    // "model", "extensions" or "phrasebooks".
    property string section
    default property alias content: body.data
    signal back()
    readonly property string title: section === "model" ? "Model" : section === "extensions" ? "Extensions" : "Phrasebooks"
    readonly property string note: section === "model" ? "Choose what writes your suggestions." : ""

    PaperSurface { cornerRadius: 20; fill: Colours.paper; edge: Colours.edge; shadowY: 16; shadowBlur: 40; shadowAlpha: 0.10 }
    Item {
        anchors.fill: parent
        clip: true
    // The header comes in first: it fades and rises into place as the page appears.
    Reveal {
        id: header
        objectName: "section-header"
        order: 0
        width: Math.min(904, root.width)
        anchors.horizontalCenter: parent.horizontalCenter
        height: headColumn.implicitHeight + 22 + 16
        Column {
            id: headColumn
            x: 32
            y: 22
            width: parent.width - 64
            spacing: 14
            BackLink { objectName: "section-back"; title: "Add-ons"; onActivated: root.back() }
            Column {
                spacing: 4
                width: parent.width
                Text {
                    objectName: "section-title"
                    text: root.title
                    font: Kit.tracked(Kit.serif(27), -0.4)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    visible: root.note !== ""
                    text: root.note
                    font: Kit.systemFont(13.5)
                    color: Colours.ink2
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    width: parent.width
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Item {
        id: body
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
    }
    }
}
