#pragma once

#include <QGroupBox>
#include <QPointer>

class CHOIDev;
class QTimer;
struct T_ProdIdInfo;
struct T_VolParam;

// One audio channel of a device shown as a group box. Changes of a slider or number field are sent once
// the user has left them alone for a moment (each further change restarts the wait), so that a drag sends
// one command at its end; sending is fire-and-forget.
class CAudioChannelBox : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int kApplyDelayMs = 500;
    // Test seam: the quiet time of boxes made from now on (kApplyDelayMs unless set).
    static void SetApplyDelayMs(int nMs);

    // Whether a change waits for its quiet time.
    bool IsSendPending() const;
    // Sends a waiting change now.
    void SendPending();
    // The device leaves the registry: nothing waiting or later is sent, and the box is disabled.
    void DetachDevice();

public slots:
    // Sends the change the quiet time was waiting for.
    virtual void slotApply() = 0;

protected:
    CAudioChannelBox(const T_ProdIdInfo* pProd, CHOIDev* pDev, int nKind, int nIndex, QWidget* pParent);

    void RestartTimer();
    void StopTimer();
    // The channel's record as the device last reported or was sent it (mask 0 when nothing is known).
    T_VolParam StoredParam() const;
    void Send(const T_VolParam& value);

    const T_ProdIdInfo* m_pProd = nullptr;
    int m_nKind = 0;
    int m_nIndex = 0;

private:
    QPointer<CHOIDev> m_pDev;
    QTimer* m_pTimer = nullptr;
};
