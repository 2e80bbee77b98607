#include "editing/toolbuttongroups.h"

#include <QStringList>

namespace sorvan::editing {

void ToolButtonGroups::adicionar(const QString& nome, int tag, int grupo) {
    if (!contem(nome))
        m_botoes.push_back(Botao{nome, tag, grupo, false});
}

const ToolButtonGroups::Botao* ToolButtonGroups::encontrar(const QString& nome) const {
    for (const Botao& b : m_botoes)
        if (b.nome == nome)
            return &b;
    return nullptr;
}

ToolButtonGroups::Botao* ToolButtonGroups::encontrar(const QString& nome) {
    return const_cast<Botao*>(std::as_const(*this).encontrar(nome));
}

int ToolButtonGroups::tag(const QString& nome) const {
    const Botao* b = encontrar(nome);
    return b ? b->tag : -1;
}

int ToolButtonGroups::grupo(const QString& nome) const {
    const Botao* b = encontrar(nome);
    return b ? b->grupo : Avulso;
}

bool ToolButtonGroups::abaixado(const QString& nome) const {
    const Botao* b = encontrar(nome);
    return b && b->abaixado;
}

QString ToolButtonGroups::abaixadoNoGrupo(int grupo) const {
    if (grupo == Avulso)
        return {};
    for (const Botao& b : m_botoes)
        if (b.grupo == grupo && b.abaixado)
            return b.nome;
    return {};
}

QStringList ToolButtonGroups::nomes() const {
    QStringList result;
    for (const Botao& b : m_botoes)
        result << b.nome;
    return result;
}

void ToolButtonGroups::definir(Botao& botao, bool abaixado) {
    if (botao.abaixado == abaixado)
        return;
    botao.abaixado = abaixado;
    emit estadoAlterado(botao.nome, abaixado);
}

void ToolButtonGroups::pressionar(const QString& nome) {
    Botao* b = encontrar(nome);
    if (!b)
        return;
    if (b->grupo != Avulso) {
        if (b->abaixado)
            definir(*b, false);
        else
            abaixar(nome);
    }
    emit clicado(b->nome, b->tag);
}

void ToolButtonGroups::abaixar(const QString& nome) {
    Botao* alvo = encontrar(nome);
    if (!alvo || alvo->grupo == Avulso)
        return;
    for (Botao& b : m_botoes)
        if (b.grupo == alvo->grupo && &b != alvo)
            definir(b, false);
    definir(*alvo, true);
}

} // namespace sorvan::editing
