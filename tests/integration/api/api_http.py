"""The HTTP side with curl and raw sockets: answers and their JSON, the token,
CORS for listed origins only, preflight, the Host guard, refusals of broken or
oversized requests, keep-alive and pipelining, a port already taken."""

import json
import re

from apiprueba import Anfitrion, Cuenta, argumentos, crudo, curl, orden_anfitrion, TOKEN, ORIGEN

args = argumentos()
c = Cuenta("api_http")
a = Anfitrion(args.host)
u = a.url
auth = ["-H", "Authorization: Bearer %s" % a.token]

# The reading, before and after the first one.
if a.propio:
    estado, cab, cuerpo = curl(u + "/api/peso")
    j = json.loads(cuerpo)
    c.que(estado == 200 and j["neto"] is None and j["bruto"] is None and j["tara"] is None
          and j["hora"] is None, "before any reading the weights are null", cuerpo)
if a.alimentar("lectura 12.5 1 kg"):
    a.alimentar("eco hecho")
    a.esperar("ECO hecho")
    estado, cab, cuerpo = curl(u + "/api/peso")
    j = json.loads(cuerpo)
    c.que(estado == 200 and cab["content-type"] == ["application/json; charset=utf-8"],
          "GET /api/peso is JSON in UTF-8", "%s %s" % (estado, cab.get("content-type")))
    c.que(j["neto"] == 12.5 and j["estable"] is True and j["unidad"] == "kg"
          and re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$", j["hora"]),
          "the last reading, its time with an offset", cuerpo)
else:
    c.omitir("readings cannot be fed to this target")
estado, cab, cuerpo = curl(u + "/api/peso")
c.que(set(json.loads(cuerpo)) >= {"neto", "bruto", "tara", "unidad", "estable", "trama", "hora",
                                  "conectado", "puerto"}, "every field of the reading is there", cuerpo)

# The history.
if a.propio:
    c.que(curl(u + "/api/capturas")[2] == "[]", "no captures: an empty list")
    a.alimentar("captura 3.25")
    a.alimentar("captura 4.5")
    a.alimentar("eco hecho")
    a.esperar("ECO hecho")
    estado, cab, cuerpo = curl(u + "/api/capturas")
    lista = json.loads(cuerpo)
    c.que(estado == 200 and [x["numero"] for x in lista] == [1, 2] and lista[1]["neto"] == 4.5
          and lista[0]["estabilidad"] == "Estable" and lista[0]["estado"] == lista[0]["estabilidad"],
          "captures numbered as in the list, stability under its own key and its old one", cuerpo)
    c.que(cab.get("x-total-capturas") == ["2"], "the total in a header", str(cab))

    # Pages of 1,500 captures: the newest thousand unless asked otherwise.
    a.alimentar("lote 1498")
    a.alimentar("eco lote")
    a.esperar("ECO lote", 30)
    for consulta, numeros in [("", list(range(501, 1501))),
                              ("?max=3", [1498, 1499, 1500]),
                              ("?desde=1&max=2", [1, 2]),
                              ("?desde=0&max=2", [1, 2]),
                              ("?desde=1499", [1499, 1500]),
                              ("?desde=700&max=3", [700, 701, 702]),
                              ("?desde=1501", []),
                              ("?max=0", []),
                              ("?max=5000", list(range(1, 1501))),
                              ("?max=2&desde=10", [10, 11])]:
        estado, cab, cuerpo = curl(u + "/api/capturas" + consulta)
        lista = json.loads(cuerpo) if estado == 200 else None
        c.que(estado == 200 and [x["numero"] for x in lista] == numeros
              and cab.get("x-total-capturas") == ["1500"],
              "GET /api/capturas%s: captures %s" % (consulta or " (no query)",
                                                   numeros[:3] + (["..."] if len(numeros) > 3 else [])),
              "%s %s %s" % (estado, cab.get("x-total-capturas"), cuerpo[:200]))
    for consulta in ["?max=-1", "?desde=abc", "?max=", "?max=1e3", "?desde=+5", "?max=99999999999"]:
        estado, _, cuerpo = curl(u + "/api/capturas" + consulta)
        c.que(estado == 400 and "error" in json.loads(cuerpo),
              "GET /api/capturas%s: 400 with the reason" % consulta, "%s %s" % (estado, cuerpo))

# Commands and the token.
for ruta in ["cero", "tara", "borrar-tara", "capturar"]:
    estado, cab, cuerpo = curl(u + "/api/" + ruta, "-X", "POST")
    c.que(estado == 401 and "error" in json.loads(cuerpo) and cab.get("www-authenticate") == ["Bearer"],
          "POST /api/%s without a token: 401" % ruta, "%s %s" % (estado, cuerpo))
    estado, _, _ = curl(u + "/api/" + ruta, "-X", "POST", "-H", "Authorization: Bearer x" + a.token)
    c.que(estado == 401, "POST /api/%s with a wrong token: 401" % ruta)
    estado, _, _ = curl(u + "/api/" + ruta + "?token=" + a.token, "-X", "POST")
    c.que(estado == 401, "POST /api/%s: the token in the query does not command" % ruta)
    if a.propio:
        estado, _, cuerpo = curl(u + "/api/" + ruta, "-X", "POST", *auth)
        c.que(estado == 200 and json.loads(cuerpo) == {"ok": True}
              and a.esperar("ORDEN ") == "ORDEN " + ruta, "POST /api/%s with the token: done" % ruta,
              "%s %s" % (estado, cuerpo))
