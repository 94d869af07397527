// The junction panel: its preparation before the map (the width the map
// window leaves it, the photograph handed to the decoder), its drawing
// after the map, the header with the distance, the approach bar and the
// name, and the car's approach trail over the drawn junction view.
#include "hmi/screens/map/panels/junction_panel.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/render/junction/junction_pictures.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/panels/guidance_panels.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Names for the header: toll station, service area, tunnel, bridge and destination. For toll
// stations, service areas and the destination they are used when the map or the route point gives
// no name.
constexpr const char16_t* k_toll_text = u"收费站";
constexpr const char16_t* k_service_text = u"服务区";
constexpr const char16_t* k_tunnel_text = u"隧道";
constexpr const char16_t* k_bridge_text = u"大桥";
constexpr const char16_t* k_destination_text = u"目的地";
constexpr uint32_t k_trail_colour = 0x0000FFFF;  // yellow, 0x00BBGGRR
constexpr uint16_t k_trail_width = 9;
constexpr int k_text_units = 128;
// Characters without the terminator; the buffer for a sign name is one unit longer.
constexpr int k_sign_units = 255;

// Shared by the two halves of a frame: gvm_hmi_prepare_junction_panel sets the width before the
// map is drawn, and the drawing afterwards reads it. It also carries the approach's start distance
// and the count of view frames from one frame to the next.
gvm_junction_panel_state g_state{};

// The photograph as the preparation loaded it.
struct photo_load {
    // Owns the memory that image.buffer points into, so the pointer must be set again whenever
    // this is resized.
    std::vector<uint8_t> buffer;
    gvm_md_junction_picture record{};
    gvm_md_image_descriptor image{};
    // While false, the other members must not be taken for a usable picture.
    bool loaded = false;
    int night = 0;               // the mode it was loaded for
    const void* data = nullptr;  // the map data it came from
};
photo_load g_photo;

const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }

// The demonstration drive stands still while its map is browsed.
bool demo_browse_paused() {
    return gvm_hmi_get_current_screen() == GVM_SCREEN_MAP_BROWSE && gvm_hmi_map_browse_word() != 0;
}

bool on_guidance_screen() {
    const int32_t screen = gvm_hmi_get_current_screen();
    return screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_MAP_BROWSE;
}

// Returned as exactly 0 or 1, because it is added into the photograph's name and compared with the
// mode stored at the last load.
int night() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->night_mode ? 1 : 0;
}

void copy_text(char16_t* out, size_t capacity, const char16_t* text) {
    if (!out || capacity == 0) return;
    size_t i = 0;
    for (; text && text[i] && i + 1 < capacity; ++i) out[i] = text[i];
    out[i] = 0;
}

// The photograph of the next maneuver (its background, by day or by night)
// into the work buffer: true when it loaded.  The load is given the
// buffer's capacity, so a picture larger than the display is refused, not
// written past the buffer.
//
// A frame asks for the photograph up to three times (the preparation, the
// drawing, the automatic zoom's panel kind) and the car passes a junction
// in many frames: the picture last loaded is kept while the junction's
// picture record, the day or night mode, the buffer and the open map data
// stay the same.
bool load_photograph(gvm_app_context* ctx) {
    // The record is found in three steps: the next maneuver, the parcel, node and road that key
    // its picture, then the map's picture record. If one fails there is no photograph, and the
    // kept one is marked unloaded as well.
    const void* next = nullptr;
    uint32_t parcel = 0, node = 0, road = 0;
    gvm_md_junction_picture record{};
    if (gvm_rg_get_next_maneuver(ctx, &next) != 0 || !next ||
        gvm_rg_get_maneuver_picture(next, &parcel, &node, &road) != 0 ||
        gvm_md_get_junction_picture(parcel, static_cast<int32_t>(node), road, &record) != GVM_IMG_OK) {
        g_photo.loaded = false;
        return false;
    }
    const size_t capacity = gvm_hmi_junction_photo_capacity();
    const void* data = gvm_mdb_current_state();
    // A hit needs all the conditions. The buffer size is among them because it follows the display
    // size, and the records are compared byte by byte.
    if (g_photo.loaded && g_photo.night == night() && g_photo.data == data && g_photo.buffer.size() == capacity &&
        std::memcmp(&g_photo.record, &record, sizeof record) == 0)
        return true;
    // Cleared before the key fields are overwritten and set again only after success. A failed
    // load therefore cannot pass as a hit in the next call, although the key already matches.
    g_photo.loaded = false;
    g_photo.record = record;
    g_photo.night = night();
    g_photo.data = data;
    g_photo.buffer.resize(capacity);
    g_photo.image = {};
    // Taken after the resize, which may have moved the storage.
    g_photo.image.buffer = g_photo.buffer.data();
    g_photo.image.buffer_size = static_cast<int32_t>(g_photo.buffer.size());
    if (gvm_md_load_junction_image(&g_photo.record, night(), GVM_MD_JP_BACKGROUND, &g_photo.image) != GVM_IMG_OK)
        return false;
    g_photo.loaded = true;
    return true;
}

bool photo_is_jpeg() { return g_photo.image.storage == GVM_IMG_STORED_JPEG; }
// The decoder's name of the photograph: its picture number and the display
// mode, so that the night picture is decoded anew.
int32_t photo_id() { return static_cast<int32_t>(g_photo.image.picture_number * 2 + static_cast<uint32_t>(night())); }

