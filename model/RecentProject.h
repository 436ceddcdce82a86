#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

// One entry of the start page's recent-packages list.
class TRecentProject
{
public:
    QString FileName;
    QString FilePath;
    // The modification time packed as date and time words (FileAgeOf); -1 when the file is missing.
    qint32 FileAge = -1;
    // The handler that opens this entry; Sender is the control that was clicked.
    std::function<void(QObject* Sender)> OnClick;
};

// The file's local modification time in the packed date-time form, -1 when the file does not exist.
qint32 FileAgeOf(const QString& FileName);
// The local date and time a packed value stands for; invalid for -1.
QDateTime FileAgeToDateTime(qint32 FileAge);
