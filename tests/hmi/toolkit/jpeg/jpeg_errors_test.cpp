// Files the decoder refuses, each with its exact error text.
#include <cstring>
#include <functional>

#include "jpeg_fixture.h"

using namespace jpeg_test;
namespace text = gvm_jpeg_text;

namespace {

// Each case starts from an accepted 2x2 encoding and changes only the options its name tells of,
// so the refusal can be traced to those options.
gvm_jpeg_encode_options with(std::function<void(gvm_jpeg_encode_options&)> change) {
    gvm_jpeg_encode_options o = sampling(2, 2);
    change(o);
    return o;
}

// Every byte-patched case starts from this one accepted file. TheLastErrorStaysUntilTheNext parses
// it unpatched and expects success, which shows that a refusal comes from the patch and not from
// the file.
std::vector<uint8_t> base() { return encode(100, 75, sampling(2, 2)); }

// The file cut just before the first marker `code`.
std::vector<uint8_t> cut_at(uint8_t code, size_t extra = 0) {
    std::vector<uint8_t> f = base();
    // `extra` counts from the 0xFF of the marker, so it includes the two marker bytes:
    // cut_at(0xC0, 9) keeps marker, length, precision, height and width, and ends before the
    // component count.
    f.resize(find_marker(f, code) + extra);
    return f;
}

// A change to the first segment `code`, `field` bytes after its marker.
std::vector<uint8_t> set(uint8_t code, size_t field, uint8_t value) { return patched(base(), code, field, value); }

// The frame's marker changed (to another frame kind, or to a segment that
// is skipped, leaving no frame).
std::vector<uint8_t> frame_marker(uint8_t code) {
    std::vector<uint8_t> f = base();
    // Only the second marker byte changes. The length and body stay valid, so the parser can
    // reject nothing but the kind of frame, or can step over the segment when it becomes an APPn.
    f[find_marker(f, 0xC0) + 1] = code;
    return f;
}

// The first segment `code` with the length field `length`.
std::vector<uint8_t> length_of(uint8_t code, uint16_t length) {
    std::vector<uint8_t> f = base();
    const size_t at = find_marker(f, code);
    // The length is stored high byte first. The body is left at its real size, so only the
    // announced length is wrong.
    f[at + 2] = static_cast<uint8_t>(length >> 8);
    f[at + 3] = static_cast<uint8_t>(length);
    return f;
}

// Every segment `code` before the scan left out.
std::vector<uint8_t> without_segments(uint8_t code) {
    std::vector<uint8_t> f = base();
    // Starts past the two bytes of SOI and the 18 of the JFIF APP0, and stops at SOS, because the
    // scan data after it has no length fields to walk by.
    for (size_t at = 20; at + 3 < f.size() && !(f[at] == 0xFF && f[at + 1] == 0xDA);) {
        // The length counts its own two bytes but not the marker, hence the 2 + length for a whole
        // segment. After an erase `at` stays put, since the next segment has moved to that offset.
        const size_t length = size_t{f[at + 2]} << 8 | f[at + 3];
        if (f[at] == 0xFF && f[at + 1] == code)
            f.erase(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + 2 + length));
        else
            at += 2 + length;
    }
    return f;
}

struct refused {
    const char* name;
    std::vector<uint8_t> file;
    const char* message;
};

}  // namespace

