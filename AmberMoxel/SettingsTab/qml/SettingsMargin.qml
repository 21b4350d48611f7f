import QtQuick
import AmberMoxel.Kit

// The Settings tab's margin: "Find a setting" over the search field, "On this page" over one row
// per section (its title and its one-line summary), the current row marked by a copper bar on the
// margin's rule. A click on a row goes to its section.
Item {
    id: margin
    property var sections: []
    property int current: -1
    // A row: 6 pt, the title's line box, 1 pt, the summary's line box, 7 pt.
    readonly property real rowHeight: 6 + 19.575 + 1 + 17.4 + 7
    // The place of the current section among the rows, -1 when it is not listed.
    readonly property int at: {
        for (var i = 0; i < sections.length; ++i)
            if (Number(sections[i]) === current) return i
        return -1
    }
    property int markedAt: -1
    function markY(i) { return i * rowHeight + (rowHeight - mark.height) / 2 }
    onAtChanged: {
        if (markedAt >= 0 && at >= 0 && !Appearance.reduceMotion) {
            travel.from = mark.y
            travel.to = markY(at)
            travel.restart()
        } else {
            travel.stop()
            mark.y = markY(Math.max(at, 0))
        }
        markedAt = at
    }
    Component.onCompleted: { mark.y = markY(Math.max(at, 0)); markedAt = at }
    Accessible.role: Accessible.Grouping
    Accessible.name: "Settings sections"

    Rectangle { objectName: "rule"; x: 0; y: 0; width: 1; height: parent.height; color: Colours.copperTint(0.28, Colours.look) }

    Column {
        x: 28
        y: 30 + 22
        width: margin.width - 28 - 36
        Text { text: "Find a setting"; font: Kit.systemFont(12, Font.DemiBold); color: Colours.ink3; textFormat: Text.PlainText; Accessible.role: Accessible.Heading; Accessible.name: text }
        Item { width: 1; height: 10 }
        SettingsSearchField { objectName: "settings-search"; width: parent.width }
        Item { width: 1; height: 30 }
        Text { text: "On this page"; font: Kit.systemFont(12, Font.DemiBold); color: Colours.ink3; textFormat: Text.PlainText; Accessible.role: Accessible.Heading; Accessible.name: text }
        Item { width: 1; height: 8 }
        // The rows stand at fixed steps, so the marker knows where each one is from its place.
        Item {
            id: rowsBox
            width: parent.width
            height: margin.sections.length * margin.rowHeight
        Repeater {
            model: margin.sections
            delegate: Item {
                id: row
                required property int modelData
                required property int index
                readonly property bool isCurrent: modelData === margin.current
                objectName: "margin-row-" + modelData
                y: index * margin.rowHeight
                width: parent ? parent.width : 200
                height: margin.rowHeight
                Accessible.role: Accessible.Button
                Accessible.name: Kit.sectionTitle(modelData) + ", " + (line.hasChip
                                 ? row.before + " " + Kit.triggerSpoken(line.chip, "") + " " + line.after : row.before)
                Accessible.selected: isCurrent
                Accessible.onPressAction: settingsPage.go(modelData)
                SettingsSummaryLine { id: line; section: row.modelData; model: app }
                // The company, model, spelling, apps, app icon and about lines read the membership,
                // the inference center, the writing checker, the records of the apps met, the worn
                // icon and the version, which the kit does not know.
                readonly property string before: modelData === 1 && companyCard ? companyCard.summary
                                               : modelData === 4 && modelCard ? modelCard.summary
                                               : modelData === 3 && spellingCard ? spellingCard.summary
                                               : modelData === 6 && appsCard ? appsCard.sentence
                                               : modelData === 8 && appIconPane ? appIconPane.summary
                                               : modelData === 10 && aboutSettings ? aboutSettings.versionLine : line.before
                Hand { anchors.fill: parent }
                TapHandler { onTapped: if (settingsPage) settingsPage.go(row.modelData) }
                Column {
                    id: rowColumn
                    y: 6
                    width: parent.width
                    spacing: 1
                    Text {
                        objectName: "title"
                        width: parent.width
                        height: 19.575
                        verticalAlignment: Text.AlignVCenter
                        text: Kit.sectionTitle(row.modelData)
                        font: Kit.systemFont(13.5, row.isCurrent ? Font.DemiBold : Font.Normal)
                        color: row.isCurrent ? Colours.ink : Colours.ink2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Row {
                        objectName: "summary"
                        height: 17.4
                        spacing: 4
                        width: parent.width
                        clip: true
                        // A summary longer than the margin ends in an ellipsis rather than mid-letter.
                        Text {
                            objectName: "summary-text"
                            anchors.verticalCenter: parent.verticalCenter
                            width: line.hasChip ? implicitWidth : parent.width
                            text: row.before
                            font: Kit.systemFont(12)
                            color: Colours.ink4
                            elide: line.hasChip ? Text.ElideNone : Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        TriggerChip { visible: line.hasChip; anchors.verticalCenter: parent.verticalCenter; prefix: line.chip; name: ""; size: 0 }
                        Text { visible: line.hasChip; anchors.verticalCenter: parent.verticalCenter; text: line.after; font: Kit.systemFont(12); color: Colours.ink4; textFormat: Text.PlainText }
                    }
                }
            }
        }
        // The marker of the current row, on the margin's rule. When the current section changes it
        // travels from the old row to the new one with the swap motion (at once under Reduce
        // Motion); a current section that is not listed marks no row.
        Rectangle {
            id: mark
            objectName: "mark"
            visible: margin.at >= 0
            x: -29
            width: 3
            height: 34
            radius: 1.5
            color: Colours.copper
            NumberAnimation on y {
                id: travel
                running: false
                duration: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
                easing: Motion.easing(Motion.Swap)
            }
        }
        }
    }
}
