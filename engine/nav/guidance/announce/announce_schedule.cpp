// Announcement schedules and distance phrases.
#include "engine/nav/guidance/announce/announce_schedule.h"

#include <cmath>
#include <cstring>

#include "engine/base/geometry/projections.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/guidance_options.h"

namespace {

// One row of a schedule. In the two default tables spoken is the trigger distance in whole
// hundreds (300 gives 3, 25 gives 0), and announce lies 20 to 50 above trigger.
struct stage_row {
    int16_t spoken;
    uint8_t stage;
    int32_t announce;
    int32_t trigger;
};

// The defaults, nearest stage first: road class 1, and classes 2 and 3.
constexpr stage_row k_class1[] = {
    {0, GVM_VG_STAGE_FINAL, 45, 25}, {1, GVM_VG_STAGE_NEAR, 150, 100},   {3, GVM_VG_STAGE_MIDDLE, 350, 300},
    {5, GVM_VG_STAGE_FAR, 550, 500}, {10, GVM_VG_STAGE_FAR, 1050, 1000},
};
// The stage numbers name a role, not a distance: NEAR triggers at 300 here but at 100 in class 1.
// Both default tables hold two FAR rows, so a stage number does not identify a single row.
constexpr stage_row k_class23[] = {
    {0, GVM_VG_STAGE_FINAL, 45, 25},    {3, GVM_VG_STAGE_NEAR, 350, 300},   {5, GVM_VG_STAGE_MIDDLE, 550, 500},
    {10, GVM_VG_STAGE_FAR, 1050, 1000}, {20, GVM_VG_STAGE_FAR, 2050, 2000},
};
// Where the defaults live among the four schedule records.
constexpr int k_record_class23 = 0;
// The defaults are picked by these indices, not by searching for the key, so building and
// adjusting must agree on them. The other two records stay zeroed.
constexpr int k_record_class1 = 2;

// The speed-camera's early stage by road class 1-3.
constexpr stage_row k_camera_early[] = {
    {3, GVM_VG_STAGE_SHORT, 310, 150}, {4, GVM_VG_STAGE_SHORT, 510, 150}, {9, GVM_VG_STAGE_SHORT, 960, 300}};

// Distance buckets: 21 of 100 units, one to 2300 and one for far ahead.
constexpr int32_t k_hundreds = 21;
// The even buckets end at 2100, the next one at 2300 and the last one takes the rest, which makes
// 23.
constexpr int32_t k_bucket_count = k_hundreds + 2;
constexpr uint16_t k_table_units[3] = {GVM_DISTANCE_UNIT_METRES, GVM_DISTANCE_UNIT_FEET, GVM_DISTANCE_UNIT_YARDS};

// Writes one index of the four parallel arrays and leaves count alone; the caller has to set count
// to match.
void set_stage(gvm_rg_schedule& s, int i, const stage_row& r) {
    s.spoken[i] = r.spoken;
    s.stage[i] = r.stage;
    s.announce[i] = r.announce;
    s.trigger[i] = r.trigger;
}

template <size_t N>
void fill(gvm_rg_schedule& s, int16_t key, const stage_row (&rows)[N]) {
    // Clears the whole record first, so the places beyond the N rows read as zero.
    std::memset(&s, 0, sizeof s);
    s.key = key;
    s.count = static_cast<int16_t>(N);
    for (size_t i = 0; i < N; ++i) set_stage(s, static_cast<int>(i), rows[i]);
}

// Replaces all stages by one. The key stays as copied from the default, so callers that want
// another key set it themselves.
void only(gvm_rg_schedule& s, const stage_row& r) {
    s.count = 1;
    set_stage(s, 0, r);
}

// Keeps the one stage at index i.
void keep(gvm_rg_schedule& s, int i) {
    // The old values above index 0 remain in the arrays; count = 1 is what hides them from
    // readers.
    s.spoken[0] = s.spoken[i];
    s.stage[0] = s.stage[i];
    s.announce[0] = s.announce[i];
    s.trigger[0] = s.trigger[i];
    s.count = 1;
}

}  // namespace

