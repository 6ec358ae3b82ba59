"""The attack table: what a local process can do to the API, and the bound each
attack meets. Every row checks that the host's memory grows less than 64 MiB,
that the attacker's connections are gone from the host afterwards, and that the
API kept serving readings throughout. The host runs with shorter deadlines
(request 3 s, close 1 s, a silent WebSocket client 3 s) so the table takes
seconds, not minutes; the rules are the program's own. Which sockets are left is
read from the kernel's table, so those rows hold under Wine too."""

import os
import re
import socket
import struct
import threading
import time

from apiprueba import Anfitrion, Cuenta, argumentos, curl

args = argumentos()
c = Cuenta("api_ataques")
a = Anfitrion(args.host, extra=["--plazo-ms", "3000", "--cierre-ms", "1000", "--ocioso-ms", "3000"])
if not a.propio:
    c.omitir("these checks need the host's own script")
    c.fin()
p = a.puerto
TOPE_RSS_KIB = 64 * 1024
UPGRADE = (b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" % p)
GET = b"GET /api/peso HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % p


def pid_anfitrion():
    """The host's process id where its memory and sockets can be seen, else None."""
    if not os.path.exists("/proc/%d/status" % a.proc.pid):
        return None
    with open("/proc/%d/cmdline" % a.proc.pid, "rb") as f:
        return a.proc.pid if b"api_host" in f.read() else None


PID = pid_anfitrion()


def rss_kib():
    with open("/proc/%d/status" % PID) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def sockets_anfitrion():
    d = "/proc/%d/fd" % PID
    n = 0
    for x in os.listdir(d):
        try:
            n += os.readlink(os.path.join(d, x)).startswith("socket:")
        except OSError:
            pass
    return n


def cerrado(s, plazo):
    """Whether the server closes s within plazo seconds, what arrives meanwhile dropped."""
    s.settimeout(0.2)
    fin = time.monotonic() + plazo
    while time.monotonic() < fin:
        try:
            if s.recv(1 << 20) == b"":
                return True
        except socket.timeout:
            continue
        except OSError:
            return True
    return False


class Vigia:
    """While an attack runs: the host's peak memory, and a reader that asks for
    the weight every 100 ms and must always get it."""

    def __init__(self):
        self.base = rss_kib() if PID else 0
        self.pico = self.base
        self.fallos = 0
        self.hechas = 0
        self.seguir = True
        self.hilo = threading.Thread(target=self._correr, daemon=True)
        self.hilo.start()

    def _correr(self):
        ultima = 0
        while self.seguir:
            if PID:
                self.pico = max(self.pico, rss_kib())
            if time.monotonic() - ultima >= 0.1:
                ultima = time.monotonic()
                estado = curl(a.url + "/api/peso", timeout=3)[0]
                self.hechas += 1
                self.fallos += estado != 200
            time.sleep(0.02)

    def fin(self, fila):
        self.seguir = False
        self.hilo.join()
        c.que(self.hechas > 0 and self.fallos == 0, "%s: /api/peso answered throughout" % fila,
              "%d of %d failed" % (self.fallos, self.hechas))
        if PID:
            crecimiento = self.pico - self.base
            print("# %s: RSS %d KiB before, peak +%d KiB" % (fila, self.base, crecimiento))
            c.que(crecimiento < TOPE_RSS_KIB, "%s: memory grows under 64 MiB" % fila,
                  "+%d KiB" % crecimiento)


def sockets_vuelven(fila, antes, plazo=8):
    if not PID:
        return
    fin = time.monotonic() + plazo
    while time.monotonic() < fin and sockets_anfitrion() > antes:
        time.sleep(0.1)
    c.que(sockets_anfitrion() <= antes, "%s: the host holds none of its sockets after" % fila,
          "%d now, %d before" % (sockets_anfitrion(), antes))


def abrir_ws(recibir=4096, puerto=None):
    puerto = puerto or p
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, recibir)
    s.connect(("127.0.0.1", puerto))
    s.sendall(UPGRADE.replace(b"127.0.0.1:%d" % p, b"127.0.0.1:%d" % puerto))
    s.settimeout(3)
    r = b""
    while b"\r\n\r\n" not in r:
        b = s.recv(4096)
        if not b:
            break
        r += b
    return s, r


def trama(codigo, datos, rsv=0, fin=True):
    mascara = b"\x01\x02\x03\x04"
    cab = bytes([(0x80 if fin else 0) | rsv | codigo])
    n = len(datos)
    if n < 126:
        cab += bytes([0x80 | n])
    elif n < 65536:
        cab += bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        cab += bytes([0x80 | 127]) + struct.pack(">Q", n)
    return cab + mascara + bytes(b ^ mascara[i % 4] for i, b in enumerate(datos))


