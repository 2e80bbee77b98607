#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <memory>
#include <vector>

namespace sorvan {

// A copy of a picture (or of a part of one) kept for undo, compressed losslessly when that makes it
// smaller: the alpha byte of an opaque picture is left out, each colour is kept as its difference
// to the pixel on its left (a photograph's neighbours are alike), and the rows are deflated in bands
// on every core. image() gives back the very pixels that were stored.
class StoredPixels {
public:
    explicit StoredPixels(const QImage& image);
    QImage image() const;
    // Memory the copy holds.
    qint64 bytes() const;
    QSize size() const { return m_size; }
    bool compressed() const { return !m_bands.empty(); }

private:
    QImage m_raw; // when compressing saves nothing, or the picture is not one of the view's formats
    std::vector<QByteArray> m_bands;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    bool m_withAlpha = false;
    int m_rowsPerBand = 0;
};

// One undoable step of the editor. Steps are made after the change they stand for was done, so the
// first redo(), which QUndoStack runs on push, does nothing; later ones do the change again.
class HistoryStep : public QUndoCommand {
public:
    explicit HistoryStep(const QString& text, QUndoCommand* parent = nullptr) : QUndoCommand(text, parent) {}
    void undo() final;
    void redo() final;

    // What the step keeps in memory: each piece once, under a key shared by the steps that share it
    // (the colour corrections of one run keep one picture between them).
    struct Held {
        const void* key;
        qint64 bytes;
    };
    virtual std::vector<Held> held() const { return {}; }
    // The step left the history (its oldest end went beyond the memory bound): let go of what it holds.
    virtual void release() {}

protected:
    virtual void undoChange() = 0;
    virtual void redoChange() = 0;

private:
    bool m_pushed = false;
};

// The editor's history of changes to its picture and annotations, on a QUndoStack. Undo and redo go
// through here: before each, aboutToStep() lets the editor finish what is under way (a gesture, a text
// being typed, a colour correction in work), which may itself add a step. The history keeps within a
// memory bound: when the steps hold more, the oldest go, and from then on cannot be undone.
class EditHistory : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultLimit = 256LL * 1024 * 1024;

    explicit EditHistory(QObject* parent = nullptr);
    ~EditHistory() override;

    // Adds a step already done. Inside a group, the step joins the group.
    void push(HistoryStep* step);
    // Steps pushed between begin and end are one step for the user; a group left empty is none.
    void beginGroup(const QString& text);
    void endGroup();
    bool inGroup() const { return m_groupDepth > 0; }

    bool canUndo() const;
    bool canRedo() const;
    // What undo and redo would do ("girar em 90"); empty when there is nothing.
    QString undoText() const;
    QString redoText() const;
    void undo();
    void redo();
    // True while a step is being undone or redone: changes made then are that step's, not new ones.
    bool stepping() const { return m_stepping; }
    // Forgets every step (another picture was opened, the exam closed, the picture saved).
    void clear();
    // Forgets the steps that could be redone.
    void discardRedo();

    qint64 memoryLimit() const { return m_limit; }
    void setMemoryLimit(qint64 bytes);
    // What the steps that can still be undone or redone hold.
    qint64 memoryUsed() const;
    // Steps that can be undone (the oldest ones gone beyond the bound are not counted).
    int undoCount() const;
    int redoCount() const;

    const QUndoStack& stack() const { return m_stack; }

signals:
    // Undo or redo is about to run.
    void aboutToStep();
    // Something that can be undone or redone changed (a step added, undone, redone, forgotten).
    void changed();

private:
    class Group;
    void keepWithinLimit();

    QUndoStack m_stack;
    Group* m_group = nullptr; // the group being gathered, pushed at its end
    int m_floor = 0;          // steps below this index went beyond the memory bound
    int m_groupDepth = 0;
    qint64 m_limit = kDefaultLimit;
    bool m_stepping = false;
};

} // namespace sorvan
