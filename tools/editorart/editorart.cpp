// Draws the editor widgets' images into the bundle at build time: flat shapes, one PNG per name.
// Usage: editorart <output folder>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Components run from 0 to 1 with colour not multiplied by alpha, the form cairo_set_source_rgba
// takes; cairo does the premultiplying when it draws.
struct Rgba {
    double r, g, b, a;
};

// Each value needs a case in draw(), whose switch has no default: a shape added here alone would
// still give a PNG, but a fully transparent one, and no error. kDot is one outlined disc, kDots a
// field of small ones.
enum Shape { kRect, kRoundRect, kCircle, kCross, kHueWheel, kHandle, kGrip, kMarkerHandle, kPointer, kMoveArrows, kDot,
             kPlay, kPause, kForward, kBackward, kStroke, kPlus, kMinus, kArrow, kCheck, kGrid, kDots, kCurve };

// One row of the table below, drawn by draw(). The name is the whole file name with its extension,
// unlike ToolArt's. The fill is ignored by kHueWheel, which computes its own colours, and by
// kHandle, which is drawn black, so changing it in those rows has no effect.
struct Image {
    const char* name;
    int width, height;
    Shape shape;
    Rgba fill;
};

// Sizes are in points; the widgets scale most of them to their layout.
const Image kImages[] = {
    {"property_bg.png", 64, 40, kRect, {0.22, 0.22, 0.24, 1}},
    {"property_separator.png", 2, 40, kRect, {0.45, 0.45, 0.48, 1}},
    {"property_sliderTrack.png", 120, 6, kRoundRect, {0.55, 0.55, 0.58, 1}},
    {"property_sliderThumb.png", 14, 14, kCircle, {0.9, 0.9, 0.92, 1}},
    {"slider.png", 10, 120, kRoundRect, {1, 1, 1, 1}},
    {"hdt-1.png", 16, 8, kRoundRect, {0.95, 0.95, 0.95, 1}},
    {"cicolorpicker_sliderbg.png", 12, 122, kRect, {0.3, 0.3, 0.3, 1}},
    {"colour.png", 256, 256, kHueWheel, {1, 1, 1, 1}},
    {"dian.png", 10, 10, kHandle, {1, 1, 1, 1}},
    {"coloritem.png", 18, 18, kRect, {1, 1, 1, 1}},
    {"layer_cell_normal.png", 32, 32, kRect, {0.8, 0.8, 0.8, 1}},
    {"layer_cell_selected.png", 32, 32, kRect, {0.35, 0.55, 0.85, 1}},
    {"layer_cell_move_normal.png", 15, 15, kGrip, {0.4, 0.4, 0.4, 1}},
    {"layer_cell_move_selected.png", 15, 15, kGrip, {1, 1, 1, 1}},
    {"cipanel_bar.png", 32, 23, kRect, {0.85, 0.85, 0.85, 1}},
    {"cipanel_bar2.png", 32, 20, kRect, {0.85, 0.85, 0.85, 1}},
    {"cipanel_background.png", 160, 160, kRoundRect, {0, 0, 0, 0.35}},
    {"cipanel_background2.png", 160, 160, kRoundRect, {0, 0, 0, 0.35}},
    {"cipanel_content.png", 32, 32, kRect, {1, 1, 1, 1}},
    {"cipanel_content2.png", 32, 32, kRect, {0.9, 0.9, 0.9, 1}},
    {"cipanel_close.png", 12, 12, kCross, {0.35, 0.35, 0.35, 1}},
    {"Icon.png", 16, 16, kRoundRect, {0.5, 0.5, 0.5, 1}},
    {"citabview_bg.png", 32, 32, kRect, {0.93, 0.93, 0.93, 1}},
    {"bar2.png", 8, 16, kRoundRect, {0.5, 0.5, 0.5, 1}},
    {"bar2bg.png", 8, 16, kRoundRect, {0.85, 0.85, 0.85, 1}},
    {"colorpanel_currentcolor.png", 40, 20, kRect, {1, 1, 1, 1}},
    {"colorpanel_currentcolorbg.png", 40, 20, kRect, {0.2, 0.2, 0.2, 1}},
    {"colorpanel_separator.png", 32, 1, kRect, {0.6, 0.6, 0.6, 1}},
    {"colorpanel_addconfigcolor.png", 20, 20, kCross, {0.3, 0.3, 0.3, 1}},
    {"colorpanel_bottom.png", 32, 25, kRect, {0.8, 0.8, 0.8, 1}},
    // The background-blur plug-in: the marker's corner handles, the help window's Close button and the tool
    // cursors (the level cursors carry the level marks' colours).
    {"mat-button.png", 30, 30, kMarkerHandle, {0.23, 0.604, 0.992, 1}},
    {"mat-background.png", 64, 64, kRect, {0.16, 0.16, 0.17, 1}},  // the canvas around the photo
    {"mat-close.png", 60, 28, kRoundRect, {0.35, 0.35, 0.37, 1}},
    {"mat-cursor_move.png", 26, 26, kMoveArrows, {0, 0, 0, 1}},
    {"mat-cursor-triangle.png", 16, 16, kPointer, {1, 0, 0, 1}},
    {"mat-cursor-blur-1.png", 16, 16, kDot, {0.8, 0.965, 1, 1}},
    {"mat-cursor-blur-2.png", 16, 16, kDot, {0.6, 0.8, 1, 1}},
    {"mat-cursor-blur-3.png", 16, 16, kDot, {0.4, 0.627, 1, 1}},
    {"mat-cursor-blur-4.png", 16, 16, kDot, {0.2, 0.388, 0.702, 1}},
    {"mat-cursor-blur-5.png", 16, 16, kDot, {0, 0.208, 0.435, 1}},
    {"mat-cursor-eraser.png", 16, 16, kRoundRect, {0.95, 0.95, 0.95, 1}},
    {"tool_play.png", 24, 24, kPlay, {0.85, 0.85, 0.88, 1}},
    {"property_play_again.png", 24, 24, kCircle, {0.8, 0.8, 0.82, 1}},
    {"property_play_play.png", 24, 24, kPlay, {0.9, 0.9, 0.92, 1}},
    {"property_play_pause.png", 24, 24, kPause, {0.9, 0.9, 0.92, 1}},
    {"property_play_speedup.png", 24, 24, kForward, {0.9, 0.9, 0.92, 1}},
    {"property_play_speeddown.png", 24, 24, kBackward, {0.9, 0.9, 0.92, 1}},
    {"property_play_edit.png", 24, 24, kRoundRect, {0.35, 0.6, 0.9, 1}},
    {"property_play_exit.png", 24, 24, kCross, {0.9, 0.9, 0.92, 1}},
    {"property_play_track.png", 200, 6, kRoundRect, {0.4, 0.4, 0.43, 1}},
    {"property_play_process.png", 200, 6, kRoundRect, {0.35, 0.6, 0.9, 1}},
    // Panels and property bars.
    {"tool_brush.png", 32, 32, kStroke, {0.2, 0.2, 0.2, 1}},
    {"tool_brush_selected.png", 32, 32, kStroke, {0.2, 0.45, 0.85, 1}},
    {"tool_eraser.png", 32, 32, kRoundRect, {0.85, 0.55, 0.55, 1}},
    {"tool_eraser_selected.png", 32, 32, kRoundRect, {0.2, 0.45, 0.85, 1}},
    {"tool_selection.png", 32, 32, kGrid, {0.3, 0.3, 0.3, 1}},
    {"tool_selection_selected.png", 32, 32, kGrid, {0.2, 0.45, 0.85, 1}},
    {"tool_move.png", 32, 32, kPlus, {0.3, 0.3, 0.3, 1}},
    {"tool_move_selected.png", 32, 32, kPlus, {0.2, 0.45, 0.85, 1}},
    {"tool_transform.png", 32, 32, kCurve, {0.3, 0.3, 0.3, 1}},
    {"tool_transform_selected.png", 32, 32, kCurve, {0.2, 0.45, 0.85, 1}},
    {"tool_pickcolor.png", 32, 32, kCircle, {0.3, 0.3, 0.3, 1}},
    {"tool_pickcolor_selected.png", 32, 32, kCircle, {0.2, 0.45, 0.85, 1}},
    {"tool_text.png", 32, 32, kMinus, {0.3, 0.3, 0.3, 1}},
    {"tool_text_selected.png", 32, 32, kMinus, {0.2, 0.45, 0.85, 1}},
    {"tool_image.png", 32, 32, kDots, {0.3, 0.3, 0.3, 1}},
    {"tool_image_selected.png", 32, 32, kDots, {0.2, 0.45, 0.85, 1}},
    {"tool_canvaszoom.png", 32, 32, kHandle, {0.3, 0.3, 0.3, 1}},
    {"tool_canvaszoom_selected.png", 32, 32, kCircle, {0.2, 0.45, 0.85, 1}},
    {"tool_separator.png", 32, 2, kRect, {0.55, 0.55, 0.55, 1}},
    {"property_brush_replace.png", 32, 32, kPlus, {0.35, 0.35, 0.35, 1}},
    {"property_zoomout.png", 24, 24, kMinus, {0.3, 0.3, 0.3, 1}},
    {"property_zoomin.png", 24, 24, kPlus, {0.3, 0.3, 0.3, 1}},
    {"text_editbox.png", 32, 20, kRect, {1, 1, 1, 1}},
    {"text_spacing.png", 2, 30, kRect, {0.45, 0.45, 0.48, 1}},
    {"text_font.png", 28, 24, kRoundRect, {0.75, 0.75, 0.78, 1}},
    {"text_left.png", 28, 24, kRoundRect, {0.75, 0.75, 0.78, 1}},
    {"text_left1.png", 28, 24, kRoundRect, {0.2, 0.45, 0.85, 1}},
    {"text_center.png", 28, 24, kRoundRect, {0.75, 0.75, 0.78, 1}},
    {"text_center1.png", 28, 24, kRoundRect, {0.2, 0.45, 0.85, 1}},
    {"text_right.png", 28, 24, kRoundRect, {0.75, 0.75, 0.78, 1}},
    {"text_right1.png", 28, 24, kRoundRect, {0.2, 0.45, 0.85, 1}},
    {"text_fontColor.png", 24, 24, kRect, {1, 1, 1, 1}},
    {"text_edgeColor.png", 16, 16, kRect, {1, 1, 1, 1}},
    {"text_edge.png", 28, 24, kRoundRect, {0.6, 0.6, 0.65, 1}},
    {"text_bPath.png", 28, 24, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_relief1.png", 24, 24, kRoundRect, {0.8, 0.8, 0.8, 1}},
    {"text_relief2.png", 24, 24, kCheck, {0.2, 0.45, 0.85, 1}},
    {"transform_apply.png", 28, 24, kCheck, {0.2, 0.6, 0.3, 1}},
    {"transform_cancel.png", 28, 24, kCross, {0.7, 0.25, 0.25, 1}},
    {"image_combox_bg.png", 40, 24, kRect, {1, 1, 1, 1}},
    {"image_combox_btn.png", 25, 24, kArrow, {0.35, 0.35, 0.35, 1}},
    {"replacebrush_brush.png", 40, 24, kStroke, {0.3, 0.3, 0.3, 1}},
    {"replacebrush_pen.png", 40, 24, kMinus, {0.3, 0.3, 0.3, 1}},
    {"replacebrush_blur.png", 40, 24, kCircle, {0.6, 0.6, 0.6, 1}},
    {"replacebrush_decoration.png", 40, 24, kDots, {0.3, 0.3, 0.3, 1}},
    {"replacebrush_pencil.png", 40, 24, kCurve, {0.3, 0.3, 0.3, 1}},
    {"replacebrush_bottom.png", 300, 40, kRect, {0.8, 0.8, 0.8, 1}},
    {"replacebrush_done.png", 50, 24, kCheck, {0.2, 0.45, 0.85, 1}},
    {"arrow.png", 24, 32, kArrow, {0.2, 0.45, 0.85, 1}},
    {"backgroundPanel_bottom.png", 32, 35, kRect, {0.8, 0.8, 0.8, 1}},
    {"background_import_image.png", 28, 24, kPlus, {0.3, 0.3, 0.3, 1}},
    {"layer_cell_layerbg.png", 69, 45, kGrid, {0.75, 0.75, 0.75, 1}},
    // A layer row: the thumbnail's frame, the text layer's icon and the visibility button's states.
    {"Layer_cell_thumbNail.png", 69, 45, kRect, {0.95, 0.95, 0.95, 1}},
    {"layer_cell_thumbNali_text.png", 30, 30, kCurve, {0.25, 0.25, 0.25, 1}},
    {"layer_cell_visible.png", 18, 12, kCircle, {0.3, 0.3, 0.3, 1}},
    {"layer_cell_invisible.png", 18, 12, kMinus, {0.6, 0.6, 0.6, 1}},
    {"layer_cell_visible_selected.png", 18, 12, kCircle, {1, 1, 1, 1}},
    {"layer_cell_invisible_selected.png", 18, 12, kMinus, {0.85, 0.85, 0.85, 1}},
    {"layer_btn_add.png", 30, 20, kPlus, {0.3, 0.3, 0.3, 1}},
    {"layer_btn_del.png", 30, 20, kMinus, {0.3, 0.3, 0.3, 1}},
    {"Layer_btn_clear.png", 30, 20, kCross, {0.3, 0.3, 0.3, 1}},
    {"text_bPathBG.png", 32, 32, kRect, {0.93, 0.93, 0.93, 1}},
    {"text_hspacing.png", 226, 2, kRect, {0.6, 0.6, 0.6, 1}},
    {"text_switch_mask.png", 60, 24, kRoundRect, {1, 1, 1, 1}},
    {"text_switch_left.png", 90, 24, kRect, {0.2, 0.45, 0.85, 1}},
    {"text_switch_right.png", 90, 24, kRect, {0.7, 0.7, 0.7, 1}},
    {"text_switch_thumb.png", 24, 24, kCircle, {1, 1, 1, 1}},
    {"text_combox.png", 40, 22, kRoundRect, {0.85, 0.85, 0.85, 1}},
    {"text_combox1.png", 40, 22, kRoundRect, {0.2, 0.45, 0.85, 1}},
    // Brush previews (name + "_prev.png") of the brushes the name lists offer.
    {"brush_1_prev.png", 36, 36, kStroke, {0.1, 0.1, 0.1, 0.6}},
    {"brush_2_prev.png", 36, 36, kStroke, {0.1, 0.1, 0.1, 1}},
    {"brush_3_prev.png", 36, 36, kStroke, {0.2, 0.2, 0.2, 0.35}},
    {"pen_1_prev.png", 36, 36, kCurve, {0.8, 0.1, 0.1, 1}},
    {"pen_2_prev.png", 36, 36, kCurve, {0.1, 0.1, 0.1, 1}},
    {"Blur_1_prev.png", 36, 36, kCircle, {0.5, 0.5, 0.5, 0.4}},
    {"decoration_1_prev.png", 36, 36, kDots, {0.5, 0.2, 0.6, 1}},
    {"pencil_1_prev.png", 36, 36, kCurve, {0.35, 0.35, 0.35, 1}},
    {"eraser_1_prev.png", 36, 36, kRoundRect, {0.9, 0.6, 0.6, 1}},
    {"eraser_2_prev.png", 36, 36, kCircle, {0.9, 0.7, 0.7, 1}},
    // Canvas backgrounds ("backgroundConfig.txt" + ".png"); the first entry clears the background.
    {"bg_none.png", 60, 60, kCross, {0.6, 0.2, 0.2, 1}},
    {"bg_paper.png", 64, 64, kRect, {0.97, 0.95, 0.88, 1}},
    {"bg_grid.png", 64, 64, kGrid, {0.7, 0.75, 0.85, 1}},
    {"bg_dots.png", 64, 64, kDots, {0.6, 0.6, 0.6, 1}},
    {"bg_linen.png", 64, 64, kRect, {0.9, 0.87, 0.8, 1}},
    {"text_bPathType1.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType2.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType3.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType4.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType5.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType6.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType7.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType8.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType9.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType10.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType11.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType12.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType13.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
    {"text_bPathType14.png", 74, 40, kCurve, {0.3, 0.3, 0.3, 1}},
};

// Sets the source for what is drawn next and stays in force until another source replaces it.
// Several shapes count on that, filling in one colour and then switching to another for the
// outline.
void setColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Hue is the counter-clockwise angle from +x with y up, saturation the distance from the centre over the
// radius, at full brightness. Cairo's rows run downwards, so y flips.
void drawHueWheel(cairo_surface_t* surface, int w, int h) {
    // The pixels are written directly from here on, past cairo, which asks for a flush before such
    // access and for the mark_dirty at the end after it.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stepped by cairo's stride, not by w * 4, because cairo may pad a row for alignment.
    const int stride = cairo_image_surface_get_stride(surface);
    // The smaller half-size keeps the wheel a full circle inside an image that is not square.
    const double cx = w / 2.0, cy = h / 2.0, radius = std::fmin(cx, cy);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            // The 0.5 samples each pixel at its middle, so the wheel is symmetric about the
            // centre. In a 256 by 256 image the pixel at column 255, row 127 gives dx = 255.5 -
            // 128 = 127.5 and dy = 128 - 127.5 = 0.5, just above the +x axis.
            const double dx = col + 0.5 - cx, dy = cy - (row + 0.5);
            const double dist = std::hypot(dx, dy);
            unsigned char* px = data + row * stride + col * 4;
            // Outside the circle the pixel is fully transparent, and in a premultiplied format
            // that means zero colour bytes too. The edge is a hard cut, with no partial alpha.
            if (dist > radius) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            // atan2 answers from -180 to 180 degrees, negative for the lower half of the picture;
            // the next line moves that half to 180 to 360. Straight down is -90 and becomes 270.
            double hue = std::atan2(dy, dx) * 180.0 / M_PI;
            if (hue < 0) hue += 360.0;
            // Stays within 0 to 1 because pixels beyond the radius have been skipped, which in
            // turn keeps the channel values below in that range.
            const double s = dist / radius;
            // The circle is cut into six sectors of 60 degrees. In each, one channel is full, one
            // is at its lowest and the third rises or falls.
            const double sector = hue / 60.0;
            // The remainder matters at the seam: a tiny negative angle plus 360 can round to
            // exactly 360, which is sector 6 and has to wrap to 0, pure red, rather than land in
            // the default case.
            const int i = static_cast<int>(sector) % 6;
            const double f = sector - std::floor(sector);
            // p is the lowest channel, q the falling one and t the rising one. Hue 90 at full
            // saturation is sector 1.5, so i = 1, f = 0.5, p = 0 and q = 0.5: the colour is (0.5,
            // 1, 0), stored as bytes 0, 127, 255, 255. With s = 0 all three are 1, which makes the
            // centre white.
            const double p = 1 - s, q = 1 - s * f, t = 1 - s * (1 - f);
            double r = 1, g = 1, b = 1;
            switch (i) {
                case 0: r = 1, g = t, b = p; break;
                case 1: r = q, g = 1, b = p; break;
                case 2: r = p, g = 1, b = t; break;
                case 3: r = p, g = q, b = 1; break;
                case 4: r = t, g = p, b = 1; break;
                default: r = 1, g = p, b = q; break;
            }
            // ARGB32, premultiplied, little-endian: B G R A.
            px[0] = static_cast<unsigned char>(b * 255);
            // The cast cuts off the fraction, so 127.5 becomes 127; only a channel of exactly 1
            // reaches 255.
            px[1] = static_cast<unsigned char>(g * 255);
            px[2] = static_cast<unsigned char>(r * 255);
            // With full alpha the premultiplied and the plain colour are the same, so the channels
            // above need no scaling.
            px[3] = 255;
        }
    }
    // Tells cairo that the pixels changed behind its back, so that nothing it may have cached for
    // the surface is used when the PNG is written.
    cairo_surface_mark_dirty(surface);
}

