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

    // A document type declaration then ends the reading with an error. None of the program's files has
    // one, and the entities one can declare let a small file expand into a huge one.
    void RefuseDocumentType() { m_bRefuseDtd = true; }

    // Advances to the next element start; false at the end of the document or at a syntax error.
    bool ReadNextStart();

    const QString& Path() const { return m_strPath; }
    int Depth() const { return m_nDepth; }
    QXmlStreamAttributes Attributes() const { return m_reader.attributes(); }
    // Any error, a document that ends too early included.
    bool HasError() const { return m_reader.hasError(); }
    // An error other than a document that ends too early.
    bool HasSyntaxError() const;
    QString ErrorString() const { return m_reader.errorString(); }
    // "line L, column C: " and the text, at the reader's current position, for messages to the user.
    QString DescribeAt(const QString& strText) const;

private:
    QXmlStreamReader m_reader;
    QString m_strPath;
    int m_nDepth = 0;
    bool m_bRefuseDtd = false;
};
