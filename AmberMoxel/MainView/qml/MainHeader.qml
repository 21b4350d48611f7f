import QtQuick
import AmberMoxel.Kit

// The header row: the tab selector in the middle; at the right the company chip (when a company
// set up this computer), the main menu and the switch that turns suggestions on and off everywhere.
Item {
    id: header
    implicitHeight: 60
    height: 60

    HeaderTabs {
        id: tabs
        objectName: "header-tabs"
        anchors.centerIn: parent
        titles: shell ? shell.tabTitles : []
        selection: shell ? shell.tab : 1
        onPicked: index => { if (shell) shell.tab = index }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        CompanyChip {
            objectName: "company-chip"
            // Never over the tabs: a long name is cut short.
            maximumWidth: Math.max(0, (header.width - tabs.width) / 2 - 18 - 12
                                      - mainMenuSlot.width - suggestionsSwitch.width - 2 * 12)
            // It fades in as a company comes and out, still naming it, as it goes; another name
            // takes its width in the same motion (all at once under Reduce Motion). The switch
            // stays at the right edge.
            readonly property string company: shell ? shell.companyName : ""
            property string lastCompany
            onCompanyChanged: if (company !== "") lastCompany = company
            Component.onCompleted: lastCompany = company
            name: company !== "" ? company : lastCompany
            enabled: company !== ""
            visible: opacity > 0
            opacity: company !== "" ? 1 : 0
            Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
            // The name's own width moves; the room beside the tabs (the window's width) bounds it
            // at once.
            property real movingWidth: naturalWidth
            Behavior on movingWidth { MotionAnimation { motion: Motion.Appear } }
            width: Math.max(4 + 24 + 13, Math.min(movingWidth, maximumWidth))
            anchors.verticalCenter: parent.verticalCenter
            onOpen: shell.openCompany()
        }

        // The main menu's place: its component goes here, one line.
        Item {
            id: mainMenuSlot
            objectName: "main-menu-slot"
            width: childrenRect.width
            height: childrenRect.height
            anchors.verticalCenter: parent.verticalCenter
            Loader { source: "../../Shell/qml/MainMenu.qml" }
        }

        AppSwitch {
            id: suggestionsSwitch
            objectName: "suggestions-switch"
            anchors.verticalCenter: parent.verticalCenter
            label: "Suggestions everywhere"
            identifier: "global-suggestions-toggle"
            enabled: shell ? shell.switchEnabled : false
            onToggled: on => { if (app) app.paused = !on }
            HoverHandler { id: switchHover }
            ToolTipText { text: shell ? shell.switchHelp : ""; shown: switchHover.hovered }
        }
        // The switch follows the app model again after each click of its own.
        Binding {
            target: suggestionsSwitch
            property: "checked"
            value: app ? app.suggestionsOn : false
            restoreMode: Binding.RestoreNone
        }
    }
}
