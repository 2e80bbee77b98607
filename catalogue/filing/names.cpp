#include "catalogue/filing/names.h"

#include <QDir>

namespace sorvan::catalogue {

QString diskPath(const QString& caminho) {
    QString disco = caminho;
    disco.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return disco;
}

QString fileNameOf(const QString& caminho) {
    const qsizetype barra =
        std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char('/')));
    return caminho.mid(barra + 1);
}

QString imageFileName(const QString& exame, const QString& etapa, int peca, int ordem) {
    QString base = exame + etapa;
    if (etapa != QLatin1String("R"))
        base += QString::number(peca);
    base += QString::number(ordem);
    for (const char16_t c : kReservedCharacters)
        if (c != 0)
            base.replace(QChar(c), QLatin1Char('_'));
    return base + QStringLiteral(".jpg");
}

QString monthFolder(const QDate& dia) {
    return dia.toString(QStringLiteral("yyyy")) + QLatin1Char('\\') + dia.toString(QStringLiteral("MM")) +
           QLatin1Char('\\');
}

QString annotationFileOf(const QString& caminhoImagem) {
    return caminhoImagem + QStringLiteral(".tif");
}

QString storedNameThisMonth(const QString& imageRoot, const QString& exam, const QString& stage, int piece,
                            int order, const QDate& day) {
    const QString mes = monthFolder(day);
    QDir().mkpath(diskPath(imageRoot + mes));
    return mes + imageFileName(exam, stage, piece, order);
}

} // namespace sorvan::catalogue
