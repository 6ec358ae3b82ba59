"""The WebSocket at /ws with Python's websockets: what a client is sent and in
which order, the weight no faster than the display and never held back, origins
refused, and a client that stops reading dropped while the others carry on."""

import asyncio
import json
import socket
import time

import websockets

from apiprueba import Anfitrion, Cuenta, argumentos, crudo, curl

args = argumentos()
c = Cuenta("api_ws")
a = Anfitrion(args.host)
ws_url = "ws://127.0.0.1:%d/ws" % a.puerto
PERIODO = 0.033
UPGRADE = (b"GET /ws HTTP/1.1\r\nHost: %%s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" % a.puerto)


async def recibir(ws, plazo):
    """Messages (with their arrival time) until plazo seconds pass in silence."""
    mensajes = []
    while True:
        try:
            m = await asyncio.wait_for(ws.recv(), plazo)
        except asyncio.TimeoutError:
            return mensajes
        mensajes.append((time.monotonic(), json.loads(m)))


async def principal():
    a.alimentar("lectura 7.5 1 kg")
    a.alimentar("eco listo")
    a.esperar("ECO listo")
    async with websockets.connect(ws_url) as ws:
        primero = json.loads(await asyncio.wait_for(ws.recv(), 5))
        c.que(primero["tipo"] == "peso" and (not a.propio or primero["neto"] == 7.5),
              "on connect: the reading on display", str(primero))

        if not a.propio:
            c.omitir("order and throttling need a target that can be fed")
            return
        # Events in the order they happened, each at once.
        a.alimentar("captura 7.5")
        a.alimentar("conexion 0 /dev/ttyVSCALE0")
        a.alimentar("conexion 1 /dev/ttyVSCALE0")
        a.alimentar("lectura 8 0")
        mensajes = [m for _, m in await recibir(ws, 0.3)]
        c.que([m["tipo"] for m in mensajes] == ["captura", "conexion", "conexion", "peso"],
              "capture, connection changes and reading in order", str(mensajes))
        c.que(mensajes[0]["numero"] == 1 and mensajes[0]["neto"] == 7.5 and mensajes[0]["estado"] == "Estable",
              "the capture message carries the row", str(mensajes[0]))
        c.que(mensajes[1] == {"tipo": "conexion", "conectado": False, "puerto": "/dev/ttyVSCALE0"},
              "the connection message", str(mensajes[1]))
        c.que(mensajes[3]["neto"] == 8 and mensajes[3]["estable"] is False, "the new reading", str(mensajes[3]))

        # 100 readings, one every 4 ms: at most one message a period, in order, the
        # last one delivered.
        await asyncio.sleep(0.1)
        a.alimentar("rafaga 100 4")
        pesos = [(t, m) for t, m in await recibir(ws, 0.3) if m["tipo"] == "peso"]
        netos = [m["neto"] for _, m in pesos]
        c.que(netos == sorted(set(netos)), "readings arrive in order, none twice", str(netos))
        c.que(netos[-1] == 100, "the newest reading is not held back", str(netos))
        c.que(netos[0] <= 2, "the first change after a quiet spell goes at once", str(netos))
        duracion = pesos[-1][0] - pesos[0][0]
        c.que(len(netos) <= duracion / PERIODO + 2, "no faster than one message a period",
              "%d messages in %.3f s" % (len(netos), duracion))
        c.que(len(netos) >= 5, "coalesced, not starved", str(netos))
        huecos = [netos[i + 1] - netos[i] for i in range(len(netos) - 1)]
        c.que(max(huecos) <= 12, "no reading held much longer than a period", str(huecos))

    # Origins: WebSockets have no CORS, so the upgrade is refused here.
    for origen, acepta in [(a.origen, True), ("https://evil.example", False),
                           ("http://127.0.0.1:%d" % a.puerto, True), ("null", False)]:
        try:
            async with websockets.connect(ws_url, origin=origen) as ws:
                await asyncio.wait_for(ws.recv(), 5)
                abierto = True
        except websockets.exceptions.InvalidStatusCode as e:
            abierto = False
            c.que(e.status_code == 403, "refused with 403", str(e))
        c.que(abierto == acepta, "origin %s %s" % (origen, "accepted" if acepta else "refused"))
    r = crudo(a.puerto, b"\r\n" + UPGRADE % b"127.0.0.1", plazo=1)
    c.que(r.startswith(b"HTTP/1.1 101"), "an upgrade after a stray blank line", repr(r[:60]))
    r = crudo(a.puerto, (UPGRADE % b"127.0.0.1").replace(b"Version: 13", b"Version: 8"), plazo=1)
    c.que(r.startswith(b"HTTP/1.1 426") and b"Sec-WebSocket-Version: 13" in r,
          "another WebSocket version: 426 naming 13", repr(r[:60]))
    r = crudo(a.puerto, (UPGRADE % b"127.0.0.1").replace(b"Sec-WebSocket-Key", b"X-Key"), plazo=1)
    c.que(r.startswith(b"HTTP/1.1 400"), "no Sec-WebSocket-Key: 400", repr(r[:60]))
    r = crudo(a.puerto, UPGRADE % b"evil.example")
    c.que(r.startswith(b"HTTP/1.1 403"), "a rebound Host cannot open the WebSocket", repr(r[:60]))

    # Beyond loopback every request needs the token; a browser's WebSocket can
    # only bring it in the query.
    if a.propio:
        t = Anfitrion(args.host, extra=["--todas"])
        url = "ws://127.0.0.1:%d/ws" % t.puerto
        for sufijo, acepta in [("", False), ("?token=x" + t.token, False), ("?token=" + t.token, True)]:
            try:
                async with websockets.connect(url + sufijo) as ws:
                    abierto = json.loads(await asyncio.wait_for(ws.recv(), 5))["tipo"] == "peso"
            except websockets.exceptions.InvalidStatusCode as e:
                abierto = False
                c.que(e.status_code == 401, "refused with 401", str(e))
            c.que(abierto == acepta, "all interfaces: /ws%s %s" % (sufijo, "opens" if acepta else "refused"))
        t.cerrar()

    # A client that never reads is dropped; a reading one keeps getting everything.
    if a.propio:
        mudo = socket.socket()
        mudo.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        mudo.connect(("127.0.0.1", a.puerto))
        mudo.sendall(UPGRADE % b"127.0.0.1")
        c.que(mudo.recv(4096).startswith(b"HTTP/1.1 101"), "a raw client upgrades")
        async with websockets.connect(ws_url, max_size=None, max_queue=None) as ws:
            await ws.recv()
            antes = len(a.todas)
            # Batches the size of a long history, each read before the next: the
            # stuck client falls behind by megabytes, the reading one by none.
            lotes, capturas = 0, 0
            caido = lambda: any("no lee lo que se le envía" in l for l in a.todas[antes:])
            while lotes < 40 and not caido():
                a.alimentar("lote 2000")
                lotes += 1
                objetivo = capturas + 2000
                while capturas < objetivo:
                    m = json.loads(await asyncio.wait_for(ws.recv(), 10))
                    capturas += m["tipo"] == "captura"
            print("# dropped after %d batches of 2000 captures" % lotes)
            c.que(capturas == lotes * 2000, "the reading client got every capture")
            a.alimentar("eco lote")
            c.que(a.esperar("ECO lote", 10) is not None, "the host kept running")
            caidos = [l for l in a.todas[antes:] if "no lee lo que se le envía" in l]
            c.que(len(caidos) == 1, "the stuck client is dropped, with one line", str(caidos))
            c.que(curl(a.url + "/api/peso")[0] == 200, "and the API still answers")
        mudo.close()


asyncio.run(principal())
a.cerrar()
c.fin()
