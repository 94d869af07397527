// The GPS port file: keys in either order, blanks, line ends, long lines and
// values the connection block must not take.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "device/gps/gps_port_file.h"
#include "platform/plat_fixture.h"

namespace {

// Runs the port-file reader over texts held in memory, then over a real file in the fixture's
// folder. For each text it compares the return value, port and baud rate with a table. Port and
// rate start at known values, so the table also shows which settings a bad line leaves alone. The
// return value tells whether two lines with known keys were read, not whether their values were
// accepted.
struct outcome {
    int result;
    std::string port;
    int32_t baud;
};

outcome read_text(const std::string& text) {
    // These starting values are the "unchanged" answer in the table: COM9: or 4800 there means the
    // reader did not store a value.
    char port[GVM_GPS_PORT_TEXT_SIZE] = "COM9:";
    int32_t baud = 4800;
    // fmemopen wants a writable pointer, but mode "r" never writes through it, so the cast leaves
    // the text intact.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f) f = std::tmpfile();  // fmemopen refuses an empty buffer
    int r = gvm_gps_read_port_config_stream(f, port, &baud);
    std::fclose(f);
    return {r, port, baud};
}

}  // namespace

TEST(GpsPortFile, KeysValuesAndLineShapes) {
    // Long enough to push any line it is added to past the 49 characters the reader keeps.
    const std::string long_tail(60, 'x');
    struct row {
        std::string text;
        int result;
        const char* port;
        int32_t baud;
    };
    const row rows[] = {
        {"BAUDRATE=9600\nCOMMPORT=COM3:\n", 1, "COM3:", 9600},
        {"COMMPORT=COM3:\nBAUDRATE=9600", 1, "COM3:", 9600},  // no line end at the end
        {"BAUDRATE=9600\n", 0, "COM9:", 9600},                // one line: 0, but line 1 is kept
        {"BAUDRATE=9600\nSPEED=1\n", 0, "COM9:", 9600},       // another key in line 2
        {"SPEED=1\nCOMMPORT=COM3:\n", 0, "COM9:", 4800},      // another key in line 1 ends the read
        {"COMMPORT = COM2:\nBAUDRATE =\t115200 bits\n", 1, "COM2:", 115200},
        {"COMMPORT=COM4:\r\nBAUDRATE=38400\r\n", 1, "COM4:", 38400},
        {"\xEF\xBB\xBF"
         "COMMPORT=COM5:\nBAUDRATE=57600\n",
         1, "COM5:", 57600},
        {"\xEF\xBB"
         "COMMPORT=COM5:\n",
         0, "COM9:", 4800},  // half a byte-order mark is text
        {"COMMPORT=COM6: " + long_tail + "\nBAUDRATE=19200\n", 1, "COM6:", 19200},
        {"COMMPORT=COM6:" + long_tail + "\nBAUDRATE=19200\n", 1, "COM9:", 19200},  // cut at 49: no colon
        {"BAUDRATE=2400 " + long_tail + "COMMPORT=COM1:\nCOMMPORT=COM7:\n", 1, "COM7:", 2400},
        {"\n\nCOMMPORT=COM3:\n", 0, "COM9:", 4800},
        {"", 0, "COM9:", 4800},
        {"COMMPORT\nBAUDRATE\n", 1, "COM9:", 4800},  // keys without values count
        {"commport=COM3:\nBAUDRATE=9600\n", 0, "COM9:", 4800},
        {"COMMPORT=com7:\nBAUDRATE=9600\n", 1, "COM7:", 9600},
        {"COMMPORT=COM255:\nBAUDRATE=4000000\n", 1, "COM255:", 4000000},
        {"COMMPORT=COM0:\nBAUDRATE=0\n", 1, "COM9:", 4800},
        {"COMMPORT=COM256:\nBAUDRATE=4000001\n", 1, "COM9:", 4800},
        {"COMMPORT=COM3\nBAUDRATE=-9600\n", 1, "COM9:", 4800},
        {"COMMPORT=COM03:\nBAUDRATE=96OO\n", 1, "COM9:", 4800},
        {"COMMPORT=/dev/ttyS0\nBAUDRATE=99999999999999\n", 1, "COM9:", 4800},
        {"COMMPORT=COM1:2:\nBAUDRATE=+9600\n", 1, "COM9:", 4800},
    };
    for (const row& r : rows) {
        outcome o = read_text(r.text);
        EXPECT_EQ(o.result, r.result) << r.text;
        EXPECT_EQ(o.port, r.port) << r.text;
        EXPECT_EQ(o.baud, r.baud) << r.text;
    }
}

TEST(GpsPortFile, SplitAndTrim) {
    std::string_view key, value;
    // The value ends at the first blank after it begins, so "tail" is dropped.
    gvm_gps_split_key_value("  COMMPORT  =  COM2:  tail", &key, &value);
    EXPECT_EQ(key, "COMMPORT");
    EXPECT_EQ(value, "COM2:");
    // The split is at the first equals sign; later ones belong to the value.
    gvm_gps_split_key_value("A=B=C", &key, &value);
    EXPECT_EQ(key, "A");
    EXPECT_EQ(value, "B=C");
    // Value still holds "B=C" from the call before, so this also shows that a missing equals sign
    // clears it.
    gvm_gps_split_key_value("NOEQUALS", &key, &value);
    EXPECT_EQ(key, "NOEQUALS");
    EXPECT_EQ(value, "");
}

class GpsPortFileOnDisk : public plat_test::headless_window {};

TEST_F(GpsPortFileOnDisk, ReadsTheFileOfTheInstallFolder) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader opens it.
    std::ofstream(root / "NAVICONFIG.txt") << "BAUDRATE=9600\nCOMMPORT=COM3:\n";
    char port[GVM_GPS_PORT_TEXT_SIZE] = "COM1:";
    int32_t baud = 4800;
    EXPECT_EQ(gvm_gps_read_port_config("\\Storage Card\\NAVICONFIG.txt", port, &baud), 1);
    EXPECT_STREQ(port, "COM3:");
    EXPECT_EQ(baud, 9600);
    std::filesystem::remove(root / "NAVICONFIG.txt");
    EXPECT_EQ(gvm_gps_read_port_config("\\Storage Card\\NAVICONFIG.txt", port, &baud), 0);
    // A null path counts as a missing file.
    EXPECT_EQ(gvm_gps_read_port_config(nullptr, port, &baud), 0);
    EXPECT_STREQ(port, "COM3:") << "a missing file leaves the block";
}
