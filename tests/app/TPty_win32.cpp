// The far end of the line on Windows: Wine's COM2, joined by the test runner
// (tests/wine-com-ports.sh) to the COM1 the window opens.
#include <windows.h>

#include <cstdlib>

#include "AppTest.h"

TPty::TPty() {
    // Without the runner's mapping COM1 and COM2 could be real ports of the machine.
    if (std::getenv("PESALINK_COM_MAPPED") == nullptr)
        qFatal("COM1/COM2 are not joined to a pty pair: run this test through ctest");
    HANDLE h = CreateFileW(L"\\\\.\\COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        qFatal("cannot open COM2 (error %lu)", GetLastError());
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    SetCommState(h, &dcb);
    // Reads return at once with what is there; a write the line does not take
    // gives up, as a scale's output would be lost with no reader.
    COMMTIMEOUTS to{};
    to.ReadIntervalTimeout = MAXDWORD;
    to.WriteTotalTimeoutConstant = 200;
    SetCommTimeouts(h, &to);
    // Whatever an earlier test left on the line is not this test's business.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    FCom = h;
    FSlavePath = QStringLiteral("COM1");
}

TPty::~TPty() {
    CloseHandle(static_cast<HANDLE>(FCom));
}

qint64 TPty::LeerAhora(char* buf, qint64 n) {
    DWORD leidos = 0;
    if (!ReadFile(static_cast<HANDLE>(FCom), buf, static_cast<DWORD>(n), &leidos, nullptr))
        return 0;
    return leidos;
}

qint64 TPty::EscribirAhora(const char* b, qint64 n) {
    DWORD escritos = 0;
    if (!WriteFile(static_cast<HANDLE>(FCom), b, static_cast<DWORD>(n), &escritos, nullptr))
        return 0;
    return escritos;
}
