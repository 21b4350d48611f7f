import QtQuick
import AmberMoxel.Kit

// A shortcut as a row of key caps (each leading modifier its own cap, the rest one cap), read
// as one element by the words the caps show ("⌘⇧K" is "Super+Shift+K").
Row {
    id: root
    property string label
    property bool pressed: false
    property real capHeight: 22
    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.keyWords(label, true)
    Repeater {
        model: Kit.caps(root.label)
        KeyCap {
            required property string modelData
            key: modelData
            isPressed: root.pressed
            capHeight: root.capHeight
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            Accessible.ignored: true
        }
    }
}
