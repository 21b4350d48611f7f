import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../LibraryBrowser/qml"

// The page of one extension inside the Add-ons tab: the back link (to Extensions or Add-ons),
// the extension's name and description; while the library is read, a note saying so; when neither
// the computer nor the library has the extension, a note saying that. An extension that is on
// shows its recipes: how its first command is used, and a card for each example with its live result.
// An installed or listed extension has a card on the trailing side: whether Moxel knows it (being
// learned; Unlearn and a newer version; Teach, or allowing others' extensions first), its options
// edited in place, its network permission, and what it adds and does.
Flickable {
    id: root
    objectName: "extension-page"
    property QtObject pageModel: null
    readonly property QtObject samples: typeof extensionSamples !== "undefined" ? extensionSamples : null
    readonly property QtObject optionsModel: typeof railOptions !== "undefined" ? railOptions : null
    readonly property QtObject railModel: typeof extensionRail !== "undefined" ? extensionRail : null
    readonly property QtObject needModel: typeof modelNeed !== "undefined" ? modelNeed : null
    readonly property var about: railModel ? railModel.about : ({})
    readonly property var railState: railModel ? railModel.state : ({})
    readonly property var permission: railModel ? railModel.permission : ({})
    readonly property var header: railModel ? railModel.header : ({})
    readonly property var inUse: railModel ? railModel.inUse : ({})
    // The rail card of an installed or listed extension: its state, options, network permission
    // and about section.
    readonly property bool railShown: railState.shown === true
    readonly property real railWidth: 436
    // The rail's entrance plays in tests that ask for it.
    property bool playsInTests: false
    readonly property var recipes: samples ? samples.recipes : []
    readonly property var strip: samples ? samples.strip : ({})
    readonly property var shown: pageModel ? pageModel.shownExtension : ({})
    readonly property bool found: shown.found === true
    readonly property bool reading: pageModel ? pageModel.libraryLoading : false
    contentWidth: width
    contentHeight: Math.max(column.implicitHeight, railShown ? card.y + card.height + 40 : 0)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function escaped(text) { return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }

    Column {
        id: column
        x: 56
        width: Math.max(0, root.width - 112 - (root.railShown ? root.railWidth + 20 : 0))
        topPadding: 15
        bottomPadding: 42
        spacing: 14
        BackLink {
            objectName: "extension-back"
            title: root.pageModel ? root.pageModel.backLabel : "Add-ons"
            onActivated: if (root.pageModel) root.pageModel.closeExtension()
        }
        // The header: the extension's icon, lit while it is on, beside its name, maker and
        // version, what it does and the note for a model of its own.
        Row {
            objectName: "extension-header"
            visible: root.found
            width: parent.width
            spacing: 16
            SymbolTile {
                objectName: "extension-icon"
                visible: root.header.shown === true
                symbol: root.header.symbol || "puzzlepiece.extension"
                side: 56
                tint: root.header.live === true ? Colours.copper : "transparent"
            }
            Column {
                width: parent.width - (root.header.shown === true ? 56 + 16 : 0)
                spacing: 6
                // The name in the serif and, in the same text, its maker and version; one heading.
                Text {
                    objectName: "extension-name"
                    visible: root.found
                    width: parent.width
                    readonly property string name: root.shown.name || ""
                    readonly property string byline: root.header.shown === true ? root.header.byline || "" : ""
                    readonly property string heading: name + byline
                    text: root.escaped(name) + (byline === "" ? "" : "<span style=\"font-family:'" + Kit.systemFont(13).family
                          + "'; font-size:13px; font-weight:400; letter-spacing:0px; white-space:pre-wrap; color:" + Colours.ink2
                          + "\">" + root.escaped(byline) + "</span>")
                    font: Kit.tracked(Kit.serif(34), -0.68)
                    color: Colours.ink
                    wrapMode: Text.Wrap
                    textFormat: Text.RichText
                    Accessible.role: Accessible.Heading
                    Accessible.name: heading.replace(/ +/g, " ").trim()
                }
                // The whole description, 4 points between its lines.
                ParagraphText {
                    objectName: "extension-description"
                    visible: root.found
                    width: parent.width
                    text: root.shown.description || ""
                    font: Kit.systemFont(15)
                    color: Colours.inkNote
                    lineHeightPoints: Kit.defaultLineHeight(font) + 4
                }
                // The model of the extension's own, when it names one.
                ModelNeed {
                    objectName: "extension-model-need"
                    visible: root.found && root.needModel !== null && root.needModel.note.shown === true
                    width: parent.width
                    height: implicitHeight
                    note: root.needModel ? root.needModel.note : ({})
                    onDownload: if (root.needModel) root.needModel.download()
                }
            }
        }
        Item { width: 1; height: 14; visible: root.recipes.length > 0 }
        Column {
            objectName: "extension-recipes"
            visible: root.recipes.length > 0
            width: parent.width
            spacing: 16
            StepsStrip {
                objectName: "extension-steps"
                visible: root.strip.shown === true
                width: parent.width
                height: visible ? implicitHeight : 0
                name: root.strip.name || ""
                hasUsage: root.strip.hasUsage === true
                usage: root.strip.usage || ""
                key: root.strip.key || ""
                onAgain: if (root.samples) root.samples.again()
            }
            EvenGrid {
                objectName: "extension-recipe-cards"
                width: parent.width
                height: implicitHeight
                minimum: 260
                spacing: 12
                Repeater {
                    model: root.recipes
                    RecipeCard {
                        required property var modelData
                        required property int index
                        objectName: "recipe-" + index
                        name: modelData.name
                        example: modelData.example
                        key: root.strip.key || ""
                        known: modelData.known
                        failed: modelData.failed
                        result: modelData.text
                    }
                }
            }
        }
        // Without recipes: the extension's documented uses, when the library has them.
        Item { width: 1; height: 14; visible: uses.visible }
        PaperGroup {
            id: uses
            objectName: "extension-in-use"
            visible: root.found && root.recipes.length === 0 && root.inUse.shown === true
            width: parent.width
            label: "In use"
            footnote: root.inUse.about || ""
            Repeater {
                model: root.inUse.uses || []
                UseExample {
                    required property var modelData
                    required property int index
                    objectName: "use-" + index
                    width: uses.width - 32
                    use: modelData
                }
            }
        }
        // While the library is read, a row saying so with a turning ring; then, when it has no
        // such extension, the empty state.
        Item { width: 1; height: 4; visible: finding.visible }
        PaperRow {
            id: finding
            objectName: "extension-finding"
            visible: !root.found && root.reading
            width: parent.width
            title: "Finding it in the library\u2026"
            LibrarySpinner { objectName: "extension-finding-spinner"; size: 16 }
        }
        Item { width: 1; height: 46; visible: missing.visible }
        EmptyState {
            id: missing
            objectName: "extension-missing"
            visible: !root.found && !root.reading
            width: parent.width
            symbol: "questionmark.circle"
            title: "The library has no extension by that name"
            message: "It may have been removed, or the link is from an older page."
        }
    }

    // While more lies below, the main column's foot fades into the desk: 80 points that end
    // where the column's 18-point inset begins, the desk solid from 6 points above that to the
    // tab's foot. The fade comes and goes with the appear motion. It stands still over the
    // scrolling content.
    DeskFade {
        objectName: "extension-fade"
        parent: root
        z: 1
        y: root.height - height
        width: column.x + column.width + 10
        height: 80 + 18
        solid: 6 + 18
        opacity: root.contentHeight - (root.contentY + root.height) > 0.5 ? 1 : 0
        Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
    }

    // The rail card comes in from the trailing edge when it appears (at once under Reduce Motion).
    Loader {
        id: card
        active: root.railShown
        visible: active
        x: root.width - 56 - root.railWidth
        y: 15
        width: root.railWidth
        height: item ? item.height : 0
        sourceComponent: EntersFromEdge {
            name: "extension-rail"
            fromTrailing: true
            playsInTests: root.playsInTests
            width: root.railWidth
            height: rail.implicitHeight
            Item {
                objectName: "extension-rail"
                width: root.railWidth
                height: rail.implicitHeight
                Accessible.role: Accessible.Grouping
                Accessible.name: "What Moxel knows about " + (root.shown.name || "") + ", and its options"
                PaperSurface { cornerRadius: 18; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look); shadowY: 10; shadowBlur: 28; shadowAlpha: 0.07 }
                Column {
                    id: rail
                    width: parent.width
                    RailSection {
                        first: true
                        inset: 14
                        RailState { width: parent.width; state: root.railState; rail: root.railModel }
                    }
                    // Each section follows its data, not its content's visibility, which reads false while
                    // the section itself is hidden and would keep it hidden.
                    RailSection {
                        visible: root.optionsModel !== null && root.optionsModel.shown
                        RailOptions {
                            id: options
                            objectName: "extension-options"
                            visible: root.optionsModel !== null && root.optionsModel.shown
                            width: parent.width
                            options: root.optionsModel
                            recipes: root.recipes
                            generation: root.samples ? root.samples.generation : 0
                        }
                    }
                    RailSection {
                        visible: root.permission.shown === true
                        NetworkPermission {
                            id: networkPermission
                            objectName: "extension-permission"
                            visible: root.permission.shown === true
                            width: parent.width
                            permission: root.permission
                            rail: root.railModel
                        }
                    }
                    RailSection {
                        visible: root.about.shown === true
                        AboutSection {
                            id: aboutSection
                            objectName: "extension-about"
                            visible: root.about.shown === true
                            width: parent.width
                            about: root.about
                        }
                    }
                }
            }
        }
    }

    // One section of the rail card, inset, with a hairline above all but the first.
    component RailSection: Item {
        id: section
        property bool first: false
        property real inset: 18
        default property alias content: inner.data
        width: parent ? parent.width : 0
        height: visible ? inner.childrenRect.height + 2 * inset : 0
        Rectangle { visible: !section.first; width: parent.width; height: 1; color: Colours.hairlineAt(0.08, Colours.look) }
        Item {
            id: inner
            x: 20
            y: section.inset
            width: parent.width - 40
            height: childrenRect.height
        }
    }
}
