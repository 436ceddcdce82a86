/*
 * Stands in for the user at every message box and file dialog while an instance lives. The
 * constructor installs it as both handlers and the destructor puts back whichever handlers were
 * there before, so instances can nest. Each request is recorded first and then answered with the
 * oldest queued answer, so a test queues answers in the order the program will ask, acts, and can
 * check allAnswered afterwards.
 */
#pragma once

#include "app/FileDialogs.h"
#include "app/MessageBox.h"

#include <QList>
#include <QTest>
#include <optional>

// Answers the program's message boxes and file dialogs in place of a user, from queues the test
// fills beforehand. A box or dialog that finds its queue empty fails the test.
class ScriptedDialogs : public MessageBox::Handler, public FileDialogs::Handler
{
public:
    ScriptedDialogs()
    {
        m_previousBoxes = MessageBox::setHandler(this);
        m_previousFiles = FileDialogs::setHandler(this);
    }
    ~ScriptedDialogs() override
    {
        MessageBox::setHandler(m_previousBoxes);
        FileDialogs::setHandler(m_previousFiles);
    }
    // Copying is deleted because a copy's destructor would restore the saved handlers a second
    // time.
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void answerBox(MessageBox::Answer answer) { m_answers.append(answer); }
    void chooseFiles(const QStringList& files) { m_files.append(files); }
    void cancelFileDialog() { m_files.append(std::nullopt); }

    const QList<MessageBox::Request>& boxes() const { return m_boxes; }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const MessageBox::Request& r : m_boxes)
            texts.append(r.text);
        return texts;
    }
    const QList<FileDialogs::Request>& fileDialogs() const { return m_fileRequests; }
    // True once every queued answer and file choice has been used; anything left means the program
    // asked fewer questions than the test scripted.
    bool allAnswered() const { return m_answers.isEmpty() && m_files.isEmpty(); }
    // Forgets only what was shown; queued answers are kept.
    void clear()
    {
        m_boxes.clear();
        m_fileRequests.clear();
    }

    MessageBox::Answer answer(const MessageBox::Request& request) override
    {
        m_boxes.append(request);
        if (m_answers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + request.text), __FILE__, __LINE__);
            // After failing, it still returns an answer: Ok for a box whose buttons are Ok,
            // otherwise Cancel.
            return request.buttons == MessageBox::Buttons::Ok ? MessageBox::Answer::Ok : MessageBox::Answer::Cancel;
        }
        return m_answers.takeFirst();
    }

    std::optional<QStringList> answer(const FileDialogs::Request& request) override
    {
        m_fileRequests.append(request);
        if (m_files.isEmpty()) {
            QTest::qFail("unexpected file dialog", __FILE__, __LINE__);
            return std::nullopt;
        }
        return m_files.takeFirst();
    }

private:
    QList<MessageBox::Answer> m_answers;
    // A nullopt entry stands for a cancelled dialog.
    QList<std::optional<QStringList>> m_files;
    QList<MessageBox::Request> m_boxes;
    QList<FileDialogs::Request> m_fileRequests;
    MessageBox::Handler* m_previousBoxes = nullptr;
    FileDialogs::Handler* m_previousFiles = nullptr;
};