if a.propio:
    a.alimentar("motivo No hay ninguna báscula conectada.")
    estado, cab, cuerpo = curl(u + "/api/tara", "-X", "POST", *auth)
    c.que(estado == 409 and json.loads(cuerpo) == {"error": "No hay ninguna báscula conectada."},
          "a refused command: 409 with the Spanish reason", "%s %s" % (estado, cuerpo))
    a.alimentar("motivo")

# Paths and methods.
for metodo, ruta, esperado in [("GET", "/nada", 404), ("GET", "/api/pesos", 404),
                               ("POST", "/api/peso", 405), ("GET", "/api/tara", 405),
                               ("DELETE", "/api/capturas", 405), ("GET", "/ws", 426)]:
    estado, cab, _ = curl(u + ruta, "-X", metodo)
    c.que(estado == esperado, "%s %s: %d" % (metodo, ruta, esperado), str(estado))
estado, cab, cuerpo = curl(u + "/api/peso", "-X", "POST", *auth)
c.que("GET" in cab.get("allow", [""])[0], "405 says what is allowed", str(cab))
estado, cab, cuerpo = curl(u + "/")
c.que(estado == 200 and cab["content-type"][0].startswith("text/html") and "/ws" in cuerpo
      and "Pesalink" in cuerpo, "the page at /", str(estado))
estado, cab, cuerpo = curl(u + "/api/peso", "-I")
c.que(estado == 200 and cuerpo == "" and int(cab["content-length"][0]) > 0, "HEAD: headers, no body")

# CORS only for a listed origin.
estado, cab, _ = curl(u + "/api/peso", "-H", "Origin: " + a.origen)
c.que(cab.get("access-control-allow-origin") == [a.origen] and "Origin" in cab.get("vary", []),
      "an allowed origin gets Allow-Origin and Vary", str(cab))
estado, cab, _ = curl(u + "/api/tara", "-X", "POST", "-H", "Origin: " + a.origen)
c.que(estado == 401 and cab.get("access-control-allow-origin") == [a.origen],
      "an allowed origin can read a refusal too")
for otro in ["https://evil.example", a.origen + ".evil.example", a.origen + "/", "null"]:
    estado, cab, _ = curl(u + "/api/peso", "-H", "Origin: " + otro)
    c.que(not any(k.startswith("access-control-") for k in cab), "no CORS for %s" % otro, str(cab))

preflight = ["-X", "OPTIONS", "-H", "Access-Control-Request-Method: POST",
             "-H", "Access-Control-Request-Headers: authorization,content-type"]
estado, cab, _ = curl(u + "/api/tara", *preflight, "-H", "Origin: " + a.origen,
                      "-H", "Access-Control-Request-Private-Network: true")
c.que(estado == 204 and cab.get("access-control-allow-origin") == [a.origen]
      and "POST" in cab["access-control-allow-methods"][0]
      and "authorization" in cab["access-control-allow-headers"][0].lower()
      and cab.get("access-control-allow-private-network") == ["true"]
      and int(cab["access-control-max-age"][0]) > 0, "preflight from an allowed origin", str(cab))
estado, cab, _ = curl(u + "/api/tara", *preflight, "-H", "Origin: " + a.origen)
c.que(estado == 204 and "access-control-allow-private-network" not in cab,
      "Private-Network only when asked", str(cab))
estado, cab, _ = curl(u + "/api/tara", *preflight, "-H", "Origin: https://evil.example",
                      "-H", "Access-Control-Request-Private-Network: true")
c.que(estado == 403 and not any(k.startswith("access-control-") for k in cab),
      "preflight from another origin: 403, no CORS", "%s %s" % (estado, cab))

# A page whose name was rebound to 127.0.0.1 sends its own Host.
for host in ["evil.example:%d" % a.puerto, "127.0.0.1:1", "localhost.evil.example:%d" % a.puerto]:
    estado, _, _ = curl(u + "/api/peso", "-H", "Host: " + host)
    c.que(estado == 403, "Host %s refused" % host, str(estado))
for host in ["localhost:%d" % a.puerto, "[::1]:%d" % a.puerto]:
    estado, _, _ = curl(u + "/api/peso", "-H", "Host: " + host)
    c.que(estado == 200, "Host %s accepted" % host, str(estado))

# Broken and oversized requests, on a bare socket.
p = a.puerto
h = ("Host: 127.0.0.1:%d\r\n" % p).encode()


def estado_de(respuesta):
    m = re.match(rb"HTTP/1.1 (\d+)", respuesta)
    return int(m.group(1)) if m else None


