import QtQuick
import AmberMoxel.Kit

// The Options block of an installed extension's page: the header with "Restore Defaults", the
// live line of the extension's first command (its slash name, its example and the page's sample
// result), then a row per option that applies now: ungrouped options, the fields naming the
// slash commands with their notes, and a section per group named after the command it sets up.
Column {
    id: root
    property QtObject options: null
    // The page's sample rows ({command, example, known, text, failed}).
    property var recipes: []
    // The page's sample generation: running the examples again runs the choice previews again.
    property int generation: 0
    Binding {
        target: root.options
        property: "sampleGeneration"
        value: root.generation
        when: root.options !== null
    }
    readonly property var line: options ? options.line : ({})
    readonly property var result: {
        if (line.shown !== true) return null
        for (var i = 0; i < recipes.length; ++i)
            if (recipes[i].command === line.command && recipes[i].example === line.example && recipes[i].known)
                return recipes[i]
        return null
    }
    spacing: 16
    Accessible.role: Accessible.Grouping
    Accessible.name: "Options"

    Item {
        width: root.width
        height: Math.max(heading.implicitHeight, restore.implicitHeight)
        Text {
            id: heading
            objectName: "options-heading"
            text: "Options"
            font: Kit.systemFont(15, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        CopperLink {
            id: restore
            objectName: "restore-defaults"
            anchors.right: parent.right
            anchors.verticalCenter: heading.verticalCenter
            text: "Restore Defaults"
            enabled: root.options ? root.options.stored : false
            onClicked: if (root.options) root.options.restoreDefaults()
        }
    }

    Row {
        objectName: "live-line"
        visible: root.line.shown === true
        width: root.width
        spacing: 8
        Text {
            objectName: "live-name"
            text: "/" + (root.line.name || "") + " " + (root.line.example || "")
            font: Kit.monoFont(13, Font.Medium)
            color: Colours.copper
            textFormat: Text.PlainText
        }
        Text {
            objectName: "live-result"
            width: Math.max(0, root.width - x)
            text: root.result ? "\u2192 " + root.result.text : "\u2026"
            font: Kit.systemFont(13)
            color: root.result && root.result.failed ? Colours.warning : Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    // Rows are keyed by their option (or group), so an edit that changes no row's place keeps
    // every editor, its focus and its caret.
    readonly property var rows: options ? options.rows : []
    readonly property var keys: rows.map(function(row) { return row.kind + ":" + (row.id || row.group) })
    Repeater {
        model: root.keys
        Loader {
            id: entry
            required property string modelData
            required property int index
            readonly property var row: root.rows[index] || ({})
            objectName: "option-" + (row.id || row.group)
            width: root.width
            sourceComponent: row.kind === "heading" ? headingRow
                           : row.kind === "name" ? nameRow
                           : row.type === "info" ? infoRow
                           : row.type === "toggle" ? toggleRow
                           : row.type === "choice" && row.tiled === true ? tiledRow
                           : row.type === "choices" || row.type === "list" ? stackedRow
                           : labelledRow

            Component {
                id: headingRow
                Row {
                    objectName: "group-heading"
                    width: entry.width
                    topPadding: 4
                    Text {
                        text: entry.row.group
                        font: Kit.monoFont(13.5, Font.DemiBold)
                        color: Colours.ink
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "group-title"
                        text: "  " + entry.row.title
                        font: Kit.systemFont(13.5)
                        color: Colours.inkNote
                        textFormat: Text.PlainText
                    }
                }
            }
            Component {
                id: infoRow
                Callout {
                    width: entry.width
                    symbol: "info.circle"
                    title: entry.row.title
                    message: entry.row.text || ""
                }
            }
            Component {
                id: toggleRow
                Column {
                    width: entry.width
                    spacing: 4
                    SettingEditor { width: parent.width; row: entry.row; options: root.options }
                    HelpLine { options: root.options; x: 20; width: parent.width - 20; help: entry.row.help }
                }
            }
            Component {
                id: tiledRow
                Column {
                    width: entry.width
                    spacing: 8
                    Text {
                        text: entry.row.title
                        width: parent.width
                        font: Kit.systemFont(13.5, Font.DemiBold)
                        color: Colours.ink
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Grid {
                        objectName: "choice-tiles"
                        width: parent.width
                        columns: 2
                        spacing: 8
                        Repeater {
                            model: entry.row.tiles
                            ChoiceTile {
                                required property var modelData
                                required property int index
                                objectName: "tile-" + index
                                width: (entry.width - 8) / 2
                                title: modelData.title
                                chosen: modelData.chosen
                                known: modelData.known
                                failed: modelData.failed
                                sample: modelData.text
                                onPicked: if (root.options) root.options.setText(entry.row.id, modelData.title)
                            }
                        }
                    }
                    HelpLine { options: root.options; width: parent.width; help: entry.row.help }
                }
            }
            Component {
                id: stackedRow
                Column {
                    width: entry.width
                    spacing: 8
                    Text {
                        text: entry.row.title
                        width: parent.width
                        font: Kit.systemFont(13.5, Font.DemiBold)
                        color: Colours.ink
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    SettingEditor { width: parent.width; row: entry.row; options: root.options }
                    HelpLine { options: root.options; width: parent.width; help: entry.row.help }
                }
            }
            Component {
                id: labelledRow
                Labelled {
                    width: entry.width
                    title: entry.row.title
                    SettingEditor { width: parent.width; row: entry.row; options: root.options }
                    under: HelpLine { options: root.options; help: entry.row.help }
                }
            }
            Component {
                id: nameRow
                Labelled {
                    width: entry.width
                    title: entry.row.title
                    PaperFieldBox {
                        objectName: "name-field"
                        width: parent.width
                        Text {
                            id: slash
                            x: 9
                            height: 28
                            verticalAlignment: Text.AlignVCenter
                            text: "/"
                            font: Kit.monoFont(14, Font.Medium)
                            color: Colours.copper
                            textFormat: Text.PlainText
                        }
                        TextInput {
                            id: nameInput
                            objectName: "input"
                            x: slash.x + slash.implicitWidth + 2
                            width: parent.width - x - 9
                            height: 28
                            verticalAlignment: TextInput.AlignVCenter
                            font: Kit.monoFont(14, Font.Medium)
                            color: Colours.ink
                            selectionColor: Colours.copperTint(0.3, Colours.look)
                            selectedTextColor: Colours.ink
                            clip: true
                            text: entry.row.entered
                            Accessible.name: "Name of the slash command"
                            onTextEdited: if (root.options) root.options.setText(entry.row.id, text)
                            SlashSelectionClearer { objectName: "selection-clearer"; field: nameInput }
                            Text {
                                visible: nameInput.text.length === 0
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.row.placeholder
                                font: nameInput.font
                                color: Colours.ink4
                                textFormat: Text.PlainText
                            }
                        }
                    }
                    under: Column {
                        spacing: 6
                        HelpLine { options: root.options; width: parent.width; help: entry.row.help }
                        Repeater {
                            model: entry.row.notes
                            Row {
                                required property string modelData
                                objectName: "name-note"
                                width: parent.width
                                spacing: 5
                                SymbolIcon { name: "exclamationmark.triangle"; pointSize: 12; color: Colours.warning }
                                Text {
                                    objectName: "note"
                                    width: parent.width - 22
                                    text: parent.modelData
                                    font: Kit.systemFont(13)
                                    color: Colours.warning
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
