// The operator and the eye of the keyboard output's test under Wine:
//   teclado_ayudante tecla F9        presses and releases F9 (SendInput), as a keyboard
//   teclado_ayudante frente <texto>  brings the window whose title holds <texto> to the front
//   teclado_ayudante leer            prints the text of Notepad's edit control (WM_GETTEXT)
//   teclado_ayudante foco            prints the title of the window in front
//   teclado_ayudante medir N L       presses F9 N times, each time timing until Notepad's
//                                    text has grown by L characters (for bench/teclado-wine)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

void Imprimir(const std::wstring& s) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string u(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), u.data(), n, nullptr, nullptr);
    std::fwrite(u.data(), 1, u.size(), stdout);
}

std::wstring Titulo(HWND h) {
    wchar_t t[512];
    const int n = GetWindowTextW(h, t, 512);
    return std::wstring(t, n > 0 ? n : 0);
}

struct TBusca {
    std::wstring Texto;
    HWND Hallada = nullptr;
};

BOOL CALLBACK Cada(HWND h, LPARAM l) {
    auto* b = reinterpret_cast<TBusca*>(l);
    if (IsWindowVisible(h) && Titulo(h).find(b->Texto) != std::wstring::npos) {
        b->Hallada = h;
        return FALSE;
    }
    return TRUE;
}

void F9() {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_F9;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

HWND EditDelBloc() {
    HWND bloc = FindWindowW(L"Notepad", nullptr);
    return bloc ? FindWindowExW(bloc, nullptr, L"Edit", nullptr) : nullptr;
}

std::wstring Ancho(const char* s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    // The text as Notepad holds it: no CR added before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc >= 3 && !std::strcmp(argv[1], "tecla")) {
        const int n = std::atoi(argv[2] + 1);
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = WORD(VK_F1 + n - 1);
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        return SendInput(2, in, sizeof(INPUT)) == 2 ? 0 : 1;
    }
    if (argc >= 3 && !std::strcmp(argv[1], "frente")) {
        TBusca b{Ancho(argv[2])};
        EnumWindows(Cada, reinterpret_cast<LPARAM>(&b));
        if (!b.Hallada)
            return 1;
        SetForegroundWindow(b.Hallada);
        return GetForegroundWindow() == b.Hallada ? 0 : 1;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "leer")) {
        HWND edit = EditDelBloc();
        if (!edit)
            return 1;
        const LRESULT n = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
        std::wstring t(size_t(n) + 1, L'\0');
        SendMessageW(edit, WM_GETTEXT, WPARAM(n + 1), reinterpret_cast<LPARAM>(t.data()));
        t.resize(size_t(n));
        Imprimir(t);
        return 0;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "medir")) {
        HWND edit = EditDelBloc();
        if (!edit)
            return 1;
        const int veces = std::atoi(argv[2]), crece = std::atoi(argv[3]);
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        std::vector<double> ms;
        for (int i = 0; i < veces; ++i) {
            const LRESULT antes = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
            QueryPerformanceCounter(&t0);
            F9();
            for (;;) {
                QueryPerformanceCounter(&t1);
                const double transcurrido = double(t1.QuadPart - t0.QuadPart) * 1e3 / f.QuadPart;
                if (SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) >= antes + crece) {
                    ms.push_back(transcurrido);
                    break;
                }
                if (transcurrido > 2000)
                    break;
                Sleep(0);
            }
            Sleep(60);
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty())
            return 1;
        std::printf("%zu of %d: median %.2f ms, worst %.2f ms\n", ms.size(), veces,
                    ms[ms.size() / 2], ms.back());
        return 0;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "foco")) {
        Imprimir(Titulo(GetForegroundWindow()) + L"\n");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: teclado_ayudante tecla F9 | frente <texto> | leer | foco | medir N L\n");
    return 2;
}