// The photograph stands decoded in the backup surface: the decoder has
// signalled and the picture it holds is this one.
bool photo_decoded() {
    // The name is compared as well as the decoder's state, since a finished decode may still be
    // that of the previous junction or of the other display mode.
    return g_state.photo_id == photo_id() && gvm_hmi_photo_decode_state() != GVM_PHOTO_REQUESTED &&
           gvm_hmi_jpeg_decoded();
}

void forget_photo() {
    // With no name remembered, the next full-width JPEG differs from it and is requested from the
    // decoder again.
    g_state.photo_id = -1;
    gvm_hmi_forget_jpeg_photo();
}

// kind counts from 1 and kind 1 reads table entry 0, so it must not be 0. The variant offset is
// the one gvm_hmi_draw_facility_panel uses, so the width kept free before the map fits the picture
// drawn after it.
int32_t facility_image_width(int32_t kind) {
    const int at = GVM_SKIN_FACILITY_PICTURES[static_cast<size_t>(kind - 1)] +
                   gvm_skin_junction_variant(night(), gvm_hmi_junction_panel_column());
    return gvm_hmi_skin_image(at).width;
}

// The column of the one orientation setting and the framed panel of the other have separate widths
// in the layout.
int32_t side_panel_width() {
    const auto& W = layout().MapWindowLayout;
    return gvm_hmi_junction_panel_column() ? W.column_width : W.panel_width;
}

// Bit 4 of the decision: the photograph, handed to the decoder when it is
// new; true when the panel is the photograph (its width set).
bool prepare_photograph(gvm_app_context* ctx) {
    if (!load_photograph(ctx)) return false;
    const int32_t layout_width = layout().DisplayLayout.width;
    // A JPEG is accepted at the full width of the display alone. Decoding takes place elsewhere
    // and may last several frames; until it is done this returns false and the preparation goes on
    // to the other panel kinds.
    if (g_photo.image.width == layout_width && photo_is_jpeg()) {
        // The photograph will cover the whole width, where the volume bar stands.
        if (gvm_hmi_get_current_screen() == GVM_SCREEN_MAIN_MAP && gvm_hmi_main_map_state().panel_wanted)
            gvm_hmi_hide_volume_bar();
        const size_t bytes = g_photo.image.unpacked_size;
        // A request is made for a picture not yet named, that fits the decoder's input, and while
        // no other request is pending. Picture 21 is named 42 by day and 43 by night, so switching
        // the mode leads to a new request.
        if (photo_id() != g_state.photo_id && bytes < GVM_JPEG_INPUT_SIZE &&
            gvm_hmi_photo_decode_state() != GVM_PHOTO_REQUESTED &&
            gvm_hmi_request_jpeg_decode(ctx, photo_id(), std::span<const uint8_t>(g_photo.buffer.data(), bytes)))
            g_state.photo_id = photo_id();
        // Asked in the same call as the request, so an already decoded picture is used at once.
        if (photo_decoded()) {
            g_state.width = static_cast<int16_t>(layout_width);
            return true;
        }
        return false;
    }
    // Storage 0 means plain pixels that can be drawn straight from the load buffer. The decoder's
    // picture is then no longer wanted and its name is dropped.
    if (g_photo.image.storage == 0 && g_photo.image.width > 0) {
        g_state.width = g_photo.image.width;
        forget_photo();
        return true;
    }
    return false;
}

// The full-width header sits in the display's corner, the panel's header inside the margin. Right
// and bottom are inclusive, hence the -1.
gvm_rect header_rect(bool full) {
    const int32_t margin = gvm_hmi_junction_panel_margin();
    const gvm_skin_image h = gvm_hmi_skin_image(full ? GVM_SKIN_FULL_HEADER : GVM_SKIN_PANEL_HEADER);
    const int32_t x = full ? 0 : margin, y = full ? 0 : margin;
    return {x, y, x + h.width - 1, y + h.height - 1};
}

// The name in its box with the shield of `number` at the box's left (as in
// the next-maneuver panel).
void draw_header_text(const gvm_rect& box_in, const char16_t* text, const char16_t* number, uint32_t colour,
                      int size) {
    // The box is inclusive, so its width is right - left + 1, less 6 pixels on either side. A box
    // from 10 to 209 gives left 16 and width 188; a shield of 30 with its gap of 4 then gives 50
    // and 154.
    int32_t left = box_in.left + 6, width = box_in.right - box_in.left + 1 - 12;
    const int32_t height = box_in.bottom - box_in.top + 1;
    const int32_t shield_left = left;
    int32_t shield_height = 0;
    const int32_t shield = number && number[0] ? gvm_hmi_measure_shield(number, &shield_height) : 0;
    if (shield >= 1) {
        left += shield + 4;
        width -= shield + 4;
    }
    const int slot = gvm_hmi_screen_slot();
    // Drawn ahead of the text check, so a road with a number but no name still shows its shield.
    if (shield >= 1) gvm_hmi_draw_shield(shield_left, box_in.top + (height - shield_height) / 2, number, slot);
    if (!text || !text[0] || width < 1) return;
    // A private copy, because the shortening writes into the text it is given.
    char16_t shown[k_text_units];
    copy_text(shown, std::size(shown), text);
    gvm_hmi_ellipsize_text(shown, width, size);
    const gvm_rect box{left, box_in.top, left + width - 1, box_in.bottom};
    const int flags = shield >= 1 ? GVM_TEXT_CENTRE_Y : GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y;
    gvm_hmi_draw_text_aligned(flags, &box, shown, colour, -1, size, slot);
}