int gvm_vg_init_schedule(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    std::memset(g->schedules, 0, sizeof g->schedules);
    fill(g->schedules[k_record_class23], 3, k_class23);
    fill(g->schedules[k_record_class1], 1, k_class1);
    // One table is built and copied for three units with only the key changed, so 350 metres and
    // 350 feet speak the same phrase number.
    gvm_rg_phrase_table t{};
    t.count = k_bucket_count;
    for (int32_t k = 0; k < k_hundreds; ++k)
        t.buckets[k] = {static_cast<int16_t>(100 * k), static_cast<int16_t>(100 * k + 100),
                        static_cast<uint32_t>(GVM_VG_PHRASE_FIRST_DISTANCE + k)};
    // Shares phrase 151 with the bucket before it, so 2001 to 2300 sound alike although the bucket
    // index changes from 20 to 21.
    t.buckets[k_hundreds] = {2100, 2300, GVM_VG_PHRASE_FIRST_DISTANCE + 20};
    t.buckets[k_hundreds + 1] = {2300, 32767, GVM_VG_PHRASE_FAR_AHEAD};
    for (int i = 0; i < 3; ++i) {
        g->phrases[i] = t;
        g->phrases[i].key = k_table_units[i];
    }
    g->texts.prompt_index = 0;
    g->texts.sign_index = 0;
    g->texts.prompt[0][0] = 0;
    if (ctx->nav) ctx->nav->display.distance_unit = GVM_DISTANCE_UNIT_METRES;
    return 0;
}

// Copies the default of the class into out and edits that copy, so the stored defaults stay as
// built. The rejections come before the copy and leave out untouched.
int gvm_vg_adjust_schedule(gvm_app_context* ctx, int16_t c, uint32_t type, uint32_t sub_type_word,
                           gvm_rg_schedule* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !out || c < 1 || c > 3) return -1;
    const uint32_t sub = sub_type_word & 0x1FF;
    if (type == GVM_RG_TYPE_SPECIAL && sub > 5) return -1;
    gvm_rg_schedule& s = *out;
    s = g->schedules[c == 1 ? k_record_class1 : k_record_class23];
    // Type 3 and the name-change reminder keep the stage next below the farthest.
    const auto second_farthest = [&s] { keep(s, s.count >= 2 ? s.count - 2 : 0); };
    const auto facility = [&s] {
        s.key = 3;
        only(s, {10, GVM_VG_STAGE_LONG, 1050, 1000});
    };
    switch (type) {
        case GVM_RG_TYPE_NIBBLE3:
            // These sub-types get one stage at 350/300 in all three classes; a class 1 schedule
            // still keeps key 1.
            if (sub == 19 || sub == 20 || sub == 21 || sub == 25 || sub == 26 || sub == 27)
                only(s, {3, GVM_VG_STAGE_NEAR, 350, 300});
            break;
        case GVM_RG_TYPE_KIND1_ENTRY:
            // With five default stages this keeps index 3: 550/500 for class 1 and 1050/1000 for
            // classes 2 and 3.
            second_farthest();
            break;
        case GVM_RG_TYPE_EXIT:
            if (sub == 4) s.count = 1;
            break;
        case GVM_RG_TYPE_FACILITY:
            if (sub == 0) facility();
            break;
        case GVM_RG_TYPE_FORK:
            if (sub == 4) facility();
            break;
        case GVM_RG_TYPE_ARRIVAL:
            // Only the nearest stage changes: option 2 supplies its announce distance and its
            // trigger becomes 0. The farther default stages stay.
            set_stage(s, 0, {0, GVM_VG_STAGE_FINAL, static_cast<int32_t>(gvm_rg_option_value(ctx, 2)), 0});
            break;
        case GVM_RG_TYPE_SPECIAL:
            switch (sub) {
                case 0:
                    if (c == 1) {
                        s.key = 1;
                        only(s, {1, GVM_VG_STAGE_SHORT, 150, 100});
                    } else {
                        s.key = 3;
                        only(s, {3, GVM_VG_STAGE_NEAR, 350, 300});
                    }
                    break;
                case 1:  // compound: its first junction is announced on its own
                    // Moves the stages down one place, in ascending order so that no value is
                    // overwritten before it is copied. Class 1 is left with 150, 350, 550 and
                    // 1050.
                    for (int i = 1; i < s.count; ++i) {
                        s.spoken[i - 1] = s.spoken[i];
                        s.stage[i - 1] = s.stage[i];
                        s.announce[i - 1] = s.announce[i];
                        s.trigger[i - 1] = s.trigger[i];
                    }
                    s.count = static_cast<int16_t>(s.count - 1);
                    break;
                case 2:
                    only(s, {0, GVM_VG_STAGE_SHORT, 45, 25});
                    break;
                case 3:
                    s.key = c;
                    s.count = 2;
                    set_stage(s, 0, {0, GVM_VG_STAGE_FINAL, 30, 0});
                    // The index is in range because classes outside 1 to 3 were refused at the
                    // start. Class 2 ends up with 30/0 and 510/150.
                    set_stage(s, 1, k_camera_early[c - 1]);
                    break;
                case 4: {
                    // Option 1 counts in thousands: a value of 2 gives announce 2350 and trigger
                    // 2300, while spoken stays 22.
                    const int32_t k = static_cast<int32_t>(gvm_rg_option_value(ctx, 1));
                    only(s, {22, GVM_VG_STAGE_LONG, 1000 * k + 350, 1000 * k + 300});
                    break;
                }
                case 5:
                    second_farthest();
                    break;
            }
            break;
        default:
            break;
    }
    return 0;
}

