import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// The first-run wizard: the list of steps at the left, and the page card with the step's header,
// body and controls. The step shown is the app model's stored step (clamped); every move goes
// through it, so the wizard reopens where it was left. Return presses the forward control.
Item {
    id: wizard
    implicitWidth: 860
    implicitHeight: 600
    focus: true
    Keys.onReturnPressed: if (onboarding && onboarding.forwardEnabled) onboarding.forward()
    Keys.onEnterPressed: if (onboarding && onboarding.forwardEnabled) onboarding.forward()

    readonly property int step: onboarding ? onboarding.step : 0

    DeskBackground { anchors.fill: parent; wizard: true }

    StepList {
        objectName: "setup-progress"
        x: 30
        y: 70
        titles: onboarding ? onboarding.titles : []
        current: wizard.step
        onPicked: index => onboarding.goTo(index)
    }

    Item {
        id: card
        objectName: "page-card"
        x: 196
        y: 40
        width: wizard.width - 196 - 22
        height: wizard.height - 40 - 22

        PaperSurface {
            cornerRadius: 18
            fill: Colours.paper
            edge: Colours.edge
            shadowY: 14
            shadowBlur: 34
            shadowColor: Colours.shadow(0.1, Colours.look)
        }

        Column {
            id: content
            x: 44
            y: 30
            width: card.width - 88
            spacing: 0

            // Made afresh for each step, so the header's reveal plays again with the step's.
            Repeater {
                model: [wizard.step]
                delegate: Reveal {
                    objectName: "header-reveal"
                    order: 0
                    width: content.width
                    StepHeader {
                        width: content.width
                        eyebrow: onboarding ? onboarding.eyebrow : ""
                        heading: onboarding ? onboarding.heading : ""
                    }
                }
            }

            // The step's body scrolls when it is taller than the card leaves room for; the fade and
            // the scroll bar say there is more below.
            FadingScroll {
                id: stepScroll
                objectName: "step-scroll"
                width: content.width
                height: card.height - 30 - 24 - y - controls.height - 12 - (agreement.visible ? agreement.height + 14 : 0)
                fade: 36
                Loader {
                    id: body
                    objectName: "step-body"
                    width: content.width
                    sourceComponent: [welcome, keys, modelStep, access][wizard.step]
                    // Each step opens at its top; a step that must show something lower down
                    // scrolls it into view itself. The new step fades in (at once under Reduce
                    // Motion) while its reveals play again.
                    onLoaded: {
                        stepScroll.flickable.contentY = 0
                        stepFade.stop()
                        opacity = Appearance.reduceMotion ? 1 : 0
                        if (!Appearance.reduceMotion) stepFade.start()
                    }
                    NumberAnimation {
                        id: stepFade
                        target: body
                        property: "opacity"
                        to: 1
                        duration: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
                        easing: Motion.easing(Motion.Swap)
                    }
                }
            }
        }

        // The agreement, on the welcome step only, between the step's body and the controls.
        Reveal {
            id: agreement
            order: 3
            visible: wizard.step === 0
            x: 44
            width: card.width - 88
            height: agreementLine.implicitHeight
            y: controls.y - 14 - height
            LegalLine {
                id: agreementLine
                objectName: "agreement"
                width: agreement.width
                markdown: onboarding ? onboarding.agreement : ""
                size: 12.5
            }
        }

        WizardControls {
            id: controls
            objectName: "wizard-controls"
            x: 44
            width: card.width - 88
            y: card.height - 24 - height
        }
    }

    // An error for the user (such as an Ollama address it can't use) shows over the wizard at
    // once, as it does over the main view; "OK" clears it.
    ModalAlert {
        objectName: "error-alert"
        shown: shell ? shell.errorMessage !== "" : false
        title: "Amber Moxel"
        message: shell ? shell.errorMessage : ""
        defaultTitle: "OK"
        messageName: "error-text"
        onAccepted: shell.dismissError()
        onCancelled: shell.dismissError()
    }

    Component { id: welcome; WelcomeStep { objectName: "welcome-step" } }
    Component { id: keys; KeysStep { objectName: "keys-step" } }
    Component { id: modelStep; ModelStep { objectName: "model-step"; scroller: stepScroll.flickable } }
    Component { id: access; AccessStep { objectName: "access-step" } }
}
