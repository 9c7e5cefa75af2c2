#include "placeholder.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <utility>

namespace tavio::camera {

namespace {

constexpr std::string_view kFontFamily = "Sans";  // the desktop's user-interface face via fontconfig

struct Rgba {
  double r, g, b, a;
};

// Draws one centred line with its baseline at baselineY (Cairo's top-down coordinates).
// False when no font could be made; the line is then left out.
bool drawCentredLine(cairo_t* cr, double width, double baselineY, std::string_view text, double size,
                     double weightTrait, Rgba colour) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // Unrounded glyph positions keep the line's width proportional to its size.
  pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, std::string(kFontFamily).c_str());
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(font, PangoWeight(fontWeightForTrait(weightTrait)));
  PangoFont* loaded = pango_context_load_font(pango_layout_get_context(layout), font);
  bool ok = loaded != nullptr;
  if (ok) {
    g_object_unref(loaded);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    // The logical rectangle is the line's typographic (optical) bounds.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double lineWidth = double(logical.width) / PANGO_SCALE;
    double minX = double(logical.x) / PANGO_SCALE;
    double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(cr, 0.5 * width - lineWidth / 2 - minX, baselineY - baseline);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    pango_cairo_show_layout(cr, layout);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  return ok;
}

}  // namespace

int fontWeightForTrait(double trait) {
  // Weight traits of the named system weights and the CSS weight of each.
  static constexpr std::array<std::pair<double, double>, 9> table{{{-0.8, 100},
                                                                   {-0.6, 200},
                                                                   {-0.4, 300},
                                                                   {0.0, 400},
                                                                   {0.23, 500},
                                                                   {0.3, 600},
                                                                   {0.4, 700},
                                                                   {0.56, 800},
                                                                   {0.62, 900}}};
  if (trait <= table.front().first) return 100;
  if (trait >= table.back().first) return 900;
  for (size_t i = 1; i < table.size(); ++i) {
    if (trait <= table[i].first) {
      auto [t0, w0] = table[i - 1];
      auto [t1, w1] = table[i];
      return int(w0 + (w1 - w0) * (trait - t0) / (t1 - t0) + 0.5);
    }
  }
  return 900;
}

PixelBufferRef Placeholder::buffer(int32_t width, int32_t height) {
  if (cached && cached->width == width && cached->height == height) return cached;
  auto pixels = makePixelBuffer(width, height);
  if (!pixels) return nullptr;
  // ARGB32 is premultiplied, native-endian: B, G, R, A in memory here.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels->data, CAIRO_FORMAT_ARGB32, width, height, pixels->stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    // Unhinted outlines and metrics, so the picture scales exactly with the height.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    const double W = width, H = height;
    // The layout is given bottom-up (y upwards); Cairo draws top-down, so y becomes H - y.
    cairo_set_source_rgba(cr, 0.043, 0.043, 0.059, 1.0);
    cairo_paint(cr);

    const double cx = 0.5 * W, cy = H - 0.52 * H;
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, 0.45 * H);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.35, 0.45, 1.0, 0.18);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.35, 0.45, 1.0, 0.0);
    cairo_pattern_set_extend(glow, CAIRO_EXTEND_NONE);
    ok = cairo_pattern_status(glow) == CAIRO_STATUS_SUCCESS;
    if (ok) {
      cairo_set_source(cr, glow);
      cairo_paint(cr);
    }
    cairo_pattern_destroy(glow);

    if (ok) {
      drawCentredLine(cr, W, H - 0.5 * H, "Tavio", 0.11 * H, 0.4, {1, 1, 1, 0.95});
      drawCentredLine(cr, W, H - 0.4 * H, "Open Tavio and connect your phone", 0.032 * H, 0.0, {1, 1, 1, 0.55});
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (!ok) return nullptr;
  cached = std::move(pixels);
  return cached;
}

}  // namespace tavio::camera
