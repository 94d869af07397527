/*
 * Plays the change between two screen pictures by rewriting the pixels of the current display slot
 * and presenting each intermediate state. A request for a software effect saves the old picture in
 * capture buffer A and records the kind; the later run takes that kind and copies the redrawn slot
 * into buffer B, which frees the slot to serve as the canvas. Request and run share the module
 * state: the capture buffers with their size, the step tables and the pending kind. A second such
 * request before the run replaces both A and the kind.
 */
#include "engine/render/3d/transitions.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"

namespace {

struct screen {
    int w = 0;
    int h = 0;
    int slot = 0;
    uint16_t* px = nullptr;
    size_t pixels() const { return static_cast<size_t>(w) * h; }
};

gvm_app_context* context() {
    const gvm_3d_module& st = gvm_3d_state();
    return st.ctx ? st.ctx : gvm_sys_app_context();
}

// The screen of the current layout: the context's screen size and display
// slot, when the slot has pixels of that size and the capture buffers hold
// a picture of it.
bool current_screen(screen* s) {
    const gvm_3d_module& st = gvm_3d_state();
    const gvm_app_context* ctx = context();
    if (ctx == nullptr || st.capture_a == nullptr || st.capture_b == nullptr) return false;
    s->w = ctx->screen_width;
    s->h = ctx->screen_height;
    s->slot = ctx->display_slot;
    const gvm_gdi_surface_slot* slot = gvm_gdi_drawable_slot(s->slot);
    // The effects move from row to row by the screen width, so the slot's width must match
    // exactly. A taller slot is fine, because only its first h rows are touched.
    if (slot == nullptr || slot->width != s->w || slot->height < s->h) return false;
    s->px = gvm_gdi_get_surface_pixels(s->slot);
    // capture_size counts bytes and a pixel takes two, so an 800 x 480 screen needs 768000.
    return s->px != nullptr && s->w > 0 && s->h > 0 && s->pixels() * 2 <= st.capture_size;
}

void present(const screen& s) {
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    if (ui.present_frame != nullptr) ui.present_frame(s.slot, 0);
}

// The kind's step table, each value clamped to its limit.
template <typename Step>
void run_steps(int kind, int limit, Step step) {
    // Kinds count from 1, the tables from 0. The clamp keeps s.w - v and s.h - v in the effects
    // from going below zero: at width 400 a step of 480 becomes 400.
    const gvm_3d_module& st = gvm_3d_state();
    for (int i = 0; i < st.config.step_count[kind - 1]; ++i) {
        step(std::min<int>(st.config.steps[kind - 1][i], limit));
    }
}

// Green moves to bits 21 to 26 while red and blue stay at 11 to 15 and 0 to 4. Each field then has
// at least five free bits above it, so one multiplication by a weight up to 32 serves all three.
uint32_t spread(uint16_t p) { return (p | (static_cast<uint32_t>(p) << 16)) & 0x07E0F81Fu; }

template <typename Effect>
void software_effect(int kind, Effect effect) {
    screen s;
    if (!current_screen(&s)) return;
    uint16_t* a = gvm_3d_state().capture_a;
    uint16_t* b = gvm_3d_state().capture_b;
    std::memcpy(b, s.px, s.pixels() * 2);
    // The slide-ins cover the old picture bit by bit, so it has to be back in the slot before the
    // first step. The other effects rewrite the whole screen at each step.
    if (kind == 1 || kind == 4) std::memcpy(s.px, a, s.pixels() * 2);
    effect(s, a, b);
    // Whatever value the step table ends with, the slot finishes with the complete new picture.
    std::memcpy(s.px, b, s.pixels() * 2);
}

}  // namespace

uint16_t gvm_3d_blend_565(uint16_t old_pixel, uint16_t new_pixel, uint32_t weight) {
    const uint32_t qo = spread(old_pixel);
    const uint32_t qn = spread(new_pixel);
    // A negative difference wraps in 32 bits and the addition wraps it back; the mask then drops
    // the fraction bits. 0xF800 to 0x0000 at weight 16 gives 0x7800, red 15 of 31.
    const uint32_t r = (qo + (((qn - qo) * weight) >> 5)) & 0x07E0F81Fu;
    return static_cast<uint16_t>(r | (r >> 16));
}

// At width 400 and v = 100, columns 300 to 399 of the new picture land on columns 0 to 99. The
// rest keeps what the step before left, so the table's values have to rise.
void gvm_3d_effect_slide_in_left() {
    software_effect(1, [](const screen& s, const uint16_t*, const uint16_t* b) {
        run_steps(1, s.w, [&](int v) {
            for (int r = 0; r < s.h; ++r) {
                const size_t row = static_cast<size_t>(r) * s.w;
                std::memcpy(s.px + row, b + row + (s.w - v), static_cast<size_t>(v) * 2);
            }
            present(s);
        });
    });
}

