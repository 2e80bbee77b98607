#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace sorvan::editing {

// The tool buttons of the editing page as the handlers see them: each with its name, its Tag and
// its group, and whether it is down. Within a group at most one button is down: pressing another
// releases it, and pressing the one that is down releases it too (all of the group up). Buttons of
// different groups never release each other. Plain buttons (group 0) never stay down.
//
// No widgets: the page shows this state on its buttons and passes their presses here.
class ToolButtonGroups : public QObject {
    Q_OBJECT
public:
    enum Group { Plain = 0, Drawing = 1, Objects = 2 };

    explicit ToolButtonGroups(QObject* parent = nullptr) : QObject(parent) {}

    void adicionar(const QString& nome, int tag, int grupo);
    bool contem(const QString& nome) const { return encontrar(nome) != nullptr; }
    int tag(const QString& nome) const;
    int grupo(const QString& nome) const;
    bool abaixado(const QString& nome) const;
    // The button of `grupo` that is down, or an empty name.
    QString abaixadoNoGrupo(int grupo) const;
    QStringList nomes() const;

    // The user pressed the button: the group rules apply, then `clicado` reports it.
    void pressionar(const QString& nome);
    // The program sets the button down (releasing the others of its group); no `clicado`.
    void abaixar(const QString& nome);

signals:
    void estadoAlterado(const QString& nome, bool abaixado);
    void clicado(const QString& nome, int tag);

private:
    struct Button {
        QString nome;
        int tag = 0;
        int grupo = Plain;
        bool abaixado = false;
    };
    const Button* encontrar(const QString& nome) const;
    Button* encontrar(const QString& nome);
    void definir(Button& botao, bool abaixado);

    std::vector<Button> m_botoes;
};

} // namespace sorvan::editing
