import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The confirmation before a category goes: "Delete “Sales”?", how many templates it keeps, and
// "Delete Category"; Escape, a click beside it or "Cancel" leave everything as it was.
Controls.Popup {
    id: confirm
    property var view: null
    readonly property string name: view ? view.deleting : ""
    anchors.centerIn: parent
    width: 360
    padding: 20
    modal: true
    focus: true
    visible: name !== ""
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
    onClosed: if (confirm.view && confirm.view.deleting !== "") confirm.view.cancelDeletion()
    background: PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edge; shadowY: 10; shadowBlur: 30; shadowColor: Colours.shadow(0.16, Colours.look) }
    contentItem: Column {
        objectName: "category-deletion"
        spacing: 10
        focus: true
        Keys.onReturnPressed: confirm.view.confirmDeletion()
        Accessible.role: Accessible.AlertMessage
        Accessible.name: confirm.view ? confirm.view.deletingTitle + " " + confirm.view.deletingMessage : ""
        Text { objectName: "deletion-title"; width: parent.width; wrapMode: Text.Wrap; text: confirm.view ? confirm.view.deletingTitle : ""; font: Kit.systemFont(15, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
        Text { objectName: "deletion-message"; width: parent.width; wrapMode: Text.Wrap; text: confirm.view ? confirm.view.deletingMessage : ""; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
        Row {
            anchors.right: parent.right
            spacing: 8
            BrandButton { objectName: "deletion-cancel"; text: "Cancel"; kind: 1; size: 2; onClicked: confirm.view.cancelDeletion() }
            BrandButton { objectName: "deletion-confirm"; text: "Delete Category"; kind: 0; size: 2; onClicked: confirm.view.confirmDeletion() }
        }
    }
}
