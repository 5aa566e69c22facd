#pragma once

#include <QApplication>
#include <QPointer>

// The one instance of a dialog that is made on first use and only hidden when closed, so that what the user
// set in it stays for the next time. It is made with the window active at that moment as its parent, and
// is forgotten when that parent takes it along.
template <class TDialog> class CSharedDialog
{
public:
    static TDialog* Get()
    {
        if (!s_pDialog)
            s_pDialog = new TDialog(QApplication::activeWindow());
        return s_pDialog;
    }
    // Null when there is none.
    static TDialog* Existing() { return s_pDialog; }
    static void Destroy() { delete s_pDialog.data(); }

private:
    static inline QPointer<TDialog> s_pDialog;
};
