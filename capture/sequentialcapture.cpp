#include "capture/sequentialcapture.h"

#include "platform/dialogs/dialogs.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace sorvan::capture {

SequentialCapture::SequentialCapture(CaptureHost& host, Dialogs& dialogs, data::UserStore store,
                                     QObject* parent)
    : QObject(parent), m_host(host), m_dialogs(dialogs), m_store(std::move(store)) {}

void SequentialCapture::createControls(QWidget* parent, const QString& boxName, const QString& countName,
                                       QCheckBox*& box, QSpinBox*& count) {
    box = new QCheckBox(QStringLiteral("Mudar auto para o próx. exam. em:"), parent);
    box->setObjectName(boxName);
    // Read by its own text, which speech input users say; the abbreviations are spelt out beside it.
    box->setAccessibleDescription(QStringLiteral("Mudar automaticamente para o próximo exame"));
    count = new QSpinBox(parent);
    count->setObjectName(countName);
    count->setAccessibleName(QStringLiteral("Imagens por exame antes de mudar"));
    count->setRange(1, 10);
    count->setValue(m_counts.isEmpty() ? 1 : m_counts.first()->value());
    box->setChecked(active());
    if (!m_shown) {
        box->hide();
        count->hide();
    }
    m_boxes.append(box);
    m_counts.append(count);
    connect(box, &QCheckBox::toggled, this, &SequentialCapture::setActive);
    connect(count, &QSpinBox::valueChanged, this, &SequentialCapture::setCount);
}

void SequentialCapture::setControlsShown(bool shown) {
    m_shown = shown;
    for (QCheckBox* c : m_boxes)
        c->setVisible(shown);
    for (QSpinBox* c : m_counts)
        c->setVisible(shown);
}

bool SequentialCapture::active() const {
    return !m_boxes.isEmpty() && m_boxes.first()->isChecked();
}

int SequentialCapture::count() const {
    return m_counts.isEmpty() ? 1 : m_counts.first()->value();
}

void SequentialCapture::setActive(bool active) {
    for (QCheckBox* c : m_boxes) {
        const QSignalBlocker block(c);
        c->setChecked(active);
    }
}

void SequentialCapture::setCount(int value) {
    for (QSpinBox* q : m_counts) {
        const QSignalBlocker block(q);
        q->setValue(value);
    }
    try {
        m_store.setImQtdCapSeq(value);
    } catch (const Error& e) {
        m_dialogs.error(m_host.ownerWindow(), e.message());
    }
}

void SequentialCapture::loadCount() {
    std::optional<qint32> value;
    try {
        value = m_store.imQtdCapSeq();
    } catch (const Error&) {
        return; // a value of another type: the controls stay as they are
    }
    if (value && !m_counts.isEmpty())
        m_counts.first()->setValue(*value); // the spin edit keeps it within 1 to 10
}

bool SequentialCapture::ProporProximoExame(QString& examNumber) {
    if (m_host.imageCount() < count())
        return false;
    const QStringList exams = m_host.openExams();
    const QString isOpen = m_host.examNumber();
    // The exam after `examNumber` in the list; an exam not in the list counts as the first row, so
    // the second is proposed. The open exam itself is never proposed again.
    const qsizetype current = exams.indexOf(examNumber);
    qsizetype next = current < 0 ? std::min<qsizetype>(1, exams.size() - 1) : current + 1;
    while (next >= 0 && next < exams.size() && exams[next] == isOpen)
        ++next;
    if (next < 0 || next >= exams.size()) {
        m_dialogs.notice(m_host.ownerWindow(), noNextExamText());
        return false;
    }
    examNumber = exams[next];
    // Enter, or a reader's default action, must not carry the next specimen into another patient's
    // exam: opening it takes a deliberate "Sim".
    const auto answer =
        m_dialogs.message(m_host.ownerWindow(), QMessageBox::Question, QStringLiteral("Captura em sequência"),
                          QStringLiteral("O próximo exame a ter imagem capturada é o:\r%1?").arg(examNumber),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        m_host.switchExam(examNumber);
        return false;
    }
    return answer == QMessageBox::No;
}

void SequentialCapture::proposeAfterCapture() {
    QString number = m_host.examNumber();
    while (ProporProximoExame(number)) {
    }
}

} // namespace sorvan::capture
