import QtQuick
import AmberMoxel.Kit

// One recipe as a card: the slash name with its example, "then" and the key that accepts, and
// the live result of running it. Side by side when the pill and the key fit, else one under the other.
Item {
    id: root
    property string name
    property string example
    property string key
    property bool known: false
    property bool failed: false
    property string result
    readonly property string pillName: example.length > 0 ? name + " " + example : name
    readonly property bool stacked: pill.lineWidth + 8 + keyRow.implicitWidth > column.width
    implicitWidth: 260
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.StaticText
    Accessible.name: "Type /" + pillName + ", then " + key + ": "
                     + (!known ? "" : failed ? "Doesn\u2019t work with these options" : result)

    PaperSurface { cornerRadius: 16; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look); shadowY: 6; shadowBlur: 16; shadowAlpha: 0.05 }

    Column {
        id: column
        x: 18
        y: 16
        width: Math.max(0, root.width - 36)
        spacing: 10
        Flow {
            width: parent.width
            spacing: 8
            flow: Flow.LeftToRight
            TriggerChip {
                id: pill
                objectName: "recipe-pill"
                prefix: "/"
                name: root.pillName
                size: 2
                wraps: root.stacked
                width: root.stacked ? Math.min(lineWidth, column.width) : lineWidth
            }
            Item {
                // A line break in the stacked arrangement.
                width: root.stacked ? column.width : 0
                height: 0
                visible: root.stacked
            }
            Row {
                id: keyRow
                spacing: 8
                height: Math.max(implicitHeight, pill.height)
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "then"
                    font: Kit.systemFont(13.5)
                    color: Colours.inkNote
                }
                KeyCap {
                    anchors.verticalCenter: parent.verticalCenter
                    key: root.key
                    capHeight: 22
                }
            }
        }
        ResultSurface {
            objectName: "recipe-result"
            width: parent.width
            known: root.known
            failed: root.failed
            result: root.result
            size: 18
            minHeight: 40
        }
    }
}
