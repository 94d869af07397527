// navi-route --queue.
#include "tools/routeplan/lib/route_queue.h"

#include <cstdio>
#include <iomanip>

#include "device/voice/voice_output.h"
#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

// Plans the announcements for up to three maneuvers and prints the resulting queue as a table,
// with the phrases each entry would speak. routeplan_print_queue fills the guidance slots, has
// each one planned, then walks the queue and lets stage_words compose the phrases. With a voice
// folder, a routeplan_tts_voice first loads the phrase index and swaps the voice and guidance
// hooks, which stay in place until it is destroyed.
constexpr const char* k_voice_pack = "VOICEWAVH.VPK";
constexpr int k_dialect = 1;
constexpr int k_items = 8;

// Picks one to three bytes by the size of each 16-bit unit: 0xE9 becomes C3 A9, and 0x4E2D becomes
// E4 B8 AD.
std::string utf8(const char16_t* s) {
    std::string o;
    for (; *s; ++s) {
        const uint32_t c = *s;
        if (c < 0x80) {
            o += static_cast<char>(c);
        } else if (c < 0x800) {
            o += static_cast<char>(0xC0 | (c >> 6));
            o += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            o += static_cast<char>(0xE0 | (c >> 12));
            o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return o;
}

// Items as words: phrase ids, "_" for the empty item, texts in quotes.
std::string words(const gvm_prompt_item* items, int32_t n) {
    std::string o;
    for (int32_t i = 0; i < n; ++i) {
        if (!o.empty()) o += ' ';
        if (items[i].value == GVM_PROMPT_EMPTY)
            o += '_';
        else if (const char16_t* t = gvm_prompt_item_text(items[i]))
            o += "\"" + utf8(t) + "\"";
        else
            o += std::to_string(items[i].value);
    }
    return o;
}

const char* kind_name(uint32_t kind) {
    switch (kind) {
        case GVM_VG_KIND_STAGE:
            return "stage";
        case GVM_VG_KIND_FIRST:
            return "first";
        case GVM_VG_KIND_CAMERA:
            return "camera";
        case GVM_VG_KIND_FOLLOW:
            return "follow";
        case GVM_VG_KIND_IMMEDIATE:
            return "now";
        case GVM_VG_KIND_NAME_CHANGE:
            return "name";
        default:
            return "?";
    }
}

// What the entry's stage speaks: the distance phrase of its window (none
// for the final stage, an immediate announcement, or a window at or past
// the maneuver), then the maneuver's composition.
std::string stage_words(gvm_app_context* ctx, const gvm_rg_queue_entry& e, const gvm_rg_maneuver& m) {
    gvm_prompt_item items[k_items]{};
    int32_t n = 0;
    const bool at_maneuver = e.stage == GVM_VG_STAGE_FINAL || e.kind == GVM_VG_KIND_IMMEDIATE || e.announce <= 0;
    // -1 stands for no distance phrase. An entry with announce 300 that is neither final nor
    // immediate asks for a phrase; one with announce 0 does not.
    const int32_t distance = at_maneuver ? -1 : gvm_vg_distance_phrase(ctx, e.announce, nullptr);
    if (distance >= 0) items[n++] = {gvm_rg_is_tts_voice() ? 1u : 0u, gvm_rg_resolve_phrase(distance)};
    // The third argument is 1 when no distance phrase leads. The composition is written after that
    // phrase if there is one, so it then has room for 7 of the 8 items.
    n += gvm_vg_compose_maneuver(ctx, &m, distance < 0 ? 1 : 0, 0, items + n, k_items - n);
    return words(items, n);
}

// The text-to-speech voice while the prompts are made.
uint8_t g_tts_on = 1;
int tts_selected() { return 1; }

}  // namespace

bool routeplan_tts_voice::start(const std::string& folder, std::ostream& err) {
    const std::string path = folder + "/" + k_voice_pack;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened counts as 0 loaded, so both failures end in the same message,
    // before any hook is touched.
    const int loaded = f ? gvm_snd_read_phrase_index(f, k_dialect) : 0;
    if (f) std::fclose(f);
    if (!loaded) {
        err << "navi-route: no phrases in " << path << "\n";
        return false;
    }
    // Both hook sets are saved whole, then changed through copies, so the hooks not named here
    // keep their present values.
    saved_voice_ = gvm_snd_get_hooks();
    saved_guidance_ = gvm_rg_get_hooks();
    gvm_snd_hooks voice = saved_voice_;
    // The hook keeps a pointer, so it is given a file-level variable that outlives this object.
    voice.tts_voice = &g_tts_on;
    gvm_snd_set_hooks(voice);
    gvm_rg_hooks hooks = saved_guidance_;
    hooks.is_tts_voice = tts_selected;
    hooks.resolve_phrase = gvm_snd_resolve_phrase;
    gvm_rg_set_hooks(hooks);
    on_ = true;
    return true;
}

routeplan_tts_voice::~routeplan_tts_voice() {
    // Without a successful start nothing was saved, and restoring would overwrite the live hooks.
    if (!on_) return;
    // Puts back what was in force at start, so voices whose lifetimes overlap must go in reverse
    // order of starting.
    gvm_snd_set_hooks(saved_voice_);
    gvm_rg_set_hooks(saved_guidance_);
    gvm_snd_read_phrase_index(nullptr, k_dialect);
}

int32_t routeplan_print_queue(std::ostream& out, gvm_app_context* ctx, const std::vector<gvm_rg_maneuver>& maneuvers,
                              const std::string& voice_folder, std::ostream& err) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    // Lives until the function returns, because the planning and the phrases printed for each
    // entry both need its hooks. The result is 1 if the voice cannot start, before the guidance
    // state is changed, and 0 otherwise.
    routeplan_tts_voice voice;
    if (!voice_folder.empty() && !voice.start(voice_folder, err)) return 1;
    // As the maneuver list is built after a restart: an empty queue, then
    // each maneuver planned as it takes its slot.
    g->restart = 1;
    gvm_vg_clear_queue(ctx);
    // Maneuvers beyond the third are ignored: from a list of five, the first three go to slots 0
    // to 2.
    for (size_t s = 0; s < maneuvers.size() && s < 3; ++s) {
        gvm_rg_maneuver& m = g->slots[s];
        // The slot must be filled before planning, as the planner is given only the slot number.
        m = maneuvers[s];
        // The low nine bits of the sub-type hold the number compared here, so 0x201 counts as 1.
        // Such a maneuver takes its road class from its first junction instead of its tail
        // junction.
        const bool compound = m.head.type == GVM_RG_TYPE_SPECIAL && (m.head.sub_type & 0x1FF) == 1;
        const int16_t index = compound ? m.compound_first_index : m.tail.junction_index;
        const gvm_rg_ring_entry* j = gvm_rg_ring_at(&g->ring, index);
        // Road class 3 is used when the ring has no entry for the junction.
        const auto road_class = static_cast<int16_t>(j ? gvm_rg_road_class_of_ring_entry(j) : 3);
        const int32_t r = gvm_vg_plan_announcements(ctx, static_cast<int16_t>(s), road_class);
        out << "slot " << s << ": type " << m.head.type << " sub-type " << (m.head.sub_type & 0x1FF) << " turn class "
            << m.head.turn_class << " at " << m.head.distance << " m, junction " << m.tail.junction_index
            << ", road class " << road_class << ", planned " << r << "\n";
    }
    gvm_rg_queue_entry* q = nullptr;
    int32_t count = 0;
    gvm_vg_get_queue(ctx, &q, &count);
    out << "queue: " << count << " entries, restart flag " << g->restart << "\n";
    out << "  # slot   kind stage announce trigger spoken chain supp played     rA     rT  phrases\n";
    for (int32_t i = 0; i < count; ++i) {
        const gvm_rg_queue_entry& e = q[i];
        // An entry with a slot out of range borrows slot 0 for its distances and phrases, which
        // keeps the index inside the array; the slot column still shows the entry's own number.
        const gvm_rg_maneuver& m = g->slots[e.slot < GVM_RG_SLOTS ? e.slot : 0];
        // The columns rA and rT are the maneuver's distance less the announce and trigger values:
        // at 1200 m with announce 300 and trigger 350 they show 900 and 850. A negative figure
        // means the value exceeds the distance to the maneuver.
        out << std::setw(3) << i << std::setw(5) << int{e.slot} << std::setw(7) << kind_name(e.kind) << std::setw(6)
            << int{e.stage} << std::setw(9) << e.announce << std::setw(8) << e.trigger << std::setw(7) << int{e.spoken}
            << std::setw(6) << int{e.chain} << std::setw(5) << int{e.suppressed} << std::setw(7) << int{e.played}
            << std::setw(7) << m.head.distance - e.announce << std::setw(7) << m.head.distance - e.trigger << "  "
            << stage_words(ctx, e, m) << "\n";
    }
    return 0;
}
