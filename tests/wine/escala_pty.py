#!/usr/bin/python3
"""A scale on a pseudo-terminal for the keyboard output's test: prints the port,
then sends the current frame five times a second. Lines on standard input change
it: a frame, "silencio" (send nothing), "cerrar" (hang up and end)."""
import os
import pty
import select
import time

master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
trama = b""
pendiente = b""
siguiente = 0.0
while True:
    if select.select([0], [], [], 0.05)[0]:
        dato = os.read(0, 4096)
        if not dato:
            time.sleep(0.05)
        pendiente += dato
        while b"\n" in pendiente:
            linea, pendiente = pendiente.split(b"\n", 1)
            linea = linea.rstrip(b"\r")
            if linea == b"cerrar":
                os.close(master)
                os.close(slave)
                raise SystemExit(0)
            trama = b"" if linea == b"silencio" else linea + b"\r\n"
    if trama and time.monotonic() >= siguiente:
        os.write(master, trama)
        siguiente = time.monotonic() + 0.2
    # Whatever the program sends is read and dropped, so the line never fills.
    while select.select([master], [], [], 0)[0]:
        os.read(master, 4096)
