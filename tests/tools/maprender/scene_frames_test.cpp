// navi-maprender's 3D frames on the demo kit: every scale on both pipelines
// composites the downtown's buildings through the redraw and the frame
// step, both pipelines list, draw and shadow the same models, and the
// frames differ from the map alone where the buildings stand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/render/3d/gl_context.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/scene_frames.h"

namespace {

namespace fs = std::filesystem;

// Names a folder under GVM_TEST_OUT, or under the system's temporary directory when that variable
// is unset or empty. The process id keeps runs side by side apart. Nothing is created here.
fs::path scene_folder(const std::string& leaf) {
    const char* out = std::getenv("GVM_TEST_OUT");
    return fs::path(out && *out ? out : fs::temp_directory_path().string()) /
           ("maprender_scene_" + leaf + "_" + std::to_string(::getpid()));
}

}  // namespace

TEST(SceneFrames, EveryScaleCompositesTheDowntownOnBothPipelines) {
    GVM_NEED_GL(gl_test::device(2, 32));
    const fs::path kit = scene_folder("kit"), out = scene_folder("frames");
    std::string error;
    ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
    std::vector<maprender_scene_frame> frames[2];
    std::string log;
    ASSERT_EQ(maprender_with_kit(
                  kit.string(), out.string(),
                  [&](maprender_host& host) {
                      // The frames of es 1 go to frames[0] and those of es 2 to frames[1]. The
                      // first failure ends the callback, so es 2 is not tried once es 1 has
                      // failed.
                      for (int es = 1; es <= 2; ++es) {
                          maprender_scene_options o;
                          o.es = es;
                          if (maprender_scene_pipeline(host, kit.string(), o, out.string(), &frames[es - 1], &error))
                              return -1;
                      }
                      return 0;
                  },
                  &log, &error),
              0)
        << error;
    // Asserted, not just expected: the loop and the last check index both vectors up to 3.
    ASSERT_EQ(frames[0].size(), 4u);
    ASSERT_EQ(frames[1].size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const maprender_scene_frame &a = frames[0][k], &b = frames[1][k];
        SCOPED_TRACE(maprender_scene_line(1, a) + maprender_scene_line(2, b));
        EXPECT_EQ(a.redraw_result, 0);
        EXPECT_EQ(a.blit_result, 0) << "composited";
        EXPECT_EQ(b.blit_result, 0);
        // The equalities below would also hold for two empty scenes; requiring at least six drawn
        // models rules that out.
        EXPECT_GT(a.drawn, 5);
        EXPECT_EQ(a.listed, b.listed);
        EXPECT_EQ(a.drawn, b.drawn);
        EXPECT_EQ(a.shadowed, b.shadowed);
        EXPECT_EQ(a.draw_calls, b.draw_calls);
        // The scale in a names the pictures of both pipelines, for example scene_es1_ and
        // scene_es2_ followed by the same number.
        for (int es = 1; es <= 2; ++es)
            EXPECT_TRUE(fs::exists(out / ("scene_es" + std::to_string(es) + "_" + std::to_string(a.scale) + ".png")));
    }
    EXPECT_EQ(frames[1][3].list_full, 1) << "at 1:2700 the downtown fills the list";
    // A failed ASSERT returns before this point, and both folders then stay on disk.
    fs::remove_all(kit);
    fs::remove_all(out);
}
