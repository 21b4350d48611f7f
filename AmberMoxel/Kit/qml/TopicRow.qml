import QtQuick
import AmberMoxel.Kit

// The standard line of a settings page: an optional lead (20 points tall), the title (13.5 pt
// medium, lines of 20) with an optional badge, the detail under it, and the trailing controls
// (20 points tall, at their own size) at the right end; inset 20 by 16. Leads, badges and
// controls never make the row taller. `detailContent` stands in for a detail that is more than a
// text; `detailTip` is the tag shown while the pointer rests on the detail.
Item {
    id: root
    property string title
    property Component lead: null
    property Component badge: null
    property string detail
    property color detailColor: Colours.inkNote
    property Component detailContent: null
    property string detailTip
    default property alias trailing: trailingRow.data
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Loader { id: leadLoader; objectName: "lead"; active: root.lead !== null; sourceComponent: root.lead; x: 20; height: 20; anchors.verticalCenter: parent.verticalCenter }
    Column {
        id: column
        x: leadLoader.active ? 20 + leadLoader.implicitWidth + 16 : 20
        y: 16
        width: root.width - x - 20 - (trailingRow.children.length > 0 ? trailingRow.implicitWidth + 16 : 0)
        Row {
            spacing: 8
            width: parent.width
            ParagraphText {
                objectName: "title"
                width: Math.min(implicitWidth, parent.width - (badgeLoader.active ? badgeLoader.implicitWidth + 8 : 0))
                text: root.title
                font: Kit.systemFont(13.5, Font.Medium)
                color: Colours.ink
                lineHeightPoints: 20
            }
            Loader { id: badgeLoader; active: root.badge !== null; sourceComponent: root.badge; height: 20 }
        }
        TopicDetail {
            objectName: "detail"
            width: parent.width
            text: root.detailContent ? "" : root.detail
            color: root.detailColor
            HoverHandler { id: detailHover; enabled: root.detailTip.length > 0 }
            ToolTipText { objectName: "detail-tip"; shown: detailHover.hovered; text: root.detailTip }
        }
        Loader { objectName: "detail-content"; active: root.detailContent !== null; visible: active; sourceComponent: root.detailContent; width: parent.width }
    }
    Row {
        id: trailingRow
        objectName: "trailing"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        height: 20
        spacing: 8
    }
}
