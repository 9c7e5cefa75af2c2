// Qt's Wayland text input follows the compositor's first seat and crashes (Qt 6.4) when a text
// field is made on a compositor that has no seat at all, such as a headless weston. Asked before
// Qt starts, so that Qt can be kept off its Wayland input method there.
#pragma once

namespace tavio::host {

// Whether the Wayland compositor at WAYLAND_DISPLAY offers no wl_seat. False when none answers.
bool waylandCompositorLacksSeat();

// On such a compositor, with no input method asked for, selects Qt's plain compose input method
// (nobody can type there anyway). Returns true when it did; call undoInputMethodChoice() once the
// application exists, so that programs started from the receiver do not inherit the choice.
bool avoidSeatlessTextInput();
void undoInputMethodChoice();

}  // namespace tavio::host
