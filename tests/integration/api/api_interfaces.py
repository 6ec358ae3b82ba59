"""The API is absent from every address but loopback unless told otherwise.

The check needs a non-loopback address of this machine, and traffic to it must
stay on the machine: the script runs itself in a network namespace of its own
(unshare -n), gives it such an address on a veth pair (192.0.2.1, a documentation
address), and looks for every non-loopback address there with `ip -4 addr`.
Where namespaces cannot be made it says so and skips."""

import json
import os
import subprocess
import sys

from apiprueba import Anfitrion, Cuenta, argumentos, curl, TOKEN

args = argumentos()
c = Cuenta("api_interfaces")

if os.environ.get("PESALINK_API_NETNS") != "1":
    preparar = ("ip link set lo up && ip link add pl0 type veth peer name pl1 && "
                "ip addr add 192.0.2.1/24 dev pl0 && ip link set pl0 up && ip link set pl1 up")
    probar = subprocess.run(["unshare", "-n", "--", "sh", "-c", preparar], capture_output=True)
    if probar.returncode != 0:
        c.omitir("no network namespace can be made here (%s): no non-loopback address to try"
                 % probar.stderr.decode().strip())
        c.fin()
    env = dict(os.environ, PESALINK_API_NETNS="1")
    r = subprocess.run(["unshare", "-n", "--", "sh", "-c",
                        preparar + ' && exec "$0" "$@"', sys.executable] + sys.argv, env=env)
    sys.exit(r.returncode)

salida = subprocess.run(["ip", "-4", "-o", "addr"], capture_output=True, text=True).stdout
direcciones = [l.split()[3].split("/")[0] for l in salida.splitlines()
               if not l.split()[3].startswith("127.")]
if not direcciones:
    c.omitir("this machine has no non-loopback IPv4 address")
    c.fin()

a = Anfitrion(args.host)
c.que(curl(a.url + "/api/peso")[0] == 200, "loopback answers")
for d in direcciones:
    for ruta in ["/api/peso", "/ws", "/"]:
        estado, _, _ = curl("http://%s:%d%s" % (d, a.puerto, ruta), timeout=3)
        c.que(estado is None, "nothing listens on %s for %s" % (d, ruta), str(estado))
a.cerrar()

# Asked to listen everywhere, the same addresses answer, and only with the token.
t = Anfitrion(args.host, extra=["--todas"])
for d in direcciones:
    url = "http://%s:%d" % (d, t.puerto)
    c.que(curl(url + "/api/peso")[0] == 401, "all interfaces: %s asks for the token" % d)
    estado, _, cuerpo = curl(url + "/api/peso", "-H", "Authorization: Bearer " + TOKEN)
    c.que(estado == 200 and "neto" in json.loads(cuerpo), "all interfaces: %s answers with it" % d)
    estado, _, _ = curl(url + "/api/tara", "-X", "POST", "-H", "Authorization: Bearer " + TOKEN)
    c.que(estado == 200 and t.esperar("ORDEN tara") is not None, "all interfaces: a command from %s" % d)
t.cerrar()
c.fin()
