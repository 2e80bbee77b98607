#include "data/settings/velmosettings.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace sorvan::data {

namespace {
const QString kGeral = QStringLiteral("Geral");
const QString kCaptura = QStringLiteral("Captura");
} // namespace

VelmoSettings::VelmoSettings(const QString& programFolder)
    : m_file(QDir(programFolder).filePath(fileName())) {}

QString VelmoSettings::caminhoBanco() const {
    return m_file.readString(kGeral, QStringLiteral("CaminhoBanco"));
}
QString VelmoSettings::databasePathProblem() const {
    if (!caminhoBanco().isEmpty())
        return {};
    const QString path = m_file.path();
    const QString where =
        QStringLiteral("o caminho do banco de dados do laboratório (\"CaminhoBanco\" na seção "
                       "[Geral])");
    QFile f(path);
    if (!QFileInfo::exists(path))
        return QStringLiteral("O arquivo de configuração %1 não foi encontrado. É nele que fica %2.")
            .arg(QDir::toNativeSeparators(path), where);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo de configuração %1 não pôde ser lido (%2). É nele que fica %3.")
            .arg(QDir::toNativeSeparators(path),
                 QFileInfo(path).isDir() ? QStringLiteral("é uma pasta") : f.errorString(), where);
    if (f.readAll().trimmed().isEmpty())
        return QStringLiteral("O arquivo de configuração %1 está vazio. Falta nele %2.")
            .arg(QDir::toNativeSeparators(path), where);
    return QStringLiteral("O arquivo de configuração %1 não informa %2.")
        .arg(QDir::toNativeSeparators(path), where);
}

QString VelmoSettings::caminhoImagens() const {
    return m_file.readString(kGeral, QStringLiteral("CaminhoImagens"));
}
QString VelmoSettings::usuario() const {
    return m_file.readString(kGeral, QStringLiteral("Usuario"));
}
QString VelmoSettings::senha() const {
    return m_file.readString(kGeral, QStringLiteral("Senha"));
}

int VelmoSettings::metodo() const {
    return m_file.readInteger(kCaptura, QStringLiteral("Metodo"), 0);
}
void VelmoSettings::setMetodo(int index) {
    m_file.writeInteger(kCaptura, QStringLiteral("Metodo"), index);
}
QString VelmoSettings::localInserirArq() const {
    return m_file.readString(kCaptura, QStringLiteral("LocalInserirArq"));
}
bool VelmoSettings::setLocalInserirArq(const QString& folder) {
    if (IniFile::breaksLine(folder))
        return false;
    m_file.writeString(kCaptura, QStringLiteral("LocalInserirArq"), folder);
    return true;
}
bool VelmoSettings::capturaExists() const {
    return m_file.sectionExists(kCaptura);
}
int VelmoSettings::dispositivo() const {
    return m_file.readInteger(kCaptura, QStringLiteral("Dispositivo"), 0);
}
void VelmoSettings::setDispositivo(int index) {
    m_file.writeInteger(kCaptura, QStringLiteral("Dispositivo"), index);
}
int VelmoSettings::resolucao() const {
    return m_file.readInteger(kCaptura, QStringLiteral("Resolucao"), 0);
}
void VelmoSettings::setResolucao(int index) {
    m_file.writeInteger(kCaptura, QStringLiteral("Resolucao"), index);
}
int VelmoSettings::entrada() const {
    return m_file.readInteger(kCaptura, QStringLiteral("Entrada"), 0);
}
void VelmoSettings::setEntrada(int index) {
    m_file.writeInteger(kCaptura, QStringLiteral("Entrada"), index);
}
int VelmoSettings::cor() const {
    return m_file.readInteger(kCaptura, QStringLiteral("Cor"), 0);
}
void VelmoSettings::setCor(int index) {
    m_file.writeInteger(kCaptura, QStringLiteral("Cor"), index);
}

namespace {
const QString kImConfigurada = QStringLiteral("imConfigurada");
const QString kImQtdCapSeq = QStringLiteral("imQtdCapSeq");

std::unique_ptr<QSettings> open(const QString& filePath) {
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Brask"), QStringLiteral("Sorvan"));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

void write(const QString& filePath, const QString& name, const QVariant& value) {
    auto store = open(filePath);
    store->setValue(name, value);
    store->sync();
    if (store->status() != QSettings::NoError)
        throw Error(QStringLiteral("Não foi possível gravar a preferência %1 do usuário.").arg(name));
}
} // namespace

UserStore::UserStore() = default;
UserStore::UserStore(const QString& filePath) : m_filePath(filePath) {}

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
    const qint32 value = store->value(kImQtdCapSeq).toString().toInt(&ok);
    if (!ok)
        throw Error(
            QStringLiteral("O valor \"imQtdCapSeq\" das preferências do usuário não é um número inteiro."));
    return value;
}

void UserStore::setImQtdCapSeq(qint32 count) {
    write(m_filePath, kImQtdCapSeq, count);
}

} // namespace sorvan::data
