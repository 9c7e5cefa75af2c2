import QtQuick
import Qt5Compat.GraphicalEffects
import Tavio.Desktop

// The shown phone's picture with the output's shape, centred in its area, on black with rounded
// corners: the processed preview, or the phone's own renderer while there is no preview.
Item {
    id: area

    required property StageModel stage

    readonly property real aspect: stage.outputAspect > 0 ? stage.outputAspect : 16 / 9
    readonly property bool preview: stage.previewTextureId >= 0

    Item {
        id: picture
        objectName: "livePicture"
        anchors.centerIn: parent
        width: Math.min(area.width, area.height * area.aspect)
        height: width / area.aspect
        // Rounded corners need shader effects; Qt Quick's software renderer draws square ones.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: picture.width
                height: picture.height
                radius: 18
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
        }

        TextureItem {
            anchors.fill: parent
            visible: area.preview
            textureId: area.stage.previewTextureId
            smoothScaling: area.stage.smoothPreview
        }

        // Click to focus there.
        MouseArea {
            anchors.fill: parent
            onClicked: mouse => area.stage.focusAt(mouse.x, mouse.y, width, height)
        }

        TextureItem {
            anchors.fill: parent
            visible: !area.preview
            textureId: area.preview ? -1 : area.stage.phoneTextureId
            cover: true
            transform: Scale {
                origin.x: picture.width / 2
                origin.y: picture.height / 2
                xScale: area.stage.mirror ? -1 : 1
                yScale: area.stage.flip ? -1 : 1
            }
        }
    }
}
