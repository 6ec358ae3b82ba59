/* LD_PRELOAD shim for measuring serial terminals on a pseudo-terminal. A pty has no
 * modem lines: Linux answers TIOCMGET, TIOCMSET, TIOCMBIS and TIOCMBIC with ENOTTY,
 * and some terminals then close the port. Here those four requests on a pty slave
 * act on a private status word (every line on); every other call goes to libc. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

static int lines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

static int PtySlave(int fd) {
    struct stat st;
    /* Unix98 pty slaves have majors 136 to 143. */
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
           major(st.st_rdev) <= 143;
}

int ioctl(int fd, unsigned long request, ...) {
    static int (*real)(int, unsigned long, ...);
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS ||
         request == TIOCMBIC) &&
        arg && PtySlave(fd)) {
        int* v = (int*)arg;
        switch (request) {
        case TIOCMGET: *v = lines; break;
        case TIOCMSET: lines = *v; break;
        case TIOCMBIS: lines |= *v; break;
        default: lines &= ~*v; break;
        }
        return 0;
    }
    return real(fd, request, arg);
}
