/*
 * Connects to the compositor as a short-lived client, lets its registry announce the globals and
 * notes whether a seat is among them. The cheap environment checks run first, so that connection
 * is made only when the answer can change anything.
 */
#include "wayland_seat.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

#include <wayland-client.h>

namespace tavio::host {

namespace {

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kListener{onGlobal, onGlobalRemove};

}  // namespace

bool waylandCompositorLacksSeat() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &seat);
  // The globals arrive as events, so seat means something only after this round trip. A failed one
  // counts as no answer, not as a missing seat.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && !seat;
}

bool avoidSeatlessTextInput() {
  // Only where Qt will pick Wayland and nobody chose an input method.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_IM_MODULE")) return false;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("wayland")) return false;
  if (!waylandCompositorLacksSeat()) return false;
  qputenv("QT_IM_MODULE", "compose");
  return true;
}

void undoInputMethodChoice() { qunsetenv("QT_IM_MODULE"); }

}  // namespace tavio::host
