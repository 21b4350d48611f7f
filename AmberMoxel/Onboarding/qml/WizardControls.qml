import QtQuick
import AmberMoxel.Kit

// The row under every step: the privacy line on the first step, Back on the others; at the right
// "Skip for Now" while access is missing on the last step, and the forward control.
Item {
    id: controls
    implicitHeight: 36
    height: 36
    readonly property int step: onboarding ? onboarding.step : 0

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
        visible: controls.step === 0
        SymbolIcon { name: "lock"; color: Colours.ink4; pointSize: 12; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "Suggestions that stay on your computer"; font: Kit.systemFont(12.5); color: Colours.ink4; textFormat: Text.PlainText }
    }
    BrandButton {
        objectName: "back"
        visible: controls.step > 0
        anchors.verticalCenter: parent.verticalCenter
        kind: 1
        text: "Back"
        symbol: "chevron.left"
        onClicked: onboarding.back()
    }

    Row {
        id: right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        // Why the forward control waits, beside it.
        Text {
            id: hint
            objectName: "forward-hint"
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            width: Math.min(implicitWidth, controls.width - 110 - forward.width - (skip.visible ? skip.width + 10 : 0) - 10)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            horizontalAlignment: Text.AlignRight
            text: onboarding ? onboarding.forwardHint : ""
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        BrandButton {
            id: skip
            objectName: "skip"
            visible: onboarding ? onboarding.showsSkip : false
            kind: 1
            text: "Skip for Now"
            onClicked: onboarding.finish()
            HoverHandler { id: skipHover }
            ToolTipText { text: "Open the scratchpad. You can allow access later in Apps."; shown: skipHover.hovered }
        }
        BrandButton {
            id: forward
            objectName: "forward"
            Accessible.description: hint.text
            kind: 0
            text: onboarding ? onboarding.forwardTitle : ""
            // After the title: the last step's sparkles, else the arrow on.
            trailingSymbol: controls.step === 3 ? "sparkles" : "chevron.right"
            enabled: onboarding ? onboarding.forwardEnabled : false
            onClicked: onboarding.forward()
        }
    }
}