def conexiones_tcp():
    """(local port, remote port, state, bytes not yet sent) of every TCP socket of
    this machine: the kernel's view, whoever holds the socket (Wine too). The table
    is read in pieces while others change it: a socket may be listed twice."""
    r = []
    for archivo in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(archivo) as f:
                lineas = f.read().splitlines()[1:]
        except OSError:
            continue
        for l in lineas:
            col = l.split()
            r.append((int(col[1].rsplit(":", 1)[1], 16), int(col[2].rsplit(":", 1)[1], 16), col[3],
                      int(col[4].split(":")[0], 16)))
    return r


def restos(clientes, puerto):
    """The sockets, on either side, of the connections from these client ports."""
    return [x for x in conexiones_tcp()
            if (x[0] == puerto and x[1] in clientes) or (x[0] in clientes and x[1] == puerto)]


def memoria_tcp():
    """Pages the kernel holds for TCP, all of this machine's: a figure, not a bound."""
    with open("/proc/net/sockstat") as f:
        return int(re.search(r"TCP:.* mem (\d+)", f.read()).group(1))


def como_termina(s, plazo=5):
    """'fin' for an orderly end, 'reset' for a reset, None if still open after plazo
    seconds; whatever arrives meanwhile is read and dropped."""
    s.settimeout(0.2)
    fin = time.monotonic() + plazo
    while time.monotonic() < fin:
        try:
            if s.recv(1 << 20) == b"":
                return "fin"
        except socket.timeout:
            continue
        except ConnectionResetError:
            return "reset"
    return None


def codigo_cierre(s):
    """The status code of the first close frame the server sends, or None."""
    s.settimeout(3)
    datos = b""
    try:
        while True:
            b = s.recv(65536)
            if not b:
                break
            datos += b
            i = 0
            while len(datos) >= i + 2:
                op, n = datos[i] & 0x0F, datos[i + 1] & 0x7F
                cab = 2
                if n == 126:
                    n, cab = struct.unpack(">H", datos[i + 2:i + 4])[0], 4
                if len(datos) < i + cab + n:
                    break
                if op == 0x8:
                    return struct.unpack(">H", datos[i + cab:i + cab + 2])[0] if n >= 2 else 1005
                i += cab + n
    except OSError:
        pass
    return None


if PID is None:
    c.omitir("the host's memory and sockets cannot be seen here: those rows are not measured")
a.alimentar("lectura 5 1 kg")
a.alimentar("eco listo")
a.esperar("ECO listo")
base_sockets = sockets_anfitrion() if PID else 0

# 1. Pings as fast as a client can send them, nothing read, no readings flowing.
fila = "ping flood without reading"
v = Vigia()
s, r = abrir_ws()
c.que(r.startswith(b"HTTP/1.1 101"), "%s: the client upgrades" % fila)
ping = trama(0x9, b"p" * 125) * 200
s.settimeout(0.5)
enviados = 0
fin = time.monotonic() + 6
while time.monotonic() < fin:
    try:
        enviados += s.send(ping)
    except socket.timeout:
        continue
    except OSError:
        break
print("# %s: %d KiB of pings taken" % (fila, enviados // 1024))
c.que(cerrado(s, 10), "%s: the client is dropped" % fila)
s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)

# 2. A broken frame, then 64 MiB more.
fila = "64 MiB after a 1002"
v = Vigia()
s, r = abrir_ws()
s.sendall(trama(0x3, b"x"))
bloque = b"z" * (1 << 20)
s.settimeout(2)
enviados = 0
try:
    for _ in range(64):
        s.sendall(bloque)
        enviados += len(bloque)
except OSError:
    pass
print("# %s: %d MiB taken before the server stopped reading" % (fila, enviados >> 20))
c.que(cerrado(s, 5), "%s: the connection is closed" % fila)
s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)

# 3. 256 WebSocket clients that say nothing, then an ordinary GET.
fila = "256 idle WebSocket clients then one GET"
v = Vigia()
clientes = [abrir_ws() for _ in range(256)]
abiertos = [s for s, r in clientes if r.startswith(b"HTTP/1.1 101")]
rehusados = [s for s, r in clientes if r.startswith(b"HTTP/1.1 503")]
c.que(len(abiertos) == 128 and len(rehusados) == 128,
      "%s: 128 are taken, the rest told 503" % fila, "%d and %d" % (len(abiertos), len(rehusados)))
