"""A real browser: headless Chromium loads a page from an allowed origin (a
Python http.server on another loopback port) that reads /api/peso with the token
(so the browser sends a preflight), tares and opens /ws, and posts what it got back
to the server that gave it the page; the same page from an origin not listed gets
nothing. Each page is loaded once and its report awaited: a second load would tare
a second time."""

import functools
import http.server
import os
import queue
import shutil
import subprocess
import tempfile
import threading

from apiprueba import Anfitrion, Cuenta, argumentos

CHROMIUM = "/usr/bin/chromium"
PAGINA = """<!DOCTYPE html><html><body><pre id="r">esperando</pre><script>
const api = "%(api)s", token = "%(token)s", out = [];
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
  fetch("/resultado", {method: "POST", body: out.join(" ")});
}
probar();
</script></body></html>
"""

args = argumentos()
c = Cuenta("api_navegador")
if not os.access(CHROMIUM, os.X_OK):
    c.omitir("no %s" % CHROMIUM)
    c.fin()


class Pagina(http.server.SimpleHTTPRequestHandler):
    """Serves the page; takes its report."""

    def log_message(self, *a):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        informe = self.rfile.read(n).decode("utf-8")
        self.send_response(204)
        self.end_headers()
        if self.path == "/resultado":
            self.server.informes.put(informe)


def servidor(carpeta):
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                        functools.partial(Pagina, directory=carpeta))
    s.informes = queue.Queue()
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


def visitar(servidor_pagina):
    """What the page got, as a set (the socket may answer before the fetches), from
    its own report; the browser is closed once it has sent it."""
    perfil = tempfile.mkdtemp(prefix="pesalink-chromium-")
    navegador = subprocess.Popen(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + perfil,
         "http://127.0.0.1:%d/pagina.html" % servidor_pagina.server_address[1]],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return set(servidor_pagina.informes.get(timeout=50).split())
    except queue.Empty:
        return {"(sin informe)"}
    finally:
        navegador.kill()
        navegador.wait()
        shutil.rmtree(perfil, ignore_errors=True)


r = visitar(permitido)
c.que(r == {"PESO=12.5kg", "TARA=200", "WS=peso"}, "an allowed origin reads, tares and listens", str(r))
if a.propio:
    c.que(a.esperar("ORDEN tara", 5) is not None, "the tare reached the host")

r = visitar(ajeno)
c.que(r == {"PESO=ERROR", "TARA=ERROR", "WS=ERROR"}, "another origin gets nothing", str(r))
if a.propio:
    # Everything the host did before the echo is in its output by then.
    a.alimentar("eco fin")
    c.que(a.esperar("ECO fin", 10) is not None, "the host answers")
    ordenes = [l for l in a.todas if l.startswith("ORDEN")]
    c.que(ordenes == ["ORDEN tara"], "and commands nothing", str(ordenes))
else:
    c.omitir("the commands a target carries out cannot be seen from here")
a.cerrar()
permitido.shutdown()
ajeno.shutdown()
shutil.rmtree(carpeta, ignore_errors=True)
c.fin()
