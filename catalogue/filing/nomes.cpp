/*
 * Builds stored image names as month folder plus file name, keeping backslashes, and converts them
 * to slashes only where the disk is reached. storedNameThisMonth creates the month folder under
 * the image root before it returns the name relative to that root.
 */
#include "catalogue/filing/nomes.h"

#include <QDir>

namespace sorvan::catalogue {

QString caminhoNoDisco(const QString& caminho) {
    QString disco = caminho;
    disco.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return disco;
}

QString nomeDoArquivo(const QString& caminho) {
    const qsizetype barra =
        std::max(caminho.lastIndexOf(QLatin1Char('\\')), caminho.lastIndexOf(QLatin1Char('/')));
    return caminho.mid(barra + 1);
}

QString nomeArquivoImagem(const QString& exame, const QString& etapa, int peca, int ordem) {
    // Stage letter, piece and order are joined without separators, so piece 1 with order 12 and
    // piece 11 with order 2 both end in "112".
    QString base = exame + etapa;
    if (etapa != QLatin1String("R"))
        base += QString::number(peca);
    base += QString::number(ordem);
    for (const char16_t c : kCaracteresReservados)
        if (c != 0)
            base.replace(QChar(c), QLatin1Char('_'));
    return base + QStringLiteral(".jpg");
}

QString pastaDoMes(const QDate& dia) {
    // "MM" pads the month to two digits, so May gives "05" in the folder name.
    return dia.toString(QStringLiteral("yyyy")) + QLatin1Char('\\') + dia.toString(QStringLiteral("MM")) +
           QLatin1Char('\\');
}

QString arquivoAnotacao(const QString& caminhoImagem) {
    return caminhoImagem + QStringLiteral(".tif");
}

QString storedNameThisMonth(const QString& imageRoot, const QString& exam, const QString& stage, int piece,
                            int order, const QDate& day) {
    const QString mes = pastaDoMes(day);
    // mkpath gets the slash form of the folder. The returned name keeps backslashes and carries no
    // root.
    QDir().mkpath(caminhoNoDisco(imageRoot + mes));
    return mes + nomeArquivoImagem(exam, stage, piece, order);
}

} // namespace sorvan::catalogue
