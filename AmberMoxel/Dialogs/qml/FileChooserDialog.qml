import QtQuick.Dialogs

// The file dialog behind the program's file chooser: open or save; it says once which file
// was chosen, or that the user cancelled.
FileDialog {
    id: dialog
    property bool saving: false
    signal chosen(url file)
    signal cancelled()

    fileMode: saving ? FileDialog.SaveFile : FileDialog.OpenFile
    onAccepted: dialog.chosen(dialog.selectedFile)
    onRejected: dialog.cancelled()
}
