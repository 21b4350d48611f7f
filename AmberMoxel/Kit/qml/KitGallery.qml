import QtQuick
import AmberMoxel.Kit

// Every part of the design and paper kits in each of its states, on the desk: the page the kit's
// tests load, measure and photograph per appearance; `model` is the app model the settings card
// sums up.
Item {
    id: gallery
    objectName: "gallery"
    property QtObject model: null
    width: 1240
    height: 1560

    DeskBackground { anchors.fill: parent }

    component Section: Column {
        property string title
        spacing: 10
        width: 380
        Eyebrow { text: parent.title; dot: 0 }
    }

    Row {
        x: 20
        y: 20
        spacing: 30

        // First column: colours, type, keys, small controls.
        Column {
            spacing: 22
            width: 380
            Section {
                title: "Palette"
                FlowLayout {
                    width: 380
                    spacing: 6
                    lineSpacing: 6
                    Repeater {
                        model: ["desk", "paper", "paper2", "raised", "control", "key", "sidebarSolid", "ink", "inkBody", "inkNote",
                                "ink2", "ink3", "ink4", "ghost", "copper", "copperText", "triggerFill", "inkButton", "on",
                                "success", "warning", "danger", "markPassive", "markCustom"]
                        Rectangle {
                            required property string modelData
                            width: 44; height: 28; radius: 6
                            color: Colours[modelData]
                            border.width: 1
                            border.color: Colours.hairline
                        }
                    }
                }
            }
            Section {
                title: "Type"
                Eyebrow { text: "Eyebrow with a copper dot"; dot: 0 }
                Eyebrow { text: "Eyebrow with a grey dot"; dot: 1 }
                Eyebrow { text: "Eyebrow alone"; dot: 2 }
                Text { text: "Amber Moxel"; font: Kit.serif(26); color: Colours.ink }
                Text { text: "Writes with you, italic"; font: Kit.serif(20, Font.Normal, true); color: Colours.inkBody }
                ParagraphText {
                    width: 380
                    text: "Body paragraphs keep fixed lines of eighteen points, so wrapped text sits evenly on the page."
                    font: Kit.systemFont(12.5)
                    color: Colours.inkBody
                    lineHeightPoints: 18.125
                }
                LineBox { boxHeight: 29.9; text: "A line box 29.9 tall"; font: Kit.serif(20); color: Colours.ink }
            }
            Section {
                title: "Keys"
                Row {
                    spacing: 8
                    KeyCap { key: "tab" }
                    KeyCap { key: "⌘" }
                    KeyCap { key: "K" }
                    KeyCap { key: "Escape" }
                    KeyCap { key: "🌐" }
                    KeyCap { key: "↩"; isPressed: true }
                }
                Row {
                    spacing: 14
                    KeyCombo { label: "⌘⇧K" }
                    KeyCombo { label: "⌃⌥Space" }
                    KeyCombo { label: "🌐E" }
                }
                Row {
                    spacing: 10
                    KeyFace { label: "tab" }
                    KeyFace { label: "⌃⇥"; hovering: true }
                    KeyFace { label: "🌐"; large: true }
                    KeyFace { label: "tab"; recording: true; large: true }
                }
                Row {
                    spacing: 10
                    KeyButton { label: "⇥"; accessibility: "Word accept key" }
                    TabHintKeyItem { label: "tab"; textSize: 13; anchors.verticalCenter: parent.verticalCenter }
                    TabHintKeyItem { label: "Tab"; textSize: 15; anchors.verticalCenter: parent.verticalCenter }
                    TabHintKeyItem { label: "Return"; textSize: 24; anchors.verticalCenter: parent.verticalCenter }
                    TabHintKeyItem { label: "esc"; textSize: 15; dark: 1; anchors.verticalCenter: parent.verticalCenter }
                }
                KeyText { text: "Hold 🌐 and press E"; font: Kit.systemFont(13); color: Colours.inkNote }
            }
            Section {
                title: "Small controls"
                Segmented { options: [{value: 1, title: "Word"}, {value: 2, title: "Line"}, {value: 3, title: "All"}]; selection: 2 }
                Segmented { compact: true; options: [{value: "a", title: "Banner"}, {value: "b", title: "System"}]; selection: "none" }
                Row {
                    spacing: 12
                    GlyphButton { symbol: "arrow.clockwise"; label: "Run the examples again"; size: 28 }
                    GlyphButton { symbol: "gearshape"; label: "Settings"; size: 26 }
                    StatusDot { tone: Colours.successDot; anchors.verticalCenter: parent.verticalCenter }
                    StatusDot { tone: Colours.warning; anchors.verticalCenter: parent.verticalCenter }
                    StatusDot { tone: Colours.danger; anchors.verticalCenter: parent.verticalCenter }
                    AppSwitch { label: "On switch"; checked: true }
                    AppSwitch { label: "Off switch" }
                    AppSwitch { label: "Disabled switch"; enabled: false; checked: true }
                }
                Row {
                    spacing: 10
                    PopUpMenu {
                        label: "Provider"
                        mark: "cpu"
                        selection: "b"
                        entries: [{value: "a", title: "Built-in"}, {value: "b", title: "Ollama"},
                                  {value: "c", title: "Cloud", unavailable: "Add a key first", dividerBefore: true}]
                    }
                    PopUpMenu { label: "Size"; fills: true; width: 160; selection: 3; entries: [{value: 3, title: "Three words"}, {value: 6, title: "Six words"}] }
                }
            }
            Section {
                title: "Symbols and tiles"
                Row {
                    spacing: 10
                    SymbolTile { symbol: "keyboard"; side: 32 }
                    SymbolTile { symbol: "cpu"; side: 32; tint: Colours.copper }
                    SymbolTile { symbol: "moxel:face"; side: 32 }
                    SymbolTile { symbol: "moxel:face"; side: 44; tint: Colours.success }
                    SymbolTile { symbol: "no.such.symbol"; side: 32 }
                    MoxelFace { width: 44; height: 44; color: Colours.copper }
                }
                EmptyState {
                    width: 380
                    symbol: "tray"
                    title: "No templates yet"
                    message: "Templates you write or learn from the library show here, ready to expand from their trigger."
                    BrandButton { text: "New template"; symbol: "plus"; size: 2 }
                }
            }
        }

        // Second column: buttons, links, chips, callouts, downloads.
        Column {
            spacing: 22
            width: 380
            Section {
                title: "Buttons"
                Row {
                    spacing: 8
                    BrandButton { text: "Regular"; kind: 0; size: 0 }
                    BrandButton { text: "Small"; kind: 0; size: 1 }
                    BrandButton { text: "Compact"; kind: 0; size: 2 }
                    BrandButton { text: "Mini"; kind: 0; size: 3 }
                }
                Row {
                    spacing: 8
                    BrandButton { text: "Regular"; kind: 1; size: 0 }
                    BrandButton { text: "Small"; kind: 1; size: 1; symbol: "arrow.down.circle" }
                    BrandButton { text: "Disabled"; kind: 0; size: 2; enabled: false }
                    BrandButton { symbol: "plus"; kind: 1; size: 3 }
                }
                Row {
                    spacing: 8
                    TeachButton { text: "Teach Moxel"; symbol: "sparkles" }
                    TeachButton { text: "Teach"; small: true }
                    TeachButton { text: "Disabled"; small: true; enabled: false }
                    KnowsBadge { title: "Known" }
                }
                Row {
                    spacing: 16
                    CopperLink { text: "Copper link" }
                    CopperLink { text: "Disabled link"; enabled: false }
                    HandLink { text: "Hand link"; destination: "https://example.org/help" }
                }
                Row {
                    spacing: 16
                    BackLink { title: "Add-ons" }
                    WebLink { title: "Privacy notice"; url: "https://example.org/privacy" }
                }
            }
            Section {
                title: "Chips and pills"
                Row {
                    spacing: 8
                    TriggerChip { prefix: ";"; name: "addr"; size: 0; anchors.verticalCenter: parent.verticalCenter }
                    TriggerChip { prefix: "/"; name: "sig"; size: 1; anchors.verticalCenter: parent.verticalCenter }
                    TriggerChip { prefix: "::"; name: "thanks"; size: 2; anchors.verticalCenter: parent.verticalCenter }
                    TriggerChip { prefix: ";"; name: "hi"; size: 1; minimumWidth: 60; anchors.verticalCenter: parent.verticalCenter }
                }
                TriggerChip { prefix: ";"; name: "averyveryverylongtriggernamethatwrapsintoablock"; size: 1; wraps: true; width: 240 }
                Row {
                    spacing: 8
                    SettingsPill { text: "Recommended"; symbol: "sparkles"; fill: Colours.copperTint(0.14, Colours.look); color: Colours.copperText }
                    SettingsPill { text: "1.1 GB" }
                }
                Row {
                    spacing: 8
                    StatusChip { text: "On"; tone: 0 }
                    StatusChip { text: "Needs access"; tone: 1 }
                    StatusChip { text: "Off"; tone: 2 }
                }
                FlowLayout {
                    width: 380
                    spacing: 6
                    lineSpacing: 4
                    lineHeight: 22
                    lineBaseline: 15
                    Text { text: "Dear"; font: Kit.systemFont(13); color: Colours.inkBody }
                    TriggerChip { prefix: ";"; name: "name"; size: 0; onBaseline: true }
                    Text { text: "thanks for the notes on"; font: Kit.systemFont(13); color: Colours.inkBody }
                    TriggerChip { prefix: ";"; name: "project"; size: 0; onBaseline: true }
                    Text { text: "— I will send the draft by Friday."; font: Kit.systemFont(13); color: Colours.inkBody }
                }
            }
            Section {
                title: "Callouts"
                Callout {
                    width: 380
                    symbol: "info.circle"
                    title: "Suggestions pause in password fields"
                    message: "Moxel reads nothing while a password field has focus and starts again when you leave it."
                }
                Callout {
                    width: 380
                    warning: true
                    symbol: "exclamationmark.triangle"
                    title: "The extension needs the network"
                    message: "It asks to reach one address. Allow it only if you trust the extension."
                    BrandButton { text: "Allow"; size: 2 }
                    BrandButton { text: "Not now"; kind: 1; size: 2 }
                }
                Callout { width: 380; symbol: "checkmark"; title: "Only a title" }
            }
            Section {
                title: "Downloads"
                DownloadMeter { width: 380; progress: 0.42; bytes: 2700000000; phase: 0 }
                DownloadMeter { width: 380; progress: 0.5; bytes: 0; phase: 0; lead: "Qwen 3" }
                DownloadMeter { width: 380; progress: 0.3; bytes: 900000000; phase: 1; note: "Waiting for Wi-Fi" }
                DownloadMeter { width: 380; progress: 1; bytes: 900000000; phase: 2 }
                DownloadMeter { width: 380; progress: 0.66; bytes: 900000000; phase: 0; showsBytes: false; lead: "Update" }
                DownloadBar { width: 380; progress: 0.001 }
                ModelLoadingBanner { name: "Gemma"; compact: true }
                ModelLoadingBanner { name: "Gemma" }
            }
        }

        // Third column: paper, groups, settings cards.
        Column {
            spacing: 22
            width: 380
            Section {
                title: "Paper"
                Row {
                    spacing: 16
                    PaperCard { width: 80; height: 60; lift: 0 }
                    PaperCard { width: 80; height: 60; lift: 1 }
                    PaperCard { width: 80; height: 60; lift: 2 }
                    PaperCard { width: 80; height: 60; lift: 0; selected: true }
                }
                Row {
                    spacing: 16
                    height: 90
                    Item { width: 110; height: 80; RaisedSurface { cornerRadius: 12; edge: Colours.edge; shadowY: 4; shadowBlur: 12; shadowAlpha: 0.06 } }
                    Item { width: 110; height: 80; RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edge } }
                    FrostedSidebar {
                        width: 120; height: 80
                        Column { x: 12; y: 12; spacing: 6
                            Text { text: "Mine"; font: Kit.systemFont(13, Font.Medium); color: Colours.ink }
                            Text { text: "Library"; font: Kit.systemFont(13); color: Colours.ink2 }
                        }
                    }
                }
                Item {
                    width: 380; height: 110
                    PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edge }
                    FadingScroll {
                        anchors.fill: parent
                        padding: [10, 14, 10, 14]
                        fade: 40
                        Repeater { model: 8; Text { required property int index; text: "Scrolled line " + (index + 1); font: Kit.systemFont(13); color: Colours.ink } }
                    }
                }
            }
            Section {
                title: "Groups and rows"
                PaperGroup {
                    width: 380
                    label: "Built-in models"
                    footnote: "Models run on this computer and never send your text anywhere."
                    PaperRow { title: "Gemma 3 1B"; symbol: "cpu"; tile: Colours.copper; detail: "Fast, 800 MB"; StatusChip { text: "On"; tone: 0 } }
                    PaperSwitch { title: "Update models by themselves"; detail: "On Wi-Fi only"; isOn: true; identifier: "auto-update-toggle" }
                    PaperRow { title: "A row with a long title that wraps onto a second line in the column" }
                }
                Column {
                    spacing: 8
                    PaperField { width: 380; title: "OpenAI key"; prompt: "sk-…"; secure: true }
                    PaperField { fieldWidth: 176; title: "Name"; text: "Ada Lovelace" }
                }
            }
            Section {
                title: "Settings"
                TopicCard {
                    width: 380
                    section: 9
                    model: gallery.model
                    preview: Component { Row { spacing: 8; TriggerChip { prefix: ";"; name: "sig"; size: 1 } StatusChip { text: "At login"; tone: 0 } } }
                    TopicGroup {
                        width: 380
                        name: "Start"
                        note: "Hold 🌐 to see a suggestion at once."
                        TopicSwitch { title: "Start at login"; detail: "Moxel starts quietly when you log in."; isOn: true; identifier: "login-toggle" }
                        TopicRow { title: "Template prefix"; detail: "Typed before a trigger"; TriggerChip { prefix: ";"; size: 0; anchors.verticalCenter: parent.verticalCenter } }
                    }
                }
            }
        }
    }
}
