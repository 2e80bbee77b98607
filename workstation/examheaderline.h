#pragma once

#include <QLabel>

namespace sorvan::catalogue {
class ExamSession;
}

namespace sorvan::workstation {

class ExamControl;

// The open exam above the operation pages, on every page (editing, capture, templates, colour grid,
// video, scanner): "Exame 000123 · Paciente: José da Conceição", or "Nenhum exame aberto". One label,
// read by a screen reader as one line; its text is its accessible name.
class ExamHeaderLine : public QLabel {
    Q_OBJECT
public:
    ExamHeaderLine(ExamControl& control, catalogue::ExamSession& session, QWidget* parent = nullptr);

    static QString lineText(const QString& exam, const QString& patient);

private:
    void refresh();

    ExamControl& m_control;
    catalogue::ExamSession& m_session;
};

} // namespace sorvan::workstation
