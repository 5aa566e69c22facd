// The control API's token read from a file of its own: the first line, and only from a file that not
// every user of the machine may read.
#include "hoiapi/apitokenfile.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestApiTokenFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void missingFileOrFolderRefused();
};

void TestApiTokenFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("error");

    const int group = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("one line") << QByteArray("s3cret-token-0123456789\n") << group << "s3cret-token-0123456789"
                              << QString();
    QTest::newRow("no line end, owner only")
        << QByteArray("s3cret-token") << owner << "s3cret-token" << QString();
    QTest::newRow("white space around, a second line")
        << QByteArray(" \ts3cret-token \r\nother\n") << group << "s3cret-token" << QString();
    QTest::newRow("readable by all") << QByteArray("s3cret-token\n") << (group | int(QFile::ReadOther))
                                     << QString() << "can be read by every user of this machine";
    QTest::newRow("empty") << QByteArray() << group << QString() << "holds no token";
    QTest::newRow("empty first line")
        << QByteArray("\ns3cret-token\n") << group << QString() << "holds no token";
}

void TestApiTokenFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);
    QFETCH(QString, token);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("api-token"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(file.setPermissions(QFile::Permissions(QFlag(permissions))));

    QString strToken;
    QString strError;
    QCOMPARE(CApiTokenFile::Read(file.fileName(), strToken, strError), error.isEmpty());
    QCOMPARE(strToken, token);
    QVERIFY2(strError.contains(error), qPrintable(strError));
    QVERIFY2(!strError.contains("s3cret"), qPrintable(strError));
}

void TestApiTokenFile::missingFileOrFolderRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& strPath : {dir.filePath("none"), dir.path()}) {
        QString strToken;
        QString strError;
        QVERIFY(!CApiTokenFile::Read(strPath, strToken, strError));
        QVERIFY(strToken.isEmpty());
        QVERIFY2(strError.startsWith("The token file " + strPath), qPrintable(strError));
    }
}

HOI_TEST_GUILESS_MAIN(TestApiTokenFile)
#include "tst_apitokenfile.moc"
