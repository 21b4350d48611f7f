import QtQuick
Text { }