c.que(curl(a.url + "/api/peso")[0] == 200, "%s: the GET is answered" % fila)
c.que(all(cerrado(s, 8) for s in abiertos), "%s: silent clients are dropped" % fila)
for s, _ in clientes:
    s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)

# 4. 3,000 pipelined requests, read a second late.
fila = "3,000 pipelined requests read 1 s late"
v = Vigia()
s = socket.create_connection(("127.0.0.1", p))
envio = threading.Thread(target=s.sendall, args=(GET * 3000,))
envio.start()
time.sleep(1)
s.settimeout(5)
datos = b""
try:
    while datos.count(b"HTTP/1.1 200") < 3000 or not datos.endswith(b"}"):
        b = s.recv(1 << 20)
        if not b:
            break
        datos += b
except socket.timeout:
    pass
envio.join()
c.que(datos.count(b"HTTP/1.1 ") == 3000 and datos.count(b"HTTP/1.1 200") == 3000,
      "%s: every one answered" % fila, str(datos.count(b"HTTP/1.1 ")))
s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)

# 5. A history over 4 MB asked for by 200 clients that never read it (fewer than
# the 256 HTTP connections allowed, so the reader still finds a place).
fila = "4 MB /api/capturas never read, Connection: close"
a.alimentar("lote 30000")
a.alimentar("eco lote")
a.esperar("ECO lote", 30)
estado, _, cuerpo = curl(a.url + "/api/capturas?max=30000", timeout=30)
print("# %s: the history is %d bytes" % (fila, len(cuerpo.encode())))
c.que(estado == 200 and len(cuerpo.encode()) > 4_000_000, "%s: the history is that large" % fila)
v = Vigia()
lentos = []
for _ in range(200):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", p))
    s.sendall(b"GET /api/capturas?max=30000 HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
              b"Connection: close\r\n\r\n" % p)
    lentos.append(s)
time.sleep(1)
c.que(all(cerrado(s, 10) for s in lentos), "%s: each one is cut" % fila)
for s in lentos:
    s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)

# 5b. The same history asked for on keep-alive connections that never read a byte.
# Cut by the answer's deadline, each is reset: the kernel keeps none of the unsent
# answer, on either side, though the clients keep their sockets open.
fila = "200 never-reading clients cut by the answer's deadline"
v = Vigia()
memoria = memoria_tcp()
lentos = []
for _ in range(200):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", p))
    s.sendall(b"GET /api/capturas HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % p)
    lentos.append(s)
puertos = {s.getsockname()[1] for s in lentos}
time.sleep(1)
atascados = len({x[1] for x in conexiones_tcp() if x[0] == p and x[1] in puertos and x[3] > 0})
print("# %s: %d answers stuck in the kernel, TCP memory %d pages, then %d" %
      (fila, atascados, memoria, memoria_tcp()))
c.que(atascados > 100, "%s: their answers are stuck unsent" % fila, str(atascados))
fin = time.monotonic() + 10
while time.monotonic() < fin and restos(puertos, p):
    time.sleep(0.2)
quedan = restos(puertos, p)
print("# %s: TCP memory %d pages after the cut" % (fila, memoria_tcp()))
c.que(not quedan, "%s: no socket of theirs is left on either side" % fila,
      "%d, e.g. %r" % (len(quedan), quedan[:3]))
finales = [como_termina(s, 2) for s in lentos]
c.que(finales.count("reset") == 200, "%s: each one is reset" % fila,
      "%d reset, %d ended, %d open" % (finales.count("reset"), finales.count("fin"),
                                       finales.count(None)))
for s in lentos:
    s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)
a.alimentar("vaciar")
a.alimentar("eco vacio")
a.esperar("ECO vacio")

# 5c. Small answers, all taken by the kernel, never read: the connection falls idle
# with them unsent. Let go at the idle deadline, it is reset when it does not close.
fila = "20 clients with 200 answers each never read, then idle"
v = Vigia()
lentos = []
for _ in range(20):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", p))
    s.sendall(GET * 200)
    lentos.append(s)
puertos = {s.getsockname()[1] for s in lentos}
time.sleep(1)
atascados = len({x[1] for x in conexiones_tcp() if x[0] == p and x[1] in puertos and x[3] > 0})
c.que(atascados == 20, "%s: their answers are stuck unsent" % fila, str(atascados))
fin = time.monotonic() + 10
while time.monotonic() < fin and restos(puertos, p):
    time.sleep(0.2)
quedan = restos(puertos, p)
c.que(not quedan, "%s: no socket of theirs is left on either side" % fila,
      "%d, e.g. %r" % (len(quedan), quedan[:3]))
