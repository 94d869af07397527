#pragma once
// The GL device: the record through which the 3D side talks to the OpenGL ES
// entry library.  The program allocates it (header first, then the scene
// state), fills its own fields and hands it to the library's `pxl_enable`,
// which fills the library's fields and the table of OpenGL ES functions.
// Every slot takes the device first, then the OpenGL ES function's own
// arguments; an empty slot is a function the library does not offer.
//
// The comments give each field's byte position in the handheld's 32-bit
// record; here pointers are full width and the record is sized by sizeof.
// Types only: the library (stubs/gles_entry) includes it too.
#include <cstddef>
#include <cstdint>

struct gvm_gl_device;

// The main window as the library sees it: the window and the function that
// shows an RGB565 picture in it (rows top down, stride in bytes), so the
// library can show frames without linking the program.
struct gvm_gl_window {
    void* window;
    void (*present)(void* window, int x, int y, int width, int height, const uint16_t* pixels, size_t stride);
};

namespace gvm_gl {
using enum_t = uint32_t;
using bitfield = uint32_t;
using uint = uint32_t;
using sint = int32_t;
using sizei = int32_t;
using fixed = int32_t;
using boolean = uint8_t;
using sizeiptr = intptr_t;
using intptr = intptr_t;
}  // namespace gvm_gl

// Kind 1: the library needs `finish` before a read-back and `present` after
// each transition frame.
constexpr uint8_t GVM_GL_KIND_FINISH_PRESENT = 1;
// GL level 6 and above: the programmable pipeline (OpenGL ES 2.0); below it
// the fixed-function one (OpenGL ES 1.x).
constexpr int8_t GVM_GL_LEVEL_ES2 = 6;

struct gvm_gl_device_header {
    uint8_t kind;                                         //   0 library
    int8_t gl_level;                                      //   1 library
    uint32_t param_a;                                     //  12 program: configuration byte 0x0e
    uint8_t param_b;                                      //  16 program: configuration byte 0x0f
    uint8_t param_c;                                      //  17 program: configuration byte 0x10
    uint16_t frame_width;                                 //  20 program: the screen width
    uint16_t frame_height;                                //  22 program: the screen height
    gvm_gl_window* window;                                //  24 program: the main window variable
    uint8_t precompiled;                                  //  28 library: 1 = the shaders below are given
    uint16_t vertex_shader_length;                        //  32
    uint16_t fragment_shader_length;                      //  34
    const void* vertex_shader;                            //  36
    const void* fragment_shader;                          //  40
    void* library_state;                                  //  44..251 are the library's own: its context lives here
    void (*finish)(gvm_gl_device* d);                     // 252
    void (*present)(gvm_gl_device* d, int32_t, int32_t);  // 260
    void* scene_state;                                    // 304 library or program
    int32_t (*init)(gvm_gl_device* d);                    // 308 0 = success
    void (*release)(gvm_gl_device* d);                    // 312 may be empty
    gvm_gl::enum_t (*translate_enum)(gvm_gl::enum_t e);   // 316 empty: standard values