TEST(JpegErrors, RefusedFilesGiveTheirText) {
    // Patch offsets count from the marker's 0xFF. In DHT, 4 is the class and id, 5 to 20 are the
    // sixteen code counts and 21 is the first symbol; two codes of length 1 use up the code space
    // and leave none for the longer ones. In SOS, 4 is the component count, then come pairs of id
    // and table byte: 0x21 at 8 asks for DC table 2 and AC table 1, 0x12 at 10 for DC table 1 and
    // AC table 2.
    const refused cases[] = {
        {"progressive", encode(100, 75, with([](auto& o) { o.progressive = true; })), text::k_no_sof0},
        {"progressive, first scan of one component",
         encode(100, 75, with([](auto& o) { o.progressive_by_component = true; })), text::k_no_sof0},
        {"progressive grey", encode(100, 75, with([](auto& o) {
                                        o.progressive = true;
                                        o.greyscale = true;
                                    })),
         text::k_no_sof0},
        {"arithmetic coding", encode(100, 75, with([](auto& o) { o.arithmetic = true; })), text::k_arithmetic},
        {"lossless frame", frame_marker(0xC3), text::k_lossless},
        {"extended sequential frame", frame_marker(0xC1), text::k_extended},
        {"no frame header", frame_marker(0xE2), text::k_no_frame},
        {"SOS names an undefined DC table", set(0xDA, 8, 0x21), text::k_undefined_table},
        {"SOS names an undefined AC table", set(0xDA, 10, 0x12), text::k_undefined_table},
        {"SOF0 names an undefined quantization table", set(0xC0, 15, 3), text::k_undefined_table},
        {"no DHT at all", without_segments(0xC4), text::k_undefined_table},
        {"no scan data", cut_at(0xDA, 14), text::k_no_scan_data},
        {"end of image right after SOS",
         [] {
             // Fourteen bytes are the whole SOS segment: marker 2, length 2, count 1, three
             // components of 2 and three closing bytes. EOI then follows without a byte of scan
             // data.
             auto f = cut_at(0xDA, 14);
             f.insert(f.end(), {0xFF, 0xD9});
             return f;
         }(),
         text::k_no_scan_data},
        {"DQT length 0", length_of(0xDB, 0), text::k_short_segment},
        {"DHT length 1", length_of(0xC4, 1), text::k_short_segment},
        {"SOF0 length 2", length_of(0xC0, 2), text::k_short_segment},
        {"SOS length 2", length_of(0xDA, 2), text::k_short_segment},
        {"APP1 length 0",
         [] {
             auto f = base();
             // Offset 20 is the first byte after APP0, so the JFIF header is still the first
             // segment. A length counts itself and can't be below 2; 0 and 1 are the two values
             // that break this.
             f.insert(f.begin() + 20, {0xFF, 0xE1, 0x00, 0x00});
             return f;
         }(),
         text::k_short_segment},
        {"APP1 length 1",
         [] {
             auto f = base();
             f.insert(f.begin() + 20, {0xFF, 0xE1, 0x00, 0x01});
             return f;
         }(),
         text::k_short_segment},
        {"greyscale", encode(100, 75, with([](auto& o) { o.greyscale = true; })), text::k_truecolour},
        {"APP1 before APP0", encode(100, 75, with([](auto& o) { o.exif_first = true; })), text::k_invalid},
        {"16-bit DQT", encode(100, 75, with([](auto& o) { o.wide_tables = true; })), text::k_dqt_16bit},
        {"Cb 2x1", encode(100, 75, with([](auto& o) { o.cb_h = 2; })), text::k_cb_factor},
        {"Cr 1x2", encode(100, 75, with([](auto& o) { o.cr_v = 2; })), text::k_cr_factor},
        {"Cr 2x1", encode(100, 75, with([](auto& o) { o.cr_h = 2; })), text::k_cr_factor},
        {"Cb above Y across", encode(100, 75, with([](auto& o) { o.y_h = 1, o.cb_h = 2; })), text::k_horizontal},
        {"Cr above Y down", encode(100, 75, with([](auto& o) { o.y_v = 1, o.cr_v = 2; })), text::k_vertical},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, text::k_not_jpeg},
        {"one byte", {0xFF}, text::k_not_jpeg},
        {"SOI only", {0xFF, 0xD8}, text::k_invalid},
        {"JFIF version 2",
         [] {
             auto f = base();
             // Byte 11 is the major version: SOI 2, marker 2, length 2 and the five bytes of the
             // JFIF identifier come before it.
             f[11] = 2;
             return f;
         }(),
         text::k_jfif_version},
        {"thumbnail width",
         [] {
             auto f = base();
             // Bytes 18 and 19, the last two of APP0, are the thumbnail's width and height. Either
             // one alone must be enough for the refusal.
             f[18] = 8;
             return f;
         }(),
         text::k_thumbnail},
        {"thumbnail height",
         [] {
             auto f = base();
             f[19] = 8;
             return f;
         }(),
         text::k_thumbnail},
        {"precision 12", set(0xC0, k_sof_precision, 12), text::k_precision},
        {"Y factors 0", set(0xC0, k_sof_y_sampling, 0x00), text::k_horizontal},
        {"Y factors 3", set(0xC0, k_sof_y_sampling, 0x33), text::k_y_factor},
        {"Y factors 0 over chroma 0",
         [] {
             auto f = set(0xC0, k_sof_y_sampling, 0x00);
             size_t at = find_marker(f, 0xC0);
             // With chroma left at 1x1, zero Y factors fail the comparison with chroma first, as
             // the case "Y factors 0" shows. Zeroing chroma too gets past that comparison and
             // reaches the check of Y itself. Component entries are three bytes long, so Cr's
             // factors lie 3 after Cb's.
             f[at + k_sof_cb_sampling] = f[at + k_sof_cb_sampling + 3] = 0x00;
             return f;
         }(),
         text::k_y_factor},
        {"component id 4 in SOF0", set(0xC0, 10, 4), text::k_ycbcr},
        {"component id 0 in SOS", set(0xDA, 5, 0), text::k_ycbcr},
        {"two components in SOS", set(0xDA, 4, 2), text::k_sos},
        {"zero width",
         [] {
             auto f = set(0xC0, 7, 0);
             // The width takes bytes 7 and 8, high byte first. For 100 that is 0x00 0x64, so
             // clearing the low byte is what makes it zero.
             f[find_marker(f, 0xC0) + 8] = 0;
             return f;
         }(),
         text::k_size},
        {"zero height",
         [] {
             auto f = set(0xC0, 5, 0);
             // Likewise the height in bytes 5 and 6, where 75 is 0x00 0x4B.
             f[find_marker(f, 0xC0) + 6] = 0;
             return f;
         }(),
         text::k_size},
        {"DQT table id 4", set(0xDB, 4, 0x04), text::k_table_id},
        {"SOF0 table id 5", set(0xC0, 12, 5), text::k_table_id},
        {"DHT table id 4", set(0xC4, 4, 0x14), text::k_table_id},
        {"SOS AC table id 4", set(0xDA, 6, 0x04), text::k_table_id},
        {"DHT counts above 256", set(0xC4, 5 + 15, 255), text::k_huffman},
        {"DHT codes overflow", set(0xC4, 5, 2), text::k_huffman},
        {"DC symbol above 15", set(0xC4, 5 + 16, 16), text::k_huffman},
        {"no SOS", cut_at(0xDA), text::k_no_sos},
        {"cut inside SOF0", cut_at(0xC0, 9), text::k_truncated},
        {"cut inside DHT", cut_at(0xC4, 12), text::k_truncated},
        {"cut inside SOS", cut_at(0xDA, 8), text::k_truncated},
        {"segment past the end",
         [] {
             auto f = base();
             // The length 0x7FFF announces 32767 bytes, which has to be more than the file has
             // left for this text to come up.
             f.insert(f.begin() + 20, {0xFF, 0xE1, 0x7F, 0xFF});
             return f;
         }(),
         text::k_truncated},
    };
    decoder dec;
    for (const refused& c : cases) {
        // One decoder serves all cases and keeps its last text. Without the clearing, a parse that
        // fails silently would pass on the text of the case before, as neighbouring cases often
        // share one.
        std::memset(dec->error, 0, sizeof dec->error);
        EXPECT_EQ(gvm_jpeg_parse(*dec, c.file, c.file.size()), 0) << c.name;
        EXPECT_STREQ(dec->error, c.message) << c.name;
    }
}

