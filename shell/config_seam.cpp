// Seam: the configuration reader is not built yet.  It finds no file unless
// one is declared through gvm_seam() (its values then set directly in
// gvm_hmi_config()), so start-up stops with the missing-file message.
#include "shell/config.h"
#include "shell/seam_trace.h"
#include "shell/sys_wrappers.h"

gvm_config& gvm_hmi_config()
{
    static gvm_config c;
    return c;
}

int gvm_hmi_load_config_file()
{
    gvm_seam_note("load_config_file");
    int count = gvm_seam().config_field_count;
    gvm_hmi_config().field_count = count > 250 ? 0 : count;
    return gvm_hmi_config().field_count;
}

int gvm_hmi_apply_config()
{
    gvm_seam_note("apply_config");
    int count = gvm_hmi_config().field_count;
    if (count < 1) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"配置文件不存在或被破坏！", u"提示", 0);
        return 0;
    }
    if (count != 191) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"配置文件版本号不对！", u"提示", 0);
        return 0;
    }
    return 1;
}

void gvm_hmi_apply_option_string(const char*, int) { gvm_seam_note("apply_option_string"); }
void gvm_hmi_release_config() { gvm_seam_note("release_config"); }
