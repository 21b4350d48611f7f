import QtQuick
import AmberMoxel.Kit

// The text-field look of the paper pages around any text-entry content: 13-point text, 9 points
// in at both ends, exactly 28 points tall (at least 28 and 5 points above and below with
// `multiline`), a control face of radius 8 with a hairline edge, and the text box's I-beam and
// click-to-focus. `fieldWidth` fixes the width (insets included); without it the box takes the
// width it is given.
TextBox {
    id: root
    property real fieldWidth: -1
    property bool multiline: false
    property real trailing: 9
    implicitWidth: fieldWidth > 0 ? fieldWidth : 200
    implicitHeight: multiline ? Math.max(28, contentHeight + 10) : 28
    readonly property real contentHeight: childrenRect.height
    // Something inside is being edited: the field shows the keyboard focus.
    readonly property bool editing: {
        for (var f = Window.activeFocusItem; f; f = f.parent)
            if (f === root) return true
        return false
    }
    PaperSurface { cornerRadius: 8; fill: Colours.control; edge: Colours.hairlineAt(0.14, Colours.look); z: -1 }
    KeyboardRing { objectName: "focusRing"; visible: root.editing; cornerRadius: 8 }
}
