"""What the API scripts share: the server under test, curl, raw sockets, and a
tally that ends in "N passed, N failed".

By default each script starts api_host (--host PATH) on a free loopback port and
feeds it through its standard input. To point a script at another server (the
window), set PESALINK_API_URL (http://127.0.0.1:PORT), PESALINK_API_TOKEN,
PESALINK_API_ORIGEN (an allowed origin) and, to feed it readings, PESALINK_API_ALIMENTAR:
a command that receives the host's script line as its arguments. Checks that
need something the target cannot do are skipped with a message.

PESALINK_EMULADOR, when set, is put before the host program (Wine runs the
Windows one)."""

import argparse
import os
import queue
import re
import socket
import subprocess
import sys
import threading
import time

TOKEN = "prueba-7f3a9c1e5b2d4f60"
ORIGEN = "https://erp.example.com"


def orden_anfitrion(host):
    """The command line that starts the host program."""
    return os.environ.get("PESALINK_EMULADOR", "").split() + [host]


class Anfitrion:
    def __init__(self, host=None, extra=(), token=TOKEN, origenes=(ORIGEN,), netns_prefijo=()):
        self.lineas = queue.Queue()
        self.todas = []
        self.proc = None
        self.token = token
        self.origen = origenes[0] if origenes else None
        externo = os.environ.get("PESALINK_API_URL")
        if externo and host is None:
            self.url = externo.rstrip("/")
            self.puerto = int(self.url.rsplit(":", 1)[1])
            self.token = os.environ.get("PESALINK_API_TOKEN", "")
            self.origen = os.environ.get("PESALINK_API_ORIGEN", ORIGEN)
            self.alimentador = os.environ.get("PESALINK_API_ALIMENTAR")
            return
        cmd = list(netns_prefijo) + orden_anfitrion(host) + ["--token", token] + list(extra)
        for o in origenes:
            cmd += ["--origen", o]
        self.alimentador = None
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, encoding="utf-8", bufsize=1)
        threading.Thread(target=self._leer, daemon=True).start()
        linea = self.esperar("PUERTO ", 10)
        if linea is None:
            raise RuntimeError("api_host no dio su puerto: %r" % self.todas)
        self.puerto = int(linea.split()[1])
        self.url = "http://127.0.0.1:%d" % self.puerto

    def _leer(self):
        for linea in self.proc.stdout:
            linea = linea.rstrip("\n")
            self.todas.append(linea)
            self.lineas.put(linea)

    @property
    def propio(self):
        return self.proc is not None

    def alimentar(self, orden):
        """Sends one script line; False when the target cannot be fed."""
        if self.proc:
            self.proc.stdin.write(orden + "\n")
            self.proc.stdin.flush()
            return True
        if self.alimentador:
            subprocess.run(self.alimentador.split() + orden.split(), check=True)
            return True
        return False

    def esperar(self, prefijo, plazo=5.0):
        """The next output line starting with prefijo (earlier ones are dropped)."""
        fin = time.monotonic() + plazo
        while True:
            resto = fin - time.monotonic()
            if resto <= 0:
                return None
            try:
                linea = self.lineas.get(timeout=resto)
            except queue.Empty:
                return None
            if linea.startswith(prefijo):
                return linea

    def cerrar(self):
        if self.proc:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def curl(url, *args, timeout=5):
    """(status, headers with lower-case names -> list of values, body text)."""
    r = subprocess.run(["curl", "-s", "-i", "--max-time", str(timeout), *args, url],
                       capture_output=True)
    datos = r.stdout
    # Skip interim responses (100 Continue).
    while datos.startswith(b"HTTP/1.1 1"):
        datos = datos.split(b"\r\n\r\n", 1)[1]
    if not datos:
        return None, {}, ""
    cabeza, _, cuerpo = datos.partition(b"\r\n\r\n")
    lineas = cabeza.decode("latin-1").split("\r\n")
    estado = int(lineas[0].split()[1])
    cab = {}
    for l in lineas[1:]:
        n, _, v = l.partition(":")
        cab.setdefault(n.strip().lower(), []).append(v.strip())
    return estado, cab, cuerpo.decode("utf-8")


def _ultima_completa(datos):
    """True when datos ends with a whole response that closes the connection."""
    i = datos.rfind(b"HTTP/1.1 ")
    cabeza, sep, cuerpo = datos[i:].partition(b"\r\n\r\n")
    if not sep or b"Connection: close" not in cabeza:
        return False
    m = re.search(rb"Content-Length: (\d+)", cabeza)
    return m is None or len(cuerpo) >= int(m.group(1))


def crudo(puerto, datos, plazo=3.0, host="127.0.0.1"):
    """Sends raw bytes and reads until the server closes, goes quiet, or has sent
    a whole response that closes the connection."""
    s = socket.create_connection((host, puerto), timeout=plazo)
    recibido = b""
    try:
        s.sendall(datos)
        while not _ultima_completa(recibido):
            b = s.recv(65536)
            if not b:
                break
            recibido += b
    except (socket.timeout, ConnectionResetError, BrokenPipeError):
        pass
    s.close()
    return recibido


class Cuenta:
    def __init__(self, nombre):
        self.nombre = nombre
        self.bien = 0
        self.mal = 0
        self.omitidas = 0

    def que(self, condicion, texto, detalle=""):
        if condicion:
            self.bien += 1
            print("ok - %s" % texto)
        else:
            self.mal += 1
            print("FALLO - %s %s" % (texto, detalle))
        sys.stdout.flush()
        return condicion

    def omitir(self, texto):
        self.omitidas += 1
        print("omitida - %s" % texto)

    def fin(self):
        print("%s: %d passed, %d failed, %d skipped" % (self.nombre, self.bien, self.mal, self.omitidas))
        sys.exit(1 if self.mal else 0)


def argumentos():
    p = argparse.ArgumentParser()
    p.add_argument("--host", help="the api_host program")
    return p.parse_args()