// The route number of the road after maneuver `index`, empty when none.
void road_after_number(int32_t index, char16_t* out, size_t capacity) {
    // Emptied first, so that a failed query reads as "no number"; out needs room for at least the
    // terminator.
    out[0] = 0;
    uint32_t parcel = 0;
    uint16_t link = 0;
    if (gvm_rg_get_road_after_maneuver(gvm_hmi_get_app_context(), index, &parcel, &link) == 0)
        gvm_hmi_road_route_number(parcel, link, out, capacity);
}

// A compound maneuver whose first part is a bridge.
bool compound_bridge(int32_t index, const gvm_rg_maneuver_summary& m) {
    // Only a compound can hold a bridge as a part: type special with sub type 1. Anything else is
    // settled without a query.
    if (m.type != GVM_RG_TYPE_SPECIAL || gvm_hmi_summary_sub_type(m) != 1) return false;
    gvm_rg_maneuver_summary first{};
    // Goes in as the room for parts, a single one, and is tested after the call, because first
    // means nothing if no part was delivered.
    int32_t count = 1;
    if (gvm_rg_get_compound_maneuvers(gvm_hmi_get_app_context(), index, &count, &first) != 0 || count < 1)
        return false;
    return first.type == GVM_RG_TYPE_SPECIAL && gvm_hmi_summary_sub_type(first) == 5;
}

void draw_frame() {
    const int slot = gvm_hmi_screen_slot();
    // The column fills the display's left side and needs just an edge at its right: with a column
    // of 200 and an edge of 8 it is drawn at 192. The panel has a frame all round, set in by the
    // margin.
    if (gvm_hmi_junction_panel_column()) {
        const gvm_skin_image edge = gvm_hmi_skin_image(GVM_SKIN_COLUMN_EDGE);
        gvm_hmi_draw_overlay_image(edge, layout().MapWindowLayout.column_width - edge.width, 0, slot);
        return;
    }
    const int32_t margin = gvm_hmi_junction_panel_margin();
    gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_PANEL_FRAME), margin, margin, slot);
}

}  // namespace

gvm_junction_panel_state& gvm_hmi_junction_panel_state() { return g_state; }

// Returns the panel to its starting state. The photograph's memory is kept, but marking it
// unloaded forces a fresh load.
void gvm_hmi_reset_junction_panel() {
    g_state = {};
    g_photo.loaded = false;
    gvm_hmi_clear_junction_trail();
}

// A drive that starts again starts with no facility in view: the approach
// bar and the header forget the junction they counted down to, the drawn
// view its frames and the car's trail, the facility list its shown flag.
// The photograph the decoder holds stays named: it is still the picture
// in the backup surface.
void gvm_hmi_reset_facility_focus() {
    // The first header drawn after this takes its distance as the new start, because started is 0.
    g_state.previous = -1;
    g_state.start = 0;
    g_state.started = 0;
    // A count of 0 makes the next junction view draw its frame again.
    g_state.view_frames = 0;
    g_state.last_mode = 0;
    g_state.last_kind = -1;
    gvm_hmi_clear_junction_trail();
    gvm_hmi_facility_list_shown() = 0;
}

// The reference lets other modules read and set the width the map window leaves free; 0 means no
// panel.
int16_t& gvm_hmi_junction_panel_width() { return g_state.width; }

int gvm_hmi_junction_panel_column() { return gvm_hmi_config().orientation == 1 ? 1 : 0; }

// The column lies flush with the display's edges. Drawing code can add the margin in both
// orientations, since it is 0 here.
int32_t gvm_hmi_junction_panel_margin() {
    return gvm_hmi_junction_panel_column() ? 0 : gvm_hmi_layout_apart().MapViewLayout.panel_margin;
}

size_t gvm_hmi_junction_photo_capacity() {
    const auto& D = layout().DisplayLayout;
    // The 400 x 234 display shows the photographs of 400 x 240: the buffer
    // holds such a picture (192000 bytes), and every load is told the
    // buffer's size.
    if (D.width == 400 && D.height == 234) return 400u * 240u * 2u;
    // Two bytes a pixel: 800 x 480 needs 768000 bytes. Negative sizes count as 0 so that the
    // conversion to size_t cannot turn them into huge values.
    return static_cast<size_t>(std::max<int16_t>(D.width, 0)) * static_cast<size_t>(std::max<int16_t>(D.height, 0)) *
           2;
}

// Decides the panel before the map is drawn, since the map window depends on the width set here.
// It tries the photograph, the drawn view and the fork picture in that order. A result of 1 means
// a panel with its width set; 0 means the map has the display to itself, and approach may then be
// raised.
int gvm_hmi_prepare_junction_panel(int* approach) {
    if (approach) *approach = 0;
    // Cleared before the early return, so that a missing context or route does not leave the last
    // junction's width in force.
    g_state.width = 0;
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !gvm_hmi_route_planned()) return 0;
    const int32_t mode = gvm_rg_get_junction_view_mode(ctx);
    if (mode & GVM_RG_VIEW_COMPOUND) {
        // A photograph that is missing or still being decoded does not end the decision: the mode
        // bits may also name a panel that can be shown meanwhile.
        if (prepare_photograph(ctx)) return 1;
    } else {
        // Away from a photographed junction the decoded picture is given up, so the next one is
        // requested anew.
        forget_photo();
    }
    if (mode & GVM_RG_VIEW_DRAWN) {
        const int32_t kind = gvm_hmi_facility_kind();
        // A facility takes the width of its picture, the drawn junction view half the display, 400
        // of 800 pixels.
        g_state.width = static_cast<int16_t>(kind != 0 ? facility_image_width(kind) : layout().DisplayLayout.width / 2);
        return 1;
    }
    if (mode & GVM_RG_VIEW_FORK) {
        g_state.width = static_cast<int16_t>(side_panel_width());
        return 1;
    }
    int approaching = 0;
    // Reached when no panel was chosen, so the approach flag and a side panel are not reported
    // together.
    gvm_hmi_junction_panel_kind(&approaching);
    if (approach) *approach = approaching;
    return 0;
}

