#!/usr/bin/python3
"""Frame on the line to WebSocket message at a client, through the real program.

Runs Pesalink offscreen on one end of a pseudo-terminal (reached through a /dev
link, which needs root), with its API on; writes frames of changing weight on the
other end, a quiet spell before each, and times each frame until the WebSocket
message that carries its weight arrives. Prints the median, p90 and maximum.
  integracion_latencia.py <Pesalink> [frames]
"""
import asyncio, json, os, shutil, socket, statistics, subprocess, sys, tempfile, time
import websockets

pesalink, n = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100
if os.getuid() != 0:
    sys.exit("needs root (a /dev link to the pseudo-terminal)")
tmp = tempfile.mkdtemp()
master, slave = os.openpty()
link = f"/dev/ttyLATENCIA{os.getpid()}"
os.symlink(os.ttyname(slave), link)
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
os.mkdir(f"{tmp}/bin")
shutil.copy(pesalink, f"{tmp}/bin/Pesalink")
with open(f"{tmp}/bin/bascula_config.ini", "w") as f:
    f.write(f"[Comunicacion]\nPort={link}\nAutoConnect=1\n[Integracion]\nApiEnabled=1\nApiPort={port}\n")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
prog = subprocess.Popen([f"{tmp}/bin/Pesalink"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

async def main():
    for _ in range(100):
        try:
            ws = await websockets.connect(f"ws://127.0.0.1:{port}/ws")
            break
        except OSError:
            await asyncio.sleep(0.1)
    retrasos = []
    try:
        for i in range(n):
            await asyncio.sleep(0.1)
            peso = 1 + i / 1000
            t0 = time.perf_counter()
            os.write(master, f"ST,GS,+{peso:8.3f}kg\r\n".encode())
            while True:
                m = json.loads(await asyncio.wait_for(ws.recv(), 5))
                if m.get("tipo") == "peso" and m.get("neto") == round(peso, 3):
                    retrasos.append((time.perf_counter() - t0) * 1000)
                    break
    finally:
        await ws.close()
    retrasos.sort()
    print(f"frame to WebSocket message, {n} frames: median {statistics.median(retrasos):.2f} ms, "
          f"p90 {retrasos[int(0.9 * n) - 1]:.2f} ms, max {retrasos[-1]:.2f} ms")

try:
    asyncio.run(main())
finally:
    prog.kill(); prog.wait()
    os.unlink(link)
    shutil.rmtree(tmp)
