import QtQuick
import AmberMoxel.Kit

// One settings section as a card: a 64-point header with the section's tile, its title in the
// brand serif (26 pt; "Is Moxel working?" for the status section) and, at the right end, the
// accessory or else the section's one-line summary from the app model; a band of at least 104
// points on paper2 that previews the section; then the section's controls. Radius 16, paper
// with an edge (0.08) and a shadow (8, 22, 0.07); the band and the controls are clipped to the
// card's corners. `section` is the section's number in order
// (status 0 … about 10).
Item {
    id: root
    property int section: 0
    property QtObject model: null
    property Component accessory: null
    property Component preview: null
    default property alias content: body.data
    readonly property string title: Kit.cardTitle(section)
    implicitWidth: 560
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    SettingsSummaryLine { id: summary; section: root.section; model: root.accessory === null ? root.model : null }
    PaperSurface { cornerRadius: 16; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look); shadowY: 8; shadowBlur: 22; shadowAlpha: 0.07 }
    RoundedClip {
        width: root.width
        height: root.height
        radius: 16
        // Sized by the card itself, so the column has its height as soon as it is made.
        Column {
            id: column
            width: root.width
            Item {
                objectName: "header"
                width: parent.width
                height: 64
                SymbolTile { id: tile; x: 20; symbol: Kit.sectionSymbol(root.section); side: 32; anchors.verticalCenter: parent.verticalCenter }
                LineBox {
                    id: titleBox
                    objectName: "title"
                    x: tile.x + 32 + 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - x - 20)
                    boxHeight: 29.9
                    text: root.title
                    font: Kit.tracked(Kit.serif(26), -0.39)
                    color: Colours.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: root.title
                }
                Item {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(accessoryLoader.active ? accessoryLoader.implicitWidth : line.natural,
                                                parent.width - tile.x - 32 - 12 - titleBox.width - 16 - 20))
                    height: Math.max(accessoryLoader.implicitHeight, line.implicitHeight)
                    Loader { id: accessoryLoader; active: root.accessory !== null; sourceComponent: root.accessory; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
                    TopicSummary {
                        id: line
                        objectName: "summary"
                        visible: !accessoryLoader.active
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(natural, trailing.width)
                        before: summary.before
                        chip: summary.chip
                        hasChip: summary.hasChip
                        after: summary.after
                    }
                }
            }
            Rectangle {
                objectName: "band"
                width: parent.width
                height: Math.max(104, previewLoader.implicitHeight + 40)
                color: Colours.paper2
                Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.1, Colours.look) }
                Loader { id: previewLoader; x: 24; anchors.verticalCenter: parent.verticalCenter; width: parent.width - 48; sourceComponent: root.preview }
            }
            Column { id: body; objectName: "content"; width: parent.width }
        }
    }
}
