#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every file and folder dialog of the program goes through this class, with the same test seam as
// MessageBox: an installed handler chooses the files instead of the user, and a dialog that opens
// under the offscreen platform without a handler stops the program.
class FileDialogs
{
public:
    // FileOrFolder: one existing file or a folder, as the user likes.
    enum class Mode { OpenFiles, SaveFile, Folder, FileOrFolder };

    struct Request
    {
        Mode mode;
        QString filter; // "description|patterns|description|patterns", patterns separated by ";"
        QString initialDir;
        QString fileName;
        QString defaultSuffix; // without the dot
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // The chosen paths, or nothing when the dialog is cancelled.
        virtual std::optional<QStringList> answer(const Request& request) = 0;
    };

    static std::optional<QStringList> run(const Request& request, QWidget* parent = nullptr);

    // "Text Files (*.txt)|*.txt;*.text|All Files (*.*)|*.*" -> "Text Files (*.txt *.text);;All Files (*)".
    // The bracket is rebuilt from the pattern part, since Qt reads the patterns from the bracket.
    static QString toQtFilter(const QString& filter);

    static Handler* setHandler(Handler* handler);
    static Handler* handler();
};

// A dialog whose settings outlive one use, as the main window's shared open and save dialogs do:
// the commands set the filter and folder, and the file name chosen last is offered again.
class FileDialog
{
public:
    explicit FileDialog(FileDialogs::Mode mode)
        : m_mode(mode)
    { }

    FileDialogs::Mode mode() const { return m_mode; }

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    const QStringList& files() const { return m_files; }
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    const QString& initialDir() const { return m_initialDir; }
    void setInitialDir(const QString& dir) { m_initialDir = dir; }
    const QString& defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString& suffix) { m_defaultSuffix = suffix; }

    // True when the user chose something; fileName() is then the first choice, files() all of them.
    bool execute(QWidget* parent = nullptr);
    // Runs the dialog for a fresh choice of Filter's files: the name chosen last (maybe a file of
    // another kind) is not offered again; the folder stays.
    bool chooseNew(const QString& Filter, QWidget* parent = nullptr);

private:
    FileDialogs::Mode m_mode;
    QString m_fileName;
    QStringList m_files;
    QString m_filter;
    QString m_initialDir;
    QString m_defaultSuffix;
};
