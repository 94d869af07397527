// Our decoder against libjpeg-turbo (float IDCT, chroma replicated, RGB565 by
// truncation) over every accepted kind of fixture, and the MCU grid, the
// output limit, the row drop of the 400 x 234 class and restart intervals.
#include <algorithm>

#include "jpeg_fixture.h"

using namespace jpeg_test;

namespace {

struct accepted_case {
    int w, h, y_h, y_v, restart;
};

std::string describe(const accepted_case& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " " + gvm_jpeg_sampling_name(c.y_h, c.y_v) + " restart " +
           std::to_string(c.restart);
}

// Where the data of interval n start: just past the n-th RSTn marker.
size_t after_restart_marker(const std::vector<uint8_t>& f, size_t from, int n) {
    for (size_t i = from; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] >= 0xD0 && f[i + 1] <= 0xD7 && --n == 0) return i + 2;
    ADD_FAILURE() << "too few restart markers";
    return from;
}

}  // namespace

TEST(JpegDecode, EveryAcceptedKindMatchesLibjpegWithinOneStep) {
    std::vector<accepted_case> cases;
    for (auto [w, h] : {std::pair{100, 75}, {400, 240}, {800, 480}})
        for (auto [yh, yv] : {std::pair{2, 2}, {2, 1}, {1, 1}, {1, 2}})
            for (int restart : {0, 1, 4}) cases.push_back({w, h, yh, yv, restart});
    decoder dec;
    for (const accepted_case& c : cases) {
        std::vector<uint8_t> file = encode(c.w, c.h, sampling(c.y_h, c.y_v, c.restart));
        gvm_jpeg_reference ref;
        ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref)) << ref.error;
        std::vector<uint16_t> ours;
        ASSERT_TRUE(decode(dec, file, ours)) << describe(c) << ": " << dec->error;
        EXPECT_EQ(dec->image.width, c.w);
        EXPECT_EQ(dec->image.height, c.h);
        EXPECT_LE(max_difference(dec->image, ours, ref), 1) << describe(c);
        int mcus = dec->image.mcus_across * dec->image.mcus_down;
        EXPECT_EQ(dec->restarts_done, c.restart ? mcus / c.restart : 0) << describe(c);
    }
}

TEST(JpegDecode, EachPictureKindAndQualityMatches) {
    decoder dec;
    for (gvm_picture_kind kind :
         {gvm_picture_kind::gradient, gvm_picture_kind::edges, gvm_picture_kind::noise, gvm_picture_kind::strokes})
        for (int quality : {30, 85, 100}) {
            gvm_jpeg_encode_options o = sampling(2, 2);
            o.quality = quality;
            std::vector<uint8_t> file = encode(400, 240, o, kind);
            gvm_jpeg_reference ref;
            ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
            std::vector<uint16_t> ours;
            ASSERT_TRUE(decode(dec, file, ours)) << dec->error;
            EXPECT_LE(max_difference(dec->image, ours, ref), 1)
                << "kind " << static_cast<int>(kind) << " quality " << quality;
        }
}

TEST(JpegDecode, McuGridAndRowLength) {
    struct grid_case {
        int w, h, y_h, y_v, mcus_across, mcus_down, row;
    };
    const grid_case cases[] = {
        {400, 240, 2, 2, 25, 15, 400},  // 16 x 16 MCUs
        {100, 75, 2, 2, 7, 5, 112},     // width 100 rounded up to whole MCUs
        {100, 75, 2, 1, 7, 10, 112},    // two Y blocks side by side
        {100, 75, 1, 1, 13, 10, 104},   // one Y block
        {100, 75, 1, 2, 13, 5, 104},    // two Y blocks one above the other
    };
    decoder dec;
    for (const grid_case& c : cases) {
        std::vector<uint8_t> file = encode(c.w, c.h, sampling(c.y_h, c.y_v));
        ASSERT_TRUE(gvm_jpeg_parse(*dec, file, file.size())) << dec->error;
        const gvm_jpeg_image& im = dec->image;
        EXPECT_EQ(im.mcu_width, 8 * c.y_h);
        EXPECT_EQ(im.mcu_height, 8 * c.y_v);
        EXPECT_EQ(im.mcus_across, c.mcus_across) << c.w << "x" << c.h;
        EXPECT_EQ(im.mcus_down, c.mcus_down) << c.w << "x" << c.h;
        EXPECT_EQ(im.rounded_width, c.row);
    }
}