// Adds a rounded rectangle from (0, 0) to (w, h) to the path and paints nothing; the caller sets
// the colour and fills. The radius is 4, or half the shorter side if that is less: a 120 by 6
// track gets radius 3 and so half-round ends, where a radius of 4 would make the corner arcs
// overlap.
void roundRect(cairo_t* cr, double w, double h) {
    const double r = std::fmin(4.0, std::fmin(w, h) / 2.0);
    // cairo_arc draws a line from the current point to its start if there is one; a new sub-path
    // keeps an earlier shape from being joined to this one.
    cairo_new_sub_path(cr);
    // The corners go clockwise on screen from the top right, as angles grow clockwise with y
    // downwards. cairo joins each arc to the next with a straight side, and closing the path adds
    // the last one, the top edge. Another order would cross the sides.
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws one table row and writes it to the folder, replacing a file of that name. The folder must
// exist, as nothing here creates it. A new ARGB32 surface starts fully transparent, so whatever a
// shape leaves uncovered stays see-through. Returns false, after a message, when the PNG cannot be
// written; the surface is released either way.
bool draw(const Image& image, const std::string& folder) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    // Taken as doubles so that halves and fractions are not cut off: a height of 23 has its middle
    // at 11.5, not 11.
    const double w = image.width, h = image.height;
    // The fill is the source for each case that does not set its own, so it must come before the
    // switch.
    setColour(cr, image.fill);
    switch (image.shape) {
        case kRect: cairo_paint(cr); break;
        case kRoundRect: roundRect(cr, w, h); cairo_fill(cr); break;
        // In an image that is not square the disc is centred and the rest stays transparent: 18 by
        // 12 gives radius 6 with 3 empty pixels on each side.
        case kCircle: cairo_arc(cr, w / 2, h / 2, std::fmin(w, h) / 2, 0, 2 * M_PI); cairo_fill(cr); break;
        // The pen scales with the width, not the shorter side: 12 pixels give a line of 2, 60 give
        // 10. Both diagonals go into one stroke, so their crossing is painted once and would not
        // turn darker with a translucent fill.
        case kCross:
            cairo_set_line_width(cr, std::fmax(1.5, w / 6));
            cairo_move_to(cr, w * 0.2, h * 0.2);
            cairo_line_to(cr, w * 0.8, h * 0.8);
            cairo_move_to(cr, w * 0.8, h * 0.2);
            cairo_line_to(cr, w * 0.2, h * 0.8);
            cairo_stroke(cr);
            break;
        // Works on the surface itself, not through cr; nothing has been drawn with cr at this
        // point, so there is nothing to overwrite.
        case kHueWheel: drawHueWheel(surface, image.width, image.height); break;
        case kHandle:
            // A stroke lies half on each side of its path. With a line of 2, taking 1 off the
            // radius puts the outer edge exactly on the image's border: a 10 pixel image has path
            // radius 4 and outer radius 5.
            cairo_arc(cr, w / 2, h / 2, std::fmin(w, h) / 2 - 1, 0, 2 * M_PI);
            cairo_set_line_width(cr, 2);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
            break;
        case kPlay:
            cairo_move_to(cr, w * 0.25, h * 0.2);
            cairo_line_to(cr, w * 0.8, h * 0.5);
            cairo_line_to(cr, w * 0.25, h * 0.8);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case kPause:
            // The bars span 0.25 to 0.42 and 0.58 to 0.75 of the width, mirror images about the
            // middle.
            cairo_rectangle(cr, w * 0.25, h * 0.2, w * 0.17, h * 0.6);
            cairo_rectangle(cr, w * 0.58, h * 0.2, w * 0.17, h * 0.6);
            cairo_fill(cr);
            break;
        case kForward:
        case kBackward:
            // Two triangles pointing right (forward) or left.
            for (int i = 0; i < 2; ++i) {
                // The triangles take 0.15 to 0.50 and 0.50 to 0.85 of the width, so they meet in
                // the middle: 3.6 to 12 and 12 to 20.4 in a 24 pixel image.
                const double x0 = w * (0.15 + 0.35 * i), x1 = x0 + w * 0.35;
                // Going backwards only swaps the base and the tip within each triangle's span, so
                // the two icons mirror each other.
                const bool right = image.shape == kForward;
                cairo_move_to(cr, right ? x0 : x1, h * 0.25);
                cairo_line_to(cr, right ? x1 : x0, h * 0.5);
                cairo_line_to(cr, right ? x0 : x1, h * 0.75);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
            break;
        case kMarkerHandle:
            // A white disc in a ring of the marker's blue.
            cairo_arc(cr, w / 2, h / 2, std::fmin(w, h) / 2 - 2, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, 1, 1, 1);
            // The path is kept for the stroke below; a plain cairo_fill would clear it and the
            // ring would be missing.
            cairo_fill_preserve(cr);
            setColour(cr, image.fill);
            // At 30 pixels the path radius is 13, so the ring covers 11.5 to 14.5 and stays half a
            // pixel inside the border. It goes on after the white disc and covers its edge.
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            break;
        case kPointer:
            // A triangle pointing up from the middle of the top edge, outlined so it shows on any photo.
            cairo_move_to(cr, w / 2, 0.5);
            cairo_line_to(cr, w - 2, h - 2);
            cairo_line_to(cr, 2, h - 2);
            cairo_close_path(cr);
            // The same path is filled first and outlined after, so the inner half of the white
            // line lies over the fill and keeps its full width.
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case kMoveArrows:
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, w / 2, 2);
            cairo_line_to(cr, w / 2, h - 2);
            cairo_move_to(cr, 2, h / 2);
            cairo_line_to(cr, w - 2, h / 2);
            cairo_stroke(cr);
            // One arrow head, pointing up, is drawn four times with a quarter turn between: up,
            // right, down, left. Its distance from the centre comes from h alone, so the image
            // must be square for the side heads to sit at the ends of the horizontal line. At 26
            // pixels the tip is 12 from the centre and the base 7.
            for (int i = 0; i < 4; ++i) {
                // Saved and restored on every pass, or the translations and turns would add up and
                // push the later heads out of place.
                cairo_save(cr);
                cairo_translate(cr, w / 2, h / 2);
                cairo_rotate(cr, i * M_PI / 2);
                cairo_move_to(cr, 0, -h / 2 + 1);
                cairo_line_to(cr, 4, -h / 2 + 6);
                cairo_line_to(cr, -4, -h / 2 + 6);
                cairo_close_path(cr);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            break;
        case kDot:
            // The outline of 1 reaches half a pixel beyond this radius: at 16 pixels the disc has
            // radius 7 and the black edge ends at 7.5, inside the image.
            cairo_arc(cr, w / 2, h / 2, std::fmin(w, h) / 2 - 1, 0, 2 * M_PI);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case kStroke:
            cairo_set_line_width(cr, std::fmax(2, h / 6));
            // Round ends reach half the line's width past the curve's end points, which is why it
            // starts at 0.15 of the width: in a 32 pixel image that is 4.8 less 2.7, still inside.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, w * 0.15, h * 0.7);
            cairo_curve_to(cr, w * 0.4, h * 0.1, w * 0.6, h * 0.9, w * 0.85, h * 0.3);
            cairo_stroke(cr);
            break;
        case kCurve:
            cairo_set_line_width(cr, std::fmax(1.5, h / 12));
            cairo_move_to(cr, w * 0.1, h * 0.8);
            // Both control points lie high up, which bends the line into a single arch, where the
            // curve of kStroke swings both ways.
            cairo_curve_to(cr, w * 0.3, h * 0.1, w * 0.7, h * 0.1, w * 0.9, h * 0.8);
            cairo_stroke(cr);
            break;
        case kPlus:
        case kMinus:
            // The floor of 2 keeps small icons visible: an 18 by 12 image would otherwise get a
            // line of 1.5, while 32 by 32 gets 4.
            cairo_set_line_width(cr, std::fmax(2, std::fmin(w, h) / 8));
            cairo_move_to(cr, w * 0.2, h / 2);
            cairo_line_to(cr, w * 0.8, h / 2);
            // A plus is the minus with an upright added to the same path, so one stroke paints
            // both.
            if (image.shape == kPlus) {
                cairo_move_to(cr, w / 2, h * 0.2);
                cairo_line_to(cr, w / 2, h * 0.8);
            }
            cairo_stroke(cr);
            break;
        case kArrow:
            cairo_move_to(cr, w * 0.2, h * 0.2);
            cairo_line_to(cr, w * 0.8, h * 0.5);
            cairo_line_to(cr, w * 0.2, h * 0.8);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case kCheck:
            cairo_set_line_width(cr, std::fmax(2, std::fmin(w, h) / 8));
            cairo_move_to(cr, w * 0.2, h * 0.5);
            cairo_line_to(cr, w * 0.45, h * 0.75);
            cairo_line_to(cr, w * 0.8, h * 0.25);
            cairo_stroke(cr);
            break;
        case kGrid:
            cairo_set_line_width(cr, 1);
            for (double x = 0.5; x < w; x += 8) {
                cairo_move_to(cr, x, 0);
                cairo_line_to(cr, x, h);
            }
            for (double y = 0.5; y < h; y += 8) {
                cairo_move_to(cr, 0, y);
                cairo_line_to(cr, w, y);
            }
            cairo_stroke(cr);
            break;
        case kDots:
            // Dots sit in the middle of 8 by 8 cells, so a 64 pixel image holds 8 rows of 8 with
            // half a step of margin at the edges.
            for (double y = 4; y < h; y += 8)
                for (double x = 4; x < w; x += 8) {
                    // Without this each arc would be joined to the previous dot by a line, and the
                    // single fill below would paint the area between them.
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x, y, 1.5, 0, 2 * M_PI);
                }
            cairo_fill(cr);
            break;
        case kGrip:
            // The bars have fixed tops at 3, 7 and 11 and a height of 2, which fits the table's 15
            // pixel grips; only their length follows the image, so a lower image would cut them
            // off.
            for (int i = 0; i < 3; ++i) cairo_rectangle(cr, 2, 3 + i * 4, w - 4, 2);
            cairo_fill(cr);
            break;
    }
    cairo_destroy(cr);
    const std::string path = folder + "/" + image.name;
    // Success is read before the surface is destroyed. A surface that could not be created also
    // ends up here, since cairo then hands out an object in an error state and the write returns
    // that error.
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "editorart: cannot write %s\n", path.c_str());
    return ok;
}


