#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

class CSimCatalogue;
struct T_SimProject;
struct T_SimProjectDevice;
struct T_SimDeviceValues;

// How a rehearsal installation differs from the project's registry as it stands.
struct T_SimRehearsal
{
    QString strAppliedScene; // empty: the devices hold no scene
    int nOffline = 0;        // this many devices, picked at random, are unplugged
    int nSlowMs = 0;         // every device holds each reply back this long
};

// Builds the installation of a project file's registry, so that a job can be rehearsed before its
// devices are on site: every device with its model, host name, Ethernet address, alias, addresses and
// inputs, optionally already holding a scene. Addresses that do not fit the sandbox's network are
// moved into it; the notes say where to.
class CSimFromProject
{
public:
    explicit CSimFromProject(const CSimCatalogue& catalogue) : m_catalogue(catalogue) {}

    bool Build(const QString& strProject, const T_SimRehearsal& rehearsal, QByteArray* pJson,
               QString* pError);
    // One line for each moved address and each unplugged device.
    const QStringList& Notes() const { return m_notes; }

private:
    struct T_Group
    {
        QString strHostName; // the device's own host name, without an input number
        QList<const T_SimProjectDevice*> inputs;
    };
    static QList<T_Group> Groups(const T_SimProject& project);
    QJsonObject Device(const T_Group& group, int nNumber, const QHash<QString, T_SimDeviceValues>& applied);
    QHostAddress Place(const T_Group& group);
    QHostAddress NextFreeAddress();
    void AddFaults(QJsonArray& devices, const T_SimRehearsal& rehearsal);

    const CSimCatalogue& m_catalogue;
    QSet<quint32> m_setUsed;
    quint32 m_nNextFree = 0;
    QStringList m_notes;
};
