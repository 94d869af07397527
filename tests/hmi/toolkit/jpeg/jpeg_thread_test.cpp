// The decode thread against its requester: pictures land in the backup
// surface, every request ends with state 2, done only for good files, and
// the thread stops cleanly.
#include <chrono>
#include <random>
#include <thread>

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/toolkit.h"
#include "jpeg_fixture.h"

using namespace jpeg_test;

namespace {

constexpr int k_screen_w = 400, k_screen_h = 240, k_backup_slot = 1;

// Gives each test its own surfaces, events, input buffer and running thread. The events, the input
// buffer and the surface slot are in place before the thread starts, and TearDown takes things
// down in the reverse order.
class JpegThread : public ::testing::Test {
  protected:
    void SetUp() override {
        gvm_gdi_set_surface_layout("2110");
        ASSERT_NE(gvm_gdi_create_surfaces(k_screen_w, k_screen_h), nullptr);
        ctx_.screen_width = k_screen_w;
        ctx_.screen_height = k_screen_h;
        ctx_.backup_slot = k_backup_slot;
        gvm_hmi_set_resolution_class(7);
        input_.assign(GVM_JPEG_INPUT_SIZE, 0);
        ASSERT_EQ(gvm_hmi_create_jpeg_events(), 1);
        gvm_hmi_set_jpeg_buffers(input_.data(), k_backup_slot);
        gvm_hmi_start_jpeg_thread();
        ASSERT_TRUE(gvm_hmi_jpeg_thread_running());
    }
    void TearDown() override {
        // The thread has to be gone before the surfaces it draws into are freed and before input_
        // is destroyed with the fixture. StopDuringADecodeLeavesNoThread has already stopped and
        // closed by this point, so both calls must also work a second time.
        gvm_hmi_stop_jpeg_thread();
        EXPECT_FALSE(gvm_hmi_jpeg_thread_running());
        EXPECT_EQ(gvm_hmi_close_jpeg_events(), 1);
        gvm_gdi_free_surfaces();
    }
    // Polls as the map screens do on every draw, up to a bound.
    static bool ends_decoded(std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
        // The bound turns a lost request into a failed test instead of a hang. Reaching
        // GVM_PHOTO_DECODED only means the request has ended; refused files get there too, so
        // success is read from gvm_hmi_jpeg_decoded().
        auto until = std::chrono::steady_clock::now() + bound;
        while (gvm_hmi_photo_decode_state() != GVM_PHOTO_DECODED) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }
    // The id must differ from the one last accepted, or the request is turned down with 0.
    int request(int32_t id, const std::vector<uint8_t>& file) { return gvm_hmi_request_jpeg_decode(&ctx_, id, file); }

    gvm_app_context ctx_{};
    // The toolkit is given the bare pointer to this data, so the vector must not be resized while
    // the thread runs.
    std::vector<uint8_t> input_;
};

}  // namespace

TEST_F(JpegThread, PictureLandsInTheBackupSurface) {
    std::vector<uint8_t> file = encode(k_screen_w, k_screen_h, sampling(2, 1));
    gvm_jpeg_reference ref;
    ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
    // Cleared first, so that pixels left by an earlier picture can't pass for this one.
    std::fill_n(gvm_gdi_get_surface_pixels(k_backup_slot), k_screen_w * k_screen_h, 0);
    ASSERT_EQ(request(1, file), 1);
    ASSERT_TRUE(ends_decoded());
    EXPECT_TRUE(gvm_hmi_jpeg_decoded());
    const uint16_t* px = gvm_gdi_get_surface_pixels(k_backup_slot);
    int worst = 0;
    // One index serves both pictures because 400 is a multiple of the 16-pixel MCU width: 25 MCUs
    // fill the row and no padding separates the rows.
    for (int i = 0; i < k_screen_w * k_screen_h; ++i)
        worst = std::max(worst, gvm_rgb565_field_difference(px[i], ref.rgb565[i]));
    EXPECT_LE(worst, 1);
}

