import QtQuick
import "../../Fill/qml"
Text { }
