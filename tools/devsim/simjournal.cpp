#include "simjournal.h"

#include <QJsonDocument>
#include <QTextCodec>

CSimJournal::CSimJournal()
{
    m_clock.start();
}

bool CSimJournal::Open(const QString& strPath, bool bAppend, QString* pError)
{
    m_file.setFileName(strPath);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (bAppend ? QIODevice::Append : QIODevice::Truncate);
    if (!m_file.open(mode)) {
        *pError = QStringLiteral("journal %1 cannot be written: %2").arg(strPath, m_file.errorString());
        return false;
    }
    return true;
}

void CSimJournal::Write(const QString& strHost, const QString& strKind, QJsonObject fields)
{
    if (!m_file.isOpen())
        return;
    fields.insert(QStringLiteral("seq"), ++m_nSeq);
    fields.insert(QStringLiteral("ms"), m_clock.elapsed());
    fields.insert(QStringLiteral("host"), strHost);
    fields.insert(QStringLiteral("kind"), strKind);
    QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    line += '\n';
    m_file.write(line);
}

void CSimJournal::PutBytes(QJsonObject& obj, const QString& strKey, const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    const QString strText =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    obj.insert(strKey, strText);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        obj.insert(strKey + QStringLiteral("_hex"), QString::fromLatin1(bytes.toHex()));
}
