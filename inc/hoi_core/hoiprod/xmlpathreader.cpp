#include "xmlpathreader.h"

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
            m_strPath.truncate(m_strPath.lastIndexOf('/'));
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
