import QtQuick
import AmberMoxel.Kit

// One titled group of the Your details page: a row per detail (DetailRow), kept by the detail's
// key, so that a row keeps its editor and the keyboard while details come and go around it. The
// group of the user's own details ends with "Add a detail", or with the row that names a new
// one while the user names it.
PaperGroup {
    id: root
    property var group: ({})
    // The page's model: guesses, the row being written, the detail being named.
    property QtObject details: null
    // The signature row's editor and its apps (the page's SignatureDocument and SignatureAppsModel).
    property QtObject signature: null
    property QtObject signatureApps: null
    readonly property bool own: group.own === true
    signal keepSignature(var textDocument)
    signal edited(string key, string text)
    objectName: "detail-group-" + (group.title || "")
    label: group.title || ""

    // The rows as the page gives them, matched to the shown ones by key: a detail already shown
    // is updated in its row; one that comes gets a row, one that goes loses it.
    ListModel { id: rowsModel }
    // After the first rows: a row that comes arrives (fading in from 6 points above).
    property bool settled: false
    function sync() {
        const rows = root.group.rows || []
        for (let i = 0; i < rows.length; ++i) {
            let at = -1
            for (let j = i; j < rowsModel.count; ++j) {
                if (rowsModel.get(j).key === rows[i].key) { at = j; break }
            }
            if (at < 0) {
                rowsModel.insert(i, rows[i])
            } else {
                if (at > i) rowsModel.remove(i, at - i)
                rowsModel.set(i, rows[i])
            }
        }
        if (rowsModel.count > rows.length) rowsModel.remove(rows.length, rowsModel.count - rows.length)
        if (root.group.title !== undefined) settled = true
    }
    onGroupChanged: sync()
    Component.onCompleted: sync()

    Repeater {
        // The rows are the repeater's siblings; the repeater itself takes no row.
        visible: false
        model: rowsModel
        DetailRow {
            width: root.width - 32
            details: root.details
            signature: root.signature
            signatureApps: root.signatureApps
            first: index === 0
            last: !root.own && index === rowsModel.count - 1
            arrives: root.settled
            onEdited: (key, text) => root.edited(key, text)
            onKeepSignature: textDocument => root.keepSignature(textDocument)
        }
    }
    // The user's own group only: the row naming a new detail while one is named, else "Add a detail".
    Loader {
        active: root.own
        visible: active && root.details !== null && root.details.naming
        width: root.width - 32
        sourceComponent: NewDetailRow { details: root.details }
    }
    Loader {
        active: root.own
        visible: active && !(root.details !== null && root.details.naming)
        width: root.width - 32
        sourceComponent: AddDetailRow {
            first: rowsModel.count === 0
            onAction: if (root.details) root.details.startNaming()
        }
    }
}