TEST(JpegErrors, TwoTextsEndInALineFeed) {
    // Written out as literals, because the table above compares against the constants themselves
    // and would follow any change to them.
    EXPECT_STREQ(text::k_not_jpeg, "Not a JPG file ?\n");
    EXPECT_STREQ(text::k_thumbnail, " Cannot process JFIF thumbnailed files\n");
}

TEST(JpegErrors, TheMarkerSearchStopsAtTheScanBound) {
    decoder dec;
    std::vector<uint8_t> f = base();
    size_t sos = find_marker(f, 0xDA);
    // The bound limits where a marker may be found, not what is read after it: sos + 2 takes in
    // just the two marker bytes, yet the rest of the SOS segment is still parsed. Two bytes less
    // and the marker is out of reach.
    EXPECT_EQ(gvm_jpeg_parse(*dec, f, sos + 2), 1);
    EXPECT_EQ(gvm_jpeg_parse(*dec, f, sos), 0);
    EXPECT_STREQ(dec->error, text::k_no_sos);
}

TEST(JpegErrors, TheLastErrorStaysUntilTheNext) {
    decoder dec;
    std::vector<uint8_t> bad = set(0xC0, k_sof_precision, 12);
    ASSERT_EQ(gvm_jpeg_parse(*dec, bad, bad.size()), 0);
    std::vector<uint8_t> good = base();
    ASSERT_EQ(gvm_jpeg_parse(*dec, good, good.size()), 1);
    // A successful parse doesn't clear the text, so it says something about the latest file only
    // when that parse returned 0.
    EXPECT_STREQ(dec->error, text::k_precision);
}
