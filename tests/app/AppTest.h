// What every window test shares: the application object, recorded boxes, a
// pseudo-terminal standing for the scale, and a settings folder of its own.
#pragma once

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "Aplicacion.h"
#include "frm_MainBascula.h"

// Boxes answered without a modal loop; each call is recorded in order.
class TDialogosFalsos : public IDialogos {
  public:
    struct Caja {
        QString Tipo; // "Mensaje", "Pregunta", "Guardar", "Error", "Carpeta"
        QString Texto;
    };
    std::vector<Caja> Cajas;
    bool RespuestaPregunta = false;
    std::optional<QString> RespuestaGuardar;
    std::optional<QString> RespuestaCarpeta;
    // Runs when a box opens, so a test can look at the window "behind" it.
    std::function<void(const Caja&)> AlAbrir;

    void Mensaje(const QString& t) override { Registrar("Mensaje", t); }
    bool Pregunta(const QString& t) override {
        Registrar("Pregunta", t);
        return RespuestaPregunta;
    }
    std::optional<QString> GuardarArchivo(const TDialogoGuardar& d, const QString& n) override {
        Registrar("Guardar", d.Titulo + u'|' + n);
        return RespuestaGuardar;
    }
    void Error(const QString& t) override { Registrar("Error", t); }
    std::optional<QString> ElegirCarpeta(const QString& Titulo, const QString& Inicial) override {
        Registrar("Carpeta", Titulo + u'|' + Inicial);
        return RespuestaCarpeta;
    }

    QStringList Textos(const QString& tipo) const {
        QStringList r;
        for (const Caja& c : Cajas)
            if (c.Tipo == tipo)
                r << c.Texto;
        return r;
    }

  private:
    void Registrar(const char* tipo, const QString& t) {
        Cajas.push_back({QString::fromLatin1(tipo), t});
        if (AlAbrir)
            AlAbrir(Cajas.back());
    }
};

// The far end of a serial line, where the scale sits: the master side of a pty; on
// Windows, Wine's COM2, which the test runner joins to the COM1 the window opens.
class TPty {
  public:
    TPty();
    ~TPty();
    QString SlavePath() const { return FSlavePath; }
    void Escribir(const QByteArray& b);
    // Everything the window sent within the wait.
    QByteArray Leer(int esperaMs = 200);
    // What the line holds now, without waiting; 0 when nothing (or nobody on the other side).
    qint64 LeerAhora(char* buf, qint64 n);
    // What the line takes now, without waiting; 0 when it takes nothing.
    qint64 EscribirAhora(const char* b, qint64 n);
#ifndef _WIN32
    int Master() const {
        return FMaster;
    }
#endif

  private:
#ifdef _WIN32
    void* FCom = nullptr;
#else
    int FMaster = -1;
#endif
    QString FSlavePath;
};

// A port name that does not exist on this platform, and the warning the window
// gives when it cannot open it (both systems answer "not found", code 2).
QString PuertoInexistente();
QString AvisoNoAbre(const QString& puerto);

// A settings folder per test, a file to write in it and window options pointing there.
struct TEntorno {
    QTemporaryDir Dir;
    std::shared_ptr<TDialogosFalsos> Dialogos = std::make_shared<TDialogosFalsos>();
    std::vector<String> Puertos{u"COM1"};

    QString Ini() const { return Dir.filePath(QStringLiteral("bascula_config.ini")); }
    void EscribirIni(const QByteArray& contenido) const;
    QByteArray LeerIni() const;
    TfrmOpciones Opciones() const;
    std::unique_ptr<TfrmMainBascula> Crear() const;
};

// Runs events until cond holds or the time is up.
bool EsperarQue(const std::function<bool()>& cond, int ms = 3000);

// The terminal as its page shows it: received lines wait for the page to be shown
// (or, while it is, for the next repaint), so they are written first.
QPlainTextEdit* TerminalVisto(TfrmMainBascula& f);

// The value of key in the settings text, or a null string.
QString ValorIni(const QByteArray& ini, const QString& clave);

// Settles what every test relies on: offscreen platform, Fusion style, English
// locale unless a test says otherwise, errors from the event loop recorded.
void PrepararEntorno();
TAplicacion*& AplicacionDePrueba();

#define PESALINK_APP_TEST_MAIN(Clase)                                                              \
    int main(int argc, char** argv) {                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        TAplicacion app(argc, argv);                                                               \
        AplicacionDePrueba() = &app;                                                               \
        PrepararEntorno();                                                                         \
        Clase tc;                                                                                  \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
