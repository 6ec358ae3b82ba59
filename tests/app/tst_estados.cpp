// What a scale says beside its weight. States instead of a weight: the window says
// them in words and dims the last weight; F5, hands-free capture and other programs
// capture nothing then, nor a weight the scale says is moving. Net frames: the
// window's tare on a scale tared on its own keypad makes up no gross.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include "ListaHistorial.h"
#include <QTcpServer>

#include "AppTest.h"
#include "Integracion.h"
#include "PaginaIntegracion.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

QColor Tinta(QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

int LineasCon(QPlainTextEdit* m, const QString& Texto) {
    return int(m->toPlainText().split(u'\n').filter(Texto).size());
}

struct TRespuesta {
    int Estado = 0;
    QByteArray Cuerpo;
};

TRespuesta Pedir(const QByteArray& Metodo, quint16 Puerto, const QString& Ruta,
                 const QString& Token = {}) {
    static QNetworkAccessManager red;
    QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Puerto).arg(Ruta)));
    if (!Token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + Token.toUtf8());
    QNetworkReply* reply = red.sendCustomRequest(r, Metodo);
    EsperarQue([&] { return reply->isFinished(); }, 5000);
    TRespuesta res{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->readAll()};
    reply->deleteLater();
    return res;
}

quint16 PuertoLibre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

const QColor kAtenuado = QColor::fromRgb(0x4A5560);

} // namespace