    // 320 .. 636: the OpenGL ES slots.  "(1.x)" and "(2.0)" mark the
    // pipeline a slot serves; unmarked slots serve both.
    void (*gl_clear_colorx)(gvm_gl_device*, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed);  // 320 (1.x)
    void (*gl_color4x)(gvm_gl_device*, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed);       // 324 (1.x)
    void* unused_328[5];                                                                                  // 328 .. 344
    void (*gl_mult_matrixx)(gvm_gl_device*, const gvm_gl::fixed* m);                                      // 348 (1.x)
    void (*gl_rotatex)(gvm_gl_device*, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed, gvm_gl::fixed);       // 352 (1.x)
    void* unused_356;                                                                                     // 356
    void (*gl_tex_parameterx)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::enum_t, gvm_gl::fixed);             // 360 (1.x)
    // 364: never called, but the 1.x model-view set-up wants it present; the
    // library fills it with glLoadMatrixx.
    void (*gl_load_matrixx)(gvm_gl_device*, const gvm_gl::fixed* m);
    void (*gl_bind_texture)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::uint);                                 // 368
    void (*gl_blend_func)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::enum_t);                                 // 372
    void (*gl_clear)(gvm_gl_device*, gvm_gl::bitfield);                                                    // 376
    void (*gl_clear_color)(gvm_gl_device*, float, float, float, float);                                    // 380 (2.0)
    void (*gl_cull_face)(gvm_gl_device*, gvm_gl::enum_t);                                                  // 384
    void (*gl_delete_textures)(gvm_gl_device*, gvm_gl::sizei, const gvm_gl::uint*);                        // 388
    void (*gl_depth_func)(gvm_gl_device*, gvm_gl::enum_t);                                                 // 392
    void (*gl_disable)(gvm_gl_device*, gvm_gl::enum_t);                                                    // 396
    void (*gl_draw_arrays)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::sint, gvm_gl::sizei);                   // 400
    void (*gl_draw_elements)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::sizei, gvm_gl::enum_t, const void*);  // 404
    void (*gl_enable)(gvm_gl_device*, gvm_gl::enum_t);                                                     // 408
    void (*gl_gen_textures)(gvm_gl_device*, gvm_gl::sizei, gvm_gl::uint*);                                 // 412
    gvm_gl::enum_t (*gl_get_error)(gvm_gl_device*);                                                        // 416
    void* unused_420[2];                                                                                   // 420, 424
    void (*gl_read_pixels)(gvm_gl_device*, gvm_gl::sint, gvm_gl::sint, gvm_gl::sizei, gvm_gl::sizei, gvm_gl::enum_t,
                           gvm_gl::enum_t, void*);  // 428
    void (*gl_tex_image_2d)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::sint, gvm_gl::sint, gvm_gl::sizei, gvm_gl::sizei,
                            gvm_gl::sint, gvm_gl::enum_t, gvm_gl::enum_t, const void*);             // 432
    void (*gl_tex_parameteri)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::enum_t, gvm_gl::sint);        // 436
    void* unused_440;                                                                               // 440
    void (*gl_viewport)(gvm_gl_device*, gvm_gl::sint, gvm_gl::sint, gvm_gl::sizei, gvm_gl::sizei);  // 444
    void* unused_448;                                                                               // 448
    void (*gl_disable_client_state)(gvm_gl_device*, gvm_gl::enum_t);                                // 452 (1.x)
    void (*gl_enable_client_state)(gvm_gl_device*, gvm_gl::enum_t);                                 // 456 (1.x)
    void* unused_460[5];                                                                            // 460 .. 476
    void (*gl_load_identity)(gvm_gl_device*);                                                       // 480 (1.x)
    void (*gl_matrix_mode)(gvm_gl_device*, gvm_gl::enum_t);                                         // 484 (1.x)
    void* unused_488;                                                                               // 488
    void (*gl_pop_matrix)(gvm_gl_device*);                                                          // 492 (1.x)
    void (*gl_push_matrix)(gvm_gl_device*);                                                         // 496 (1.x)
    void* unused_500;                                                                               // 500
    void (*gl_scalef)(gvm_gl_device*, float, float, float);                                         // 504 (1.x)
    void (*gl_tex_coord_pointer)(gvm_gl_device*, gvm_gl::sint, gvm_gl::enum_t, gvm_gl::sizei,
                                 const void*);                                                              // 508 (1.x)
    void (*gl_translatef)(gvm_gl_device*, float, float, float);                                             // 512 (1.x)
    void (*gl_vertex_pointer)(gvm_gl_device*, gvm_gl::sint, gvm_gl::enum_t, gvm_gl::sizei, const void*);    // 516 (1.x)
    void (*gl_active_texture)(gvm_gl_device*, gvm_gl::enum_t);                                              // 520 (2.0)
    void (*gl_bind_buffer)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::uint);                                   // 524
    void (*gl_buffer_data)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::sizeiptr, const void*, gvm_gl::enum_t);  // 528
    void (*gl_buffer_sub_data)(gvm_gl_device*, gvm_gl::enum_t, gvm_gl::intptr, gvm_gl::sizeiptr, const void*);  // 532
    void (*gl_delete_buffers)(gvm_gl_device*, gvm_gl::sizei, const gvm_gl::uint*);                              // 536
    void (*gl_gen_buffers)(gvm_gl_device*, gvm_gl::sizei, gvm_gl::uint*);                                       // 540
    void* unused_544[2];                                                                                  // 544, 548
    void (*gl_attach_shader)(gvm_gl_device*, gvm_gl::uint, gvm_gl::uint);                                 // 552
    void (*gl_compile_shader)(gvm_gl_device*, gvm_gl::uint);                                              // 556
    gvm_gl::uint (*gl_create_program)(gvm_gl_device*);                                                    // 560
    gvm_gl::uint (*gl_create_shader)(gvm_gl_device*, gvm_gl::enum_t);                                     // 564
    void (*gl_delete_shader)(gvm_gl_device*, gvm_gl::uint);                                               // 568
    void (*gl_delete_program)(gvm_gl_device*, gvm_gl::uint);                                              // 572
    void (*gl_disable_vertex_attrib_array)(gvm_gl_device*, gvm_gl::uint);                                 // 576
    void (*gl_enable_vertex_attrib_array)(gvm_gl_device*, gvm_gl::uint);                                  // 580
    gvm_gl::sint (*gl_get_attrib_location)(gvm_gl_device*, gvm_gl::uint, const char*);                    // 584
    void (*gl_get_programiv)(gvm_gl_device*, gvm_gl::uint, gvm_gl::enum_t, gvm_gl::sint*);                // 588
    void (*gl_get_program_info_log)(gvm_gl_device*, gvm_gl::uint, gvm_gl::sizei, gvm_gl::sizei*, char*);  // 592
    void (*gl_get_shaderiv)(gvm_gl_device*, gvm_gl::uint, gvm_gl::enum_t, gvm_gl::sint*);                 // 596
    void (*gl_get_shader_info_log)(gvm_gl_device*, gvm_gl::uint, gvm_gl::sizei, gvm_gl::sizei*, char*);   // 600
    gvm_gl::sint (*gl_get_uniform_location)(gvm_gl_device*, gvm_gl::uint, const char*);                   // 604
    void (*gl_link_program)(gvm_gl_device*, gvm_gl::uint);                                                // 608
    void (*gl_shader_binary)(gvm_gl_device*, gvm_gl::sizei, const gvm_gl::uint*, gvm_gl::enum_t, const void*,
                             gvm_gl::sizei);  // 612
    void (*gl_shader_source)(gvm_gl_device*, gvm_gl::uint, gvm_gl::sizei, const char* const*,
                             const gvm_gl::sint*);                                                             // 616
    void (*gl_uniform1i)(gvm_gl_device*, gvm_gl::sint, gvm_gl::sint);                                          // 620
    void (*gl_uniform4f)(gvm_gl_device*, gvm_gl::sint, float, float, float, float);                            // 624
    void (*gl_uniform_matrix4fv)(gvm_gl_device*, gvm_gl::sint, gvm_gl::sizei, gvm_gl::boolean, const float*);  // 628
    void (*gl_use_program)(gvm_gl_device*, gvm_gl::uint);                                                      // 632
    void (*gl_vertex_attrib_pointer)(gvm_gl_device*, gvm_gl::uint, gvm_gl::sint, gvm_gl::enum_t, gvm_gl::boolean,
                                     gvm_gl::sizei, const void*);  // 636
};

