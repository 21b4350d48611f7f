import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot
import "../../Permissions/qml"

// The Write tab: a sheet of paper with a second sheet peeking out below it, the writing column
// (heading, word count, Clear and Suggest, the scratchpad) and the margin, which tells whether
// suggestions can appear (with "Choose a model" when no model is chosen), the latest notice and
// the permissions suggestions need.
Item {
    id: page
    objectName: "write-page"
    // The page's model, where the route table made one.
    readonly property var pageModel: typeof writePage !== "undefined" ? writePage : null
    readonly property var appModel: typeof app !== "undefined" ? app : null

    Item {
        id: sheet
        anchors { fill: parent; leftMargin: 44; rightMargin: 44; topMargin: 36; bottomMargin: 28 }

        Item {
            x: 14; y: 8
            width: sheet.width - 28; height: sheet.height
            PaperSurface {
                cornerRadius: 18
                fill: Colours.pageBehind
                edge: Colours.edge
                shadowY: 10; shadowBlur: 26; shadowAlpha: 0.07
            }
        }

        PaperPage {
            anchors.fill: parent
            radius: 18

            Item {
                width: sheet.width
                height: sheet.height

                Loader {
                    id: column
                    objectName: "writing-column"
                    x: 64; y: 40
                    width: Math.max(0, sheet.width - 64 - 36 - 232 - 44)
                    height: Math.max(0, sheet.height - 40 - 28)
                    active: page.pageModel !== null
                    source: "../../Write/qml/WritingColumn.qml"
                    onLoaded: item.pageModel = page.pageModel
                }

                // The margin enters from the sheet's trailing edge.
                EntersFromEdge {
                    objectName: "margin-entry"
                    x: sheet.width - 36 - 232
                    y: 40
                    width: 232
                    height: Math.max(0, sheet.height - 40 - 28)
                    fromTrailing: true
                    Loader {
                        objectName: "write-margin"
                        width: 232
                        height: Math.max(0, sheet.height - 40 - 28)
                        active: page.pageModel !== null
                        source: "../../Write/qml/WriteMargin.qml"
                        onLoaded: item.pageModel = page.pageModel
                    }
                }

                // Without the page's model (the view alone): the readiness line, the latest
                // notice and the permissions.
                Column {
                    id: margin
                    visible: page.pageModel === null
                    x: sheet.width - 36 - 232
                    y: 40
                    width: 232
                    spacing: 14

                    Text {
                        id: readinessText
                        objectName: "readiness"
                        width: margin.width
                        wrapMode: Text.Wrap
                        text: shell ? shell.readiness : ""
                        font: Kit.serif(19)
                        color: Colours.ink
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    BrandButton {
                        id: chooseButton
                        objectName: "choose-model"
                        visible: shell ? shell.noModel : false
                        text: "Choose a model"
                        kind: 0
                        size: 2
                        onClicked: shell.chooseModel()
                    }
                    Text {
                        objectName: "notice"
                        width: margin.width
                        visible: text !== ""
                        wrapMode: Text.Wrap
                        text: shell ? shell.notice : ""
                        font: Kit.systemFont(13)
                        color: Colours.warning
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PermissionRows {
                        objectName: "permission-rows"
                        width: margin.width
                        model: permissionRows
                    }
                }
            }
        }

        // The mascot on the page's top edge, 184 points in from its trailing side: the program's
        // readiness, eyes closed while the user types (unless it is taking a break), the
        // scratchpad's reactions, the picked icon's look. It takes no clicks.
        MoxelFigure {
            id: moxel
            objectName: "write-moxel"
            readonly property var face: MoxelPictures.statusFace(page.appModel ? page.appModel.moxelStatus : "ready")
            readonly property QtObject writing: page.appModel ? page.appModel.writingMoxel : null
            x: sheet.width - 184 - width
            y: 14 - markHeight
            width: implicitWidth
            height: implicitHeight
            place: "pageEdge"
            mood: face.mood
            label: face.label
            eyesClosed: writing !== null && writing.eyesClosed && face.eyesMayClose
            wearing: page.appModel ? page.appModel.iconChoice.wearing : "AppIcon"
            reactionKind: writing ? writing.reactionKind : ""
            reactionStart: writing ? writing.reactionStart : -1
        }
    }
}
