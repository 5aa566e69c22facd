#pragma once

#include <QByteArray>
#include <QString>

class CHOIDevMgr;

// What every fuzz target shares: the application object that timers and sockets need, silence (a
// fuzzer runs millions of inputs, and only a crash, a hang or a leak counts), a temporary folder of the
// run's own and the data files of the source tree.
namespace HoiFuzz {

// Called from LLVMFuzzerInitialize.
void Init();
// The file of that name in the run's temporary folder, written anew with the content.
QString WriteFile(const QString& strName, const QByteArray& content);
// A data file of the program (config.xml, hdcp.xml, ...) as it is in the source tree.
QString DataFile(const QString& strName);
// What the manager saves of its configuration must load again: a save that the next start refuses
// loses the whole project. A loaded project must also save as it was loaded (the first save may drop
// what XML cannot hold, such as control characters a device reported). Aborts when either fails.
void CheckSaveLoads(CHOIDevMgr& mgr);
// No event loop turns between inputs: the deletions that deleteLater() asked for happen here.
void RunDeferredDeletes();

} // namespace HoiFuzz
