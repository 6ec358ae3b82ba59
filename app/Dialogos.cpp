/*
 * Runs each notice, question or chooser to its end and hands back the operator's answer, with a
 * cancelled chooser giving an empty optional. The message boxes share Mostrar for caption, place
 * and modal run.
 */
#include "Dialogos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

#include "Aplicacion.h"

namespace {

// Boxes have no parent so they belong to no window; we centre them on the screen.
int Mostrar(QMessageBox& box) {
    box.setWindowTitle(TAplicacion::Titulo());
    // The size must be settled before the move, as the centring subtracts half of it.
    box.adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        box.move(s->availableGeometry().center() - box.rect().center());
    return box.exec();
}

} // namespace

void TDialogosQt::Mensaje(const QString& Texto) {
    QMessageBox box(QMessageBox::NoIcon, QString(), Texto, QMessageBox::Ok);
    Mostrar(box);
}

bool TDialogosQt::Pregunta(const QString& Texto) {
    QMessageBox box(QMessageBox::Question, QString(), Texto, QMessageBox::Yes | QMessageBox::No);
    // Enter alone thus answers No, and any result other than Yes counts as a refusal.
    box.setDefaultButton(QMessageBox::No);
    return Mostrar(box) == QMessageBox::Yes;
}

void TDialogosQt::Error(const QString& Texto) {
    QMessageBox box(QMessageBox::Critical, QString(), Texto, QMessageBox::Ok);
    Mostrar(box);
}

std::optional<QString> TDialogosQt::GuardarArchivo(const TDialogoGuardar& Dialogo,
                                                   const QString& NombrePropuesto) {
    // "Text|pattern|Text|pattern": Qt reads the pattern from the text's parentheses.
    const QStringList partes = Dialogo.Filtro.split(u'|');
    QStringList filtros;
    for (qsizetype i = 0; i < partes.size(); i += 2)
        filtros << partes[i];
    QFileDialog dlg(nullptr, Dialogo.Titulo);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(filtros);
    dlg.setDefaultSuffix(Dialogo.ExtensionPorDefecto);
    // The path of an existing file comes back without a question; asking before overwriting is
    // left to the caller.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.selectFile(NombrePropuesto);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> TDialogosQt::ElegirCarpeta(const QString& Titulo, const QString& Inicial) {
    const QString carpeta = QFileDialog::getExistingDirectory(nullptr, Titulo, Inicial);
    // An empty path is how Qt reports a cancelled chooser.
    if (carpeta.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(carpeta);
}
