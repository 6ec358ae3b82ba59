"""A real browser: headless Chromium loads a page from an allowed origin (a
Python http.server on another loopback port) that reads /api/peso with the token
(so the browser sends a preflight), tares and opens /ws, and writes what it got
into the page; the same page from an origin not listed gets nothing."""

import functools
import http.server
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading

from apiprueba import Anfitrion, Cuenta, argumentos

CHROMIUM = "/usr/bin/chromium"
PAGINA = """<!DOCTYPE html><html><body><pre id="r">esperando</pre><script>
const api = "%(api)s", token = "%(token)s", out = [];
// Opened first: headless Chromium's virtual time waits for fetches, not for sockets.
const ws = new Promise((bien, mal) => {
  const s = new WebSocket(api.replace("http", "ws") + "/ws");
  s.onmessage = m => { out.push("WS=" + JSON.parse(m.data).tipo); s.close(); bien(); };
  s.onerror = mal;
});
async function probar() {
  try {
    const x = await fetch(api + "/api/peso", {headers: {"Authorization": "Bearer " + token}});
    const j = await x.json();
    out.push("PESO=" + j.neto + j.unidad);
  } catch (e) { out.push("PESO=ERROR"); }
  try {
    const x = await fetch(api + "/api/tara", {method: "POST", headers: {"Authorization": "Bearer " + token}});
    out.push("TARA=" + x.status);
  } catch (e) { out.push("TARA=ERROR"); }
  try { await ws; } catch (e) { out.push("WS=ERROR"); }
  document.getElementById("r").textContent = "FIN " + out.join(" ");
}
probar();
</script></body></html>
"""

args = argumentos()
c = Cuenta("api_navegador")
if not os.access(CHROMIUM, os.X_OK):
    c.omitir("no %s" % CHROMIUM)
    c.fin()


class Silencioso(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


def servidor(carpeta):
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                        functools.partial(Silencioso, directory=carpeta))
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s


carpeta = tempfile.mkdtemp(prefix="pesalink-pagina-")
permitido = servidor(carpeta)
ajeno = servidor(carpeta)
origen = "http://127.0.0.1:%d" % permitido.server_address[1]
a = Anfitrion(args.host, origenes=(origen,))
if not a.propio:
    origen = a.origen  # the external target lists its own; serve the page from there
a.alimentar("lectura 12.5 1 kg")
with open(os.path.join(carpeta, "pagina.html"), "w") as f:
    f.write(PAGINA % {"api": a.url, "token": a.token})


def cargar(puerto):
    perfil = tempfile.mkdtemp(prefix="pesalink-chromium-")
    try:
        r = subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                            "--user-data-dir=" + perfil, "--virtual-time-budget=10000",
                            "--dump-dom", "http://127.0.0.1:%d/pagina.html" % puerto],
                           capture_output=True, text=True, timeout=60)
        return r.stdout
    finally:
        shutil.rmtree(perfil, ignore_errors=True)


def resultado(dom):
    """What the page wrote, as a set: the socket may answer before the fetches."""
    m = re.search(r'<pre id="r">FIN ([^<]*)</pre>', dom)
    return set(m.group(1).split()) if m else {"(sin terminar)"}


def visitar(puerto):
    """The page's result; loaded again when the browser read it before the page was done
    (its virtual time does not wait for a socket's late error on a loaded machine)."""
    for _ in range(3):
        r = resultado(cargar(puerto))
        if r != {"(sin terminar)"}:
            break
    return r


r = visitar(permitido.server_address[1])
c.que(r == {"PESO=12.5kg", "TARA=200", "WS=peso"}, "an allowed origin reads, tares and listens", str(r))
c.que(a.esperar("ORDEN tara", 5) is not None, "the tare reached the host")

r = visitar(ajeno.server_address[1])
c.que(r == {"PESO=ERROR", "TARA=ERROR", "WS=ERROR"}, "another origin gets nothing", str(r))
a.alimentar("eco fin")
c.que(a.esperar("ORDEN", 3) is None, "and commands nothing")
a.cerrar()
permitido.shutdown()
ajeno.shutdown()
shutil.rmtree(carpeta, ignore_errors=True)
c.fin()
