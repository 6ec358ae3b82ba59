#include "SerialOs.h"

void ApplyLineSettings(TCommState& st, std::int32_t BaudRate, std::uint8_t DataBits,
                       TParityType Parity, TStopBitsType StopBits, TFlowControlType Flow) {
    st.BaudRate = BaudRate;
    st.ByteSize = DataBits;
    // The enumerations' ordinals are the driver's own codes.
    st.Parity = static_cast<std::uint8_t>(Parity);
    st.StopBits = static_cast<std::uint8_t>(StopBits);

    // The whole switch word is replaced, not merged: binary mode and nothing else,
    // so DTR and RTS stay under the port's own control.
    st.fBinary = true;
    st.fParity = Parity != TParityType::ptNone;
    st.fOutxCtsFlow = false;
    st.fOutxDsrFlow = false;
    st.fDtrControl = 0;
    st.fDsrSensitivity = false;
    st.fTXContinueOnXoff = false;
    st.fOutX = false;
    st.fInX = false;
    st.fErrorChar = false;
    st.fNull = false;
    st.fRtsControl = 0;
    st.fAbortOnError = false;

    switch (Flow) {
    case TFlowControlType::fctNone:
        break;
    case TFlowControlType::fctRtsCts:
        st.fOutxCtsFlow = true;
        st.fRtsControl = kRtsControlHandshake;
        break;
    case TFlowControlType::fctXonXoff:
        st.fOutX = true;
        st.fInX = true;
        break;
    }
}
