import QtQuick
import AmberMoxel.Kit

// The alert over the main view while the app model has an error for the user: "Amber Moxel",
// the error, and "OK", which clears it (as do Return and Escape). Modal: nothing behind it takes
// a click or a key while it shows.
ModalAlert {
    id: alert
    objectName: "error-alert"
    property string errorText
    signal dismissed()
    shown: errorText !== ""
    title: "Amber Moxel"
    message: errorText
    defaultTitle: "OK"
    messageName: "error-text"
    onAccepted: alert.dismissed()
    onCancelled: alert.dismissed()
}
