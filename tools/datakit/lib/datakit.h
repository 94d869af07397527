#pragma once
// The demo data kit: every data file the navigator reads that a builder of
// this project can write so far, laid out as the program looks for them.
//
//   <out>/RES_%dx%d_H/NaviConfig.dll                    configuration per resolution
//   <out>/RES_%dx%d_H/BrenvoraNaviMain.dll              resource pack per resolution
//   <out>/RES_%dx%d_H/StartUpRes.dll                    start-up pictures per resolution
//   <out>/RES_%dx%d_H/brenvoranavirender_*.dll, ..symbol_*  three style packs per resolution
//   <out>/NaviColoh.dll                                 colour schemes and skin names
//   <out>/GVMFONT.BIN, GVMFNSYM.BIN, GVMFNT*.PRF/PCH   fonts (program folder)
//   <out>/tatotblx.pak                                  keypad dictionary (program folder)
//   <out>/NAVIMAP.BRV and its sub-files                 the demo city's map data set
//   <out>/demo-route.brv                                the demo route, planned on it (saved route format)
//   <out>/symbol.dll, render.dll                        style files (the built-in tables)
//   <out>/Navi3DCfg.dll                                 3D configuration (tools/configbuild)
//   <out>/TMC/DEMOCITY                                  traffic location file of the map (tools/trafficbuild)
//   <out>/TMC/filelist.brv, NaviParamsDH/TMC.brv        traffic file list and zone table of the map's zone
//   <out>/demo-drive.nmea                               the demo drive along the demo route (NMEA)
//   <out>/POI_DATA/                                     point-data folder (empty)
//   <out>/VOICEWAVH.VPK                                 voice pack of the demo phrases (tools/voicebuild)
//   <out>/voice/FEDOG.wav                               the warning tone
//   <out>/voice/T10.wav .. T13.wav, S040.wav .. S160.wav the camera sentences and speed limits
//   <out>/wav/dcv1001.wav                               the start-up sound
//   <out>/Resourch4_8.irf                               speech resource: the voices (device/voice/speech_resource.h)
#include <string>
#include <vector>

// The demo route's file in the kit.
constexpr const char* DATAKIT_DEMO_ROUTE = "demo-route.brv";
// NMEA text of a drive near the map's default position, for the receiver
// stand-in (GVM_COM1).
constexpr const char* DATAKIT_DEMO_DRIVE = "demo-drive.nmea";

// The map a kit holds: the demo city (its districts, stations, traffic
// location file and zone, demo route and demo drive), or a map data set
// made elsewhere (a folder navi-mapbuild wrote, copied in), or an
// OpenStreetMap extract imported into the kit (navi-mapbuild --import-osm,
// moved shift_east degrees east).
struct datakit_map {
    std::string folder;     // a map data set to copy
    std::string osm;        // an extract to import
    double shift_east = 0;  // with osm
    bool demo() const { return folder.empty() && osm.empty(); }
};

// The kit's "SampleRoutes.txt" on the demo city: the demonstrations' nine
// routes on its avenues and the landmark pages' fifteen landmarks on its
// tallest buildings (hmi/screens/help/sample_routes.h).
std::string datakit_demo_places_text();

// Writes the kit into `out` (created when missing).  False with the reason
// in *error; `log` gets one line per step.  The configuration, fonts,
// dictionaries, voice, packs and styles are the demo kit's whatever the map.
bool datakit_build(const std::string& out, std::string* error, std::string* log, const datakit_map& map = {});
// What start-up requires beside configuration, fonts and map data: the
// point-data folder, a voice pack without dialects (no phrases) and the
// speech resource, and a resource pack in each of
// `resolution_folders` ("RES_800x480_H", ...).
bool datakit_write_required(const std::string& out, const std::vector<std::string>& resolution_folders,
                            std::string* error);
