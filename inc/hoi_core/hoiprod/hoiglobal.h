#pragma once

#include <QRegExp>
#include <QString>

// File locations. All paths use forward slashes.
bool GetDataFolder(QString& strPath, bool bCreate);
QString GetProjectFilePath();
QString GetOldProjectFilePath();
// The console window's size, position, splitter and panels, in the data folder.
QString GetWindowStateFilePath();
QString GetConfigFilePath();
QString GetHdcpFilePath();
QString GetAppIniFilePath();
QString GetIrCodeDbFilePath();

// Replaces the file with data only once all of it is on the disk, so that a failed write (full disk,
// missing folder, crash) leaves the old file as it was; false then.
bool WriteFileAtomically(const QString& strPath, const QByteArray& data);

// The pattern every user-given name (device alias, scene, video wall) must match.
QRegExp GetNameRegExp();

// The program keeps one connection per device; raises the soft limit of open files as far as the
// hard limit allows, and sizes the process's descriptor table for that many files (up to
// kReservedDescriptors) at once. Call it first thing in main, while the process has one thread: the
// kernel grows a table shared by threads only after every CPU has passed a grace period, which blocks
// the event loop for tens of milliseconds in the middle of the connect burst of an apply or a search.
constexpr int kReservedDescriptors = 8192;
void PrepareOpenFiles();
// The open-file limit now, and how many devices it lets the program hold a connection to at once: what
// the program keeps open besides (its own sockets, the display, data files, control API clients) is
// set aside.
int OpenFileLimit();
int DeviceConnectionLimit();

// Whether the text has nothing but letters, digits and "-_.:". Host names, MAC addresses and the ids
// made from them are typed into device shells unencoded, so only such text may stand for them.
bool IsPlainName(const QString& strText);

// The text with every control character (C0, DEL and C1) written out as an escape: "\r", "\n", "\t" and
// "\xHH" for the others. Names and device replies reach log lines and terminals this way, where a raw
// control character could move the cursor, clear the screen or forge a line of its own. Backslashes
// stay as they are; the result only has to be safe to show, not reversible.
QString EscapeControlChars(const QString& strText);
// Bytes from a device as text: valid UTF-8 as its characters, every other byte (telnet negotiation,
// binary noise) as \xhh, so that nothing shows as a replacement character.
QString TextOfBytes(const QByteArray& data);

// Text to boolean as every reader of the program's XML files understands it; the text is compared whole.
bool ParseBool(const QString& strText, bool bDefault);
