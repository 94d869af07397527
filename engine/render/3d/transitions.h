#pragma once
// Screen transitions: a screen asks for one just before it switches, while
// the old picture is still on the screen; it runs as the first step of the
// next presentation, once the new picture is drawn.  Kinds 1 to 5 are
// software effects on RGB565 pictures: 1 the new screen slides in from the
// left, 2 the old one slides out to the left, 3 a cross-fade, 4 the new
// screen slides in from the top, 5 the old one slides out upwards.  Kind 6
// is the rotating box.  Nothing happens unless the 3D side is ready, the
// settings' transition switch is on and the configuration does not block
// transitions.
#include <cstddef>
#include <cstdint>

// Configuration bytes 0x23 or 0x25 set.
int gvm_3d_transitions_blocked();
// Captures the old picture (kinds 1-5: the screen into capture buffer A;
// kind 6: its screen texture) and makes kind the pending one; 0 clears it.
void gvm_3d_request_transition(int32_t kind);
// Takes the pending kind (clearing it first) and runs its effect; called by
// the presentation of a frame before it shows the screen, so the
// presentations an effect makes itself do not start it again.
void gvm_3d_run_transition();
// Kind 6: the rotating box, one of four set-ups.
void gvm_3d_run_cube_transition();

// The effects, on the screen of the current layout (the context's screen
// size and display slot), with A holding the old and the screen the new
// picture; each step is presented.
void gvm_3d_effect_slide_in_left();
void gvm_3d_effect_slide_out_left();
void gvm_3d_effect_fade();
void gvm_3d_effect_slide_in_top();
void gvm_3d_effect_slide_out_up();

// The RGB565 blend of the cross-fade: weight 0 all old, 32 all new.
uint16_t gvm_3d_blend_565(uint16_t old_pixel, uint16_t new_pixel, uint32_t weight);

// A 512 x 256 screen texture into buffer (cleared; the screen scaled to
// 400 x 240 into the 400 x 240 working copy behind the texture, then copied
// centred: mode 0 plain, 1 flipped top to bottom, 2 mirrored left to right).
constexpr int GVM_3D_TEXTURE_W = 512;
constexpr int GVM_3D_TEXTURE_H = 256;
constexpr int GVM_3D_TEXTURE_PICTURE_W = 400;
constexpr int GVM_3D_TEXTURE_PICTURE_H = 240;
constexpr size_t GVM_3D_TEXTURE_BYTES =
    (size_t{GVM_3D_TEXTURE_W} * GVM_3D_TEXTURE_H + size_t{GVM_3D_TEXTURE_PICTURE_W} * GVM_3D_TEXTURE_PICTURE_H) * 2;
enum : int { GVM_3D_TEXTURE_PLAIN = 0, GVM_3D_TEXTURE_FLIPPED = 1, GVM_3D_TEXTURE_MIRRORED = 2 };
void gvm_3d_make_screen_texture(uint16_t* buffer, int mode);
