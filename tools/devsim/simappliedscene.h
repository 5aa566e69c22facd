#pragma once

#include "simproject.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

// Parameter and option values a device holds; an empty value is one the device no longer has.
struct T_SimDeviceValues
{
    QMap<QByteArray, QByteArray> params;
    QMap<QByteArray, QByteArray> options;
};

// What the devices of a project hold once the console has applied one of its scenes in full: the
// values its commands write, and those a device keeps from the video wall events it receives
// (monitor sizes and fine adjustments). Devices outside the scene's cells keep what they had.
class CSimAppliedScene
{
public:
    CSimAppliedScene(const T_SimProject& project, const T_SimProjectScene& scene)
        : m_project(project), m_scene(scene)
    {
    }

    // False, with the reason, for a scene the console would refuse to apply.
    bool Apply(QString* pError);
    // By host name as the project registers it (an encoder's further inputs as "<host name>:<n>").
    const QHash<QString, T_SimDeviceValues>& Values() const { return m_values; }

private:
    bool ApplyWall(const T_SimProjectWall& wall, QString* pError);
    void ApplyTx(const QString& strTx);
    void ApplyRx(const T_SimProjectCell& cell, const QString& strRx);
    void ApplyWallTx(const T_SimProjectWall& wall, const QString& strTx, int nRow);
    void ApplyWallRx(const T_SimProjectWall& wall, const QString& strTx, const QString& strRx);
    void StopLink(const QString& strDev);
    void WriteSceneInfo(const QString& strDev);
    void WriteMonitorInfo(const QString& strDev, const T_SimProjectWall& wall);
    void Set(const QString& strDev, const char* pName, const QByteArray& value);
    void Set(const QString& strDev, const char* pName, int nValue);
    void SetText(const QString& strDev, const char* pName, const QString& strText);
    void SetVideoInput(const QString& strDev, const QString& strValue);

    const T_SimProjectWall* WallAt(int nRow, int nCol) const;
    bool IsWallSource(const QString& strTx) const;
    bool IsRx(const QString& strDev) const;
    bool HasVideoWall(const QString& strDev) const;
    QString DisplayName(const QString& strDev) const;
    QString VideoInputElement(const QString& strRx, const QString& strTx, const QString& strNumber) const;
    static QString HostNameId(const T_SimProjectDevice& dev);
    static int InputIndex(const QString& strTx);

    const T_SimProject& m_project;
    const T_SimProjectScene& m_scene;
    QSet<QString> m_setPending;
    QHash<QString, T_SimDeviceValues> m_values;
};