finales = [como_termina(s, 2) for s in lentos]
c.que(finales.count("reset") == 20, "%s: each one is reset" % fila,
      "%d reset, %d ended, %d open" % (finales.count("reset"), finales.count("fin"),
                                       finales.count(None)))
for s in lentos:
    s.close()
v.fin(fila)
sockets_vuelven(fila, base_sockets)
a.alimentar("eco vacio")
a.esperar("ECO vacio")
c.que(curl(a.url + "/api/capturas")[2] == "[]", "the history emptied: an empty list")

# 6. WebSocket rules, each with the close code it earns.
for nombre, datos, esperado in [
        ("RSV1 without an extension", trama(0x1, b"a", rsv=0x40), 1002),
        ("opcode 3", trama(0x3, b"a"), 1002),
        ("opcode 0xB", trama(0xB, b"a"), 1002),
        ("a continuation with no start", trama(0x0, b"a"), 1002),
        ("text that is not UTF-8", trama(0x1, b"\xc3\x28"), 1007),
        ("a close of one byte", trama(0x8, b"x"), 1002),
        ("close code 999", trama(0x8, struct.pack(">H", 999)), 1002),
        ("close code 1005", trama(0x8, struct.pack(">H", 1005)), 1002),
        ("a message over 64 KiB", trama(0x1, b"a" * (64 * 1024 + 1)), 1009)]:
    s, r = abrir_ws(recibir=1 << 20)
    s.sendall(datos)
    codigo = codigo_cierre(s)
    c.que(codigo == esperado, "%s: close %d" % (nombre, esperado), str(codigo))
    s.close()

# 7. Upgrades the protocol does not allow.
for nombre, peticion, esperado in [
        ("two Origin headers", UPGRADE.replace(b"\r\n\r\n", b"\r\nOrigin: http://127.0.0.1:%d\r\n"
                                                 b"Origin: https://evil.example\r\n\r\n" % p), 400),
        ("no Connection: Upgrade", UPGRADE.replace(b"Connection: Upgrade\r\n", b""), 426),
        ("over HTTP/1.0", UPGRADE.replace(b"HTTP/1.1", b"HTTP/1.0"), 426),
        ("key x", UPGRADE.replace(b"dGhlIHNhbXBsZSBub25jZQ==", b"x"), 400)]:
    s = socket.create_connection(("127.0.0.1", p), timeout=3)
    s.sendall(peticion)
    r = s.recv(4096)
    c.que(r.startswith(b"HTTP/1.1 %d" % esperado), "upgrade with %s: %d" % (nombre, esperado),
          repr(r[:40]))
    s.close()

# 8. A client that sends more than it may.
fila = "a flood of messages"
v = Vigia()
s, r = abrir_ws()
mensaje = trama(0x1, b"a" * 60000) * 16
s.settimeout(0.5)
try:
    for _ in range(200):
        s.sendall(mensaje)
except OSError:
    pass
c.que(cerrado(s, 5), "%s: the client is dropped" % fila)
s.close()
v.fin(fila)
c.que(a.esperar("[API] Cliente WebSocket 127.0.0.1 desconectado: envía demasiados datos.", 3) is not None,
      "%s: and a line says why" % fila)

# 9. The keep-alive deadline moves with each request: a client that asks every
# second (a third of the 3 s deadline) keeps its connection for twice the deadline,
# and once it falls silent it is let go.
fila = "a keep-alive client that keeps asking"
s = socket.create_connection(("127.0.0.1", p), timeout=3)
respuestas = 0
for _ in range(7):
    s.sendall(GET)
    datos = b""
    while b"\r\n\r\n" not in datos or not datos.rstrip().endswith(b"}"):
        parte = s.recv(4096)
        if not parte:
            break
        datos += parte
    respuestas += datos.startswith(b"HTTP/1.1 200")
    time.sleep(1)
c.que(respuestas == 7, "%s: every request answered on one connection" % fila, "%d of 7" % respuestas)
c.que(cerrado(s, 8), "%s: silent, it is let go" % fila)
s.close()

# 10. Frames that carry nothing cost something all the same, and a message comes
# in at most 64 frames: a client past either is dropped as one that sends too much.
def pong(s, datos):
    """Whether a pong carrying datos comes back."""
    s.settimeout(3)
    recibido = b""
    try:
        while True:
            b = s.recv(65536)
            if not b:
                return False
            recibido += b
            i = 0
            while len(recibido) >= i + 2:
                op, n, cab = recibido[i] & 0x0F, recibido[i + 1] & 0x7F, 2
                if n == 126:
                    n, cab = struct.unpack(">H", recibido[i + 2:i + 4])[0], 4
                if len(recibido) < i + cab + n:
                    break
                if op == 0xA and recibido[i + cab:i + cab + n] == datos:
                    return True
                i += cab + n
    except OSError:
        return False


