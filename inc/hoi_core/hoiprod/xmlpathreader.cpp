/*
 * Wraps Qt's stream reader so that callers see only element starts, together with their path and
 * depth. ReadNextStart changes both as elements open and close, so they describe the element it
 * last stopped at.
 */
#include "xmlpathreader.h"

#include "hoiprod/hoiglobal.h"

#include <QCoreApplication>

CXmlPathReader::CXmlPathReader(QIODevice* pDevice) : m_reader(pDevice) {}

bool CXmlPathReader::ReadNextStart()
{
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++m_nDepth;
            m_strPath += "/" + m_reader.name();
            return true;
        case QXmlStreamReader::EndElement:
            --m_nDepth;
            // Going from "/a/b" back to "/a" lets the next sibling start from its parent's path.
            m_strPath.truncate(m_strPath.lastIndexOf('/'));
            break;
        case QXmlStreamReader::DTD:
            // The raised error makes atEnd true, so the loop ends and HasSyntaxError reports it.
            if (m_bRefuseDtd)
                m_reader.raiseError(QCoreApplication::translate(
                    "CXmlPathReader", "a document type declaration is not accepted"));
            break;
        default:
            break;
        }
    }
    return false;
}

bool CXmlPathReader::HasSyntaxError() const
{
    return m_reader.hasError() && m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError;
}

// The three texts are filled in by one arg call, so a "%1" inside strText is not taken for a
// placeholder.
QString CXmlPathReader::DescribeAt(const QString& strText) const
{
    // The reader's own texts quote the character it stumbled on, which may be a control character.
    return QCoreApplication::translate("CXmlPathReader", "line %1, column %2: %3")
        .arg(QString::number(m_reader.lineNumber()), QString::number(m_reader.columnNumber()),
             EscapeControlChars(strText));
}
