// A one-line edit box cannot hold a line end the operator can see or type, yet a
// request command often needs one ("P\r\n"). The box shows control characters as
// C-style escapes and the window reads them back, so the real text survives.
#pragma once

#include <QString>

// "\r", "\n", "\t", "\\" for CR, LF, TAB and the backslash itself; any other
// control character (and DEL) as "\xHH". Everything else unchanged.
QString EscaparControles(const QString& Texto);

// The inverse of EscaparControles. A backslash that starts no known escape is
// taken literally, so text typed without escapes in mind keeps its meaning.
QString DesescaparControles(const QString& Texto);
