// The pictures of the junction view and the junction panel by picture
// code: the skin's four variants (day or night, over the map or as the
// column) where the skin has them, else pictograms of ours; and the
// picture drawn as the junction view's background with its two sign names
// on the boards.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/panels/junction_panel.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Without the skin's picture, a pictogram of ours: a road running to the
// horizon under two sign boards, with a mark of the picture code (0 a fork
// both ways, 1 an exit ramp, 2 an entrance ramp, 3 a toll station, 4 and 5
// a service area), by day and by night.  Each is half the screen wide and
// half as high, made when first asked for (again when the screen size
// changed).

constexpr int k_facility_kinds = 6;
constexpr uint16_t k_key_colour = 0xF81F;  // transparent: left as the slot holds it

struct facility_picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    void fill(int x0, int y0, int x1, int y1, uint16_t c) {
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // A band between two lines from the bottom edge (centres bx, half widths
    // bw) to the row top (centre tx, half width tw).
    void band(int top, double tx, double tw, double bx, double bw, uint16_t c) {
        for (int y = std::max(top, 0); y < height; ++y) {
            const double t = height - 1 > top ? static_cast<double>(y - top) / (height - 1 - top) : 1.0;
            const double cx = tx + (bx - tx) * t, hw = tw + (bw - tw) * t;
            fill(static_cast<int>(cx - hw), y, static_cast<int>(cx + hw) + 1, y + 1, c);
        }
    }
};
std::unique_ptr<facility_picture> g_facility[k_facility_kinds][2];

// Where the two names go: the sign boards over the road's two sides.
struct name_box {
    int x, y, width, height;
};
name_box facility_name_box(const facility_picture& p, int which) {
    return {which == 0 ? 0 : p.width / 2, p.height / 16, p.width / 2, p.height / 6};
}

facility_picture make_facility_picture(int kind, bool night, int width, int height) {
    facility_picture p{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
    const int horizon = height * 2 / 5;
    const double mid = width / 2.0;
    p.fill(0, 0, width, horizon, night ? rgb565(16, 24, 56) : rgb565(150, 200, 240));
    p.fill(0, horizon, width, height, night ? rgb565(24, 40, 24) : rgb565(120, 170, 100));
    const uint16_t road = night ? rgb565(70, 70, 80) : rgb565(110, 110, 115);
    const uint16_t paint = night ? rgb565(200, 200, 160) : rgb565(255, 255, 255);
    // The branches a kind leaves by or joins from, under the main road: a
    // fork both ways, an exit and a service area to the right, an entrance
    // from the left.
    const bool right = kind == 0 || kind == 1 || kind == 4 || kind == 5, left = kind == 0 || kind == 2;
    if (right) p.band(horizon, mid + width * 0.3, width * 0.03, mid + width * 0.28, width * 0.16, road);
    if (left) p.band(horizon, mid - width * 0.3, width * 0.03, mid - width * 0.28, width * 0.16, road);
    p.band(horizon, mid, width * 0.04, mid, width * 0.32, road);
    // The centre line, dashed.
    for (int y = horizon; y < height; ++y)
        if (((y - horizon) * 8 / std::max(height - horizon, 1)) % 2 == 0) {
            const double t = static_cast<double>(y - horizon) / std::max(height - 1 - horizon, 1);
            const int w = std::max(1, static_cast<int>(width * 0.008 * (0.3 + t)));
            p.fill(static_cast<int>(mid) - w, y, static_cast<int>(mid) + w + 1, y + 1, paint);
        }
    // The two sign boards on their posts.
    const uint16_t board = kind >= 4 ? rgb565(30, 80, 170) : rgb565(20, 120, 60);
    const uint16_t post = night ? rgb565(90, 90, 90) : rgb565(60, 60, 60);
    for (int which = 0; which < 2; ++which) {
        const name_box b = facility_name_box(p, which);
        const int pad = std::max(2, b.width / 20);
        p.fill(b.x + b.width / 2 - 2, b.y + b.height, b.x + b.width / 2 + 2, horizon, post);
        p.fill(b.x + pad, b.y, b.x + b.width - pad, b.y + b.height, board);
        p.fill(b.x + pad + 2, b.y + 2, b.x + b.width - pad - 2, b.y + 3, paint);
    }
    const int sy = horizon + (height - horizon) / 3;
    switch (kind) {
        case 3: {  // a canopy over three booths across the road
            const int y0 = horizon + (height - horizon) / 5;
            p.fill(static_cast<int>(mid - width * 0.3), y0, static_cast<int>(mid + width * 0.3), y0 + height / 20,
                   rgb565(230, 120, 30));
            for (int i = -1; i <= 1; ++i) {
                const int bx = static_cast<int>(mid + i * width * 0.18);
                p.fill(bx - width / 40, y0 + height / 20, bx + width / 40, y0 + height / 7, rgb565(240, 240, 240));
            }
            break;
        }
        case 4:
        case 5: {  // a blue square with a white letter P (4) or a pump (5) by the branch
            const int x0 = static_cast<int>(mid + width * 0.32), s = height / 6;
            p.fill(x0, sy - s, x0 + s, sy, rgb565(30, 80, 170));
            const uint16_t w = rgb565(255, 255, 255);
            if (kind == 4) {
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s / 4 + s / 8, sy - s / 6, w);
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s * 3 / 4, sy - s * 5 / 6 + s / 8, w);
                p.fill(x0 + s * 5 / 8, sy - s * 5 / 6, x0 + s * 3 / 4, sy - s / 2, w);
                p.fill(x0 + s / 4, sy - s / 2 - s / 8, x0 + s * 3 / 4, sy - s / 2, w);
            } else {
                p.fill(x0 + s / 4, sy - s * 5 / 6, x0 + s * 5 / 8, sy - s / 6, w);
                p.fill(x0 + s * 5 / 8, sy - s * 2 / 3, x0 + s * 3 / 4, sy - s / 6, w);
            }
            break;
        }
        default:
            break;
    }
    return p;
}

