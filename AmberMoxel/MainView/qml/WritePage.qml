import QtQuick
import AmberMoxel.Kit
import "../../Permissions/qml"

// The Write tab until its scratchpad is built: whether suggestions can appear (with "Choose a
// model" when no model is chosen), the latest notice, and the permissions suggestions need.
Item {
    id: page
    objectName: "write-page"

    PaneScroll {
        anchors.fill: parent
        Column {
            id: content
            width: parent ? parent.width : 640
            topPadding: 22
            spacing: 18

            Row {
                spacing: 14
                width: content.width
                Text {
                    id: readinessText
                    objectName: "readiness"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width - (chooseButton.visible ? chooseButton.width + 14 : 0))
                    wrapMode: Text.Wrap
                    text: shell ? shell.readiness : ""
                    font: Kit.serif(24)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                BrandButton {
                    id: chooseButton
                    objectName: "choose-model"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: shell ? shell.noModel : false
                    text: "Choose a model"
                    kind: 0
                    size: 2
                    onClicked: shell.chooseModel()
                }
            }

            Text {
                objectName: "notice"
                width: content.width
                visible: text !== ""
                wrapMode: Text.Wrap
                text: shell ? shell.notice : ""
                font: Kit.systemFont(14)
                color: Colours.warning
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            PermissionRows {
                objectName: "permission-rows"
                width: content.width
                model: permissionRows
            }
        }
    }
}
