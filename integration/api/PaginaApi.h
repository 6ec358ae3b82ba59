// The page at "/": the live weight through /ws, to check the API by eye.
#pragma once

#include <QByteArray>

QByteArray PaginaApi();
