// The target of the keyboard output under X11: a plain window that takes the focus
// and appends what it receives to a file, as text (UTF-8; Enter a line break, Tab a
// tab). Prints "listo" and its window id once it has the focus.
//   destino_x11 <file> [title]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdio>
#include <string>

namespace {

// Appends one code point as UTF-8, in one to three bytes by its size: 0x41 stays one byte, 0xE1
// becomes 0xC3 0xA1 and 0x20AC becomes 0xE2 0x82 0xAC.
void Utf8(std::string& s, unsigned long c) {
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: destino_x11 <file> [title]\n");
        return 2;
    }
    const char* titulo = argc > 2 ? argv[2] : "Destino de prueba";
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "destino_x11: no display\n");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "ab");
    if (!out)
        return 1;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 300, 100, 1,
                                         BlackPixel(d, 0), WhitePixel(d, 0));
    XStoreName(d, w, titulo);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(titulo),
                    int(std::string(titulo).size()));
    XSelectInput(d, w, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(d, w);
    // The server refuses to focus a window that is not yet on screen, and an Xlib program ends on
    // such an error by default.
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    // Once this returns the server has handled the focus request, so "listo" cannot come before
    // it. Stdout is a pipe under the test: without the flush the line would stay in the buffer.
    XSync(d, False);
    std::printf("listo %lu\n", w);
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MappingNotify) {
            // Xlib keeps its own copy of the keyboard map; a key code given a new symbol meanwhile
            // would still be read as the old one.
            XRefreshKeyboardMapping(&e.xmapping);
            continue;
        }
        if (e.type != KeyPress)
            continue;
        KeySym s = NoSymbol;
        char latin[8];
        // The bytes are Latin-1, each equal to its code point. Unicode keysyms hold theirs in the
        // low 24 bits: 0x010020AC is 0x20AC.
        const int n = XLookupString(&e.xkey, latin, sizeof latin, &s, nullptr);
        std::string texto;
        if (s == XK_Return || s == XK_KP_Enter)
            texto = "\n";
        else if (s == XK_Tab)
            texto = "\t";
        else if (s >= 0x01000100 && s <= 0x0110FFFF)
            Utf8(texto, s & 0xFFFFFF);
        else
            for (int i = 0; i < n; ++i)
                Utf8(texto, static_cast<unsigned char>(latin[i]));
        std::fwrite(texto.data(), 1, texto.size(), out);
        // The test reads the file while this runs, so each key must reach it at once.
        std::fflush(out);
    }
}
