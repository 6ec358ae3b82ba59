/*
 * Builds the page that shows the live weight in a browser. Its script opens a WebSocket to /ws on
 * the host the page came from, wss under https, and repeats the page's own token there: opened as
 * /?token=abc, it connects to /ws?token=abc. Messages are JSON told apart by tipo: peso redraws
 * the reading, captura the last capture, conexion the port. When the socket closes, the script
 * tries again after two seconds.
 */
#include "PaginaApi.h"

// The html delimiter is needed because the script itself contains a parenthesis followed by a
// quote, which would end a plain raw string. In the state line a lost connection or missing data
// wins over conectado, and estable counts last. Values go in through textContent, so the browser
// never reads them as markup.
QByteArray PaginaApi() {
    // One self-contained file: no fonts, scripts or styles from anywhere else.
    return QByteArray(R"html(<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<title>Pesalink - peso en vivo</title>
<style>
body { font-family: sans-serif; margin: 2em; background: #f4f4f4; color: #222; }
#neto { font: bold 72px monospace; }
#estado { font-weight: bold; }
.estable { color: #14852b; } .inestable { color: #b36b00; }
td { padding: 2px 12px 2px 0; }
</style>
</head>
<body>
<h1>Pesalink</h1>
<div><span id="neto">---</span> <span id="unidad"></span></div>
<p id="estado">Conectando...</p>
<table>
<tr><td>Bruto</td><td id="bruto">---</td></tr>
<tr><td>Tara</td><td id="tara">---</td></tr>
<tr><td>Puerto</td><td id="puerto"></td></tr>
<tr><td>Última trama</td><td id="trama"></td></tr>
<tr><td>Hora</td><td id="hora"></td></tr>
<tr><td>Última captura</td><td id="captura">ninguna</td></tr>
</table>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token");
const ws_url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws" +
    (token ? "?token=" + encodeURIComponent(token) : "");
const $ = id => document.getElementById(id);
const texto = v => (v === null || v === undefined) ? "---" : String(v);
function abrir() {
  const ws = new WebSocket(ws_url);
  ws.onmessage = e => {
    const m = JSON.parse(e.data);
    if (m.tipo === "peso") {
      $("neto").textContent = texto(m.neto);
      $("unidad").textContent = m.unidad;
      $("bruto").textContent = texto(m.bruto);
      $("tara").textContent = texto(m.tara);
      $("trama").textContent = m.trama;
      $("hora").textContent = texto(m.hora);
      $("puerto").textContent = m.puerto;
      $("estado").textContent = m.conexion === "perdida" ? "Conexión perdida" :
          m.conexion === "sin_datos" ? "Sin datos" :
          !m.conectado ? "Desconectado" : m.estable ? "Estable" : "Inestable";
      $("estado").className = m.estable ? "estable" : "inestable";
    } else if (m.tipo === "captura") {
      $("captura").textContent = "N.º " + m.numero + ": " + m.neto + " " + m.unidad + " (" + m.hora + ")";
    } else if (m.tipo === "conexion") {
      $("puerto").textContent = m.puerto;
      if (!m.conectado) $("estado").textContent = "Desconectado";
    }
  };
  ws.onclose = () => { $("estado").textContent = "Sin conexión con Pesalink; reintentando..."; setTimeout(abrir, 2000); };
}
abrir();
</script>
</body>
</html>
)html");
}
