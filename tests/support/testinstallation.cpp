#include "testinstallation.h"

#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace HoiTest {

bool CTestInstallation::Load(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_installation = QJsonDocument::fromJson(file.readAll()).object();
    return !m_installation.isEmpty();
}

bool CTestInstallation::Start(CSimProcess& sim, const QStringList& drop,
                              const QMap<QString, QJsonObject>& changes, QString* pError)
{
    QJsonArray devices;
    for (const QJsonValue& v : m_installation.value("devices").toArray()) {
        QJsonObject dev = v.toObject();
        const QString strHost = dev.value("host_name").toString();
        if (drop.contains(strHost))
            continue;
        const QJsonObject change = changes.value(strHost);
        for (auto it = change.begin(); it != change.end(); ++it)
            dev.insert(it.key(), it.value());
        devices.append(dev);
    }
    QJsonObject installation = m_installation;
    installation.insert("devices", devices);
    const QString strPath =
        WriteTempFile(m_dir, QString("installation-%1.json").arg(QTest::currentTestFunction()),
                      QJsonDocument(installation).toJson());
    return sim.Start(CSandboxEnv::DevSim(), strPath, {}, pError);
}

} // namespace HoiTest