// The first and last OpenGL ES slot, for walking the table (every slot is
// one function pointer wide).
constexpr size_t GVM_GL_FIRST_SLOT = offsetof(gvm_gl_device_header, gl_clear_colorx);
constexpr size_t GVM_GL_SLOT_COUNT = 80;  // 320 .. 636 in steps of 4
static_assert(offsetof(gvm_gl_device_header, gl_vertex_attrib_pointer) ==
              GVM_GL_FIRST_SLOT + (GVM_GL_SLOT_COUNT - 1) * sizeof(void*));

// The handheld's byte position of slot i (0 .. 79): 320 + 4 i.
constexpr int gvm_gl_slot_position(size_t i) { return 320 + 4 * static_cast<int>(i); }

// The slot at the handheld's byte position (320 .. 636), or null.
inline void* const* gvm_gl_slot_at(const gvm_gl_device_header& h, int position) {
    if (position < 320 || position > 636 || position % 4 != 0) return nullptr;
    const auto* base = reinterpret_cast<const unsigned char*>(&h) + GVM_GL_FIRST_SLOT;
    return reinterpret_cast<void* const*>(base + static_cast<size_t>(position - 320) / 4 * sizeof(void*));
}

// The device block: the header, then the scene state of the 3D scene
// renderer, which the renderer lays out.
struct gvm_gl_device {
    gvm_gl_device_header header;
};

// The entries of the library ("gvmgles.dll").
extern "C" {
using gvm_pxl_enable_fn = void (*)(gvm_gl_device* d);
using gvm_pxl_enable_off_surface_fn = void (*)(int32_t flag);
using gvm_pxl_set_surface_fn = void (*)(gvm_gl_device* d, int32_t n);
}
