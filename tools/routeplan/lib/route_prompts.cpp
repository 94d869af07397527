// navi-route --follow --prompts.
#include "tools/routeplan/lib/route_prompts.h"

#include <cstdio>
#include <string>

#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "tools/text_utf8.h"

namespace {

// Prints, for one position fix of a followed route, the camera ahead and the prompts then due. The
// constructor saves option 301 and puts describe_camera there, so it must run before the first
// print_fix. Each print_fix reads the guidance state of the context, asks the announcer for
// prompts until it has none or the cap is reached, and turns the items into text with words. The
// destructor puts option 301 back.
constexpr int32_t k_items = 16;
// More than this many prompts due at one fix would be a queue that never
// empties.
constexpr int32_t k_prompts_per_fix = 4;

// The tool's camera alert builder: the camera said in words, one text item.
char16_t g_alert_text[96];
// Builds the text in one static buffer, so each call overwrites the text of the call before.
// Returns the number of items written: 0 without a camera or room for an item, otherwise 1.
int32_t describe_camera(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items, int32_t capacity) {
    if (!camera || capacity < 1) return 0;
    static const char* const k_stages[] = {"ahead", "final", "late"};
    char line[96];
    std::snprintf(line, sizeof line, "camera kind %u limit %d %s", camera->kind, camera->value,
                  stage >= 0 && stage <= 2 ? k_stages[stage] : "?");
    size_t i = 0;
    // Widening char by char works because the line is plain ASCII; the i + 1 bound keeps the last
    // place for the terminator.
    for (; line[i] && i + 1 < std::size(g_alert_text); ++i) g_alert_text[i] = static_cast<char16_t>(line[i]);
    g_alert_text[i] = 0;
    items[0] = gvm_prompt_text(g_alert_text);
    return 1;
}

// Items as words: phrase ids, "_" for the empty item, texts in quotes.
std::string words(const gvm_prompt_item* items, int32_t n) {
    std::string o;
    for (int32_t i = 0; i < n; ++i) {
        if (!o.empty()) o += ' ';
        if (items[i].value == GVM_PROMPT_EMPTY)
            o += '_';
        else if (const char16_t* t = gvm_prompt_item_text(items[i]))
            o.append(1, '"').append(gvm_tool_utf8(t)).append(1, '"');
        else
            o += std::to_string(items[i].value);
    }
    return o;
}

}  // namespace

routeplan_prompts::routeplan_prompts(gvm_app_context* ctx, const std::string& voice_folder, std::ostream& err)
    : ctx_(ctx) {
    // Read before the next call replaces it, since the destructor needs the old value.
    gvm_rg_get_option(ctx_, 301, &saved_alert_);
    gvm_rg_set_option(ctx_, 301, reinterpret_cast<intptr_t>(&describe_camera));
    if (!voice_folder.empty()) ready_ = voice_.start(voice_folder, err);
}

// This body runs before voice_ is destroyed, so the option goes back before the voice's own hooks
// do.
routeplan_prompts::~routeplan_prompts() { gvm_rg_set_option(ctx_, 301, saved_alert_); }

void routeplan_prompts::print_fix(std::ostream& out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx_);
    if (!g) return;
    const gvm_rg_maneuver& slot4 = g->slots[GVM_RG_SLOT_CAMERA];
    if (gvm_rg_is_camera(&slot4)) {
        const gvm_point_object& c = g->facilities.camera;
        out << "  camera kind " << c.kind << " limit " << c.value << " direction " << c.direction << " at "
            << g->facilities.camera_distance << " m";
        gvm_point_object info{};
        if (gvm_rg_get_camera_info(ctx_, &info) == 0) {
            // Two 16-bit values share the field: 0x012C0064 prints as window 300 and 100 m left.
            const auto packed = static_cast<uint32_t>(info.distance);
            out << " window " << (packed >> 16) << " left " << (packed & 0xFFFF) << " m";
        }
        out << "\n";
    }
    for (int32_t k = 0; k < k_prompts_per_fix; ++k) {
        gvm_prompt_item items[k_items]{};
        // If no slot from 0 to GVM_RG_SLOTS - 1 comes back, the prompt is still printed, with
        // type, sub-type and distance 0.
        int16_t slot = -1;
        const int32_t n = gvm_vg_get_current_prompt(ctx_, 0, k_items, items, &slot);
        if (n <= 0) break;
        ++prompts_;
        int32_t distance = 0;
        uint32_t type = 0, sub = 0;
        if (slot >= 0 && slot < GVM_RG_SLOTS) {
            const gvm_rg_maneuver& m = g->slots[slot];
            // The camera's distance is taken from the facilities record, the same value the camera
            // line above prints.
            distance = slot == GVM_RG_SLOT_CAMERA ? g->facilities.camera_distance : m.head.distance;
            type = m.head.type;
            sub = m.head.sub_type & 0x1FF;
        }
        out << "  prompt slot " << slot << " type " << type << "/" << sub << " at " << distance
            << " m: " << words(items, n) << "\n";
    }
}
