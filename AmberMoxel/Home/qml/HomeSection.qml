import QtQuick
import AmberMoxel.Kit

// A section of the Home page: its heading, then 14 points below, its content.
Column {
    id: root
    property string title
    // A heading of its own replaces the title.
    property Component heading: null
    default property alias content: body.data
    spacing: 14
    Loader {
        width: root.width
        sourceComponent: root.heading !== null ? root.heading : titled
    }
    Column {
        id: body
        width: root.width
        spacing: 14
    }
    Component {
        id: titled
        Text {
            height: 25.3
            verticalAlignment: Text.AlignVCenter
            text: root.title
            font: Kit.tracked(Kit.serif(23, Font.Medium), -0.23)
            color: Colours.ink
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
