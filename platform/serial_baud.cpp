// Any baud rate on a serial line, through the kernel's termios2 request
// (the rate goes in as a number, so rates without a B constant work too).
// Kept apart from serial.cpp: the kernel's termios header and the C
// library's cannot be included together.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace gvm_plat {

bool serial_set_rate(int fd, uint32_t baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

uint32_t serial_get_rate(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

}  // namespace gvm_plat