// Draws the panels in layers, each over the one before: the drawn view or facility picture, the
// fork picture, then the photograph. The width must have been set by
// gvm_hmi_prepare_junction_panel in the same frame. Returns 1 when at least one layer was due and
// drawn.
int gvm_hmi_draw_junction_panel(int32_t car_x, int32_t car_y, int enable, int view_option) {
    if (enable == 0 || demo_browse_paused()) {
        // Takes back the width of the preparation, so that later readers do not reckon with a
        // panel that is not there.
        g_state.width = 0;
        return 0;
    }
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return 0;
    const int32_t mode = gvm_rg_get_junction_view_mode(ctx);
    int drawn = 0;
    if (mode & GVM_RG_VIEW_DRAWN) {
        if (gvm_hmi_facility_kind() != 0) {
            // The facility picture replaces the junction view, so the view has to draw its frame
            // again when it returns.
            g_state.view_frames = 0;
            gvm_hmi_draw_facility_panel();
        } else {
            gvm_hmi_draw_junction_view_panel(car_x, car_y, view_option);
        }
        drawn = 1;
    } else {
        // Without a drawn view its frame count and the car's trail are out of date; the next
        // junction starts both afresh.
        g_state.view_frames = 0;
        gvm_hmi_clear_junction_trail();
    }
    if (mode & GVM_RG_VIEW_FORK) {
        gvm_hmi_draw_picture_panel();
        drawn = 1;
    }
    // Normally answered from the kept picture, as the preparation has just loaded it.
    if ((mode & GVM_RG_VIEW_COMPOUND) && load_photograph(ctx)) {
        const int32_t layout_width = layout().DisplayLayout.width;
        if (photo_is_jpeg()) {
            // Only the picture the decoder finished for this junction: while
            // it decodes (or when it failed) the panels above stand.
            if (g_state.width == layout_width && photo_decoded()) {
                gvm_hmi_hide_volume_bar();
                // The decoder leaves its picture in the backup surface, not in the load buffer,
                // which still holds the packed JPEG.
                const int slot = ctx->backup_slot;
                const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
                const uint16_t* pixels = gvm_gdi_get_surface_pixels(slot);
                // The pixels are passed on without a row length, so the surface must have the
                // expected width or the rows would be skewed.
                if (s && pixels && s->width == ctx->screen_width) {
                    gvm_hmi_draw_junction_photo(&g_photo.record, g_photo.image.width, g_photo.image.height, pixels);
                    drawn = 1;
                }
            }
        } else if (g_photo.image.storage == 0 && g_photo.image.width > 0 && g_photo.image.height > 0) {
            // Two bytes a pixel: 400 x 240 needs 192000 bytes. The stated size is checked against
            // the buffer before pixels are read from it.
            const size_t need = static_cast<size_t>(g_photo.image.width) * static_cast<size_t>(g_photo.image.height) * 2;
            if (need <= g_photo.buffer.size()) {
                gvm_hmi_draw_junction_photo(&g_photo.record, g_photo.image.width, g_photo.image.height,
                                            reinterpret_cast<const uint16_t*>(g_photo.buffer.data()));
                // A picture over the whole width has no frame.
                if (g_state.width != layout_width) draw_frame();
                drawn = 1;
            }
        }
    }
    return drawn;
}

void gvm_hmi_draw_facility_panel() {
    const int32_t kind = gvm_hmi_facility_kind();
    g_state.last_kind = 1;
    // Kinds outside 1 to 6 have no picture in the table; the header is still drawn for them.
    if (kind >= 1 && kind <= 6) {
        const int32_t margin = gvm_hmi_junction_panel_margin();
        const int at = GVM_SKIN_FACILITY_PICTURES[static_cast<size_t>(kind - 1)] +
                       gvm_skin_junction_variant(night(), gvm_hmi_junction_panel_column());
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(at), margin, margin, gvm_hmi_screen_slot());
        draw_frame();
    }
    // The picture shows no road the car could leave a trail on, so old points must not turn up in
    // a later view.
    gvm_hmi_clear_junction_trail();
    // Comes last because the header lies over the picture and its frame.
    gvm_hmi_draw_junction_header(1, g_state.width);
}

