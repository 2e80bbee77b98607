#include "catalogue/model/examcatalogue.h"

#include "catalogue/filing/names.h"
#include "catalogue/session/examsession.h"
#include "data/db/charset.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/stages.h"
#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace sorvan::catalogue {

namespace {
// A value as the listing read it: NULL stays NULL (a reception row the database left without piece).
QVariant valueAsRead(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

// Two paths of one file, compared by name only: the file may already be gone.
bool sameFile(const QString& a, const QString& b) {
    return !a.isEmpty() && QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
                               QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
} // namespace

QString stageName(const QString& stage) {
    return data::stageForLetter(stage).name;
}

bool askOpenAnnotation(Dialogs& dialogs, const QString& path) {
    if (!QFileInfo::exists(annotationFileOf(path)))
        return false;
    return dialogs.ask(nullptr, QStringLiteral("Pergunta"),
                       QStringLiteral("Há anotação para essa imagem. Deseja abri-la?"));
}

ExamCatalogue::ExamCatalogue(ExamSession& session, QObject* parent)
    : QObject(parent), m_session(session), m_dialogs(session.dialogs()) {}

const ItemCatalogo* ExamCatalogue::selectedItem() const {
    if (m_selected < 0 || m_selected >= int(m_items.size()))
        return nullptr;
    return &m_items[size_t(m_selected)];
}

QString ExamCatalogue::examNumber() const {
    return m_session.examNumber();
}

void ExamCatalogue::CarregarImagensExame(const QString& exam) {
    m_items.clear();
    m_items = load(exam, &m_fingerprint);
}

std::vector<ItemCatalogo> ExamCatalogue::load(const QString& exam, QVariant* fingerprint) {
    std::vector<ItemCatalogo> items;
    data::TdmVelmoImage& dm = m_session.module();
    const QString root = m_session.settings().caminhoImagens();
    // The fingerprint first: a row committed between it and the listings makes the next look at the
    // fingerprint differ (one rebuild too many), never the other way round (a row missed).
    std::vector<data::Statement> statements{data::sql::imageFingerprint(exam)};
    for (data::Statement& s : data::sql::imageListing(exam))
        statements.push_back(std::move(s));
    auto results = dm.multiUseQuery(statements);
    *fingerprint = results.front().value(0, QStringLiteral("IMAGENS"));
    const std::vector<data::ResultSet> listings(std::make_move_iterator(results.begin() + 1),
                                                std::make_move_iterator(results.end()));
    const char* stageLetters[] = {"A", "I", "C", "R"};
    const QDate today = m_today ? m_today() : QDate::currentDate();
    for (size_t e = 0; e < listings.size(); ++e) {
        const QString stage = QString::fromLatin1(stageLetters[e]);
        for (const QVariantList& row : listings[e].rows) {
            ItemCatalogo item;
            item.etapa = stage;
            item.peca = row.at(1).toString();
            item.ordem = row.at(2).toString();
            item.legenda = data::sql::listedLegend(row);
            QString image = row.at(4).toString();
            if (image.isEmpty())
                image = storedNameThisMonth(root, dm.numExame(), stage, item.peca.toInt(), item.ordem.toInt(),
                                            today);
            item.nomeArmazenado = image;
            item.caminho = root + image;
            items.push_back(item);
        }
    }
    return items;
}

void ExamCatalogue::AtualizarCatalogo() {
    const std::optional<ItemCatalogo> previous =
        selectedItem() ? std::optional<ItemCatalogo>(*selectedItem()) : std::nullopt;
    // A failed listing throws before anything changed: the strip, the selection and the typed legend
    // stay, and the next rebuild reads afresh. The error goes on to the default report.
    QVariant fingerprint;
    m_items = load(m_session.module().numExame(), &fingerprint);
    m_fingerprint = fingerprint;
    int newIndex = -1;
    if (previous) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].sameImage(*previous))
                newIndex = int(i);
    }
    // The same image keeps its selection quietly (the memo keeps what the user typed); an image that
    // is gone takes the selection with it.
    m_selected = newIndex;
    emit reloaded();
    if (previous && newIndex < 0)
        emit selectionChanged(-1);
}

void ExamCatalogue::clear() {
    m_items.clear();
    m_fingerprint.clear();
    setSelection(-1);
    emit reloaded();
}

void ExamCatalogue::setSelection(int index) {
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectionChanged(index);
}

void ExamCatalogue::clearSelection() {
    setSelection(-1);
}

void ExamCatalogue::select(int index) {
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_selected = -1;
    setSelection(index);
    const QString path = diskPath(m_items[size_t(index)].caminho);
    if (!QFileInfo::exists(path)) {
        // The view shows no picture rather than the previous image's under this one's name.
        if (m_editor)
            m_editor->LimparEditor();
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("O arquivo desta imagem não foi encontrado na pasta de imagens:\r%1").arg(path));
        return;
    }
    if (m_editor)
        m_editor->AbrirImagemNoEditor(path);
}

