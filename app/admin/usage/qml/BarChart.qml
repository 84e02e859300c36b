import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Corvane.Ui

// A bar per entry of `bars` ([{label, value, valueText}]), drawn to the
// largest value, with each bar's label below and its figure above it, so
// the numbers stay readable as text.
Item {
    id: chart
    property var bars: []
    property real maximum: 0
    property string namePrefix: "chartBar"
    implicitHeight: 180

    readonly property real slot: bars.length > 0 ? width / bars.length : width
    readonly property real plotHeight: height - 40

    Rectangle {
        x: 0
        y: chart.plotHeight + 20
        width: chart.width
        height: 1
        color: Theme.separator
    }

    Repeater {
        model: chart.bars
        delegate: Item {
            id: column
            required property var modelData
            required property int index
            objectName: chart.namePrefix + "_" + index
            x: index * chart.slot
            width: chart.slot
            height: chart.height
            readonly property real barHeight: chart.maximum > 0
                ? Math.max(modelData.value > 0 ? 2 : 0, chart.plotHeight * modelData.value / chart.maximum) : 0
            readonly property real barWidth: Math.max(4, Math.min(36, chart.slot * 0.6))

            Shape {
                x: (column.width - column.barWidth) / 2
                y: 20 + chart.plotHeight - column.barHeight
                width: column.barWidth
                height: column.barHeight
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillColor: Theme.accent
                    startX: 0
                    startY: 0
                    PathLine { x: column.barWidth; y: 0 }
                    PathLine { x: column.barWidth; y: column.barHeight }
                    PathLine { x: 0; y: column.barHeight }
                    PathLine { x: 0; y: 0 }
                }
            }
            Label {
                objectName: chart.namePrefix + "Value_" + column.index
                width: column.width
                y: 20 + chart.plotHeight - column.barHeight - height - 2
                horizontalAlignment: Text.AlignHCenter
                text: column.modelData.valueText
                color: Theme.text
                font.pixelSize: 10
                elide: Text.ElideRight
            }
            Label {
                width: column.width
                y: chart.plotHeight + 24
                horizontalAlignment: Text.AlignHCenter
                text: column.modelData.label
                color: Theme.secondaryText
                font.pixelSize: 10
                elide: Text.ElideRight
            }
        }
    }
}