void gvm_hmi_draw_junction_view_panel(int32_t, int32_t, int view_option) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s) return;
    g_state.last_kind = 2;
    gvm_screen_view view{};
    // An option of 0 is replaced by 1, because the view must be computed with a side panel for its
    // rectangle and centre to be of use here.
    gvm_hmi_get_map_view(&view, view_option ? view_option : 1);
    int32_t rect[4];
    gvm_hmi_get_side_panel_rect(&view, rect);
    // Kept within the existing levels before it is turned into a scale.
    const int32_t level = std::clamp<int32_t>(s->scale_level, 0, GVM_SCALE_LEVELS - 1);
    // The junction view is centred on the maneuver point: at the panel's
    // centre (the map's car point lies beside the panel).
    const int32_t centre_x = view.panel_x >= 0 ? view.panel_x : (rect[0] + rect[2]) / 2;
    const int32_t centre_y = view.panel_y >= 0 ? view.panel_y : (rect[1] + rect[3]) / 2;
    // Without a navigation state the car is given as 0, 0. The view's angle is passed on so that
    // the panel turns with the map.
    gvm_md_draw_junction_view(ctx->nav ? ctx->nav->car.x : 0, ctx->nav ? ctx->nav->car.y : 0, rect[0], rect[1],
                              rect[2], rect[3], static_cast<int16_t>(centre_x), static_cast<int16_t>(centre_y),
                              gvm_hmi_scale_of_level(level, 0), view.angle, 1);
    // After the view, which would paint over the trail, and before the frame and header, which
    // cover what reaches under them.
    gvm_hmi_draw_junction_trail(rect);
    // The frame is drawn in the view's first frame and in a full redraw. In between, the header
    // alone is renewed, because its distance and bar change as the car moves.
    if (!gvm_hmi_is_full_redraw() && g_state.view_frames != 0) {
        ++g_state.view_frames;
        gvm_hmi_draw_junction_header(1, g_state.width);
        return;
    }
    draw_frame();
    ++g_state.view_frames;
    gvm_hmi_draw_junction_header(1, g_state.width);
}

void gvm_hmi_draw_picture_panel() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const void* next = nullptr;
    uint32_t code = 0;
    if (!ctx || gvm_rg_get_next_maneuver(ctx, &next) != 0 || !next ||
        gvm_rg_get_maneuver_picture(next, nullptr, &code, nullptr) != 0)
        return;
    // The code comes from the query's second result, the one load_photograph reads as the node.
    const gvm_skin_image image = gvm_hmi_facility_picture_image(static_cast<int32_t>(code));
    // Without an image neither frame nor header is drawn, and last_kind keeps its value.
    if (image.handle == 0) return;
    g_state.last_kind = 3;
    const int32_t margin = gvm_hmi_junction_panel_margin();
    gvm_hmi_draw_overlay_image(image, margin, margin, gvm_hmi_screen_slot());
    draw_frame();
    // Set again before the header, which places its boxes by this width; an earlier step may have
    // chosen another one.
    g_state.width = static_cast<int16_t>(side_panel_width());
    gvm_hmi_draw_junction_header(2, g_state.width);
}

void gvm_hmi_draw_junction_photo(const gvm_md_junction_picture* record, int32_t width, int32_t height,
                                 const uint16_t* pixels) {
    const auto& D = layout().DisplayLayout;
    // A width below a quarter of the display or above all of it counts as no panel: on an 800
    // pixel display the accepted range is 200 to 800.
    if (g_state.width < D.width / 4 || g_state.width > D.width) g_state.width = 0;
    if (!pixels || width < 1 || height < 1) return;
    g_state.last_kind = 4;
    const int slot = gvm_hmi_screen_slot();
    const bool full = width == D.width;
    const int32_t margin = gvm_hmi_junction_panel_margin();
    // Photographs of full width and those in the column start in the corner, others inside the
    // margin. y follows the same rule.
    const int32_t x = full || gvm_hmi_junction_panel_column() ? 0 : margin;
    const int32_t y = x;
    // The 400 x 234 display shows a 240-row picture 6 rows shorter, from
    // its fourth row.
    if (D.width == 400 && D.height == 234 && width != 400 && height > 6)
        gvm_gdi_draw_image(x, y, width, height - 6, pixels + 3 * width, -1, slot);
    else
        gvm_gdi_draw_image(x, y, width, std::min<int32_t>(height, D.height), pixels, -1, slot);
    if (record) {
        // Kept between calls so that the memory is not allocated in every frame. It has the same
        // capacity as the photograph, and the loader is told that size.
        static std::vector<uint8_t> arrow;
        arrow.resize(gvm_hmi_junction_photo_capacity());
        gvm_md_image_descriptor d{};
        d.buffer = arrow.data();
        d.buffer_size = static_cast<int32_t>(arrow.size());
        // The arrow is a second picture laid over the photograph at the same corner, its key
        // colour left transparent. It has to be unpacked and fit its buffer; otherwise the
        // photograph stands without it.
        if (gvm_md_load_junction_image(record, night(), GVM_MD_JP_ARROW, &d) == GVM_IMG_OK && d.storage == 0 &&
            static_cast<size_t>(d.width) * static_cast<size_t>(std::max<int16_t>(d.height, 0)) * 2 <= arrow.size())
            gvm_gdi_draw_image(x, y, d.width, d.height, reinterpret_cast<const uint16_t*>(arrow.data()),
                               static_cast<int32_t>(d.key_colour), slot);
    }
    gvm_hmi_draw_junction_header(4, g_state.width);
}

// The order of the cases decides. Tunnel and bridge come first and ignore the sign; service areas
// and toll stations prefer the sign's text and fall back to the general word. If no case fits, the
// name stays empty and the header looks for another one.
void gvm_hmi_junction_header_name(int mode, int32_t kind, const gvm_rg_maneuver_summary& m, bool bridge,
                                  char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = 0;
    char16_t sign[GVM_RG_TEXT_BYTES / 2 + 1] = {};
    gvm_hmi_summary_sign_text(m, sign, std::size(sign));
    // The fallback serves when the map has no sign text for the maneuver.
    const auto sign_or = [&](const char16_t* fallback) { copy_text(out, capacity, sign[0] ? sign : fallback); };
    if (mode == 1 && kind == 6)
        copy_text(out, capacity, k_tunnel_text);
    else if (bridge)
        copy_text(out, capacity, k_bridge_text);
    else if (mode == 1 && kind == 4)
        sign_or(k_service_text);
    else if (kind == 5)
        sign_or(k_service_text);
    else if (mode == 1 && kind == 3)
        sign_or(k_toll_text);
}