const gvm_rg_phrase_table* gvm_vg_phrase_table(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->nav) return nullptr;
    uint16_t unit = gvm_display_distance_unit(ctx->nav->display);
    // Kilometres speak the metre phrases (the small unit of both is the metre).
    if (unit == GVM_DISTANCE_UNIT_KILOMETRES) unit = GVM_DISTANCE_UNIT_METRES;
    // Skipping tables with count 0 also protects the phrase look-up, which reads the entry at
    // count - 1.
    for (const gvm_rg_phrase_table& t : g->phrases)
        if (t.key == unit && t.count > 0) return &t;
    return nullptr;
}

// Converts the distance to the unit of the table, drops the fraction and searches the buckets. In
// feet, 100 metres become 328, which falls in bucket 3 and gives phrase 134.
int32_t gvm_vg_distance_phrase(gvm_app_context* ctx, int32_t metres, int32_t* bucket) {
    if (bucket) *bucket = -1;
    const gvm_rg_phrase_table* t = gvm_vg_phrase_table(ctx);
    if (!t) return -1;
    int64_t v = metres;
    if (t->key == GVM_DISTANCE_UNIT_FEET || t->key == GVM_DISTANCE_UNIT_YARDS)
        v = static_cast<int64_t>(std::trunc(metres * gvm_geo_unit_factor(96, t->key)));
    const int32_t n = t->count > 32 ? 32 : t->count;
    // The first bucket starts at 0, so zero and negative distances have no phrase.
    if (v <= t->buckets[0].from) return -1;
    if (v > t->buckets[n - 1].to) {
        if (bucket) *bucket = n - 1;
        return static_cast<int32_t>(t->buckets[n - 1].phrase);
    }
    for (int32_t i = 0; i < n; ++i) {
        // The lower bound is excluded and the upper one included, so neighbouring buckets never
        // both match: 300 falls in bucket 2, 301 in bucket 3.
        if (v > t->buckets[i].from && v <= t->buckets[i].to) {
            if (bucket) *bucket = i;
            return static_cast<int32_t>(t->buckets[i].phrase);
        }
    }
    return -1;
}
