/*
 * Copies line settings field by field between the Windows DCB and TCommState, touching no device
 * and keeping no state. GetCommState passes what the driver reported through the first function;
 * SetCommState sends the driver what the second builds. A setting missing from either copy is lost
 * without an error.
 */
#include "SerialDcb_win32.h"

TCommState CommStateFromDcb(const DCB& dcb) {
    TCommState st;
    st.BaudRate = static_cast<std::int32_t>(dcb.BaudRate);
    st.ByteSize = dcb.ByteSize;
    st.Parity = dcb.Parity;
    st.StopBits = dcb.StopBits;
    st.fBinary = dcb.fBinary;
    st.fParity = dcb.fParity;
    st.fOutxCtsFlow = dcb.fOutxCtsFlow;
    st.fOutxDsrFlow = dcb.fOutxDsrFlow;
    // Two bits wide in the DCB, like fRtsControl, so kept as a number: handshake is 2, which a
    // bool would turn into 1, plain enable.
    st.fDtrControl = static_cast<std::uint8_t>(dcb.fDtrControl);
    st.fDsrSensitivity = dcb.fDsrSensitivity;
    st.fTXContinueOnXoff = dcb.fTXContinueOnXoff;
    st.fOutX = dcb.fOutX;
    st.fInX = dcb.fInX;
    st.fErrorChar = dcb.fErrorChar;
    st.fNull = dcb.fNull;
    st.fRtsControl = static_cast<std::uint8_t>(dcb.fRtsControl);
    st.fAbortOnError = dcb.fAbortOnError;
    st.XonLim = dcb.XonLim;
    st.XoffLim = dcb.XoffLim;
    st.XonChar = dcb.XonChar;
    st.XoffChar = dcb.XoffChar;
    st.ErrorChar = dcb.ErrorChar;
    st.EofChar = dcb.EofChar;
    st.EvtChar = dcb.EvtChar;
    return st;
}

DCB DcbFromCommState(const TCommState& st) {
    DCB dcb{}; // every switch, reserved bits included, starts off
    // Windows requires the structure's size here before SetCommState.
    dcb.DCBlength = sizeof(DCB);
    // The rate goes to the driver as is; a negative one never gets this far.
    dcb.BaudRate = static_cast<DWORD>(st.BaudRate);
    dcb.ByteSize = st.ByteSize;
    dcb.Parity = st.Parity;
    dcb.StopBits = st.StopBits;
    dcb.fBinary = st.fBinary;
    dcb.fParity = st.fParity;
    dcb.fOutxCtsFlow = st.fOutxCtsFlow;
    dcb.fOutxDsrFlow = st.fOutxDsrFlow;
    // The bit-field keeps only the low two bits: 3 fits, 4 would become 0.
    dcb.fDtrControl = st.fDtrControl;
    dcb.fDsrSensitivity = st.fDsrSensitivity;
    dcb.fTXContinueOnXoff = st.fTXContinueOnXoff;
    dcb.fOutX = st.fOutX;
    dcb.fInX = st.fInX;
    dcb.fErrorChar = st.fErrorChar;
    dcb.fNull = st.fNull;
    dcb.fRtsControl = st.fRtsControl;
    dcb.fAbortOnError = st.fAbortOnError;
    // A default TCommState holds zeros from here on, so st must start from a state read from the
    // driver to preserve its values.
    dcb.XonLim = st.XonLim;
    dcb.XoffLim = st.XoffLim;
    dcb.XonChar = st.XonChar;
    dcb.XoffChar = st.XoffChar;
    dcb.ErrorChar = st.ErrorChar;
    dcb.EofChar = st.EofChar;
    dcb.EvtChar = st.EvtChar;
    return dcb;
}