void gvm_hmi_draw_junction_header(int mode, int32_t panel_width) {
    const auto& D = layout().DisplayLayout;
    const int slot = gvm_hmi_screen_slot();
    const bool full = panel_width == D.width;
    const int32_t kind0 = gvm_hmi_facility_kind();
    g_state.last_mode = mode;
    // The drawn junction view, mode 1 without a facility, takes the panel header whatever the
    // width; in the other cases the width decides between the full and the panel header.
    if (mode != 1 || kind0 != 0) {
        const gvm_rect r = header_rect(full);
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(full ? GVM_SKIN_FULL_HEADER : GVM_SKIN_PANEL_HEADER), r.left,
                                   r.top, slot);
    } else {
        const gvm_rect r = header_rect(false);
        gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_PANEL_HEADER), r.left, r.top, slot);
    }
    // Needed before the index is looked up, because the index refers to the list this call fills.
    gvm_hmi_refill_panel_maneuvers();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    // The header's background is already drawn here, so on these exits it stays without texts.
    if (!ctx || !gvm_hmi_route_planned() || !on_guidance_screen() || gvm_rg_get_maneuver_count(ctx) <= 0) return;
    const int32_t index = gvm_hmi_first_presented_maneuver();
    if (index < 0) return;
    const gvm_rg_maneuver_summary& m = gvm_hmi_panel_maneuvers().items[index];
    const int32_t kind = gvm_hmi_facility_kind_of(m);
    // The distance, and where the approach started: a distance that grew
    // belongs to a new junction.
    int32_t distance = gvm_hmi_summary_distance(m);
    // The bar needs the distance at which the approach began. Distances of 500 and then 300 keep
    // the start at 500; a following 900 is larger than 300, so it starts a new approach from 900.
    if (g_state.started == 0 || distance > g_state.previous) g_state.start = distance;
    g_state.started = 1;
    g_state.previous = distance;
    double shown = distance;
    int large = 0;
    char16_t unit[8] = {};
    // From 1000 on the large unit is shown: 1250 becomes 1.25 and large is set to 1. distance
    // itself stays in the small unit.
    if (distance >= 1000) {
        shown = distance * 0.001;
        large = 1;
    }
    gvm_hmi_distance_unit_text(large, unit, std::size(unit));
    // The point the maneuver leads to.
    char16_t point[k_text_units] = {};
    if (m.type == GVM_RG_TYPE_ARRIVAL) {
        const gvm_settings* s = gvm_hmi_get_settings();
        // One unit longer than the slot's name and zeroed, so a name without a terminator still
        // ends.
        char16_t name[sizeof s->dest.name / sizeof(char16_t) + 1] = {};
        if (s) std::copy(std::begin(s->dest.name), std::end(s->dest.name), name);
        copy_text(point, std::size(point), name[0] ? name : k_destination_text);
    } else {
        gvm_hmi_summary_road_name(m, point, std::size(point));
    }
    if (large)
        gvm_hmi_draw_panel_distance(static_cast<int32_t>(shown * 10), unit, 1, mode, panel_width);
    else
        gvm_hmi_draw_panel_distance(distance, unit, 0, mode, panel_width);
    // The start is in the small unit while shown may be in the large one; the large flag lets the
    // bar bring both to the same unit.
    gvm_hmi_draw_approach_bar(g_state.start, shown, large, mode, panel_width);
    // The header's name.
    char16_t name[k_sign_units + 1] = {};
    char16_t number[16] = {};
    gvm_hmi_junction_header_name(mode, kind, m, compound_bridge(index, m), name, std::size(name));
    // Fork pictures and photographs without a facility name take the sign the driver has to
    // follow, reduced to its bracketed part.
    if (!name[0] && (mode == 2 || mode == 4)) {
        const void* next = nullptr;
        uint16_t count = 0, chosen = 0;
        if (gvm_rg_get_next_maneuver(ctx, &next) == 0 && next &&
            gvm_rg_get_maneuver_sign_choice(next, &count, &chosen) == 0) {
            gvm_rg_get_maneuver_sign_name(next, chosen, k_sign_units, name);
            // Guarantees an end for the text functions that follow, however long the sign's name
            // was.
            name[k_sign_units] = 0;
            gvm_hmi_sign_bracket_text(name, std::size(name));
        }
        // With no sign either, the road or destination the maneuver leads to is named, together
        // with that road's shield.
        if (!name[0]) {
            copy_text(name, std::size(name), point);
            road_after_number(index, number, std::size(number));
        }
    }
    const auto& F = layout().HighwayPanelLayout;
    const int32_t margin = gvm_hmi_junction_panel_margin();
    const gvm_skin_image header = gvm_hmi_skin_image(GVM_SKIN_PANEL_HEADER);
    // The panel header's name box: from the layout's first name position
    // to the header's right, half the header high, below the approach bar
    // that runs along the header's top edge (on the small displays the
    // name would stand on the bar).
    const auto& J = layout().JunctionViewLayout;
    const int32_t bar = gvm_hmi_skin_image(GVM_SKIN_APPROACH_SEGMENT_PANEL).height;
    const int32_t name_left = margin + J.name1_x, name_top = margin + std::max<int32_t>(J.name1_y, bar);
    const gvm_rect panel_box{name_left, name_top, margin + header.width - 1, name_top + header.height / 2 - 1};
    if (name[0]) {
        // The full header has a name box of its own in the layout; other headers share the panel's
        // box.
        const gvm_rect box = full && (mode == 2 || mode == 4)
                                 ? gvm_rect{F.full_x, F.full_y, F.full_x + F.full_width - 1, F.full_y + F.full_height - 1}
                                 : panel_box;
        draw_header_text(box, name, number, F.text_colour, F.font_size);
    }
    // The drawn junction view has no facility to name, so it shows the road or destination ahead,
    // with the shield where there is a number.
    if (mode == 1 && kind0 == 0 && point[0]) {
        road_after_number(index, number, std::size(number));
        draw_header_text(panel_box, point, number, F.text_colour, F.font_size);
    }
}

