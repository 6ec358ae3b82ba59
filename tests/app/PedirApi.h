// The window's local API as the window tests ask it: one request, answered while the
// window's event loop runs, and a free port to serve it on.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include "AppTest.h"

struct TRespuesta {
    int Estado = 0;
    QByteArray Cuerpo;
    QJsonObject Json; // the body read as a JSON object, empty when it is none
};

inline TRespuesta Pedir(const QByteArray& Metodo, quint16 Puerto, const QString& Ruta,
                        const QString& Token = {}, int EsperaMs = 5000) {
    static QNetworkAccessManager red;
    QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Puerto).arg(Ruta)));
    if (!Token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + Token.toUtf8());
    QNetworkReply* reply = red.sendCustomRequest(r, Metodo);
    EsperarQue([&] { return reply->isFinished(); }, EsperaMs);
    TRespuesta res{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   reply->readAll(), {}};
    res.Json = QJsonDocument::fromJson(res.Cuerpo).object();
    reply->deleteLater();
    return res;
}

inline quint16 PuertoLibre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}
