// The slave rate of a pseudo-terminal read through its master (the master's
// line settings are the slave's).  Apart from pty_receiver.cpp: the kernel's
// termios header and the C library's cannot be included together.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

uint32_t gvm_pty_slave_rate(int master_fd) {
    struct termios2 t {};
    if (ioctl(master_fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}