// Here v is the width of the old picture still showing, so the table's values have to fall for it
// to leave.
void gvm_3d_effect_slide_out_left() {
    software_effect(2, [](const screen& s, const uint16_t* a, const uint16_t* b) {
        run_steps(2, s.w, [&](int v) {
            for (int r = 0; r < s.h; ++r) {
                const size_t row = static_cast<size_t>(r) * s.w;
                std::memcpy(s.px + row, a + row + (s.w - v), static_cast<size_t>(v) * 2);
                std::memcpy(s.px + row + v, b + row + v, static_cast<size_t>(s.w - v) * 2);
            }
            present(s);
        });
    });
}

void gvm_3d_effect_fade() {
    software_effect(3, [](const screen& s, const uint16_t* a, const uint16_t* b) {
        run_steps(3, 32, [&](int v) {
            for (size_t i = 0; i < s.pixels(); ++i) s.px[i] = gvm_3d_blend_565(a[i], b[i], static_cast<uint32_t>(v));
            present(s);
        });
    });
}

void gvm_3d_effect_slide_in_top() {
    software_effect(4, [](const screen& s, const uint16_t*, const uint16_t* b) {
        run_steps(4, s.h, [&](int v) {
            std::memcpy(s.px, b + static_cast<size_t>(s.h - v) * s.w, static_cast<size_t>(v) * s.w * 2);
            present(s);
        });
    });
}

void gvm_3d_effect_slide_out_up() {
    software_effect(5, [](const screen& s, const uint16_t* a, const uint16_t* b) {
        run_steps(5, s.h, [&](int v) {
            std::memcpy(s.px, a + static_cast<size_t>(s.h - v) * s.w, static_cast<size_t>(v) * s.w * 2);
            const size_t rest = static_cast<size_t>(v) * s.w;
            std::memcpy(s.px + rest, b + rest, (s.pixels() - rest) * 2);
            present(s);
        });
    });
}

// The buffer must hold GVM_3D_TEXTURE_BYTES, 454144 bytes, for the texture and the working copy.
// The picture sits 56 columns from the left edge and 8 rows from the top.
void gvm_3d_make_screen_texture(uint16_t* buffer, int mode) {
    screen s;
    if (buffer == nullptr || !current_screen(&s)) return;
    if (gvm_3d_state().capture_size < GVM_3D_TEXTURE_BYTES) return;
    constexpr int tw = GVM_3D_TEXTURE_W, th = GVM_3D_TEXTURE_H;
    constexpr int pw = GVM_3D_TEXTURE_PICTURE_W, ph = GVM_3D_TEXTURE_PICTURE_H;
    constexpr int left = (tw - pw) / 2, top = (th - ph) / 2;
    // The working copy is cleared too: a screen whose size is no whole
    // multiple of the copy's leaves its last rows or columns unscaled.
    std::fill(buffer, buffer + tw * th + pw * ph, uint16_t{0});
    uint16_t* copy = buffer + tw * th;
    gvm_gdi_scale_surface(s.slot, pw, ph, copy);
    for (int r = 0; r < ph; ++r) {
        const uint16_t* src = copy + static_cast<size_t>(mode == 1 ? ph - 1 - r : r) * pw;
        uint16_t* dst = buffer + static_cast<size_t>(top + r) * tw + left;
        if (mode == 2) {
            std::reverse_copy(src, src + pw, dst);
        } else {
            std::copy(src, src + pw, dst);
        }
    }
}

int gvm_3d_transitions_blocked() {
    const gvm_3d_module& st = gvm_3d_state();
    return st.config.block[GVM_3D_CFG_BLOCKED] != 0 || st.config.block[GVM_3D_CFG_BLOCKED2] != 0 ? 1 : 0;
}

void gvm_3d_request_transition(int32_t kind) {
    gvm_3d_module& st = gvm_3d_state();
    const gvm_app_context* ctx = context();
    if (st.ready != 1 || ctx == nullptr || ctx->settings == nullptr || ctx->settings->transition_effects == 0 ||
        gvm_3d_transitions_blocked() || kind < 0 || kind > 6) {
        return;
    }
    if (kind >= 1 && kind <= 5) {
        screen s;
        // Without a usable screen there is no old picture to start from, so the pending kind stays
        // as it was.
        if (!current_screen(&s)) return;
        std::memcpy(st.capture_a, s.px, s.pixels() * 2);
    } else if (kind == 6) {
        gvm_3d_make_screen_texture(st.capture_a, 0);
    }
    st.pending_kind = kind;
}

void gvm_3d_run_transition() {
    gvm_3d_module& st = gvm_3d_state();
    const int32_t kind = st.pending_kind;
    st.pending_kind = 0;
    switch (kind) {
        case 1:
            gvm_3d_effect_slide_in_left();
            break;
        case 2:
            gvm_3d_effect_slide_out_left();
            break;
        case 3:
            gvm_3d_effect_fade();
            break;
        case 4:
            gvm_3d_effect_slide_in_top();
            break;
        case 5:
            gvm_3d_effect_slide_out_up();
            break;
        case 6:
            gvm_3d_run_cube_transition();
            break;
        default:
            break;
    }
}
