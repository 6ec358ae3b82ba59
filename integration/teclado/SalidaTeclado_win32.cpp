// Windows: keystrokes with SendInput as Unicode key events, so "," and "kg" come
// out right whatever the keyboard layout; Enter and Tab as their own keys. The hot
// key is registered for a message-only window of this backend, which the event
// loop of the thread serves.
#include <windows.h>

#include "SalidaTeclado.h"

namespace {

const wchar_t kClase[] = L"PesalinkTeclado";
constexpr int kIdTecla = 1;

} // namespace

// The window keeps a raw pointer to this object in its user data, so the object must stay at one
// address for as long as the window exists.
struct TSalidaTeclado::TImpl {
    TSalidaTeclado* Duenio = nullptr;
    HWND Ventana = nullptr;
    bool Tomada = false;

    // Static because Windows calls it without an object. The object comes from the window's user
    // data, which is null until the constructor stores it, hence the test before use.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_HOTKEY && w == kIdTecla) {
            auto* f = reinterpret_cast<TImpl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
            if (f && f->Duenio->OnTecla)
                f->Duenio->OnTecla();
            return 0;
        }
        return DefWindowProcW(h, m, w, l);
    }
};

TSalidaTeclado::TSalidaTeclado() : F(std::make_unique<TImpl>()) {
    F->Duenio = this;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = TImpl::Proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = kClase;
    RegisterClassExW(&c); // a second object finds it registered
    F->Ventana =
        CreateWindowExW(0, kClase, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    if (F->Ventana)
        SetWindowLongPtrW(F->Ventana, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(F.get()));
}

TSalidaTeclado::~TSalidaTeclado() {
    // The key goes first: UnregisterHotKey needs the window it was registered for.
    SoltarTecla();
    if (F->Ventana)
        DestroyWindow(F->Ventana);
}

QString TSalidaTeclado::NoDisponible() const {
    return F->Ventana ? QString() : QString::fromUtf8("No se pudo preparar la salida de teclado.");
}

bool TSalidaTeclado::TomarTecla(const QString& Tecla, QString& Error) {
    // Letting go first means that a failure below leaves no key held, not the old one.
    SoltarTecla();
    bool ok = false;
    const int n = Tecla.startsWith(u'F') ? Tecla.mid(1).toInt(&ok) : 0;
    // Accepts up to F24. The virtual key codes of the function keys are consecutive, so F9 becomes
    // VK_F1 + 8.
    if (!ok || n < 1 || n > 24 || !F->Ventana) {
        Error = QString::fromUtf8("No se pudo tomar la tecla %1.").arg(Tecla);
        return false;
    }
    // MOD_NOREPEAT: a key held down is one press.
    if (!RegisterHotKey(F->Ventana, kIdTecla, MOD_NOREPEAT, VK_F1 + n - 1)) {
        // Read at once, before another system call can overwrite it.
        const DWORD e = GetLastError();
        Error = e == ERROR_HOTKEY_ALREADY_REGISTERED
                    ? QString::fromUtf8("Otro programa ya usa la tecla %1 como atajo global: "
                                        "elige otra tecla.")
                          .arg(Tecla)
                    : QString::fromUtf8("No se pudo tomar la tecla %1 (error de Windows %2).")
                          .arg(Tecla)
                          .arg(e);
        return false;
    }
    F->Tomada = true;
    return true;
}

// Does nothing when no key is held, so TomarTecla and the destructor call it without asking.
void TSalidaTeclado::SoltarTecla() {
    if (F->Tomada)
        UnregisterHotKey(F->Ventana, kIdTecla);
    F->Tomada = false;
}

TSalidaTeclado::TDestino TSalidaTeclado::Destino() const {
    TDestino r;
    HWND w = GetForegroundWindow();
    if (!w)
        return r;
    r.Hay = true;
    // The top-level foreground window serves as both values, matching what Foco() returns. Moving
    // between fields of one window therefore does not count as a change of focus.
    r.Id = r.Foco = reinterpret_cast<quintptr>(w);
    wchar_t titulo[512];
    const int n = GetWindowTextW(w, titulo, int(std::size(titulo)));
    // The length is 0 for an untitled window, and a title is cut at 511 characters to leave room
    // for the terminator.
    r.Titulo = QString::fromWCharArray(titulo, std::max(0, n));
    DWORD proceso = 0;
    GetWindowThreadProcessId(w, &proceso);
    r.Propia = proceso == GetCurrentProcessId();
    return r;
}

quintptr TSalidaTeclado::Foco() const {
    return reinterpret_cast<quintptr>(GetForegroundWindow());
}

bool TSalidaTeclado::Pulsar(QChar Caracter) {
    INPUT in[2]{};
    for (INPUT& i : in)
        i.type = INPUT_KEYBOARD;
    // Enter and Tab go as virtual keys with their scan codes. For other characters wVk stays 0 and
    // wScan carries the UTF-16 unit, as KEYEVENTF_UNICODE requires.
    if (Caracter == u'\n' || Caracter == u'\t') {
        const WORD vk = Caracter == u'\n' ? VK_RETURN : VK_TAB;
        in[0].ki.wVk = in[1].ki.wVk = vk;
        in[0].ki.wScan = in[1].ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    } else {
        in[0].ki.wScan = in[1].ki.wScan = Caracter.unicode();
        in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    }
    // The release repeats the flags of the press, so this has to follow the branch that sets them.
    in[1].ki.dwFlags = in[0].ki.dwFlags | KEYEVENTF_KEYUP;
    return SendInput(2, in, sizeof(INPUT)) == 2;
}

// Nothing to flush: SendInput has already inserted the events when it returns.
void TSalidaTeclado::Enviado() {}