// A sign name as the panel shows it: its first direction when it has one,
// else the whole text, up to the first ';', without brackets.
void facility_label(const char16_t* text, char16_t* out, size_t capacity) {
    out[0] = 0;
    if (!text) return;
    gvm_vg_sign_text split{};
    const char16_t* from = text;
    if (gvm_vg_split_sign_text(text, &split) == 0 && split.direction_count >= 1 && split.directions[0][0])
        from = split.directions[0];
    size_t i = 0;
    for (; i + 1 < capacity && from[i] && from[i] != u';'; ++i) out[i] = from[i];
    out[i] = 0;
    gvm_hmi_strip_brackets(out);
}


// The handle the map view holds between its two calls: the skin's image,
// else the pictogram.
struct picture_handle {
    gvm_skin_image skin;
    const facility_picture* drawn = nullptr;
};
picture_handle g_handles[k_facility_kinds];

int night_mode() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    return ctx && ctx->settings && ctx->settings->night_mode ? 1 : 0;
}

const facility_picture* pictogram(int32_t code) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return nullptr;
    const int night = night_mode();
    const int w = std::max(ctx->screen_width / 2, 64), h = std::max(ctx->screen_height / 2, 48);
    std::unique_ptr<facility_picture>& p = g_facility[code][night];
    if (!p || p->width != w || p->height != h)
        p = std::make_unique<facility_picture>(make_facility_picture(code, night != 0, w, h));
    return p.get();
}

// The text size code of the sign names by resolution class.
int name_size() {
    const int cls = gvm_hmi_resolution_class();
    return cls == 4 || cls == 9 ? 10 : cls == 8 ? 3 : 2;
}

}  // namespace

gvm_skin_image gvm_hmi_facility_picture_image(int32_t code) {
    if (code < 0 || code >= k_facility_kinds) return {};
    const int at = GVM_SKIN_MANEUVER_PICTURES[static_cast<size_t>(code)] +
                   gvm_skin_junction_variant(night_mode(), gvm_hmi_junction_panel_column());
    return gvm_hmi_skin_image(at);
}

const void* gvm_hmi_get_facility_image(int32_t code) {
    if (code < 0 || code >= k_facility_kinds) return nullptr;
    picture_handle& h = g_handles[code];
    h.skin = gvm_hmi_facility_picture_image(code);
    h.drawn = h.skin.handle != 0 ? nullptr : pictogram(code);
    return h.skin.handle != 0 || h.drawn ? &h : nullptr;
}

void gvm_hmi_draw_junction_road_names(const void* image, const char16_t* name0, const char16_t* name1, int16_t slot) {
    const auto* h = static_cast<const picture_handle*>(image);
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (!h || !s) return;
    int32_t width = 0;
    if (h->skin.handle != 0) {
        gvm_hmi_draw_overlay_image(h->skin, 0, 0, slot);
        width = h->skin.width;
    } else if (const facility_picture* p = h->drawn) {
        uint16_t* px = gvm_gdi_get_surface_pixels(slot);
        if (!px) return;
        const int w = std::min<int>(p->width, s->width), hh = std::min<int>(p->height, s->height);
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t c = p->pixels[static_cast<size_t>(y) * p->width + x];
                if (c != k_key_colour) px[static_cast<size_t>(y) * s->width + x] = c;
            }
        width = p->width;
    }
    // The two names side by side on the boards: the picture's halves from
    // the layout's first name position, the layout's name height.
    const auto& J = gvm_hmi_layout_set().JunctionViewLayout;
    const int32_t half = (width - J.name1_x) / 2;
    if (half < 1 || J.name_height < 1) return;
    const char16_t* names[2] = {name0, name1};
    for (int which = 0; which < 2; ++which) {
        char16_t label[64];
        facility_label(names[which], label, std::size(label));
        if (!label[0]) continue;
        gvm_hmi_ellipsize_text(label, half - 4, name_size());
        const gvm_rect box{J.name1_x + which * half + 2, J.name1_y, J.name1_x + (which + 1) * half - 3,
                           J.name1_y + J.name_height - 1};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label,
                                  gvm_hmi_layout_set().DistanceTextLayout.text_colour, -1, name_size(), slot);
    }
}
