import QtQuick

// The live picture's place: the waiting card with no phone, the picture with one or more.
Item {
    required property QtObject shell
    required property QtObject phones
}