// The background-blur plug-in's tool buttons: a flat glyph on a dark square, the "-a" form (the pressed
// button) on a blue one.
enum class ToolGlyph { Disc, Ring, Square, Dots, Cross };

// One tool button, from which main makes two PNGs. The name has no extension, because drawTool()
// adds the ending for the normal or the pressed form.
struct ToolArt {
    std::string name;
    ToolGlyph glyph;
    Rgba colour;
    // Read only for ToolGlyph::Dots; the other glyphs leave it at 0.
    int count;  // dots for the blur levels and types
};

// Builds the list at run time, since the numbered names are put together in loops: 7 fixed tools,
// 6 levels and 4 types make 17 entries and so 34 files.
std::vector<ToolArt> pluginTools() {
    std::vector<ToolArt> tools = {
        {"mat-blur-mode-default", ToolGlyph::Disc, {0.9, 0.9, 0.9, 1}, 0},
        {"mat-blur-mode-high", ToolGlyph::Ring, {0.9, 0.9, 0.9, 1}, 0},
        {"mat-paint-foreground", ToolGlyph::Disc, {1, 0, 0, 1}, 0},
        {"mat-paint-background", ToolGlyph::Disc, {0, 0.21, 0.44, 1}, 0},
        {"mat-paint-eraser", ToolGlyph::Square, {0.95, 0.95, 0.95, 1}, 0},
        {"mat-eraser", ToolGlyph::Square, {0.95, 0.95, 0.95, 1}, 0},
        {"mat-move", ToolGlyph::Cross, {0.9, 0.9, 0.9, 1}, 0},
    };
    // Levels count from 0 but show one dot more than their number, so that level 0 is not an empty
    // button. The grey darkens by 0.15 a step, from 1.0 at level 0 to 0.25 at level 5; a level 7
    // would fall below zero.
    for (int i = 0; i < 6; ++i) {
        const double g = 1.0 - i * 0.15;
        tools.push_back({"mat-blur-" + std::to_string(i), ToolGlyph::Dots, {g, g, g, 1}, i + 1});
    }
    // Types count from 1, so here the number of dots equals the number in the name.
    for (int i = 1; i <= 4; ++i) tools.push_back({"mat-blur-type-" + std::to_string(i), ToolGlyph::Dots, {0.8, 0.85, 1, 1}, i});
    return tools;
}

