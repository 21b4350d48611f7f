import QtQuick
import AmberMoxel.Kit

// The page of one extension inside the Add-ons tab: the back link (to Extensions or Add-ons),
// the extension's name and summary; while the library is read, a note saying so; when neither
// the computer nor the library has the extension, a note saying that.
Flickable {
    id: root
    objectName: "extension-page"
    property QtObject pageModel: null
    readonly property var shown: pageModel ? pageModel.shownExtension : ({})
    readonly property bool found: shown.found === true
    readonly property bool reading: pageModel ? pageModel.libraryLoading : false
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 56
        width: Math.max(0, root.width - 112)
        topPadding: 28
        bottomPadding: 40
        spacing: 14
        BackLink {
            objectName: "extension-back"
            title: root.pageModel ? root.pageModel.backLabel : "Add-ons"
            onActivated: if (root.pageModel) root.pageModel.closeExtension()
        }
        Text {
            objectName: "extension-name"
            visible: root.found
            width: parent.width
            text: root.shown.name || ""
            font: Kit.tracked(Kit.serif(30), -0.6)
            color: Colours.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "extension-summary"
            visible: root.found
            width: parent.width
            text: root.shown.summary || ""
            font: Kit.systemFont(14)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "extension-missing"
            visible: !root.found
            width: parent.width
            text: root.reading ? "Searching the library\u2026" : "The library has no extension by that name"
            font: Kit.systemFont(13.5)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
