/*
 * Checks when glass turns opaque, that one object holds the switch for the process, and the two
 * places a wish for high contrast can come from: the GTK_THEME variable and a GNOME setting. Tests
 * that change such shared state leave it off or unset for the next one.
 */
#include "lumacast_ui/glass.h"

#include <QSignalSpy>
#include <gio/gio.h>

#include <gtest/gtest.h>

namespace {

using lumacast::Glass;

// Settings stay inside this process: set before GLib picks its settings backend.
const bool kMemorySettings = qputenv("GSETTINGS_BACKEND", "memory");

TEST(Glass, OpaqueWhenTransparencyIsReducedOrHighContrastAsked) {
  struct Case {
    bool reduceTransparency, highContrast, opaque;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                        Case{true, true, true}}) {
    EXPECT_EQ(Glass::opaqueFor(c.reduceTransparency, c.highContrast), c.opaque);
  }
}

TEST(Glass, ReduceTransparencyIsOneSwitchForTheProcess) {
  Glass* glass = Glass::instance();
  ASSERT_FALSE(glass->reduceTransparency());  // off by default
  ASSERT_FALSE(glass->highContrast());        // the test environment asks for none
  QSignalSpy changes(glass, &Glass::changed);
  glass->setReduceTransparency(true);
  EXPECT_TRUE(Glass::instance()->opaque());
  // QML gets its singleton through create(); a second object here would give QML a switch of its
  // own.
  EXPECT_EQ(Glass::create(nullptr, nullptr), glass);
  glass->setReduceTransparency(false);
  EXPECT_FALSE(glass->opaque());
  EXPECT_EQ(changes.count(), 2);
}

TEST(Glass, GtkThemeNamingHighContrastAsksForIt) {
  struct Case {
    const char* theme;
    bool asks;
  };
  // Case and a variant after the name don't matter, and an empty variable asks for nothing.
  for (const Case& c : {Case{"HighContrast", true}, Case{"HighContrastInverse", true}, Case{"highcontrast:dark", true},
                        Case{"Adwaita:dark", false}, Case{"", false}}) {
    qputenv("GTK_THEME", c.theme);
    EXPECT_EQ(Glass::systemAsksForHighContrast(), c.asks) << c.theme;
  }
  qunsetenv("GTK_THEME");
}

TEST(Glass, GnomeAccessibilitySettingAsksForHighContrast) {
  ASSERT_TRUE(kMemorySettings);
  GSettings* settings = g_settings_new("org.gnome.desktop.a11y.interface");
  // False comes last, so the setting is off again when the loop ends.
  for (bool on : {true, false}) {
    g_settings_set_boolean(settings, "high-contrast", on);
    EXPECT_EQ(Glass::systemAsksForHighContrast(), on);
  }
  g_object_unref(settings);
}

}  // namespace
