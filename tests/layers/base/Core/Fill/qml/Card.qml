import QtQuick
import "../../Text/qml"
import "qrc:/elsewhere/qml"
Line { }