class TstEstados : public QObject {
    Q_OBJECT
  private slots:
    void etiquetaYDigitos_data() {
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QColor>("color");
        QTest::newRow("overload") << "OL,GS,+    .  kg" << QString::fromUtf8("\u25B2 SOBRECARGA")
                                  << QColor::fromRgb(0xFF5A36);
        QTest::newRow("under zero") << "UL,GS,  -0.050,kg" << QString::fromUtf8("\u25BC BAJO CERO")
                                    << QColor::fromRgb(0xFF5A36);
        QTest::newRow("error") << "Stat     Err 101    "
                               << QString::fromUtf8("\u2716 ERROR B\u00C1SCULA")
                               << QColor::fromRgb(0xFF5A36);
        QTest::newRow("pieces") << "QT,+00012345 PC" << QStringLiteral("NO ES PESO")
                                << QColor::fromRgb(0xFFA500);
        QTest::newRow("tare shown")
            << "ST,TR,+0002345kg" << QStringLiteral("NO ES PESO") << QColor::fromRgb(0xFFA500);
    }
    void etiquetaYDigitos() {
        QFETCH(QString, trama);
        QFETCH(QString, etiqueta);
        QFETCH(QColor, color);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0012.34kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.340"));
        f->SerialRxString(f->FSerial.get(), (trama + "\r\n").toStdU16String());
        QCOMPARE(f->lblStatusEstabilidad->text(), etiqueta);
        QCOMPARE(Tinta(f->lblStatusEstabilidad), color);
        // The last weight stays, dimmed: it is no longer what the scale shows.
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.340"));
        QCOMPARE(Tinta(f->lblPesoDigital), kAtenuado);
        // A tare taken meanwhile keeps the state shown.
        f->btnTaraClick();
        QCOMPARE(f->lblStatusEstabilidad->text(), etiqueta);
        // The next weight ends it.
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0012.50kg\r\n");
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x80DE4A));
    }

    // F5 keeps capturing a weight the history has not judged stable yet (as
    // "Inestable"), but not one the scale says is moving, nor a state.
    void f5_data() {
        QTest::addColumn<QString>("trama");
        QTest::addColumn<QString>("motivo"); // empty: captured
        QTest::newRow("stable") << "ST,GS,+0012.34kg"
                                << "";
        QTest::newRow("not yet judged") << "      12.340 kg"
                                        << "";
        QTest::newRow("moving by word")
            << "US,GS,+0012.34kg"
            << QString::fromUtf8("la báscula indica que el peso está en movimiento.");
        QTest::newRow("moving by Toledo's bit")
            << "\x02,8 001234000000\r#\x02"
            << QString::fromUtf8("la báscula indica que el peso está en "
                                 "movimiento.");
        QTest::newRow("overload") << "OL,GS,+    .  kg"
                                  << QString::fromUtf8("la báscula indica sobrecarga.");
        QTest::newRow("pieces") << "QT,+00012345 PC"
                                << QString::fromUtf8("la báscula no muestra un peso.");
    }
    void f5() {
        QFETCH(QString, trama);
        QFETCH(QString, motivo);
        TEntorno e;
        auto f = e.Crear();
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+0001.00kg\r\n");
        f->SerialRxString(f->FSerial.get(), (trama + "\r\n").toStdU16String());
        int tecla = Qt::Key_F5;
        f->FormKeyDown(tecla, Qt::NoModifier);
        if (motivo.isEmpty()) {
            QCOMPARE(f->lvHistorial->rowCount(), 1);
            QCOMPARE(f->lvHistorial->Texto(0, 3), QStringLiteral("12.340"));
        } else {
            QCOMPARE(f->lvHistorial->rowCount(), 0);
            QCOMPARE(LineasCon(f->memTerminal, QStringLiteral("[CAPTURA] No capturado: ") + motivo),
                     1);
        }
    }

    // Hands-free capture sees no load in a state: it neither captures nor takes the
    // load for gone.
    void capturaSolaIgnoraLosEstados() {
        TEntorno e;
        auto f = e.Crear();
        f->FPaginaIntegracion->chkAutoCaptura->setChecked(true);
        f->FPaginaIntegracion->edtAutoCapturaMin->setText("5");
        f->btnGuardarAjustesClick();
        f->FParser->FeedData(u"ST,GS,+0008.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        f->FParser->FeedData(u"OL,GS,+    .  kg\r\nST,GS,+0008.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        f->FParser->FeedData(u"OL,GS,+    .  kg\r\nUS,GS,+0009.00kg\r\n");
        QCOMPARE(f->lvHistorial->rowCount(), 1);
    }

    // Other programs read the state in /api/peso, with no weight, and their captures
    // are refused in it and until the weight is stable.
    void api() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        const quint16 puerto = PuertoLibre();
        f->FPaginaIntegracion->chkApi->setChecked(true);
        f->FPaginaIntegracion->edtApiPuerto->setText(QString::number(puerto));
        f->btnGuardarAjustesClick();
        const QString token = f->FIntegracion->Ajustes().ApiToken;
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        const auto peso = [&] {
            return QJsonDocument::fromJson(Pedir("GET", puerto, "/api/peso").Cuerpo).object();
        };
        const auto capturar = [&] { return Pedir("POST", puerto, "/api/capturar", token); };
        const auto error = [](const TRespuesta& r) {
            return QJsonDocument::fromJson(r.Cuerpo).object().value("error").toString();
        };

        pty.Escribir("ST,GS,+0012.34kg\r\nOL,GS,+    .  kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estado").toString() == "sobrecarga"; }));
        const QJsonObject o = peso();
        QVERIFY(o.value("neto").isNull());
        QCOMPARE(o.value("estable").toBool(), false);
        TRespuesta r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r), QString::fromUtf8("La báscula indica sobrecarga."));

        pty.Escribir("      12.340 kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estado").toString() == "normal"; }));
        QCOMPARE(peso().value("neto").toDouble(), 12.34);
        r = capturar();
        QCOMPARE(r.Estado, 409);
        QCOMPARE(error(r), QString::fromUtf8("El peso no está estable."));

        pty.Escribir("ST,GS,+0012.34kg\r\n");
        QVERIFY(EsperarQue([&] { return peso().value("estable").toBool(); }));
        QCOMPARE(capturar().Estado, 200);
        QCOMPARE(f->lvHistorial->rowCount(), 1);
    }

    void taraDeUnaBasculaTaradaEnSuTeclado() {
        TEntorno e;
        auto f = e.Crear();
        f->SerialRxString(f->FSerial.get(), u"ST,NT,+  10.000kg\r\n");
        int tecla = Qt::Key_F3;
        f->FormKeyDown(tecla, Qt::NoModifier);
        f->SerialRxString(f->FSerial.get(), u"ST,NT,+  10.000kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("0.000"));
        QCOMPARE(f->lblBruto->text(), QStringLiteral("BRUTO: 10.000 kg"));
        QCOMPARE(f->lblTara->text(), QStringLiteral("TARA: 10.000 kg"));
        tecla = Qt::Key_F5;
        f->FormKeyDown(tecla, Qt::NoModifier);
        QCOMPARE(f->lvHistorial->rowCount(), 1);
        QCOMPARE(f->lvHistorial->Texto(0, 4), QStringLiteral("10.000"));
        QCOMPARE(f->lvHistorial->Texto(0, 5), QStringLiteral("10.000"));
    }
};

PESALINK_APP_TEST_MAIN(TstEstados)
#include "tst_estados.moc"
