#include "lumacast_ui/glass.h"

#include <QQmlEngine>
#include <gio/gio.h>

namespace lumacast {
namespace {

bool gnomeHighContrast() {
  // Looked up first: GSettings aborts the process on a schema that is not installed.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.a11y.interface", TRUE);
  if (!schema) return false;
  bool on = false;
  if (g_settings_schema_has_key(schema, "high-contrast")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    on = g_settings_get_boolean(settings, "high-contrast");
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return on;
}

}  // namespace

Glass::Glass() : highContrast_(systemAsksForHighContrast()) {}

Glass* Glass::instance() {
  static Glass* glass = new Glass;  // lives as long as the process, like the flag it holds
  return glass;
}

Glass* Glass::create(QQmlEngine*, QJSEngine*) {
  Glass* glass = instance();
  QJSEngine::setObjectOwnership(glass, QJSEngine::CppOwnership);
  return glass;
}

bool Glass::systemAsksForHighContrast() {
  return qEnvironmentVariable("GTK_THEME").contains(QLatin1String("HighContrast"), Qt::CaseInsensitive) ||
         gnomeHighContrast();
}

void Glass::setReduceTransparency(bool on) {
  if (on == reduceTransparency_) return;
  reduceTransparency_ = on;
  Q_EMIT changed();
}

}  // namespace lumacast