TEST(JpegDecode, NothingIsWrittenAtOrPastTheOutputLimit) {
    decoder dec;
    std::vector<uint8_t> file = encode(800, 480, sampling(2, 2));
    gvm_jpeg_reference ref;
    ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
    // A 400 x 240 screen: the first 96000 pixels of the picture, no more.
    const size_t limit = 400 * 240 * 2;
    std::vector<uint16_t> ours;
    ASSERT_TRUE(decode(dec, file, ours, limit));
    for (size_t i = limit / 2; i < ours.size(); ++i) ASSERT_EQ(ours[i], 0xA5A5) << "pixel " << i << " written";
    for (size_t i = 0; i < limit / 2; ++i)
        ASSERT_LE(gvm_rgb565_field_difference(ours[i], ref.rgb565[i]), 1) << "pixel " << i;
    // A limit inside a block row keeps the pixels before it only.
    ASSERT_TRUE(decode(dec, file, ours, 2 * 803));
    EXPECT_NE(ours[802], 0xA5A5);
    EXPECT_EQ(ours[803], 0xA5A5);
    EXPECT_EQ(ours[804], 0xA5A5);
}

TEST(JpegDecode, Class400x234DropsTheFirstThreeRows) {
    decoder dec;
    std::vector<uint8_t> file = encode(400, 240, sampling(2, 2));
    gvm_jpeg_reference ref;
    ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
    const size_t limit = 400 * 234 * 2;
    std::vector<uint16_t> ours;
    ASSERT_TRUE(decode(dec, file, ours, limit, GVM_JPEG_DROP_CLASS));
    for (int y = 0; y < 234; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_LE(gvm_rgb565_field_difference(ours[y * 400 + x], ref.rgb565[(y + 3) * 400 + x]), 1)
                << x << "," << y;
    for (size_t i = 400 * 234; i < ours.size(); ++i) ASSERT_EQ(ours[i], 0xA5A5) << "pixel " << i;
}

TEST(JpegDecode, RestartIntervalsResynchroniseAfterEveryFourthMcu) {
    decoder dec;
    std::vector<uint8_t> file = encode(400, 240, sampling(2, 2, 4));
    ASSERT_TRUE(gvm_jpeg_parse(*dec, file, file.size()));
    EXPECT_EQ(dec->image.restart_interval, 4);
    gvm_jpeg_reference ref;
    ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
    // A changed byte in the scan data of one interval spoils that interval
    // and no other.
    const int interval = 9;  // MCUs 36..39
    size_t at = after_restart_marker(file, dec->scan_start, interval) + 3;
    std::vector<uint8_t> damaged = file;
    damaged[at] = damaged[at] == 0x5A ? 0x3C : 0x5A;
    ASSERT_NE(damaged[at + 1], 0xFF) << "the damaged byte must not join a marker";
    std::vector<uint16_t> ours;
    ASSERT_TRUE(decode(dec, damaged, ours));
    EXPECT_EQ(dec->restarts_done, 375 / 4);
    EXPECT_LE(max_difference(dec->image, ours, ref, 0, interval * 4), 1);
    EXPECT_LE(max_difference(dec->image, ours, ref, interval * 4 + 4, 0), 1);
    EXPECT_GT(max_difference(dec->image, ours, ref, interval * 4, interval * 4 + 4), 1) << "the damage shows";
}

TEST(JpegDecode, TruncatedScanDecodesWhatIsThere) {
    decoder dec;
    std::vector<uint8_t> file = encode(400, 240, sampling(2, 2));
    gvm_jpeg_reference ref;
    ASSERT_TRUE(gvm_jpeg_reference_decode(file, ref));
    ASSERT_TRUE(gvm_jpeg_parse(*dec, file, file.size()));
    // Cut the scan in half: past the cut the reader sees only 1-bits, and
    // reads nothing beyond the file (the sanitizers watch the copy's end).
    std::vector<uint8_t> cut(file.begin(),
                             file.begin() + static_cast<long>(dec->scan_start + (file.size() - dec->scan_start) / 2));
    cut.shrink_to_fit();
    std::vector<uint16_t> ours;
    ASSERT_TRUE(decode(dec, cut, ours));
    EXPECT_LE(max_difference(dec->image, ours, ref, 0, 25 * 4), 1) << "the first MCU rows are whole";
}

TEST(JpegDecode, ShorterFileAfterALongerOneSeesNoneOfItsBytes) {
    decoder dec;
    std::vector<uint8_t> big = encode(400, 240, sampling(2, 2, 0), gvm_picture_kind::noise);
    std::vector<uint8_t> small = encode(400, 240, sampling(2, 2, 0), gvm_picture_kind::gradient);
    // One buffer, as the input buffer is: the small file sits over the
    // start of the big one, but only its own length is handed over.
    std::vector<uint8_t> buffer = big;
    std::copy(small.begin(), small.end() - 200, buffer.begin());
    std::vector<uint8_t> just_small(small.begin(), small.end() - 200);
    std::vector<uint16_t> from_buffer, from_file;
    ASSERT_TRUE(gvm_jpeg_parse(*dec, std::span(buffer).first(just_small.size()), SIZE_MAX));
    from_buffer.assign(400 * 240 + 64, 0);
    gvm_jpeg_decode_scan(*dec, {from_buffer.data(), 400 * 240 * 2, 0});
    ASSERT_TRUE(decode(dec, just_small, from_file, 400 * 240 * 2, 0, 0));
    from_file.resize(from_buffer.size());
    EXPECT_EQ(from_buffer, from_file);
}
