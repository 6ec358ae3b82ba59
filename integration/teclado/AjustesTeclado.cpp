/*
 * Converts the keyboard settings between their enum, flag and bool values and the words that stand
 * for them as text. The Texto functions write what the matching Leer functions read back, and the
 * readers trim each word and ignore case. Nothing here reports an error: a word that matches
 * nothing is passed over.
 */
#include "AjustesTeclado.h"

#include <QStringList>

namespace {

struct TPalabra {
    const char16_t* Texto;
    int Valor;
};
constexpr TPalabra kDisparos[] = {{u"Tecla", TAjustesTeclado::DisparoTecla},
                                  {u"Captura", TAjustesTeclado::DisparoCaptura},
                                  {u"Impresion", TAjustesTeclado::DisparoImpresion}};

QString T(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

// Builds the list in table order, so 5 (1 + 4) gives "Tecla,Impresion", which LeerDisparo turns
// back into 5. Bits outside the table are dropped.
QString TextoDisparo(int Disparo) {
    QStringList r;
    for (const TPalabra& p : kDisparos)
        if (Disparo & p.Valor)
            r << T(p.Texto);
    return r.join(u',');
}

int LeerDisparo(const QString& Texto) {
    int r = 0;
    for (const QString& w : Texto.split(u',', Qt::SkipEmptyParts))
        for (const TPalabra& p : kDisparos)
            if (w.trimmed().compare(T(p.Texto), Qt::CaseInsensitive) == 0)
                r |= p.Valor;
    return r;
}

QString TextoFormato(TSeparadorTeclado Separador, bool ConUnidad) {
    QString r = Separador == TSeparadorTeclado::Punto  ? QStringLiteral("punto")
                : Separador == TSeparadorTeclado::Coma ? QStringLiteral("coma")
                                                       : QStringLiteral("regional");
    if (ConUnidad)
        r += QStringLiteral(",unidad");
    return r;
}

// ConUnidad is reset on each call, but Separador is written only when a separator word appears, so
// the caller's value is the fallback. The last one wins: "punto,coma" gives Coma.
void LeerFormato(const QString& Texto, TSeparadorTeclado& Separador, bool& ConUnidad) {
    ConUnidad = false;
    for (const QString& w : Texto.split(u',', Qt::SkipEmptyParts)) {
        const QString p = w.trimmed().toLower();
        if (p == u"regional")
            Separador = TSeparadorTeclado::Regional;
        else if (p == u"punto")
            Separador = TSeparadorTeclado::Punto;
        else if (p == u"coma")
            Separador = TSeparadorTeclado::Coma;
        else if (p == u"unidad")
            ConUnidad = true;
    }
}

QString TextoTeclaExtra(TTeclaExtra Tecla) {
    switch (Tecla) {
    case TTeclaExtra::Enter:
        return QStringLiteral("Enter");
    case TTeclaExtra::Tab:
        return QStringLiteral("Tab");
    case TTeclaExtra::Nada:
        break;
    }
    return QStringLiteral("Nada");
}

// Compares against TextoTeclaExtra, so the words are spelled in one place. Blank text sets Nada,
// while an unknown word leaves Valor alone.
void LeerTeclaExtra(const QString& Texto, TTeclaExtra& Valor) {
    const QString t = Texto.trimmed();
    for (TTeclaExtra e : {TTeclaExtra::Nada, TTeclaExtra::Enter, TTeclaExtra::Tab})
        if (t.compare(TextoTeclaExtra(e), Qt::CaseInsensitive) == 0)
            Valor = e;
    if (t.isEmpty())
        Valor = TTeclaExtra::Nada;
}

QString NombreTecla(const QString& Texto) {
    const QString t = Texto.trimmed().toUpper();
    bool ok = false;
    const int n = t.startsWith(u'F') ? t.mid(1).toInt(&ok) : 0;
    // Rebuilding the name from its number rejects other spellings that toInt accepts: " f9 " gives
    // "F9", but "F05" parses as 5, differs from "F5" and gives "".
    return ok && n >= 1 && n <= 12 && t == QStringLiteral("F%1").arg(n) ? t : QString();
}
