import QtQuick.Dialogs

// The folder dialog behind the program's file chooser: it says once which folder was chosen
// (the folder open in it when none inside was picked), or that the user cancelled.
FolderDialog {
    id: dialog
    signal chosen(url file)
    signal cancelled()

    onAccepted: dialog.chosen(dialog.selectedFolder.toString() !== "" ? dialog.selectedFolder : dialog.currentFolder)
    onRejected: dialog.cancelled()
}
