/*
 * Keeps the buttons in insertion order and finds them by a linear search on the name. Every state
 * change goes through definir, so estadoAlterado fires once for each real change and never when
 * nothing changed. pressionar toggles a grouped button, sending a down one up and an up one
 * through abaixar, then always reports clicado. abaixar only sets state and reports no click.
 * Queries on an unknown name answer -1, Plain, false or an empty name.
 */
#include "editing/toolbuttongroups.h"

#include <QStringList>

namespace sorvan::editing {

// A name already present is ignored, so the tag and group of the first registration stand.
void ToolButtonGroups::adicionar(const QString& nome, int tag, int grupo) {
    if (!contem(nome))
        m_botoes.push_back(Button{nome, tag, grupo, false});
}

const ToolButtonGroups::Button* ToolButtonGroups::encontrar(const QString& nome) const {
    for (const Button& b : m_botoes)
        if (b.nome == nome)
            return &b;
    return nullptr;
}

ToolButtonGroups::Button* ToolButtonGroups::encontrar(const QString& nome) {
    // The non-const lookup reuses the const one; casting the const away is sound because `*this`
    // is non-const here.
    return const_cast<Button*>(std::as_const(*this).encontrar(nome));
}

int ToolButtonGroups::tag(const QString& nome) const {
    const Button* b = encontrar(nome);
    return b ? b->tag : -1;
}

int ToolButtonGroups::grupo(const QString& nome) const {
    const Button* b = encontrar(nome);
    return b ? b->grupo : Plain;
}

bool ToolButtonGroups::abaixado(const QString& nome) const {
    const Button* b = encontrar(nome);
    return b && b->abaixado;
}

QString ToolButtonGroups::abaixadoNoGrupo(int grupo) const {
    if (grupo == Plain)
        return {};
    for (const Button& b : m_botoes)
        if (b.grupo == grupo && b.abaixado)
            return b.nome;
    return {};
}

QStringList ToolButtonGroups::nomes() const {
    QStringList result;
    for (const Button& b : m_botoes)
        result << b.nome;
    return result;
}

void ToolButtonGroups::definir(Button& botao, bool abaixado) {
    // Skipping unchanged state keeps estadoAlterado quiet for buttons that were already in that
    // state.
    if (botao.abaixado == abaixado)
        return;
    botao.abaixado = abaixado;
    emit estadoAlterado(botao.nome, abaixado);
}

void ToolButtonGroups::pressionar(const QString& nome) {
    Button* b = encontrar(nome);
    if (!b)
        return;
    // Plain buttons never change state; they only produce the clicado below.
    if (b->grupo != Plain) {
        if (b->abaixado)
            definir(*b, false);
        else
            abaixar(nome);
    }
    // Sent after the group rules have run, so a listener already sees the new state.
    emit clicado(b->nome, b->tag);
}

void ToolButtonGroups::abaixar(const QString& nome) {
    Button* alvo = encontrar(nome);
    if (!alvo || alvo->grupo == Plain)
        return;
    // The rest of the group goes up before the target goes down, so a listener never sees two
    // buttons of one group down at once.
    for (Button& b : m_botoes)
        if (b.grupo == alvo->grupo && &b != alvo)
            definir(b, false);
    definir(*alvo, true);
}

} // namespace sorvan::editing