void gvm_hmi_panel_distance_text(int32_t distance, const char16_t* unit, int large, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    // A negative distance is shown as 0, which also keeps a minus sign out of the tenths.
    distance = std::max(distance, 0);
    // Large: the distance in tenths of the large unit.
    if (large)
        gvm_hmi_format_text(out, capacity, "%d.%d", distance / 10, distance % 10);
    else
        gvm_hmi_format_text(out, capacity, "%d", distance);
    // Finds the end of the number so that the unit follows it directly. A large distance of 123
    // with the unit "km" becomes "12.3km".
    size_t n = 0;
    while (n < capacity && out[n]) ++n;
    copy_text(out + n, capacity - n, unit);
}

void gvm_hmi_draw_panel_distance(int32_t distance, const char16_t* unit, int large, int mode, int32_t panel_width) {
    char16_t text[32];
    gvm_hmi_panel_distance_text(distance, unit, large, text, std::size(text));
    const int cls = gvm_hmi_resolution_class();
    const int size = cls == 4 || cls == 9 ? 10 : cls == 8 ? 3 : 2;
    const auto& T = layout().DistanceTextLayout;
    gvm_rect box{};
    // The box for the full width applies to fork pictures and photographs alone, as in the
    // approach bar.
    if ((mode == 2 || mode == 4) && panel_width == layout().DisplayLayout.width) {
        box = {T.full_x, T.full_y, T.full_x + T.full_width - 1, T.full_y + T.full_height - 1};
    } else {
        // The panel's box: left and width, its bottom and height (in the
        // header's lower half).
        const int32_t margin = gvm_hmi_junction_panel_margin();
        // With box_y 60 and box_bottom 20 the text takes rows 40 to 59, moved by the margin. The
        // maximum keeps the top on the display.
        const int32_t top = std::max<int32_t>(T.box_y - T.box_bottom, 0);
        box = {T.box_x + margin, top + margin, T.box_x + margin + T.box_right - 1, top + margin + T.box_bottom - 1};
    }
    // A layout that leaves no room for the distance gives an empty box, and no text is drawn.
    if (box.right < box.left || box.bottom < box.top) return;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, T.text_colour, -1, size,
                              gvm_hmi_screen_slot());
}

// Gives the number of whole segments for the part of the way already covered. From 500 with 200
// left, on a bar of 100 with segments of 8: 300 / 500 * 100 = 60, and 60 / 8 gives 7. Zero start
// or segment width yields 0, which avoids the division.
int32_t gvm_hmi_approach_segments(int32_t start, double distance, int large, int32_t bar_length, int32_t segment) {
    if (start <= 0 || segment <= 0) return 0;
    // A distance in the large unit is first multiplied by 1000 to match start. The clamp keeps the
    // covered part between nothing and the whole bar.
    const double d = std::clamp(large ? distance * 1000 : distance, 0.0, static_cast<double>(start));
    const auto n = static_cast<int32_t>((start - d) / start * bar_length);
    if (n < 1) return 0;
    return n / segment;
}

void gvm_hmi_draw_approach_bar(int32_t start, double distance, int large, int mode, int32_t panel_width) {
    const auto& P = layout().ProgressBarLayout;
    const int slot = gvm_hmi_screen_slot();
    const bool full = (mode == 2 || mode == 4) && panel_width == layout().DisplayLayout.width;
    const gvm_skin_image segment =
        gvm_hmi_skin_image(full ? GVM_SKIN_APPROACH_SEGMENT_FULL : GVM_SKIN_APPROACH_SEGMENT_PANEL);
    const int32_t count = gvm_hmi_approach_segments(start, distance, large, P.bar_length, segment.width);
    // Drawn before the count is tested, so the full-width bar shows its empty track at the start
    // of an approach.
    if (full) gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_APPROACH_BAR_BACK), P.full_x, P.full_y, slot);
    if (count < 1) return;
    const int32_t margin = gvm_hmi_junction_panel_margin();
    const int32_t left = full ? P.full_x + 1 : P.side_x + 1 + margin;
    const int32_t top = full ? P.full_y : margin;
    // The segments are set side by side, each one image width further right.
    for (int32_t i = 0; i < count; ++i) gvm_hmi_draw_overlay_image(segment, left + i * segment.width, top, slot);
}

// Reduces a sign's name to what stands in its brackets, with semicolons for commas: "A(B,C)D" has
// its brackets at 1 and 5, so three characters from position 2 remain, "B;C". A text without
// brackets is kept whole, with its commas replaced.
void gvm_hmi_sign_bracket_text(char16_t* text, size_t capacity) {
    if (!text || capacity == 0) return;
    // The loop below runs to the terminator, so there must be one inside the buffer.
    text[capacity - 1] = 0;
    size_t close = 0, open = 0;
    bool found_close = false, found_open = false;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == u')') {
            close = i;
            found_close = true;
            // Stops at the first closing bracket; commas behind it belong to the part that is cut
            // off.
            break;
        }
        if (text[i] == u',') text[i] = u';';
        if (text[i] == u'(') {
            // A further opening bracket before the closing one replaces the earlier, so the
            // innermost part is taken.
            open = i;
            found_open = true;
        }
    }
    if (!found_open && !found_close) return;
    // With the closing bracket missing, the part runs to the end of the text: "A(B,C" also gives
    // "B;C".
    if (!found_close) close = std::char_traits<char16_t>::length(text);
    const size_t from = found_open ? open + 1 : 0;
    const size_t n = close > from ? close - from : 0;
    // Source and target overlap in the same buffer, which memmove allows and memcpy does not.
    std::memmove(text, text + from, n * sizeof(char16_t));
    text[n] = 0;
}

