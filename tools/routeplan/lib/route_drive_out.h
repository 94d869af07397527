#pragma once
// What navi-route --drive leaves behind: in its folder the route in the
// saved route format (route.brv), the prompt lines (prompts.log), every
// prompt the voice output's guidance announcement played, caught by a
// recorder and written as a numbered WAV, and the map frame of the route with the maneuver points
// numbered (route.png, drawn by the renderer the command installs); and
// the drive's path as NMEA through the track builder.
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/records/prompt_item.h"
#include "engine/base/records/types.h"
#include "tools/routeplan/lib/route_drive.h"
#include "tools/routeplan/lib/route_track.h"

namespace say {
class recorder;
}

struct gvm_app_context;

// The files of the drive's folder.
inline constexpr const char* ROUTEPLAN_DRIVE_LOG = "prompts.log";
inline constexpr const char* ROUTEPLAN_DRIVE_ROUTE = "route.brv";
inline constexpr const char* ROUTEPLAN_DRIVE_FRAME = "route.png";
// The seed of the NMEA's receiver noise.
inline constexpr uint32_t ROUTEPLAN_DRIVE_NMEA_SEED = 1;

class routeplan_drive_outputs {
  public:
    routeplan_drive_outputs();
    ~routeplan_drive_outputs();
    routeplan_drive_outputs(const routeplan_drive_outputs&) = delete;
    routeplan_drive_outputs& operator=(const routeplan_drive_outputs&) = delete;

    // The folder made, prompts.log opened, route.brv written and the
    // recorder set up on the kit (the speech voice when options.voice is
    // set).  Nothing without a folder or an NMEA file.  False with the
    // reason on err.
    bool start(gvm_app_context* ctx, const routeplan_drive_options& options, std::ostream& err);
    // The car after a step (the NMEA's path).
    void step(gvm_app_context* ctx);
    // The prompt due now, asked for as the map screens ask after drawing
    // (gvm_snd_announce_guidance): the items it played (at most capacity;
    // texts stay guidance's until its next prompt) and the slot of the
    // announcement it took (the first queue entry it marked played; -1
    // when none).  0 when nothing was said.
    int32_t announce(gvm_app_context* ctx, gvm_prompt_item* items, int32_t capacity, int16_t* slot);
    // The prompt announce() said: its line into prompts.log and the image
    // the recorder got written as the next numbered WAV.
    void prompt(const std::string& line);
    // The NMEA written and the WAVs summed up ("wavs N in DIR"); false
    // (with the reasons on err) when a prompt gave no image, an image is not
    // a voice WAV, or a file could not be written.
    bool finish(std::ostream& out, std::ostream& err);

  private:
    routeplan_drive_options o_;
    std::ofstream log_;
    std::unique_ptr<say::recorder> rec_;
    std::vector<routeplan_path_point> path_;
    size_t images_before_ = 0;  // the recorder's count before the last announce()
    int32_t prompts_ = 0, wavs_ = 0;
    std::vector<std::string> faults_;
};

// Draws route.png of the drive's folder from its route.brv, the maneuver
// points numbered from 1 in their order, with the renderer options.draw
// (nothing without one or without a folder).  Run once the map data set of
// the drive is closed.  Nothing is printed (the drive's summary stays its
// last line).  0; 1 with the reason on err.
int32_t routeplan_drive_draw(const routeplan_drive_options& options, const std::vector<gvm_point>& maneuvers,
                             std::ostream& err);
