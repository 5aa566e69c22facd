#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QString>

// The journal: one JSON object per line for everything the simulated devices receive, written and
// flushed as it happens so that a reader can follow it while the simulator runs. Every line has
// "seq" (1, 2, ...), "ms" (milliseconds since the simulator started), "host" (the device's host name,
// empty for entries that belong to no device) and "kind"; the other fields depend on the kind
// (README.md lists them).
class CSimJournal
{
public:
    CSimJournal();
    CSimJournal(const CSimJournal&) = delete;
    CSimJournal& operator=(const CSimJournal&) = delete;

    // Without a successful Open the journal writes nothing.
    bool Open(const QString& strPath, bool bAppend, QString* pError);
    // fields must not use the keys of the common fields.
    void Write(const QString& strHost, const QString& strKind, const QJsonObject& fields = QJsonObject());

    // Puts bytes under key as text; when they are not valid UTF-8 also under key + "_hex" as hexadecimal.
    static void PutBytes(QJsonObject& obj, const QString& strKey, const QByteArray& bytes);

private:
    // Appends str as a JSON string.
    static void AppendString(QByteArray& out, const QString& str);

    QFile m_file;
    qint64 m_nSeq = 0;
    QElapsedTimer m_clock;
};
