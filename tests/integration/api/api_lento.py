"""Clients that hold on: the host's event loop keeps ticking while one sends half
a request, which gets 408 after ten seconds; an idle keep-alive connection is let
go; past the connection bound the next client is told 503, and clients that left
free their place (HTTP and WebSocket alike)."""

import asyncio
import re
import socket
import time

import websockets

from apiprueba import Anfitrion, Cuenta, argumentos, curl

args = argumentos()
c = Cuenta("api_lento")
a = Anfitrion(args.host)
if not a.propio:
    c.omitir("these checks need the host's own script")
    c.fin()
p = a.puerto
MAX = 256


def conectar():
    return socket.create_connection(("127.0.0.1", p), timeout=3)


# The bound on clients.
abiertos = [conectar() for _ in range(MAX)]
a.alimentar("eco todos")
a.esperar("ECO todos")
extra = conectar()
extra.sendall(b"GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % p)
r = extra.recv(4096)
c.que(r.startswith(b"HTTP/1.1 503") and b"Connection: close" in r, "one client too many: 503", repr(r[:40]))
extra.close()
c.que(a.esperar("[API] Conexión de 127.0.0.1 rechazada", 3) is not None, "and a line says why")
for s in abiertos:
    s.close()
time.sleep(0.3)
c.que(curl(a.url + "/api/peso")[0] == 200, "clients that left free their place")


async def ws_ida_y_vuelta(n):
    for _ in range(n):
        async with websockets.connect("ws://127.0.0.1:%d/ws" % p) as ws:
            await ws.recv()

asyncio.run(ws_ida_y_vuelta(MAX + 20))
time.sleep(0.3)
c.que(curl(a.url + "/api/peso")[0] == 200, "WebSocket clients that left free their place too")

# A slow client holds half a request; everything else goes on.
lento = conectar()
lento.sendall(b"GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Lento: " % p)
ocioso = conectar()
ocioso.sendall(b"GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % p)
c.que(ocioso.recv(4096).startswith(b"HTTP/1.1 200"), "a keep-alive client is answered")
inicio = time.monotonic()
ecos = 0
for i in range(20):
    a.alimentar("eco %d" % i)
    ecos += a.esperar("ECO %d" % i, 2) is not None
    c.que(curl(a.url + "/api/peso")[0] == 200, "other clients are served meanwhile") if i % 5 == 0 else None
    time.sleep(0.2)
c.que(ecos == 20, "the host's loop answers while the half request waits", "%d of 20" % ecos)
lento.settimeout(15)
r = lento.recv(4096)
espera = time.monotonic() - inicio
c.que(r.startswith(b"HTTP/1.1 408") and b"Connection: close" in r, "the slow client is told 408", repr(r[:40]))
c.que(8 <= espera <= 14, "after about ten seconds", "%.1f s" % espera)
lento.settimeout(3)
try:
    final = lento.recv(4096)
except ConnectionResetError:
    final = b""
lento.close()
c.que(final == b"", "and its connection is closed")
ocioso.settimeout(3)
c.que(ocioso.recv(4096) == b"", "an idle keep-alive client is let go without a word")
ocioso.close()


def linea_408():
    # The line comes through the host's event loop and may trail the answer.
    if any(re.search(r"\(408\)", l) for l in a.todas):
        return True
    while (linea := a.esperar("[API] ", 3)) is not None:
        if re.search(r"\(408\)", linea):
            return True
    return False


c.que(linea_408(), "the terminal tells of the slow client")
a.cerrar()
c.fin()
