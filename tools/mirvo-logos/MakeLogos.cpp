// Draws the Mirvo logo pictures that the framework stores in the library
// (plugin-base/Assets): three flowing wires and the word "Mirvo" drawn from
// strokes (no font, so every machine draws the same pictures), 180 x 42
// pixels, 8-bit RGBA on a transparent background. LogoDark.png has light
// lettering for dark panels, LogoLight.png dark lettering for light ones.
//
//   mirvo-logos <folder>    writes <folder>/LogoDark.png and LogoLight.png
//
// The build embeds the stored files; run this only to redraw them.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 42;
constexpr double kTurn = 6.283185307179586;  // a full circle, radians

struct Rgb {
    double r, g, b;
};

// The three wires of the mark, each a cubic curve from left to right.
void DrawMark(cairo_t* cr) {
    const Rgb colors[] = {{0.16, 0.62, 0.86}, {0.20, 0.78, 0.70}, {0.96, 0.62, 0.22}};
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 3; ++i) {
        const double y = 13.0 + 8.0 * i;
        cairo_move_to(cr, 5.0, y + 3.0);
        cairo_curve_to(cr, 14.0, y - 9.0, 24.0, y + 11.0, 38.0, y - 3.0);
        cairo_set_source_rgb(cr, colors[i].r, colors[i].g, colors[i].b);
        cairo_stroke(cr);
    }
}

// "Mirvo" from strokes: cap height from y 9 to the baseline at y 33,
// x-height from y 17.
void DrawWord(cairo_t* cr, Rgb ink) {
    constexpr double base = 33.0;
    constexpr double cap = 9.0;
    constexpr double xTop = 17.0;
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    cairo_set_line_width(cr, 3.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // M
    cairo_move_to(cr, 50.0, base);
    cairo_line_to(cr, 50.0, cap);
    cairo_line_to(cr, 62.0, 26.0);
    cairo_line_to(cr, 74.0, cap);
    cairo_line_to(cr, 74.0, base);
    cairo_stroke(cr);

    // i, with its dot
    cairo_move_to(cr, 85.0, xTop);
    cairo_line_to(cr, 85.0, base);
    cairo_stroke(cr);
    cairo_arc(cr, 85.0, 10.5, 2.4, 0.0, kTurn);
    cairo_fill(cr);

    // r
    cairo_move_to(cr, 96.0, base);
    cairo_line_to(cr, 96.0, xTop);
    cairo_move_to(cr, 96.0, 25.0);
    cairo_curve_to(cr, 97.0, 19.0, 101.0, 17.0, 107.0, 17.5);
    cairo_stroke(cr);

    // v
    cairo_move_to(cr, 112.0, xTop);
    cairo_line_to(cr, 120.0, base);
    cairo_line_to(cr, 128.0, xTop);
    cairo_stroke(cr);

    // o
    cairo_new_sub_path(cr);
    cairo_arc(cr, 141.5, 25.0, 8.0, 0.0, kTurn);
    cairo_stroke(cr);
}

bool Write(const std::string& path, Rgb ink) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawMark(cr);
    DrawWord(cr, ink);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "mirvo-logos: failed to write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirvo-logos <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = Write(folder + "/LogoDark.png", {0.93, 0.94, 0.95}) &&
                         Write(folder + "/LogoLight.png", {0.13, 0.14, 0.16});
    return written ? 0 : 1;
}
