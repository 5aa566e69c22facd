#include "socketwrite.h"

#include <QAbstractSocket>

#include <sys/socket.h>

#include <cerrno>

namespace {
// Only while the socket's buffer is empty may bytes go straight out, or they would overtake its bytes.
qint64 WriteDirect(QAbstractSocket& socket, const QByteArray& bytes)
{
    const qintptr nFd = socket.socketDescriptor();
    if (nFd < 0 || socket.bytesToWrite() > 0)
        return 0;
    ssize_t nSent = -1;
    do {
        nSent = ::send(int(nFd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (nSent < 0 && errno == EINTR);
    return nSent > 0 ? nSent : 0;
}
} // namespace

bool WriteToSocket(QAbstractSocket& socket, const QByteArray& bytes)
{
    const qint64 nDirect = WriteDirect(socket, bytes);
    if (nDirect == bytes.size())
        return true;
    const QByteArray rest = bytes.mid(int(nDirect));
    return socket.write(rest) == rest.size();
}