TEST_F(JpegThread, RefusedFileLeavesDoneResetAndTellsWhy) {
    std::vector<uint8_t> good = encode(100, 75, sampling(2, 2));
    gvm_jpeg_encode_options o = sampling(2, 2);
    o.progressive = true;
    std::vector<uint8_t> bad = encode(100, 75, o);
    ASSERT_EQ(request(1, good), 1);
    ASSERT_TRUE(ends_decoded());
    ASSERT_TRUE(gvm_hmi_jpeg_decoded());
    ASSERT_EQ(request(2, bad), 1);
    // Holds whether or not the thread has already finished, since the refused file never sets done
    // again.
    EXPECT_FALSE(gvm_hmi_jpeg_decoded()) << "every request resets done";
    ASSERT_TRUE(ends_decoded()) << "a failed decode does not block the next request";
    EXPECT_FALSE(gvm_hmi_jpeg_decoded());
    EXPECT_STREQ(gvm_hmi_jpeg_error(), gvm_jpeg_text::k_no_sof0);
}

TEST_F(JpegThread, RequesterHandsOverOnlyNewSmallFilesOneAtATime) {
    std::vector<uint8_t> file = encode(100, 75, sampling(1, 1));
    ASSERT_EQ(request(5, file), 1);
    EXPECT_EQ(request(5, file), 0) << "the photo asked for last";
    ASSERT_TRUE(ends_decoded());
    std::vector<uint8_t> huge(GVM_JPEG_INPUT_SIZE, 0);
    // The buffer begins with a good JPEG, so its size is the only ground for refusal. It is
    // exactly GVM_JPEG_INPUT_SIZE long, which shows that the limit itself is already too much.
    std::copy(file.begin(), file.end(), huge.begin());
    EXPECT_EQ(request(6, huge), 0) << "512000 bytes or more";
    // Setting the state by hand makes the busy case certain, where a real decode might end before
    // the next request.
    gvm_hmi_set_photo_decode_state(GVM_PHOTO_REQUESTED);
    EXPECT_EQ(request(7, file), 0) << "a decode in hand";
    gvm_hmi_set_photo_decode_state(GVM_PHOTO_IDLE);
    // Accepted with the id that was just refused: a refused request is not remembered as the last
    // one asked for.
    EXPECT_EQ(request(7, file), 1);
    ASSERT_TRUE(ends_decoded());
}

TEST_F(JpegThread, AThousandRequestsWithRandomDelaysAllEnd) {
    struct sample {
        std::vector<uint8_t> file;
        bool good;
    };
    gvm_jpeg_encode_options progressive = sampling(2, 2);
    progressive.progressive = true;
    std::vector<sample> samples = {
        {encode(100, 75, sampling(2, 2)), true},
        {encode(64, 48, sampling(1, 1, 1), gvm_picture_kind::noise), true},
        {encode(48, 64, sampling(1, 2), gvm_picture_kind::strokes), true},
        {encode(100, 75, progressive), false},
        {patched(encode(64, 48, sampling(2, 1)), 0xC0, k_sof_precision, 12), false},
    };
    // The fixed seed repeats the order of files and the delays in each run; only the scheduling of
    // the thread varies.
    std::mt19937 rng(34);
    int decoded = 0;
    for (int32_t id = 1; id <= 1000; ++id) {
        const sample& s = samples[rng() % samples.size()];
        // Ids run upwards so that none counts as a repeat, even when the same sample is drawn
        // twice in a row.
        ASSERT_EQ(request(id, s.file), 1) << "request " << id;
        // The requester comes back after a draw or two, sometimes at once.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
        ASSERT_TRUE(ends_decoded(std::chrono::milliseconds(5000))) << "request " << id << " lost";
        bool done = gvm_hmi_jpeg_decoded();
        // Good and refused files follow each other at random, so a done flag left over from the
        // previous request would show here.
        ASSERT_EQ(done, s.good) << "request " << id;
        decoded += done;
    }
    EXPECT_GT(decoded, 0);
}

TEST_F(JpegThread, StopDuringADecodeLeavesNoThread) {
    ctx_.screen_width = 800;
    ctx_.screen_height = 480;
    std::vector<uint8_t> file = encode(800, 480, sampling(1, 1));
    ASSERT_EQ(request(1, file), 1);
    // At 1x1 sampling the picture has 100 x 60 MCUs of three blocks, 18000 in all, so the stop is
    // likely to come in mid-decode. The checks below hold even if it doesn't.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gvm_hmi_stop_jpeg_thread();
    EXPECT_FALSE(gvm_hmi_jpeg_thread_running());
    EXPECT_EQ(gvm_hmi_close_jpeg_events(), 1);
    EXPECT_FALSE(gvm_hmi_jpeg_decoded()) << "no events after the close";
    EXPECT_EQ(request(2, file), 0) << "nothing takes a request after the stop";
}
