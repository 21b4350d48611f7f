import QtQuick
import AmberMoxel.Kit

// The head of a shelf's page while a library link of that shelf waits: "From <host>" with
// "Done", and the link's state: already there, found (the library row with its control, or, on
// the phrasebook shelf, the host's `phrasebookCard`, which reads `phrasebookID` of this group),
// not reachable, missing, or finding. `group` is a `LinkedPackage`; hidden while no link waits.
PaperGroup {
    id: root
    property var group: null
    property Component phrasebookCard: null
    readonly property var view: group ? group.view : ({ shown: false })
    readonly property string linkState: view.shown ? view.state : ""
    readonly property string phrasebookID: view.phrasebook || ""
    visible: view.shown === true
    label: view.shown ? view.label : ""
    accessory: Component {
        CopperLink {
            objectName: "linkDone"
            text: "Done"
            size: 13
            onClicked: root.group.done()
        }
    }
    onGroupChanged: if (group) group.appeared()
    Component.onCompleted: if (group) group.appeared()
    Component.onDestruction: if (group) group.disappeared()

    Item {
        objectName: "linkContent"
        width: parent ? parent.width : 0
        implicitHeight: empty.visible ? empty.implicitHeight
                        : finding.visible ? finding.implicitHeight
                        : rowColumn.visible ? rowColumn.implicitHeight
                        : card.visible ? card.implicitHeight : 0
        EmptyState {
            id: empty
            objectName: "linkEmpty"
            visible: root.linkState === "alreadyThere" || root.linkState === "notReachable" || root.linkState === "missing"
            width: parent.width
            symbol: root.view.symbol || "tray"
            title: root.view.title || ""
            message: root.view.message || ""
        }
        PaperRow {
            id: finding
            objectName: "linkFinding"
            visible: root.linkState === "finding"
            width: parent.width
            title: root.view.title || ""
            LibrarySpinner { anchors.verticalCenter: parent.verticalCenter; size: 12 }
        }
        Column {
            id: rowColumn
            visible: root.linkState === "found" && root.view.row !== undefined
            width: parent.width
            spacing: 6
            PackageRow {
                id: row
                objectName: "linkRow"
                readonly property var entry: root.view.row || ({})
                width: parent.width
                symbol: entry.symbol || ""
                name: entry.name || ""
                author: entry.author || ""
                summary: entry.summary || ""
                summaryLines: entry.summaryLines || 2
                chips: (entry.chips || []).map(c => [c.symbol, c.label])
                openable: true
                onOpened: root.group.openPage()
                LearnControl {
                    objectName: "linkTeach"
                    visible: row.entry.control !== "allowFirst"
                    anchors.verticalCenter: parent.verticalCenter
                    state: row.entry.control === "learning" ? "learning" : "canLearn"
                    name: row.entry.name || ""
                    small: true
                    onTeach: root.group.teach()
                }
                AllowFirst {
                    objectName: "linkAllowFirst"
                    visible: row.entry.control === "allowFirst"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Detail {
                objectName: "linkCommunity"
                visible: (root.view.community || "").length > 0
                width: parent.width
                text: root.view.community || ""
            }
        }
        Loader {
            id: card
            objectName: "linkCard"
            visible: root.linkState === "found" && (root.view.phrasebook || "").length > 0
            active: visible && root.phrasebookCard !== null
            width: Math.min(380, parent.width)
            sourceComponent: root.phrasebookCard
        }
    }
}
