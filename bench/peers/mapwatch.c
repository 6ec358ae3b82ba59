/* Reports every top-level window mapped on the X display, one line each:
 *   MAP <CLOCK_MONOTONIC seconds> <window id> <_NET_WM_PID or 0> <title>
 * after a first line READY, so the caller can start a program and time the moment
 * its window appears. Runs until killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static unsigned char* Property(Display* d, Window w, const char* name, Atom type,
                               unsigned long* count) {
    Atom a = XInternAtom(d, name, True), got;
    int format;
    unsigned long after;
    unsigned char* data = NULL;
    *count = 0;
    if (a == None || XGetWindowProperty(d, w, a, 0, 256, False, type, &got, &format, count,
                                        &after, &data) != Success)
        return NULL;
    return data;
}

int main(void) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "mapwatch: no display\n");
        return 1;
    }
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    printf("READY\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != MapNotify || e.xmap.override_redirect)
            continue;
        const double t = Seconds();
        Window w = e.xmap.window;
        unsigned long n;
        long pid = 0;
        unsigned char* p = Property(d, w, "_NET_WM_PID", XA_CARDINAL, &n);
        if (p && n > 0)
            pid = *(long*)p;
        if (p)
            XFree(p);
        char title[512] = "";
        unsigned char* s = Property(d, w, "_NET_WM_NAME", utf8, &n);
        if (s && n > 0) {
            snprintf(title, sizeof title, "%.*s", (int)n, (char*)s);
        } else {
            char* name = NULL;
            if (XFetchName(d, w, &name) && name) {
                snprintf(title, sizeof title, "%s", name);
                XFree(name);
            }
        }
        if (s)
            XFree(s);
        printf("MAP %.6f 0x%lx %ld %s\n", t, (unsigned long)w, pid, title);
        fflush(stdout);
    }
}
