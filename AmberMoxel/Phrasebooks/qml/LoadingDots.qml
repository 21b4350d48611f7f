import QtQuick.Controls.Basic as Controls

// A small spinner while the library's phrasebooks are being found.
Controls.BusyIndicator {
    implicitWidth: 16
    implicitHeight: 16
    running: visible
}
