#pragma once

#include <QByteArray>
#include <QJsonObject>

class CSimDevice;

// Writes values into one device on behalf of a control request and keeps, for its journal entry, each
// written parameter, option and configuration entry with its value before and after (null where there
// was none).
class CSimChanges
{
public:
    explicit CSimChanges(CSimDevice* pDevice) : m_pDevice(pDevice) {}

    void WriteParam(int nIf, const QByteArray& name, const QByteArray& value);
    void WriteOption(const QByteArray& name, const QByteArray& value);
    void WriteConfig(const QByteArray& key, const QByteArray& value);

    // "params", "options" and "config", those that were written: {name: {"old": ..., "new": ...}}.
    QJsonObject ToJson() const;

private:
    // Runs fnWrite and records the values fnRead gives before and after it under name in group.
    template <typename FnRead, typename FnWrite>
    static void Record(QJsonObject& group, const QByteArray& name, FnRead fnRead, FnWrite fnWrite);

    CSimDevice* m_pDevice;
    QJsonObject m_params;
    QJsonObject m_options;
    QJsonObject m_config;
};