// Adds the car's position to the trail, draws the trail and then the car on top. rect is the
// panel's rectangle, and the junction view must already be drawn there. Returns 1 when the car was
// inside the panel, else 0.
int gvm_hmi_draw_junction_trail(const int32_t rect[4]) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* s = gvm_hmi_get_settings();
    if (!ctx || !s || !ctx->nav || !rect) return 0;
    gvm_junction_trail& trail = gvm_hmi_junction_trail();
    gvm_rg_incoming_road road{};
    if (gvm_rg_get_incoming_road(ctx, &road) != 0) return 0;
    // The stored points belong to one junction; when the incoming road leads to another node they
    // are dropped.
    if (static_cast<int32_t>(road.node) != trail.node) {
        trail.node = road.node;
        gvm_hmi_clear_junction_trail();
    }
    // The junction stands at the panel's centre, as in the junction view
    // (the map's car point lies beside the panel).
    const gvm_screen_view& view = gvm_hmi_screen_view();
    // These arguments must describe the same view as the one below the trail, with the junction at
    // the panel's centre, or the line would lie beside the road.
    gvm_md_view_args a{};
    a.centre_x = road.x;
    a.centre_y = road.y;
    a.left = rect[0];
    a.top = rect[1];
    a.right = rect[2];
    a.bottom = rect[3];
    a.screen_x = view.panel_x >= 0 ? view.panel_x : (rect[0] + rect[2]) / 2;
    a.screen_y = view.panel_y >= 0 ? view.panel_y : (rect[1] + rect[3]) / 2;
    a.scale = static_cast<int32_t>(ctx->view_word);
    a.tilt = view.camera;
    // Turns the heading into the view's angle and brings it into 0..359. The second step is needed
    // because % keeps the sign in C++: a heading of 300 gives -30, then 330.
    a.angle = static_cast<int16_t>(((270 - road.heading) % 360 + 360) % 360);
    int16_t cx = 0, cy = 0;
    const int32_t car_x = ctx->nav->car.x, car_y = ctx->nav->car.y;
    // A car that cannot be projected or lies outside the panel is neither stored nor drawn.
    if (gvm_md_world_to_screen(&a, car_x, car_y, &cx, &cy) != 0 || cx < rect[0] || cx > rect[2] || cy < rect[1] ||
        cy > rect[3]) {
        s->map_changed = 0;
        return 0;
    }
    // The value 65535 in last marks an empty trail; otherwise last is the index of the newest
    // point. stored is the next free place, 0 for an empty trail.
    const int32_t stored = trail.last == 65535 ? 0 : trail.last + 1;
    // A full trail takes no more points and keeps its first ones. The points are map coordinates,
    // not pixels, so they can be projected again when the view's scale or angle changes.
    if (stored < GVM_JUNCTION_TRAIL_POINTS && cx < rect[2]) {
        trail.x[stored] = car_x;
        trail.y[stored] = car_y;
        trail.last = static_cast<uint16_t>(stored);
    }
    const int slot = gvm_hmi_screen_slot();
    const int32_t count = trail.last == 65535 ? 0 : trail.last + 1;
    // Fewer than three points are not drawn as a line yet.
    if (count >= 3) {
        gvm_gdi_set_draw_style(k_trail_colour, k_trail_colour, k_trail_width, slot);
        int16_t px = 0, py = 0;
        gvm_md_world_to_screen(&a, trail.x[0], trail.y[0], &px, &py);
        // Runs one step past the stored points so that the last piece ends at the car's present
        // position. With three points the pieces are 0 to 1, 1 to 2 and 2 to the car, which also
        // joins the line to the car once the trail is full.
        for (int32_t i = 1; i <= count; ++i) {
            int16_t qx = cx, qy = cy;
            if (i < count) gvm_md_world_to_screen(&a, trail.x[i], trail.y[i], &qx, &qy);
            // A piece with an end at or below the panel's bottom is left out, so the line does not
            // run into the map.
            if (py < rect[3] && qy < rect[3]) gvm_gdi_draw_line(px, py, qx, qy, slot);
            px = qx;
            py = qy;
        }
    }
    // The car, cut so that it does not reach below the panel.
    const gvm_skin_image car = gvm_hmi_skin_image(GVM_SKIN_CAR_3D);
    if (car.handle != 0) {
        gvm_skin_image cut = car;
        const int32_t top = cy - car.height / 2;
        // The height is cut to the rows left above the panel's bottom: a car 40 high at row 190
        // over a bottom of 210 keeps 20 rows. At 0 it is not drawn.
        cut.height = static_cast<int16_t>(std::clamp<int32_t>(rect[3] - top, 0, car.height));
        if (cut.height > 0) gvm_hmi_draw_overlay_image(cut, cx - car.width / 2, top, slot);
    }
    // Cleared on this way out as on the one for a car outside the panel.
    s->map_changed = 0;
    return 1;
}
