#pragma once

#include <QString>
#include <QXmlStreamReader>

class QIODevice;

// Streams an XML document element by element and keeps the element path ("/" + names, one level per
// "/") and the depth, the way every reader of the program's files addresses elements.
class CXmlPathReader
{
public:
    explicit CXmlPathReader(QIODevice* pDevice);

    // Advances to the next element start; false at the end of the document or at a syntax error.
    bool ReadNextStart();

    const QString& Path() const { return m_strPath; }
    int Depth() const { return m_nDepth; }
    QXmlStreamAttributes Attributes() const { return m_reader.attributes(); }
    bool HasSyntaxError() const;
    QString ErrorString() const { return m_reader.errorString(); }

private:
    QXmlStreamReader m_reader;
    QString m_strPath;
    int m_nDepth = 0;
};