for nombre, datos, esperado in [
        ("a head over 8 KiB", b"GET /api/peso HTTP/1.1\r\n" + h + b"X: " + b"a" * 9000 + b"\r\n\r\n", 431),
        ("a head that never ends", b"GET /api/peso HTTP/1.1\r\nX: " + b"a" * 20000, 431),
        ("a body over 1 KiB", b"POST /api/tara HTTP/1.1\r\n" + h + b"Content-Length: 5000\r\n\r\n"
         + b"x" * 5000, 413),
        ("a broken request line", b"GET\r\n" + h + b"\r\n", 400),
        ("a bad Content-Length", b"POST /api/tara HTTP/1.1\r\n" + h + b"Content-Length: -3\r\n\r\n", 400),
        ("TLS to the plain port", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, 400),
        ("HTTP/2 preface", b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 505)]:
    r = crudo(p, datos)
    c.que(estado_de(r) == esperado and b"Connection: close" in r and b'"error"' in r,
          "%s: %d and the connection closes" % (nombre, esperado), repr(r[:120]))

uno = b"GET /api/peso HTTP/1.1\r\n" + h + b"\r\n"
cierre = b"GET /api/capturas HTTP/1.1\r\n" + h + b"Connection: close\r\n\r\n"
r = crudo(p, uno + uno + uno + cierre)
c.que(re.findall(rb"HTTP/1.1 (\d+)", r) == [b"200"] * 4 and r.count(b'"trama"') == 3 and r.endswith(b"]"),
      "four pipelined requests, four answers in order", repr(r[:200]))

# More pipelined requests than the server reads at once: it takes them as it goes.
relleno = b"X-Relleno: " + b"r" * 200 + b"\r\n"
muchas = (b"GET /api/peso HTTP/1.1\r\n" + h + relleno + b"\r\n") * 300
r = crudo(p, muchas + cierre, plazo=10)
c.que(re.findall(rb"HTTP/1.1 (\d+)", r) == [b"200"] * 301, "300 pipelined requests, 75 KiB at once",
      str(len(re.findall(rb"HTTP/1.1 (\d+)", r))))

import socket
s = socket.create_connection(("127.0.0.1", p), timeout=3)
respuestas = []
for _ in range(3):
    s.sendall(uno)
    datos = b""
    while b"\r\n\r\n" not in datos or len(datos.split(b"\r\n\r\n", 1)[1]) < int(
            re.search(rb"Content-Length: (\d+)", datos).group(1)):
        datos += s.recv(65536)
    respuestas.append(estado_de(datos))
s.close()
c.que(respuestas == [200, 200, 200], "keep-alive: one connection, three requests")

# Every request needs the token when the API listens beyond loopback.
if a.propio:
    t = Anfitrion(args.host, extra=["--todas"])
    for ruta in ["/api/peso", "/api/capturas", "/"]:
        c.que(curl(t.url + ruta)[0] == 401, "all interfaces: %s needs the token" % ruta)
        c.que(curl(t.url + ruta, *auth)[0] == 200, "all interfaces: %s with the header" % ruta)
        c.que(curl(t.url + ruta + "?token=" + TOKEN)[0] == 200, "all interfaces: %s with ?token=" % ruta)
    c.que(curl(t.url + "/api/peso", "-H", "Host: 192.0.2.7:%d" % t.puerto, *auth)[0] == 200,
          "all interfaces: any Host name, since the token guards")
    t.cerrar()

    # A port already taken.
    import subprocess
    r = subprocess.run(orden_anfitrion(args.host) + ["--puerto", str(a.puerto)], capture_output=True,
                       text=True, timeout=30)
    c.que(r.returncode == 2 and re.search(r"^\[API\] No se pudo escuchar en el puerto %d: .+" % a.puerto,
                                          r.stdout, re.M) is not None,
          "a port in use: Iniciar false and one clear line", r.stdout)

# The refusals above reached the terminal, without flooding it.
if a.propio:
    a.alimentar("eco fin")
    a.esperar("ECO fin")
    import time
    time.sleep(1.1)  # the refusals above made their line; the burst makes a new one
    antes = len(a.todas)
    enchufes = []
    for _ in range(30):
        e = socket.create_connection(("127.0.0.1", p), timeout=3)
        e.sendall(b"BAD\x01\r\n\r\n")
        enchufes.append(e)
    estados = [estado_de(e.recv(4096)) for e in enchufes]
    for e in enchufes:
        e.close()
    c.que(estados == [400] * 30, "a burst of broken requests: each one told 400", str(estados))
    a.alimentar("eco fin")
    a.esperar("ECO fin")
    rechazos = [l for l in a.todas[antes:] if "(400)" in l]
    c.que(1 <= len(rechazos) <= 2, "thirty refusals make a line a second, not thirty", str(rechazos))
    c.que(any("más omitidas" in l for l in a.todas), "the next line tells how many were left out")
    c.que(any("Host no local" in l for l in a.todas), "a foreign Host is told in the terminal")
a.cerrar()
c.fin()
