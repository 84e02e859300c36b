import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// The composer's comments, a row each, while they are shown.
ColumnRepeater {
    id: rows
    required property Item composer

    spacing: 8
    objectName: "annotationRows"
    model: rows.composer.model.annotations
    delegate: AnnotationRow {
        required property var modelData
        required property int index
        Layout.fillWidth: true
        position: index + 1
        annotation: modelData
        model: rows.composer.model
        texts: rows.composer.texts
    }
}
