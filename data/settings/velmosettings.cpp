/*
 * Resolves which Velmo.ini is in use, reads the administrator's [Geral] and [DICOM] values from
 * it, and keeps the [Captura] choices either in that file or in the per-user QSettings store.
 * Every getter goes through file(), which picks the program folder's file unless only the system
 * one exists, so each call reads whichever file exists at that moment. Choice reads look in the
 * user store first and fall back to the file, while writes try the file first and fall back to the
 * user store. UserStore opens a fresh QSettings for every call, so nothing is cached between reads
 * and writes.
 */
#include "data/settings/velmosettings.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <utility>

namespace sorvan::data {

namespace {
const QString kGeral = QStringLiteral("Geral");
const QString kCaptura = QStringLiteral("Captura");
} // namespace

// Both candidate paths are fixed here; whether each exists is checked only when file() is called.
VelmoSettings::VelmoSettings(const QString& programFolder, UserStore userStore, const QString& systemFolder)
    : m_programFile(QDir(programFolder).filePath(fileName())),
      m_systemFile(QDir(systemFolder).filePath(fileName())), m_userStore(std::move(userStore)) {}

QString VelmoSettings::defaultSystemFolder() {
    // An unset variable and an empty one both fall back to the fixed folder.
    const QString chosen = qEnvironmentVariable("SORVAN_SYSTEM_SETTINGS");
    return chosen.isEmpty() ? QStringLiteral("/etc/velmo") : chosen;
}

IniFile VelmoSettings::file() const {
    // The system file is chosen only when the program folder's is missing and the system one
    // exists; when neither exists the program folder's path is returned, so a first write creates
    // the file there.
    if (!QFileInfo::exists(m_programFile.path()) && QFileInfo::exists(m_systemFile.path()))
        return m_systemFile;
    return m_programFile;
}

QStringList VelmoSettings::placesLooked() const {
    // The order matches file()'s preference, and databasePathProblem() indexes exactly these two
    // entries.
    return {QDir::toNativeSeparators(m_programFile.path()), QDir::toNativeSeparators(m_systemFile.path())};
}

QString VelmoSettings::caminhoBanco() const {
    return file().readString(kGeral, QStringLiteral("CaminhoBanco"));
}
QString VelmoSettings::databasePathProblem() const {
    // The checks run from the broadest cause to the narrowest (missing file, unreadable path,
    // empty content, then an absent or empty key), so the message names the first thing that
    // fails.
    if (!caminhoBanco().isEmpty())
        return {};
    const QString path = file().path();
    const QString where =
        QStringLiteral("o caminho do banco de dados do laboratório (\"CaminhoBanco\" na seção "
                       "[Geral])");
    QFile f(path);
    if (!QFileInfo::exists(path)) {
        const QStringList places = placesLooked();
        return QStringLiteral("O arquivo de configuração %1 não foi encontrado: foi procurado em %2 e em %3. "
                              "É nele que fica %4.")
            .arg(fileName(), places[0], places[1], where);
    }
    // A folder at that path fails isFile() before any open is tried, and is reported as a folder
    // instead of with an open error.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo de configuração %1 não pôde ser lido (%2). É nele que fica %3.")
            .arg(QDir::toNativeSeparators(path),
                 QFileInfo(path).isDir() ? QStringLiteral("é uma pasta") : f.errorString(), where);
    // Content that is only whitespace counts as empty, so a file of blank lines gets the
    // empty-file message rather than the missing-key one.
    if (f.readAll().trimmed().isEmpty())
        return QStringLiteral("O arquivo de configuração %1 está vazio. Falta nele %2.")
            .arg(QDir::toNativeSeparators(path), where);
    return QStringLiteral("O arquivo de configuração %1 não informa %2.")
        .arg(QDir::toNativeSeparators(path), where);
}

QString VelmoSettings::caminhoImagens() const {
    return file().readString(kGeral, QStringLiteral("CaminhoImagens"));
}
QString VelmoSettings::usuario() const {
    return file().readString(kGeral, QStringLiteral("Usuario"));
}
QString VelmoSettings::senha() const {
    return file().readString(kGeral, QStringLiteral("Senha"));
}

DicomSettings VelmoSettings::dicom() const {
    // One IniFile serves all five reads, so every value comes from the same file even if the other
    // one appears midway; each read still opens the file afresh.
    const IniFile f = file();
    const QString section = QStringLiteral("DICOM");
    DicomSettings d;
    d.destino = f.readString(section, QStringLiteral("Destino"));
    d.aeTitleDestino = f.readString(section, QStringLiteral("AETitleDestino"));
    d.aeTitleLocal = f.readString(section, QStringLiteral("AETitleLocal"), QStringLiteral("SORVAN"));
    d.raizUid = f.readString(section, QStringLiteral("RaizUID"));
    // Only the integer 1 turns sending on: 2, -1, a word or an absent key all leave it off.
    d.automatico = f.readInteger(section, QStringLiteral("Automatico"), 0) == 1;
    return d;
}

namespace {
QString userStoreName(const QString& key) {
    // For example "Metodo" becomes "Captura/Metodo", the same section and key spelt as a QSettings
    // group path.
    return kCaptura + QLatin1Char('/') + key;
}
} // namespace

QString VelmoSettings::readChoice(const QString& key) const {
    // A user copy that is present wins over the file even when its value is empty.
    if (const auto own = m_userStore.value(userStoreName(key)))
        return *own;
    return file().readString(kCaptura, key);
}

int VelmoSettings::readChoice(const QString& key, int defaultValue) const {
    if (const auto own = m_userStore.value(userStoreName(key))) {
        // The same rule as the file's: a value that is not a whole number gives the default.
        bool ok = false;
        // Surrounding whitespace is tolerated: " 3 " gives 3, while "3a" or an empty value gives
        // defaultValue.
        const int value = own->trimmed().toInt(&ok);
        return ok ? value : defaultValue;
    }
    return file().readInteger(kCaptura, key, defaultValue);
}

void VelmoSettings::writeChoice(const QString& key, const QString& value) {
    const QString name = userStoreName(key);
    // The shared file is tried first; any Error from it, such as an unwritable file, falls through
    // to the user store below.
    try {
        IniFile shared = file();
        shared.writeString(kCaptura, key, value);
        // The file holds the choice now: a copy of the user's from an earlier time must not hide it.
        if (m_userStore.value(name))
            m_userStore.remove(name);
        return;
    } catch (const Error&) {
        // This user may not write the shared file: the choice is kept for this user alone.
    }
    // A successful user-store write ends here, and so does any later failure once one has been
    // noticed, so the message is built only for the first loss shared by this object and its
    // copies.
    if (m_userStore.setValue(name, value) || m_lostChoice->noticed)
        return;
    m_lostChoice->noticed = true;
    m_lostChoice->message =
        (QStringLiteral("A escolha \"%1\" não pôde ser guardada: não foi possível gravar nem o arquivo de "
                        "configuração %2 nem as preferências do usuário (%3). Ela não será lembrada "
                        "da próxima vez.")
             .arg(key, QDir::toNativeSeparators(file().path()),
                  QDir::toNativeSeparators(m_userStore.location())));
}

QString VelmoSettings::takeLostChoiceMessage() {
    // Leaves an empty message behind while noticed stays set, so later losses produce no new
    // message.
    return std::exchange(m_lostChoice->message, QString());
}

int VelmoSettings::metodo() const {
    return readChoice(QStringLiteral("Metodo"), 0);
}
void VelmoSettings::setMetodo(int index) {
    writeChoice(QStringLiteral("Metodo"), QString::number(index));
}
QString VelmoSettings::localInserirArq() const {
    return readChoice(QStringLiteral("LocalInserirArq"));
}
bool VelmoSettings::setLocalInserirArq(const QString& folder) {
    // Checked here because writeString refuses such a value with an Error, which writeChoice would
    // otherwise catch and send to the user store instead.
    if (IniFile::breaksLine(folder))
        return false;
    writeChoice(QStringLiteral("LocalInserirArq"), folder);
    return true;
}
bool VelmoSettings::capturaExists() const {
    // Only the file's section or one of these four keys in the user store counts; a user copy of
    // Metodo or LocalInserirArq alone does not make this true.
    if (file().sectionExists(kCaptura))
        return true;
    for (const char* key : {"Dispositivo", "Resolucao", "Entrada", "Cor"})
        if (m_userStore.value(userStoreName(QLatin1String(key))))
            return true;
    return false;
}
int VelmoSettings::dispositivo() const {
    return readChoice(QStringLiteral("Dispositivo"), 0);
}
void VelmoSettings::setDispositivo(int index) {
    writeChoice(QStringLiteral("Dispositivo"), QString::number(index));
}
int VelmoSettings::resolucao() const {
    return readChoice(QStringLiteral("Resolucao"), 0);
}
void VelmoSettings::setResolucao(int index) {
    writeChoice(QStringLiteral("Resolucao"), QString::number(index));
}
int VelmoSettings::entrada() const {
    return readChoice(QStringLiteral("Entrada"), 0);
}
void VelmoSettings::setEntrada(int index) {
    writeChoice(QStringLiteral("Entrada"), QString::number(index));
}
int VelmoSettings::cor() const {
    return readChoice(QStringLiteral("Cor"), 0);
}
void VelmoSettings::setCor(int index) {
    writeChoice(QStringLiteral("Cor"), QString::number(index));
}

namespace {
const QString kImConfigurada = QStringLiteral("imConfigurada");
const QString kImQtdCapSeq = QStringLiteral("imQtdCapSeq");
const QString kUndoMemoryMB = QStringLiteral("UndoMemoryMB"); // ours: the editor's undo history

std::unique_ptr<QSettings> open(const QString& filePath) {
    // An empty path selects the native per-user store under fixed organisation and application
    // names; any other path is an INI file, as tests use.
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Brask"), QStringLiteral("Sorvan"));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

void write(const QString& filePath, const QString& name, const QVariant& value) {
    auto store = open(filePath);
    store->setValue(name, value);
    // sync() pushes the value out now, so status() reports whether this write reached storage.
    store->sync();
    if (store->status() != QSettings::NoError)
        throw Error(QStringLiteral("Não foi possível gravar a preferência %1 do usuário.").arg(name));
}
} // namespace

UserStore::UserStore() = default;
UserStore::UserStore(const QString& filePath) : m_filePath(filePath) {}

QString UserStore::location() const {
    // Opens a throwaway store only to ask where it lives.
    return open(m_filePath)->fileName();
}

std::optional<QString> UserStore::value(const QString& name) const {
    auto store = open(m_filePath);
    // contains() tells an absent key from one stored with an empty value, which callers then treat
    // as present.
    if (!store->contains(name))
        return std::nullopt;
    return store->value(name).toString();
}

bool UserStore::setValue(const QString& name, const QVariant& value) {
    auto store = open(m_filePath);
    store->setValue(name, value);
    store->sync();
    return store->status() == QSettings::NoError;
}

bool UserStore::remove(const QString& name) {
    auto store = open(m_filePath);
    store->remove(name);
    store->sync();
    return store->status() == QSettings::NoError;
}

std::optional<QString> UserStore::imConfigurada() const {
    auto store = open(m_filePath);
    if (!store->contains(kImConfigurada))
        return std::nullopt;
    return store->value(kImConfigurada).toString();
}

void UserStore::setImConfigurada(const QString& path) {
    write(m_filePath, kImConfigurada, path);
}

std::optional<qint32> UserStore::imQtdCapSeq() const {
    auto store = open(m_filePath);
    if (!store->contains(kImQtdCapSeq))
        return std::nullopt;
    bool ok = false;
    // Read as text and parsed, so a stored number and a numeric string both work; anything else
    // throws instead of yielding a default.
    const qint32 value = store->value(kImQtdCapSeq).toString().toInt(&ok);
    if (!ok)
        throw Error(
            QStringLiteral("O valor \"imQtdCapSeq\" das preferências do usuário não é um número inteiro."));
    return value;
}

void UserStore::setImQtdCapSeq(qint32 count) {
    write(m_filePath, kImQtdCapSeq, count);
}

int UserStore::undoMemoryMB() const {
    constexpr int kDefault = 256;
    auto store = open(m_filePath);
    bool ok = false;
    // An absent key gives an invalid QVariant, hence an empty string and ok false; a parsed 0 or
    // negative value is rejected too, so both end at 256.
    const int value = store->value(kUndoMemoryMB).toString().toInt(&ok);
    return ok && value >= 1 ? value : kDefault;
}

void UserStore::setUndoMemoryMB(int megabytes) {
    write(m_filePath, kUndoMemoryMB, megabytes);
}

namespace {
// Stored names keep their backslashes, which the store takes for its own separator: the marks are kept
// under a group of their own, a stored name's folders as sub-keys.
const QString kDicomSent = QStringLiteral("EnviadasDICOM");
} // namespace

QHash<QString, QDateTime> UserStore::dicomSent() const {
    auto store = open(m_filePath);
    // Inside the group, allKeys() yields paths relative to it, with each stored backslash now a
    // slash.
    store->beginGroup(kDicomSent);
    QHash<QString, QDateTime> sent;
    for (const QString& key : store->allKeys()) {
        const QDateTime when = QDateTime::fromString(store->value(key).toString(), Qt::ISODate);
        // Entries whose text is not an ISO date-time are skipped rather than reported.
        if (when.isValid())
            sent.insert(QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')), when);
    }
    return sent;
}

bool UserStore::setDicomSent(const QString& storedName, const QDateTime& when) {
    // For example a\b\c.jpg is stored as the nested key EnviadasDICOM/a/b/c.jpg; going through
    // setValue makes a failed write return false rather than throw.
    return setValue(kDicomSent + QLatin1Char('/') +
                        QString(storedName).replace(QLatin1Char('\\'), QLatin1Char('/')),
                    when.toString(Qt::ISODate));
}

} // namespace sorvan::data
