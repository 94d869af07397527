// The files and folders without which the program does not start, and the
// map test file by which the removal handling knows the card is back.
#include <cstdio>
#include <string>

#include "device/card/card_watch.h"
#include "device/card/card_watch_state.h"
#include "device/voice/speech_resource.h"
#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"

namespace {

struct required {
    int kind;
    const char* name;
};

constexpr required k_data_files[] = {
    {GVM_PATH_FILE, "NAVIMAP.BRV"},  {GVM_PATH_FOLDER, "POI_DATA"},   {GVM_PATH_FILE, "NAVIBG.BRV"},
    {GVM_PATH_FILE, "NAVICODE.BRV"}, {GVM_PATH_FILE, "NAVIDIST.BRV"}, {GVM_PATH_FILE, "NAVIPOI.BRV"},
    {GVM_PATH_FILE, "NAVIROAD.BRV"},
};
// The grey-level fonts of the large screens, the bitmap font elsewhere.
constexpr required k_large_screen_fonts[] = {
    {GVM_PATH_FILE, "GVMFNT24.PCH"},
    {GVM_PATH_FILE, "GVMFNT28.PCH"},
    {GVM_PATH_FILE, "GVMFNT24.PRF"},
    {GVM_PATH_FILE, "GVMFNT28.PRF"},
};
constexpr required k_small_screen_fonts[] = {{GVM_PATH_FILE, "GVMFONT.BIN"}};
// The phrase library and the handwriting recogniser are libraries of the
// program folder ("X.dll" is libX.so); the voice pack and the speech
// resource are files of the install folder.
constexpr required k_install_files[] = {
    {GVM_PATH_LIBRARY, "Phrase2.dll"},
    {GVM_PATH_LIBRARY, "BrenvoraRWRH.dll"},
    {GVM_PATH_FILE, "VOICEWAVH.VPK"},
    {GVM_PATH_FILE, GVM_SPEECH_RESOURCE_NAME},
};

template <size_t N>
bool all_there(const char* folder, const required (&list)[N]) {
    for (const required& r : list)
        if (!gvm_hmi_check_path(folder, r.name, r.kind)) return false;
    return true;
}

void screen_size(int* w, int* h) {
    const gvm_app_context* ctx = gvm_card_watch_state().setup.context;
    *w = ctx ? ctx->screen_width : 0;
    *h = ctx ? ctx->screen_height : 0;
}

const char* data_folder() {
    const gvm_app_context* ctx = gvm_card_watch_state().setup.context;
    return ctx ? ctx->data_folder : "";
}

const char* install_folder() {
    const char* f = gvm_card_watch_state().setup.install_folder;
    return f ? f : "";
}

}  // namespace

int gvm_hmi_check_path(const char* folder, const char* name, int kind) {
    char path[512];
    std::snprintf(path, sizeof path, "%s%s%s", folder ? folder : "", "\\", name ? name : "");
    bool there = false;
    if (kind == GVM_PATH_LIBRARY)
        there = plat_library_present(name);
    else
        there = kind == GVM_PATH_FILE ? plat_file_exists(path) : plat_dir_exists(path);
    if (there) return 1;
    // Something of the other kind under the name is in the way: saying the
    // file was deleted would send the user looking for the wrong thing.
    const bool other_kind = kind == GVM_PATH_FILE     ? plat_dir_exists(path)
                            : kind == GVM_PATH_FOLDER ? plat_file_exists(path)
                                                      : false;
    const char* why =
        other_kind ? (kind == GVM_PATH_FOLDER ? "是文件而不是文件夹，系统不能正常运行。"
                                              : "是文件夹而不是文件，系统不能正常运行。")
                   : (kind == GVM_PATH_FOLDER ? "文件夹被删除，系统不能正常运行。" : "文件被删除，系统不能正常运行。");
    if (other_kind)
        std::fprintf(stderr, "navi: the required %s %s is in the way: a %s of that name\n",
                     kind == GVM_PATH_FOLDER ? "folder" : "file", path, kind == GVM_PATH_FOLDER ? "file" : "folder");
    const std::string text = std::string(name ? name : "") + why;
    plat_message_box(plat_main_window(), text.c_str(), "", 0);
    return 0;
}

int gvm_hmi_check_required_files() {
    gvm_seam_note("check_required_files");
    int w = 0, h = 0;
    screen_size(&w, &h);
    char res_folder[300];
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, GVM_RESOLUTION_FOLDER_FORMAT, w > h ? w : h, w > h ? h : w);
    std::snprintf(res_folder, sizeof res_folder, "%s\\%s", install_folder(), suffix);
    const bool large = (w == 800 && h == 480) || (w == 640 && h == 480);
    const bool ok = gvm_hmi_check_path(res_folder, "BrenvoraNaviMain.dll", GVM_PATH_FILE) &&
                    all_there(data_folder(), k_data_files) &&
                    (large ? all_there(install_folder(), k_large_screen_fonts)
                           : all_there(install_folder(), k_small_screen_fonts)) &&
                    all_there(install_folder(), k_install_files);
    return ok ? 1 : 0;
}

int gvm_hmi_map_file_present() {
    char path[300];
    std::snprintf(path, sizeof path, "%s%sNAVIMAP.BRV", data_folder(), "\\");
    return plat_file_exists(path) ? 1 : 0;
}
