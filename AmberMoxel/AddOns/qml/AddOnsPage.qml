import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The Add-ons overview: eyebrow, title and lede, then the sections the frame lists by place:
// "search" under the lede, "side" (392 points wide) beside "main", and "below" under them.
// While a search is under way its results take the place of the sections; without one, a kind
// chip scrolls to its section. A scroll bar shows while the page scrolls.
Flickable {
    id: root
    objectName: "addons-overview"
    property QtObject pageModel: null
    readonly property var sections: pageModel ? pageModel.sections : []
    readonly property var side: sections.filter(s => s.place === "side")
    readonly property bool searching: pageModel ? pageModel.searching : false
    readonly property QtObject find: pageModel ? pageModel.find : null
    contentWidth: width

    // With nothing searched, a kind chip brings that kind's section into view ("All": the top).
    Connections {
        target: root.find
        function onKindChanged() { if (!root.searching) Qt.callLater(root.reveal, root.find.kind) }
    }
    function named(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.named(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function reveal(kind) {
        const name = ({ Models: "section-model", Extensions: "section-extensions", Phrasebooks: "section-phrasebooks" })[kind]
        const section = name ? root.named(column, name) : null
        const top = section ? section.mapToItem(column, 0, 0).y - 16 : 0
        root.contentY = Math.max(0, Math.min(top, root.contentHeight - root.height))
    }
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    // The scroll indicator, shown while the page scrolls.
    Controls.ScrollBar.vertical: Controls.ScrollBar { objectName: "addons-scroll-bar" }

    component Placed: Column {
        id: placed
        property string place
        property real above: 0
        spacing: 0
        Repeater {
            model: root.sections.filter(s => s.place === placed.place)
            Loader {
                required property var modelData
                objectName: "section-" + modelData.name
                width: placed.width
                source: modelData.source
            }
        }
    }

    Column {
        id: column
        x: 56
        width: Math.max(0, root.width - 112)
        topPadding: 28
        bottomPadding: 40

        Item {
            width: parent.width
            height: 15.95
            Eyebrow { text: "Add-ons"; dot: 0; anchors.verticalCenter: parent.verticalCenter }
        }
        Item { width: 1; height: 11.5 }
        LineBox {
            objectName: "addons-title"
            boxHeight: 44
            width: parent.width
            text: qsTr("Teach Moxel new tricks")
            font: Kit.tracked(Kit.serif(40), -0.8)
            color: Colours.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: 8 }
        Lede { objectName: "addons-lede"; width: parent.width }

        Item { width: 1; height: 22; visible: search.height > 0 }
        Placed { id: search; place: "search"; width: parent.width }

        // 28 points above the results, 36 above the sections.
        Item { width: 1; height: root.searching ? 28 : 36 }
        AddOnsResults {
            visible: root.searching
            width: parent.width
            height: visible ? implicitHeight : 0
        }
        Row {
            objectName: "addons-row"
            visible: !root.searching
            height: visible ? implicitHeight : 0
            width: parent.width
            spacing: root.side.length > 0 ? 40 : 0
            Placed { place: "side"; width: root.side.length > 0 ? 392 : 0; visible: root.side.length > 0 }
            Placed { objectName: "addons-main"; place: "main"; width: parent.width - parent.spacing - (root.side.length > 0 ? 392 : 0) }
        }
        Item { width: 1; height: 55.5; visible: below.height > 0 }
        Placed { id: below; place: "below"; width: parent.width; visible: !root.searching; height: visible ? implicitHeight : 0 }
    }
}