for fila, datos in [
        ("a flood of empty messages", trama(0x1, b"") * 200000),
        ("endless empty continuations",
         trama(0x1, b"", fin=False) + trama(0x0, b"", fin=False) * 200000),
        ("65 fragments of one byte", trama(0x1, b"a", fin=False) + trama(0x0, b"a", fin=False) * 64)]:
    time.sleep(1.1)  # one line a second per kind
    v = Vigia()
    s, r = abrir_ws()
    s.settimeout(2)
    try:
        s.sendall(datos)
    except OSError:
        pass
    c.que(cerrado(s, 5), "%s: the client is dropped" % fila)
    s.close()
    v.fin(fila)
    c.que(a.esperar("[API] Cliente WebSocket 127.0.0.1 desconectado: envía demasiados datos.", 3)
          is not None, "%s: and a line says why" % fila)
s, r = abrir_ws(recibir=1 << 20)
s.sendall(trama(0x1, b"a", fin=False) + trama(0x0, b"a", fin=False) * 62 + trama(0x0, b"a") +
          trama(0x9, b"sigue"))
c.que(pong(s, b"sigue"), "a message in 64 fragments is taken")
s.close()

# 11. Graceful closes stay graceful: a client that takes what it is sent sees an
# orderly end, not a reset.
for fila, abrir, enviar, plazo in [
        ("an answer with Connection: close, read", lambda: socket.create_connection(("127.0.0.1", p)),
         GET.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n"), 5),
        ("an idle keep-alive connection let go", lambda: socket.create_connection(("127.0.0.1", p)),
         GET, 8),
        ("a WebSocket close handshake", lambda: abrir_ws(recibir=1 << 20)[0],
         trama(0x8, struct.pack(">H", 1000)), 5)]:
    s = abrir()
    s.sendall(enviar)
    final = como_termina(s, plazo)
    c.que(final == "fin", "%s: an orderly end" % fila, str(final))
    s.close()

# 12. WebSocket clients that send a close, or break a rule, while what they were
# sent sits unread: Beast cannot answer them, and the closing deadline (1 s here)
# cuts them, long before the idle one (two minutes here).
for fila, ultima in [("128 WebSocket clients that close behind what they do not read",
                      trama(0x8, struct.pack(">H", 1000))),
                     ("128 WebSocket clients that break a rule behind what they do not read",
                      trama(0x3, b"a"))]:
    b = Anfitrion(args.host, extra=["--cierre-ms", "1000", "--ocioso-ms", "120000",
                                    "--pendiente-ws", str(256 << 20)])
    q = b.puerto
    clientes = [abrir_ws(puerto=q)[0] for _ in range(128)]
    puertos = {s.getsockname()[1] for s in clientes}
    b.alimentar("lote 6000")
    b.alimentar("eco lote")
    b.esperar("ECO lote", 30)
    # Under Wine the host's writes reach the kernel more slowly: wait until they have.
    fin = time.monotonic() + 10
    while True:
        atascados = len({x[1] for x in conexiones_tcp()
                         if x[0] == q and x[1] in puertos and x[3] > 0})
        if atascados == 128 or time.monotonic() > fin:
            break
        time.sleep(0.2)
    c.que(atascados == 128, "%s: what they were sent is stuck" % fila, str(atascados))
    for s in clientes:
        s.sendall(ultima)
    fin = time.monotonic() + 10
    while time.monotonic() < fin and restos(puertos, q):
        time.sleep(0.2)
    quedan = restos(puertos, q)
    c.que(not quedan, "%s: no socket of theirs is left on either side" % fila,
          "%d, e.g. %r" % (len(quedan), quedan[:3]))
    finales = [como_termina(s, 2) for s in clientes]
    # Cut by the deadline, a client is reset; one whose close frame the server could
    # still put into the kernel's buffer ends as a close handshake does. Either way
    # none is left open from its side.
    c.que(finales.count(None) == 0, "%s: each one is ended, from its side too" % fila,
          "%d reset, %d ended, %d open" % (finales.count("reset"), finales.count("fin"),
                                           finales.count(None)))
    for s in clientes:
        s.close()
    b.alimentar("eco fin")
    c.que(b.esperar("ECO fin", 5) is not None, "%s: its host still answers" % fila)
    b.cerrar()

a.alimentar("eco fin")
c.que(a.esperar("ECO fin", 5) is not None, "the host's loop still answers")
a.cerrar()
c.fin()
