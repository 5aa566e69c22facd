#pragma once

#include <QString>
#include <QTextStream>

// The hoi-cli commands that only read files of the data folder, with neither devices nor a project: the
// operation log's files and the project backups. Each returns the program's exit code.
class CCliFileCommands
{
public:
    CCliFileCommands();

    // The lines of the log files, oldest first, stamped at strSince or later (empty: every line) and
    // holding strGrep (empty: any). strSince is a date, a date and time, or a time of today; 2 when it
    // is none of these.
    int PrintLog(const QString& strSince, const QString& strGrep);
    // The backups, oldest first: when each was made, its size and its path.
    int PrintBackups();

private:
    void PrintFile(const QString& strPath, const QString& strSince, const QString& strGrep);
    void PrintLine(const QString& strLine);

    QTextStream m_out;
    QTextStream m_err;
};
