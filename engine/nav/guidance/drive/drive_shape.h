#pragma once
// What the simulated drive's files share: the shape of a ring entry's link
// (one buffer from the engine pool, freed when it goes), the route items
// the drive flags, and the planar steps along a shape.
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/roads/road_records.h"

struct gvm_app_context;
struct gvm_rg_state;

// The shape of one link, its points in digitised order (a walk against the
// link's direction goes through them backwards).
class gvm_rg_drive_shape {
  public:
    gvm_rg_drive_shape() = default;
    ~gvm_rg_drive_shape() { release(); }
    gvm_rg_drive_shape(const gvm_rg_drive_shape&) = delete;
    gvm_rg_drive_shape& operator=(const gvm_rg_drive_shape&) = delete;

    // Reads the link of a ring entry (or of parcel and link); false when it
    // cannot be read or has fewer than two points.
    bool read(const gvm_rg_ring_entry& entry);
    bool read(uint32_t parcel, int32_t link);
    void release();

    int32_t count() const { return count_; }
    const int32_t* points() const { return points_; }
    int32_t x(int32_t i) const { return points_[2 * i]; }
    int32_t y(int32_t i) const { return points_[2 * i + 1]; }
    const gvm_mdb_link_attr& link() const { return link_; }
    // The last segment (count - 2), and a segment held inside 0..last.
    int32_t last_segment() const { return count_ - 2; }
    int32_t clamp_segment(int32_t s) const { return s < 0 ? 0 : (s > count_ - 2 ? count_ - 2 : s); }
    // The segment nearest to (px, py).
    int32_t nearest_segment(int32_t px, int32_t py) const;

  private:
    int32_t* points_ = nullptr;
    int32_t count_ = 0;
    gvm_mdb_link_attr link_{};
};

// The route item of a leg, null outside the route.
gvm_rp_item* gvm_rg_drive_item(gvm_app_context* ctx, int32_t leg, int32_t item);
// Sets the drive flag of a route item (nothing outside the route).
void gvm_rg_drive_flag_item(gvm_app_context* ctx, int32_t leg, int32_t item, uint32_t flag);
// Whether two ring entries name the same link in the same direction.
bool gvm_rg_drive_same_link(const gvm_rg_ring_entry& a, const gvm_rg_ring_entry& b);
// Map units per metre along y at a point (35.0 where the latitude table
// has no factor).
double gvm_rg_drive_units_per_metre(int32_t x, int32_t y);
