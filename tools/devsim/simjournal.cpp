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

// The common fields are written by hand: putting them into the object first and serialising it whole
// cost more than answering the command the entry is about.
void CSimJournal::Write(const QString& strHost, const QString& strKind, const QJsonObject& fields)
{
    if (!m_file.isOpen())
        return;
    QByteArray line;
    line.reserve(160);
    line += "{\"seq\":";
    line += QByteArray::number(++m_nSeq);
    line += ",\"ms\":";
    line += QByteArray::number(m_clock.elapsed());
    line += ",\"host\":";
    AppendString(line, strHost);
    line += ",\"kind\":";
    AppendString(line, strKind);
    if (fields.isEmpty())
        line += '}';
    else {
        const QByteArray rest = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        line += ',';
        line.append(rest.constData() + 1, rest.size() - 1); // without its opening brace
    }
    line += '\n';
    m_file.write(line);
}

void CSimJournal::AppendString(QByteArray& out, const QString& str)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : str.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else
            out += c;
    }
    out += '"';
}

void CSimJournal::PutBytes(QJsonObject& obj, const QString& strKey, const QByteArray& bytes)
{
    // looking the codec up by name takes a lock and a search, for every journaled text
    static QTextCodec* const pUtf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state;
    const QString strText = pUtf8->toUnicode(bytes.constData(), bytes.size(), &state);
    obj.insert(strKey, strText);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        obj.insert(strKey + QStringLiteral("_hex"), QString::fromLatin1(bytes.toHex()));
}
