// Draws the program's scalable icon (an SVG): a dark rounded square with a sharp disc in front of soft
// blurred rings, the program's idea in one picture.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: appicon <output.svg>\n");
    return 2;
  }
  const double size = 128;
  cairo_surface_t* surface = cairo_svg_surface_create(argv[1], size, size);
  cairo_t* cr = cairo_create(surface);

  // Rounded square background.
  const double r = 24, m = 4, s = size - 2 * m;
  cairo_new_sub_path(cr);
  cairo_arc(cr, m + s - r, m + r, r, -M_PI / 2, 0);
  cairo_arc(cr, m + s - r, m + s - r, r, 0, M_PI / 2);
  cairo_arc(cr, m + r, m + s - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, m + r, m + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 55 / 255.0, 55 / 255.0, 55 / 255.0);
  cairo_fill_preserve(cr);
  cairo_clip(cr);

  // The blurred background: soft rings fading outwards.
  for (int i = 6; i >= 1; --i) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(88, 40, 0, 88, 40, 10.0 * i);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.35, 0.55, 0.95, 0.18);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.35, 0.55, 0.95, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
  }

  // The sharp subject.
  cairo_arc(cr, 56, 72, 30, 0, 2 * M_PI);
  cairo_pattern_t* disc = cairo_pattern_create_radial(48, 62, 4, 56, 72, 30);
  cairo_pattern_add_color_stop_rgb(disc, 0, 1.0, 0.85, 0.3);
  cairo_pattern_add_color_stop_rgb(disc, 1, 0.95, 0.35, 0.15);
  cairo_set_source(cr, disc);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);

  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}
