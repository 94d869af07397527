#pragma once
// Writing the 3D model data of a map data set: "NAVI3D.BRV" (a parcel index
// in a data class's format whose level-2 cells hold the model entries of
// block type 10) and the model table "NAVI3DML" (.TQX/.TQD) with the
// geometry sets, second sets and texture parts.  Layouts from
// engine/render/3d/model_format.h and engine/mapdb/blocks/model_table.h;
// every record is written with the builder's own byte writer.
#include <cstdint>
#include <string>
#include <vector>

// A vertex in metres from the model's position (x east, y north, z up) and
// its texture coordinates.
struct mapbuild_vertex3d {
    float x, y, z, s, t;
};

// A run of triangles with one texture slot (-1: none).
struct mapbuild_group3d {
    int16_t slot = -1;
    std::vector<uint16_t> indices;
};

struct mapbuild_mesh3d {
    std::vector<mapbuild_vertex3d> vertices;
    std::vector<mapbuild_group3d> groups;
    // Adds a quad a, b, c, d (counter-clockwise seen from its front) to group g.
    void quad(size_t g, const mapbuild_vertex3d& a, const mapbuild_vertex3d& b, const mapbuild_vertex3d& c,
              const mapbuild_vertex3d& d);
};

// The geometry set of a mesh (header, groups, u16 indices, 32-byte vertices).
std::vector<uint8_t> mapbuild_geometry_bytes(const mapbuild_mesh3d& mesh);

// A texture part: the 16-byte record, then its pixels.
struct mapbuild_texture3d {
    uint16_t format = 2;  // 0 RGB, 1 RGBA, 2 RGB565, 3..5 further formats
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;
};
std::vector<uint8_t> mapbuild_texture_bytes(const mapbuild_texture3d& texture);

// One model entry of block type 10.
struct mapbuild_model_entry {
    uint32_t geometry_id = 0;
    uint32_t second_id = 0;
    uint32_t texture_id = 0;
    int32_t x = 0, y = 0;
    int16_t detail = 1;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::vector<uint8_t> mapbuild_model_entry_bytes(const mapbuild_model_entry& e);

// One record of the model table: the unpacked data (stored zlib-compressed
// and scrambled), or stored bytes as given (`raw`) for damaged fixtures.
struct mapbuild_model_record {
    uint32_t set_id = 0;
    uint8_t kind = 1;  // 1 geometry, 2 second set, 3 texture part
    uint8_t part = 0;
    uint8_t selector_a = 0;
    uint8_t selector_b = 0;
    uint32_t part_count = 0;
    std::vector<uint8_t> data;
    bool raw = false;       // data holds the stored bytes themselves
    int64_t unpacked = -1;  // field 3; -1: the size of data
};

struct mapbuild_model_files {
    std::vector<mapbuild_model_entry> entries;  // listed in every level-2 cell their rectangle meets
    std::vector<mapbuild_model_record> records;
    // Extra parcels of NAVI3D.BRV that list entries of their own (fixtures:
    // the same entry in two parcels), level-2 id -> entries.
    std::vector<std::pair<uint32_t, std::vector<mapbuild_model_entry>>> extra_cells;
};

// The bytes of "NAVI3D.BRV".  0, or -1 with *error.
int32_t mapbuild_model_index_bytes(const mapbuild_model_files& m, int8_t scramble_mode, std::vector<uint8_t>* out,
                                   std::string* error);
// Writes "NAVI3D.BRV" and "NAVI3DML.TQX/.TQD" into folder (which must
// exist).  0, or -1 with *error.
int32_t mapbuild_write_model_files(const mapbuild_model_files& m, const std::string& folder, int8_t scramble_mode,
                                   std::string* error);
