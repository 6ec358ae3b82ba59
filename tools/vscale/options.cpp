/*
 * Turns the command line into an Options object, or into one line of error text. ParseOptions
 * walks the arguments once: flags are set on the spot, while an option with a value is split into
 * name and value and handed to Apply, which checks the text and stores it. Checks that involve two
 * options wait until the walk has ended, because --format may come after the option that depends
 * on it. The first failure returns false, and the options stored before it stay in the object.
 * HelpText describes the same options by hand and has to follow changes made here.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vscale {
namespace {

// Accepts the whole text or nothing: 12.5 passes, while 12.5kg stops at the k and fails. errno is
// cleared first because strtod sets it on overflow but does not reset it. strtod also reads inf
// and nan, which isfinite turns away. v may be written even when the result is false, so callers
// must test the result before using it.
bool ToDouble(const std::string& s, double& v) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

// The first character must be a digit because strtoull would take a leading minus and wrap the
// value, turning -1 into the largest number. The test against max lets callers cast to a narrower
// type without loss.
bool ToUnsigned(const std::string& s, unsigned long long max, unsigned long long& v) {
    if (s.empty() || s[0] < '0' || s[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoull(s.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && v <= max;
}

std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // start may equal the length, as it does after a trailing comma: for "P," it becomes 2,
    // substr(2) is valid and empty, and the loop ends because no comma is left. Empty items are
    // dropped, so P,,W gives P and W. Blanks stay part of their item.
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::string item =
            s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty())
            out.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// An unknown name leaves eol alone. Because none is a valid choice that clears eol, success is
// told by the return value and not by the text.
bool EolFromName(const std::string& name, std::string& eol) {
    if (name == "crlf")
        eol = "\r\n";
    else if (name == "cr")
        eol = "\r";
    else if (name == "lf")
        eol = "\n";
    else if (name == "lfcr")
        eol = "\n\r";
    else if (name == "none")
        eol.clear();
    else
        return false;
    return true;
}

// Applies one option that takes a value.
bool Apply(const std::string& name, const std::string& value, Options& o, std::string& error) {
    // Writes the message and returns false, so a branch can report and leave in one statement. The
    // value is quoted as typed, which makes an empty one visible.
    auto bad = [&] {
        error = "invalid value for --" + name + ": '" + value + "'";
        return false;
    };
    // Scratch values shared by the numeric branches. They store into o only after the range test,
    // so a refused number leaves its field as it was.
    double d = 0;
    unsigned long long u = 0;
    if (name == "format") {
        const auto f = FrameFormatFromName(value);
        if (!f)
            return bad();
        o.format = *f;
    } else if (name == "mode") {
        if (value == "continuous")
            o.mode = SendMode::Continuous;
        else if (value == "demand")
            o.mode = SendMode::Demand;
        else if (value == "print")
            o.mode = SendMode::Print;
        else
            return bad();
    } else if (name == "rate") {
        // The rate must be above zero, up to 1000 frames per second; settle, drift and auto accept
        // 0 as well.
        if (!ToDouble(value, d) || d <= 0 || d > 1000)
            return bad();
        o.rate = d;
    } else if (name == "commands") {
        o.commands = SplitCommas(value);
        // A value made only of commas leaves an empty list, which is refused because demand mode
        // would have no request to answer.
        if (o.commands.empty())
            return bad();
    } else if (name == "eol") {
        if (!EolFromName(value, o.eol))
            return bad();
    } else if (name == "unit") {
        // Some frames separate fields with commas or blanks and end with CR or LF, so a unit
        // holding one of these would shift the fields for the reader. Three characters is the
        // limit here, and some formats cut further: Btek and Shimadzu keep two, and Condec sends a
        // single letter.
        if (value.empty() || value.size() > 3 || value.find_first_of(" ,\r\n") != std::string::npos)
            return bad();
        o.unit = value;
    } else if (name == "decimals") {
        // Accepts 0 to 6. A minus sign is refused, so the negative value that makes
        // Options::Decimals go by the unit cannot be typed. Some formats send fewer than asked:
        // FlintecContinuo stops at 5 and the XK3190 payload at 4.
        if (!ToUnsigned(value, 6, u))
            return bad();
        o.decimals = static_cast<int>(u);
    } else if (name == "weight") {
        // Finite is the only condition: zero and negative loads are accepted.
        if (!ToDouble(value, d))
            return bad();
        o.weight = d;
    } else if (name == "settle") {
        if (!ToDouble(value, d) || d < 0 || d > 60)
            return bad();
        o.settle = d;
    } else if (name == "drift") {
        if (!ToDouble(value, d) || d < 0 || d > 100)
            return bad();
        o.drift = d;
    } else if (name == "auto") {
        if (!ToDouble(value, d) || d < 0)
            return bad();
        o.autoSeconds = d;
    } else if (name == "capacity") {
        if (!ToDouble(value, d) || d <= 0)
            return bad();
        o.capacity = d;
    } else if (name == "seed") {
        // The limit is the largest 32-bit value, so the cast keeps the number whole.
        if (!ToUnsigned(value, 0xFFFFFFFFull, u))
            return bad();
        o.seed = static_cast<std::uint32_t>(u);
    } else if (name == "address") {
        // ToUnsigned has no lower bound, so 0 is tested apart. 1 to 26 become the letters A to Z
        // in the XK3190 requests.
        if (!ToUnsigned(value, 26, u) || u == 0)
            return bad();
        o.address = static_cast<int>(u);
    } else if (name == "link") {
        // Reached with "--link=", which gives an empty value without taking the next argument.
        if (value.empty())
            return bad();
        o.link = value;
    } else if (name == "user") {
        if (value.empty())
            return bad();
        o.user = value;
    } else if (name == "only-baud") {
        if (!ToUnsigned(value, 4000000, u) || u == 0)
            return bad();
        o.onlyBaud = static_cast<unsigned>(u);
    } else if (name == "only-format") {
        // Stored before it is tested: a text that cannot be read leaves onlyFormat without a
        // value, and parsing stops with false.
        o.onlyFormat = CharFormatFromText(value);
        if (!o.onlyFormat)
            return bad();
    } else {
        // Flags that take no value also end here when written with one: --log=1 does not equal
        // --log, is split at the equals sign and is reported as unknown option --log.
        error = "unknown option --" + name;
        return false;
    }
    return true;
}

} // namespace

// A negative decimals means the unit decides, by exact match: g gives 1, lb gives 2, and kg, oz or
// t give 3. It is worked out on each call, so --unit and --decimals may come in either order.
int Options::Decimals() const {
    if (decimals >= 0)
        return decimals;
    if (unit == "g")
        return 1;
    if (unit == "lb")
        return 2;
    return 3;
}

bool ParseOptions(int argc, const char* const argv[], Options& out, std::string& error) {
    // Starts at 1 because argv[0] is the program's name. i also moves inside the body when an
    // option takes its value from the next argument.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Does not stop the parsing: with --help --rate 0 the call returns false with an error,
        // and out.help is already true.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg == "--no-stdin") {
            out.noStdin = true;
            continue;
        }
        if (arg == "--ignore-tare") {
            out.ignoreTare = true;
            continue;
        }
        if (arg == "--log") {
            out.log = true;
            continue;
        }
        if (arg == "--checksum") {
            out.checksum = true;
            continue;
        }
        if (arg == "--overload" || arg == "--error") {
            // Both flags write the same field, so the last one given wins.
            out.condition = arg == "--overload" ? Condition::Overload : Condition::Error;
            continue;
        }
        if (arg == "--a22") {
            out.a22 = true;
            continue;
        }
        if (arg == "--pieces") {
            out.pieces = true;
            continue;
        }
        // rfind with position 0 matches only at the start, so this is a prefix test. A bare --, a
        // single-dash option and a loose word are refused. A negative number that follows an
        // option as its value does not come through here, since the branch below has already
        // consumed it.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        // Both --rate=10 and --rate 10 are accepted. The split is at the first equals sign, so
        // --link=/tmp/a=b gives the value /tmp/a=b.
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            // Copied before the resize, which cuts the value off name.
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like. That lets --weight -2 work, and it
            // also means that --unit --log uses --log as the unit, which Apply then refuses for
            // its length.
            value = argv[++i];
        } else {
            error = "missing value for --" + name;
            return false;
        }
        if (!Apply(name, value, out, error))
            return false;
    }
    // Combinations are checked from here on, after the loop, so --checksum --format toledo and the
    // reverse order give the same result. The name is copied into a std::string because the
    // messages join it with +.
    const std::string format(FrameFormatName(out.format));
    if (out.checksum && out.format != FrameFormat::Toledo) {
        error = "--checksum needs --format toledo";
        return false;
    }
    // Compares the number with the default, so --address 1 written out passes with any format,
    // while --address 2 with generic is refused.
    if (out.address != 1 && out.format != FrameFormat::Xk3190Comandos) {
        error = "--address needs --format xk3190-cmd";
        return false;
    }
    if (out.a22 && out.format != FrameFormat::Xk3190Comandos &&
        out.format != FrameFormat::Xk3190Inverso) {
        error = "--a22 needs --format xk3190-cmd or xk3190-inv";
        return false;
    }
    // The message goes by elimination: any condition but Overload is reported as --error.
    // FormatHas therefore has to answer true for Normal, as MakerHas does.
    if (!FormatHas(out.format, out.condition)) {
        error = std::string(out.condition == Condition::Overload ? "--overload" : "--error") +
                ": format " + format + " has no such state";
        return false;
    }
    if (out.pieces && !FormatHasPieces(out.format)) {
        error = "--pieces: format " + format + " has no pieces mode";
        return false;
    }
    return true;
}

// The ranges and defaults in the text are typed by hand, in Spanish and again in English. A change
// to Apply, Options::Decimals or the format checks needs both halves edited; the --decimals entry,
// for one, repeats the 3, 2 and 1 for kg, lb and g.
std::string HelpText() {
    // A raw string: quotes, line breaks and the backslash in the laumas example come out as
    // written, without escapes. It ends at the first closing parenthesis directly followed by a
    // double quote, so the text must not contain that pair. The text begins right after the
    // opening parenthesis, so no blank line is printed first.
    return R"(vscale - báscula virtual en un pseudoterminal / virtual scale on a pseudo-terminal

Uso: vscale [opciones]

Crea un pseudoterminal y se comporta como el visor de una báscula conectado a él.
La primera línea de la salida es la ruta del puerto (por ejemplo /dev/pts/7): ábrala
con Pesalink o con cualquier programa de puerto serie.

  --format F        formato de trama: generic (ST,GS,+  12.450kg), and (ST,+00012.45 kg),
                    sics (S S     12.345 kg), ohaus (    12.345 kg ?), zelmora0 ... zelmora4
                    (los cinco modos Zelmora), y los de cada familia de visores:
                      toledo    Toledo continuo: STX, tres bytes de estado, peso y tara
                                de seis cifras, CR
                      cas22     CAS de 22 bytes: ST,GS,1<lámpara>,000013.5 kg
                      dini485   Dini Argeo con código de instrumento RS-485:
                                01ST,GS,    12.5,kg
                      sbi       Sartorius SBI: +   1255.7 g   (sin unidad mientras oscila)
                      nci       NCI: solo responde a W (peso y estado), S (estado) y
                                Z (cero y estado), en cualquier modo
                      sma       SMA: LF, cinco letras de estado, peso de diez caracteres y
                                unidad, CR
                      rlws      Rice Lake RLWS: STX, signo, peso, letra de unidad, G/N, estado
                      cardinal  Cardinal: CR, signo, seis cifras, estado, unidad, g/n, ETX
                    y los de fabricantes:
                      flintec   Flintec FT-10 con dirección 01: 01IS+000012.5
                      ft13      Flintec FT-13: STX, estados, peso y tara, CR, suma
                      condec    Condec (Transcell): STX, signo, peso de 8, unidad, G/N, estado
                      btek      Bilanciai/B-Tek extendida: $  +12.340    +2.000 kg 0210
                      pavone    Pavone: STX, estado, peso de 8, ETX, XOR, EOT
                      laumas    Laumas: &N012.500L012.500\hh (neto, bruto, XOR)
                      digistar  Digi-Star: STX, seis posiciones, CR ("-" final: movimiento)
                      shimadzu  Shimadzu con prefijo de estabilidad: S   12.500kg
                      mobba     Marques MOBBA: STX, nueve cifras sin punto, ETX (solo estable)
                      xk3190    XK3190 (Yaohua, Keli, Nikcell...): STX, signo, seis cifras,
                                decimales, XOR, ETX, sin fin de línea
                      xk3190-inv     XK3190 «=»: cifras de la menos significativa a la
                                más, signo al final (=543.2100), sin fin de línea
                      xk3190-normal  XK3190 «=» en orden de lectura (=0012.345)
                      xk3190-w  XK3190-A12: WG004.139kg3D, CR LF
                      xk3190-cmd     XK3190 por comandos: solo responde a STX, dirección,
                                orden (A, B bruto, C tara, D neto), XOR, ETX
                    Por defecto generic. Todos salvo generic, and, sics, ohaus, zelmora*,
                    cas22, dini485, sbi y rlws llevan su propio fin de trama y no atienden
                    --eol.
  --checksum        con toledo: añade tras el CR el byte de comprobación.
  --address N       con xk3190-cmd: dirección del visor, 1 a 26 (A a Z). Por defecto 1.
  --a22             con xk3190-inv o xk3190-cmd: como el Yaohua A22, signo «1» para
                    negativo; por comandos atiende 0 (cero), T (tara) y R (leer), con
                    nibbles + 30h, y responde con la trama «=».
  --overload        el visor muestra sobrecarga en lugar del peso (sics, toledo, cas22,
                    dini485, sbi, nci, sma, rlws, cardinal, flintec, ft13, condec, btek,
                    pavone, laumas, shimadzu, xk3190-w).
  --error           el visor muestra un error (sbi, nci, sma, rlws, flintec, condec, btek,
                    pavone).
  --pieces          el visor cuenta piezas en lugar de pesar (sbi).
  --mode M          continuous (envía sin parar), demand (responde a peticiones) o
                    print (envía una trama al pulsar Intro o con la orden p). Por defecto
                    continuous.
  --rate N          tramas por segundo en modo continuo (por defecto 5).
  --commands L      peticiones que responde en modo demand, separadas por comas; CR es un
                    retorno de carro solo. Por ejemplo P,W,SI,READ,CR. Por defecto P.
  --eol E           fin de trama: crlf (por defecto), cr, lf, lfcr o none.
  --unit U          unidad: kg (por defecto), g, lb...
  --decimals N      decimales del visor (por defecto 3 en kg, 2 en lb, 1 en g).
  --weight W        carga en la plataforma al arrancar (por defecto 0).
  --settle S        segundos que oscila el peso tras un cambio (por defecto 1.5).
  --drift D         deriva máxima del peso estable, en divisiones (por defecto 0.9;
                    0: el peso estable no cambia).
  --auto S          pone y quita cargas al azar cada S segundos de media (0: nunca).
  --capacity C      carga máxima de --auto (por defecto 30).
  --seed N          semilla del azar, para repetir la misma secuencia.
  --link RUTA       crea un enlace simbólico al puerto y lo borra al salir. La lista de
                    puertos de Pesalink muestra los enlaces de /dev (p. ej.
                    /dev/ttyVSCALE0, requiere root).
  --user USUARIO    entrega el puerto a ese usuario. Ejecutado con sudo, el puerto es
                    del usuario que llamó a sudo sin necesidad de esta opción.
  --only-baud N     solo envía y responde mientras el puerto esté a N baudios.
  --only-format F   solo envía y responde con ese formato de carácter (8N1, 7E1...); los
                    pseudoterminales de Linux siempre muestran 8N1.
  --no-stdin        no lee órdenes de la entrada estándar.
  --ignore-tare     no atiende la orden T del puerto, como una báscula sin tara remota:
                    sigue enviando el peso bruto (GS).
  --log             muestra en stderr las órdenes recibidas y las tramas enviadas.
  --help            esta ayuda.

Órdenes recibidas por el puerto: Z (cero) y T (tara) en cualquier modo; tras la tara las
tramas llevan el peso neto (NT en lugar de GS en el formato generic), salvo con
--ignore-tare.
Órdenes por la entrada estándar: load 12.5 (poner carga), unload (quitarla), p (imprimir
una trama), z (cero), t (tara), q (salir). Termina y borra el enlace con q, con Ctrl-C o
SIGTERM, o con Ctrl-D si la entrada es un terminal; con la entrada en /dev/null, un archivo o
una tubería sigue funcionando al acabarse la entrada, hasta recibir una señal.

Usage: vscale [options]

Creates a pseudo-terminal and behaves like a scale indicator wired to it. The first line
of output is the port path (for example /dev/pts/7): open it with Pesalink or any serial
program.

  --format F        frame format: generic (ST,GS,+  12.450kg), and (ST,+00012.45 kg),
                    sics (S S     12.345 kg), ohaus (    12.345 kg ?), zelmora0 ... zelmora4
                    (the five Zelmora modes), and one per indicator family: toledo (Toledo
                    continuous), cas22 (CAS 22 bytes), dini485 (Dini Argeo with its RS-485
                    code), sbi (Sartorius SBI), nci (answers W, S and Z only, in any mode),
                    sma (SMA), rlws (Rice Lake RLWS), cardinal (Cardinal), xk3190 (XK3190
                    12-byte STX frame), xk3190-inv and xk3190-normal (the "=" streams,
                    least significant first or in reading order), xk3190-w (A12 "W"
                    frame), xk3190-cmd (command mode: answers STX, address, command, XOR,
                    ETX only); and one per
                    maker: flintec (FT-10, address 01), ft13 (Flintec FT-13), condec
                    (Transcell), btek (Bilanciai/B-Tek extended), pavone, laumas, digistar,
                    shimadzu (with its stability prefix), mobba (Marques: stable weights
                    only). Default generic. All but generic, and, sics, ohaus, zelmora*,
                    cas22, dini485, sbi and rlws bring their own frame end; --eol does not
                    apply to them.
  --checksum        with toledo: a checksum byte after the CR.
  --address N       with xk3190-cmd: the indicator's address, 1 to 26 (A to Z). Default 1.
  --a22             with xk3190-inv or xk3190-cmd: like the Yaohua A22, sign byte "1" for
                    negative; in command mode answers 0 (zero), T (tare) and R (read),
                    nibbles + 30h, with the "=" frame.
  --overload        the display shows overload instead of a weight (sics, toledo, cas22,
                    dini485, sbi, nci, sma, rlws, cardinal, flintec, ft13, condec, btek,
                    pavone, laumas, shimadzu, xk3190-w).
  --error           the display shows an error (sbi, nci, sma, rlws, flintec, condec, btek,
                    pavone).
  --pieces          the display counts pieces instead of weighing (sbi).
  --mode M          continuous (sends all the time), demand (answers requests) or print
                    (sends one frame on Enter or the p command). Default continuous.
  --rate N          frames per second in continuous mode (default 5).
  --commands L      requests answered in demand mode, comma separated; CR is a lone
                    carriage return. For example P,W,SI,READ,CR. Default P.
  --eol E           frame end: crlf (default), cr, lf, lfcr or none.
  --unit U          unit: kg (default), g, lb...
  --decimals N      display decimals (default 3 for kg, 2 for lb, 1 for g).
  --weight W        load on the platform at start (default 0).
  --settle S        seconds the weight swings after a change (default 1.5).
  --drift D         largest drift of a settled weight, in divisions (default 0.9;
                    0: a settled weight never changes).
  --auto S          puts on and takes off random loads every S seconds on average (0: never).
  --capacity C      largest --auto load (default 30).
  --seed N          random seed, to repeat the same sequence.
  --link PATH       makes a symlink to the port and removes it on exit. Pesalink's port
                    list shows links in /dev (e.g. /dev/ttyVSCALE0, needs root).
  --user USER       gives the port to that user. Run with sudo, the port belongs to the
                    user who ran sudo without this option.
  --only-baud N     sends and answers only while the port is set to N baud.
  --only-format F   sends and answers only at that character format (8N1, 7E1...); Linux
                    pseudo-terminals always show 8N1.
  --no-stdin        reads no commands from standard input.
  --ignore-tare     ignores T on the port, like a scale without a remote tare: it keeps
                    sending the gross weight (GS).
  --log             echoes received commands and sent frames to stderr.
  --help            this help.

Commands received on the port: Z (zero) and T (tare) in every mode; after a tare the frames
carry the net weight (NT in place of GS in the generic format), unless --ignore-tare.
Commands on standard input: load 12.5 (put a load on), unload (take it off), p (print one
frame), z (zero), t (tare), q (quit). It ends, removing the link, on q, Ctrl-C or SIGTERM,
or on Ctrl-D when standard input is a terminal; with its input on /dev/null, a file or a pipe
it keeps running after the input ends, until a signal.
)";
}

} // namespace vscale