// Draws one button in one of its two states and writes it. Only the square behind the glyph and
// the file name depend on `active`; the glyph is the same in both. Like draw(), it needs an
// existing folder and returns false after a message if the write fails.
bool drawTool(const ToolArt& tool, bool active, const std::string& folder) {
    const int size = 32;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, active ? Rgba{0.2, 0.45, 0.85, 1} : Rgba{0.2, 0.2, 0.21, 1});
    roundRect(cr, size, size);
    cairo_fill(cr);
    // Replaces the square's colour, so it has to come after the square is filled.
    setColour(cr, tool.colour);
    const double c = size / 2.0;
    switch (tool.glyph) {
        case ToolGlyph::Disc: cairo_arc(cr, c, c, 9, 0, 2 * M_PI); cairo_fill(cr); break;
        // The ring covers radii 7.5 to 10.5 around a solid dot of radius 3. The stroke clears the
        // path, so no line joins the ring to the dot.
        case ToolGlyph::Ring:
            cairo_set_line_width(cr, 3);
            cairo_arc(cr, c, c, 9, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_arc(cr, c, c, 3, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case ToolGlyph::Square: cairo_rectangle(cr, 9, 9, 14, 14); cairo_fill(cr); break;
        // An upright cross with arms from 6 to 26, unlike the diagonal kCross of the table.
        case ToolGlyph::Cross:
            cairo_set_line_width(cr, 3);
            cairo_move_to(cr, c, 6);
            cairo_line_to(cr, c, size - 6);
            cairo_move_to(cr, 6, c);
            cairo_line_to(cr, size - 6, c);
            cairo_stroke(cr);
            break;
        case ToolGlyph::Dots:
            for (int i = 0; i < tool.count; ++i) {
                // Three dots to a row, 10 apart: dot 4 is in column 1 of row 1, at (16, 21). Six
                // dots fill two rows, the most that fits: a seventh would be centred at y = 31 and
                // cut off by the 32 pixel edge.
                cairo_arc(cr, 6 + (i % 3) * 10, 11 + (i / 3) * 10, 3.5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            break;
    }
    cairo_destroy(cr);
    // The pressed form of "mat-move" becomes "mat-move-a.png", the normal one "mat-move.png".
    const std::string path = folder + "/" + tool.name + (active ? "-a.png" : ".png");
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::fprintf(stderr, "editorart: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

// Draws the table first and the tool buttons after it, and stops at the first image that cannot be
// written. Files written before that stay in the folder, so the exit status is what tells a
// complete set from a partial one: 0 for all written, 1 for a failed write, 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editorart <output folder>\n");
        return 2;
    }
    for (const Image& image : kImages) {
        if (!draw(image, argv[1])) return 1;
    }
    // The returned vector lives until the loop ends, because the range-based for holds on to it,
    // so the references into it stay valid.
    for (const ToolArt& tool : pluginTools()) {
        if (!drawTool(tool, false, argv[1]) || !drawTool(tool, true, argv[1])) return 1;
    }
    return 0;
}
