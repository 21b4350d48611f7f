import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// Step three: where suggestions come from. A built-in model downloaded once (its cards and the
// download card with the meter), Ollama on this computer, or a cloud provider with its key.
Column {
    id: step
    spacing: 0
    readonly property string source: onboarding ? onboarding.sourceChoice : "builtIn"
    // The wizard's scroll around the step, so that a failure below the fold comes into view.
    property Flickable scroller: null

    // Scrolls the step until `item`'s bottom edge is in view (never past the end).
    function bringIntoView(item) {
        if (!scroller || !item || !item.visible) return
        if (typeof item.layout === "function") item.layout()
        for (let p = item.parent; p && p !== scroller.contentItem; p = p.parent)
            if (typeof p.forceLayout === "function") p.forceLayout()
        const bottom = item.mapToItem(scroller.contentItem, 0, item.height).y + 8
        const wanted = Math.min(bottom - scroller.height, scroller.contentHeight - scroller.height)
        if (wanted > scroller.contentY) scroller.contentY = wanted
    }

    // The source row stays at the top of the scroll while the rest of the step moves under it,
    // on the page's paper with a short fade below, so nothing scrolls up against the heading.
    Reveal {
        id: sourceRow
        order: 1
        z: 1
        width: step.width
        height: sources.height
        Item {
            id: sources
            objectName: "source-row"
            readonly property real scrolled: step.scroller ? Math.max(0, step.scroller.contentY - sourceRow.y) : 0
            y: scrolled
            width: step.width
            height: row.implicitHeight
            Rectangle { anchors.fill: parent; color: Colours.paper }
            Rectangle {
                y: parent.height
                width: parent.width
                height: 12
                visible: sources.scrolled > 0
                gradient: Gradient {
                    GradientStop { position: 0; color: Colours.paper }
                    GradientStop { position: 1; color: Colours.faded(Colours.paper, 0) }
                }
            }
            Column {
                id: row
                width: step.width
                topPadding: 8
                spacing: 10
                Segmented {
                    objectName: "source-choice"
                    width: Math.min(implicitWidth, step.width)
                    compact: true
                    options: [{ value: "builtIn", title: "Built-in model" }, { value: "ollama", title: "Ollama on this computer" },
                              { value: "cloud", title: "Cloud provider" }]
                    selection: step.source
                    onPicked: value => onboarding.sourceChoice = value
                }
            }
        }
    }

    Loader {
        width: step.width
        sourceComponent: step.source === "ollama" ? ollama : step.source === "cloud" ? cloud : builtIn
    }

    Component {
        id: builtIn
        Column {
            objectName: "builtin-choice"
            spacing: 0
            Lead { width: parent.width; topPadding: 8; text: onboarding ? onboarding.modelLead : "" }
            // The three promises wrap only between one another, never leaving a word alone.
            Text {
                readonly property var promises: ["Works offline", "Your writing never leaves this computer",
                                                 "One download, then it\u2019s yours"]
                objectName: "promises"
                width: parent.width
                wrapMode: Text.Wrap
                topPadding: 6
                text: promises.map(p => p.replace(/ /g, "\u00A0")).join(" \u00B7 ")
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: promises.join(" \u00B7 ")
            }
            Row {
                id: cards
                topPadding: 10
                spacing: 14
                readonly property real tallest: {
                    var h = 0
                    for (var i = 0; i < children.length; ++i)
                        if (children[i].naturalHeight !== undefined) h = Math.max(h, children[i].naturalHeight)
                    return h
                }
                Repeater {
                    model: onboarding ? onboarding.writingModels : []
                    delegate: ModelCard {
                        required property var modelData
                        width: (step.width - 14) / 2
                        row: modelData
                        matchHeight: cards.tallest
                        disabled: onboarding ? onboarding.downloading : false
                        onChosen: onboarding.choose(modelData.id)
                    }
                }
            }
            Item { width: 1; height: 8 }
            DownloadCard {
                id: downloadCard
                objectName: "download-card"
                width: step.width
                card: onboarding ? onboarding.download : ({})
                // A failure shows whole, wherever the step was scrolled.
                readonly property bool failed: (card.problem || "") !== "" && (card.meter || 0) !== 1
                onFailedChanged: if (failed) Qt.callLater(step.bringIntoView, downloadCard)
                Component.onCompleted: if (failed) Qt.callLater(step.bringIntoView, downloadCard)
                onAct: action => {
                    if (action === "Cancel") onboarding.cancelDownload()
                    else onboarding.startDownload()
                }
            }
            Text {
                objectName: "model-note"
                width: step.width
                topPadding: 6
                visible: text !== ""
                wrapMode: Text.Wrap
                text: onboarding ? onboarding.modelNote : ""
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            LegalLine {
                objectName: "terms-line"
                width: step.width
                topPadding: 8
                visible: markdown !== ""
                markdown: onboarding ? onboarding.termsLine : ""
                size: 12.5
            }
        }
    }
    Component {
        id: ollama
        OllamaSection { objectName: "ollama-choice"; topPadding: 12; compact: true }
    }
    Component {
        id: cloud
        CloudSection { objectName: "cloud-choice"; topPadding: 12 }
    }
}