QString legendToStore(const QString& typed, const QString& stored) {
    QString text = typed;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString storedLf = QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text == storedLf)
        return stored;
    // The laboratory's other programs write CR LF. Only a stored legend written with bare LF alone (by
    // an earlier version of this program, or pasted elsewhere) keeps its LF when edited.
    const bool bareLf = stored.contains(QLatin1Char('\n')) && !stored.contains(QStringLiteral("\r\n"));
    if (!bareLf)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void ExamCatalogue::saveLegend(const QString& legend) {
    // Without a selected image (no exam open, or none chosen) there is nothing to store, and the
    // database is not even reached.
    const ItemCatalogo* item = selectedItem();
    if (!item)
        return;
    data::TdmVelmoImage& dm = m_session.module();
    if (!dm.quDadosGerais())
        return;
    const ItemCatalogo target = *item;
    if (const auto outside = data::characterOutsideDatabase(legend)) {
        const char32_t code = outside->toUcs4().value(0);
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("A legenda não foi gravada: o caractere \"%1\" (U+%2) não pode ser "
                           "guardado no banco de dados do laboratório. Retire-o e salve de novo.")
                .arg(*outside, QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper()));
        return;
    }
    // The legend is a statement value: quotes and line breaks are stored as typed, the line breaks
    // in the form the stored legend uses.
    const bool saved =
        dm.ExecutaSQL(data::sql::updateLegend(target.etapa, legendToStore(legend, target.legenda),
                                              dm.numExame(), valueAsRead(target.peca), target.ordem));
    if (!saved) {
        // ExecutaSQL has told the user. The catalogue is read again all the same; if that fails too
        // (the database out of reach) everything stays as it was, the typed legend included, and one
        // message is enough.
        try {
            AtualizarCatalogo();
        } catch (const Error&) {
        }
        return;
    }
    AtualizarCatalogo();
    // Another workstation may have removed the image meanwhile: the update then touched no row, and
    // the user must not believe the legend was kept.
    const bool exists = std::any_of(m_items.begin(), m_items.end(),
                                    [&](const ItemCatalogo& i) { return i.sameImage(target); });
    if (!exists)
        m_dialogs.message(m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
                          QStringLiteral("A imagem %1 não está mais no exame; a legenda não foi gravada.")
                              .arg(fileNameOf(target.caminho)));
}

bool ExamCatalogue::fileUnused(const ItemCatalogo& item) {
    // Two rows can register one stored name: exams whose numbers differ only in a character a file
    // name cannot hold ("2024/0042", "2024.0042"), or rows left by replacing in earlier versions.
    // The file then stays for the row that still uses it.
    const QString name = fileNameOf(item.caminho);
    try {
        if (m_session.module()
                .multiUseQuery(data::sql::nameRegistered(item.nomeArmazenado))
                .value(0, QStringLiteral("QTD"))
                .toInt() == 0)
            return true;
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("A imagem foi excluída do exame, mas o arquivo %1 foi mantido na pasta "
                           "de imagens porque outra imagem também o usa.")
                .arg(name));
    } catch (const Error& e) {
        m_dialogs.message(
            m_window, QMessageBox::Warning, QStringLiteral("Atenção"),
            QStringLiteral("A imagem foi excluída do exame, mas o arquivo %1 foi mantido: não foi "
                           "possível verificar se outra imagem o usa.\rMensagem: %2")
                .arg(name, e.message()));
    }
    return false;
}

void ExamCatalogue::removeImage(int index) {
    if (index < 0 || index >= int(m_items.size()))
        return;
    data::TdmVelmoImage& dm = m_session.module();
    const ItemCatalogo item = m_items[size_t(index)];
    if (!dm.quDadosGerais())
        return;
    if (!m_dialogs.ask(m_window, QStringLiteral("Pergunta"),
                       QStringLiteral("Deseja excluir a imagem %1 do exame?").arg(fileNameOf(item.caminho))))
        return;
    if (!dm.ExecutaSQL(
            data::sql::removeImage(item.etapa, dm.numExame(), valueAsRead(item.peca), item.ordem))) {
        AtualizarCatalogo();
        return;
    }
    if (m_editor && sameFile(m_editor->shownFile(), diskPath(item.caminho)))
        m_editor->LimparEditor();
    if (fileUnused(item)) {
        // The annotation file goes with its image, so a later image of the same name is not offered
        // stale annotations.
        const QString image = diskPath(item.caminho);
        const QString annotation = annotationFileOf(image);
        bool removed = QFile::remove(image);
        if (QFileInfo::exists(annotation))
            removed = QFile::remove(annotation) && removed;
        if (!removed)
            m_dialogs.message(nullptr, QMessageBox::Warning, QStringLiteral("Atenção"),
                              QStringLiteral("Não foi possível excluir o arquivo da pasta de imagens."));
    }
    AtualizarCatalogo();
}

} // namespace sorvan::catalogue
